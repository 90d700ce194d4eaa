/*
 * Fills lookup combo boxes from query rows and re-selects an entry by its key. fillLookupBox
 * remembers the current key and rebuilds the list with a data-less first entry. It then reads the
 * rows in a read transaction and restores the key through chooseLookupValue. Signals stay blocked
 * the whole time, so rebuilding a box never notifies its listeners.
 */
#include "assets/frameoslookup.h"

#include <QComboBox>
#include <QStringList>

#include "db/dbcontext.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

bool chooseLookupValue(QComboBox* box, const QVariant& value)
{
    const QSignalBlocker block(box);
    if (!value.isValid()) {
        box->setCurrentIndex(0);
        return true;
    }
    // Keys are compared as text, so a qlonglong 5 matches a stored "5". Index 0 is skipped, and
    // the first matching entry wins.
    for (int i = 1; i < box->count(); ++i)
        if (box->itemData(i).toString() == value.toString()) {
            box->setCurrentIndex(i);
            return true;
        }
    box->setCurrentIndex(0);
    return false;
}

namespace {

QVariant toVariant(const fb::Value& v)
{
    // A null key yields invalid data, so such a row behaves like the empty entry wherever data is
    // tested.
    if (fb::isNull(v))
        return {};
    if (std::holds_alternative<std::int64_t>(v))
        return QVariant::fromValue<qlonglong>(std::get<std::int64_t>(v));
    return QString::fromStdString(fb::toText(v).value_or("")).trimmed();
}

}  // namespace

void fillLookupBox(QComboBox* box, const QString& emptyText, const char* sql,
                   const std::vector<std::pair<std::string, fb::Value>>& params, int extraColumn)
{
    const QVariant kept = box->currentData();
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(emptyText);
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected()) {
        qWarning("lookup list %s: no working database", qPrintable(box->objectName()));
        return;
    }
    // The connection is chosen from the SQL text alone: a statement naming ZAPOSLENI reads the
    // configuration database, and any other statement reads the working one.
    const bool onConfig = QByteArray(sql).contains("ZAPOSLENI");
    auto& connection = onConfig ? cx->db.config() : cx->db.work();
    if (!connection.connected())
        return;
    try {
        fb::Transaction tr(connection.attachment(), fb::TxMode::Read);
        fb::Statement st(tr, sql);
        for (const auto& [name, value] : params)
            st.set(name, value);
        st.open();
        while (st.fetch()) {
            QStringList shown;
            // Columns from 1 on are joined with two spaces. For example, row ("01", "01",
            // "Uprava") shows "01  Uprava" with key "01". The default extraColumn of -1 hides
            // nothing.
            for (std::size_t c = 1; c < st.columnCount(); ++c)
                if (static_cast<int>(c) != extraColumn)
                    shown << QString::fromStdString(fb::toText(st.value(c)).value_or("")).trimmed();
            box->addItem(shown.join(QStringLiteral("  ")), toVariant(st.value(std::size_t{0})));
            if (extraColumn > 0 && extraColumn < static_cast<int>(st.columnCount()))
                box->setItemData(box->count() - 1,
                                 QString::fromStdString(fb::toText(st.value(std::size_t(extraColumn))).value_or(""))
                                     .trimmed(),
                                 Qt::UserRole + 1);
        }
    } catch (const std::exception& e) {
        // An unreadable list offers no choices; the list stays unfiltered.
        qWarning("lookup list %s: %s", qPrintable(box->objectName()), e.what());
    }
    // Also reached after a failed read, so the choice is kept if its row was fetched before the
    // failure.
    chooseLookupValue(box, kept);
}

}  // namespace os::assets
