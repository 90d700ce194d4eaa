/*
 * A search form built on the table form. Enter, or a double click when that is allowed, confirms
 * the grid row, marks the form accepted and closes it. Typing in the grid can start a search in
 * the search box.
 */
#include "forms/prasearchform.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "db/dataset.h"
#include "forms/dbgrid.h"

namespace os::forms {

TpraSearchForm::TpraSearchForm(QWidget* owner, TCaller* caller) : TpraTabela(owner, caller)
{
    setObjectName(QStringLiteral("praSearchForm"));
    connect(dbgTabela, &DbGrid::enterPressed, this, [this] { ChooseRow(); });
    connect(dbgTabela, &DbGrid::rowDoubleClicked, this, [this](int) {
        if (doubleClickChooses_)
            ChooseRow();
    });
    dbgTabela->installEventFilter(this);
}

void TpraSearchForm::ChooseRow()
{
    accepted_ = true;
    close();
}

bool TpraSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (typingStartsSearch_ && watched == dbgTabela && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Any printable character, letters beyond ASCII included.
        if (plain && text.size() == 1 && text.at(0).isPrint() && edtTrazi->isVisibleTo(this) && ActiveSource &&
            ActiveSource->state() == db::DatasetState::Browse) {
            // The character replaces the box's text and the cursor goes after it; returning true
            // keeps the grid from handling the key.
            edtTrazi->setText(text);
            edtTrazi->setFocus();
            edtTrazi->setCursorPosition(static_cast<int>(edtTrazi->text().size()));
            return true;
        }
    }
    return TpraTabela::eventFilter(watched, event);
}

}  // namespace os::forms
