/*
 * Fills a combo box from a two-column query on the work or config connection and keeps the chosen
 * key when it is still listed.
 */
#include "registers/lookupcombo.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "db/dbcontext.h"
#include "fb/statement.h"
#include "forms/pratabelaenv.h"

namespace os::registers {

void fillLookupCombo(QComboBox* box, const QString& emptyText, const char* sql, LookupDb which)
{
    // Signals stay blocked while the box is cleared and refilled, so the refill does not reach the
    // field links as a change.
    const QSignalBlocker block(box);
    const QString kept = box->currentData().toString();
    box->clear();
    if (!emptyText.isEmpty())
        box->addItem(emptyText, QString());
    auto* cx = forms::formContext();
    if (!cx)
        return;
    try {
        auto& connection = which == LookupDb::Config ? cx->db.config() : cx->db.work();
        fb::Statement st(connection.current(), sql);
        st.open();
        while (st.fetch()) {
            const QString key = QString::fromStdString(fb::toText(st.value(0)).value_or("")).trimmed();
            box->addItem(QString::fromStdString(fb::toText(st.value(1)).value_or("")), key);
        }
    } catch (const std::exception&) {
        // An unreadable list stays empty; the record still shows.
    }
    // When the kept key is gone, the empty entry is chosen if there is one; otherwise no entry is
    // chosen.
    const int i = kept.isEmpty() ? -1 : box->findData(kept);
    box->setCurrentIndex(i >= 0 ? i : (emptyText.isEmpty() ? -1 : 0));
}

}  // namespace os::registers
