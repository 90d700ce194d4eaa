/*
 * Wires the list form's search commands to the work done in listsearch and the two dock windows.
 * connectSearch must run once, after the form's actions and search box exist. It creates both
 * docks, stores them in twTrazi and twFindReplace, and connects the quick, incremental and filter
 * paths, each of which stores its result in LastSearchFound. searchSortChanged takes the active
 * statement as the base for advanced search, and closes that search when there is no statement.
 */
#include <QDockWidget>
#include <QLineEdit>

#include "db/datasetsql.h"
#include "base/interaction.h"
#include "base/textutil.h"
#include "forms/advancedsearchdock.h"
#include "forms/findreplacedock.h"
#include "forms/listsearch.h"
#include "forms/pratabela.h"

// The list form's search box, text filter, advanced search and
// find-and-replace: the commands are wired here, the work is listsearch's
// and the two tool windows'.

namespace os::forms {

void TpraTabela::connectSearch()
{
    auto* adv = new TAdvancedSearchDock(this);
    adv->setObjectName(QStringLiteral("twTrazi"));
    twTrazi = adv;
    addDockWidget(Qt::TopDockWidgetArea, twTrazi);
    twTrazi->hide();
    auto* replace = new TFindReplaceDock(this);
    replace->setObjectName(QStringLiteral("twFindReplace"));
    twFindReplace = replace;
    addDockWidget(Qt::RightDockWidgetArea, twFindReplace);
    // Hidden first: floating a shown dock shows it as a window of its own.
    twFindReplace->hide();
    twFindReplace->setFloating(true);

    // Focus goes to the search box unless it is hidden or full screen is on, then to the advanced
    // search field if that dock is open; otherwise nothing happens.
    connect(mnuFind, &QAction::triggered, this, [this, adv] {
        if (edtTrazi->isVisible() && !mnuFullScreen->isChecked())
            edtTrazi->setFocus();
        else if (twTrazi->isVisible())
            adv->edtAdvSearch->setFocus();
    });
    connect(edtTrazi, &QLineEdit::returnPressed, this, [this] {
        LastSearchFound = quickSearch(searchContextOf(*this), edtTrazi->text(), chkAllTxt->isChecked(),
                                      mnuOdmahTrazi->isChecked(), searchAllFieldsParameter());
    });
    connect(edtTrazi, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Searching as you type runs only when that option is ticked and the text is not just
        // blanks.
        if (mnuOdmahTrazi->isChecked() && !text.trimmed().isEmpty())
            LastSearchFound = incrementalSearch(searchContextOf(*this), text, chkAllTxt->isChecked());
    });

    // The toolbar item and its popup twin are one choice.
    auto twin = [this](QAction* a, QAction* b) {
        // The equality check keeps each toggle from echoing back to its source.
        connect(a, &QAction::toggled, b, [b](bool on) {
            if (b->isChecked() != on)
                b->setChecked(on);
        });
        connect(b, &QAction::toggled, a, [a](bool on) {
            if (a->isChecked() != on)
                a->setChecked(on);
        });
    };
    twin(chkAllTxt, mnuAllTxt);
    twin(chkFilterTxt, mnuFilterTxt);
    connect(chkAllTxt, &QAction::toggled, this, [this] {
        if (edtTrazi->isVisible())
            edtTrazi->setFocus();
    });
    // Ticked: filter by the search box's text; unticked: the filter goes.
    auto filter = [this] {
        // StripChars are removed from the box's text before it becomes the filter.
        if (chkFilterTxt->isChecked())
            ApplyTextFilter(base::removeChars(edtTrazi->text(), StripChars));
        else
            ApplyTextFilter(QString());
    };
    connect(chkFilterTxt, &QAction::triggered, this, filter);
    connect(mnuFilterTxt, &QAction::triggered, this, filter);
}

void TpraTabela::ApplyTextFilter(const QString& text, const QStringList& fields)
{
    applyTextFilter(*this, text, fields);
}

bool TpraTabela::searchFindNext(const QString& text, bool allTextFields)
{
    return findNext(searchContextOf(*this), text, allTextFields);
}

void TpraTabela::searchSortChanged()
{
    auto* adv = qobject_cast<TAdvancedSearchDock*>(twTrazi);
    if (!activeSql()) {
        base::Interaction::current().message(base::MessageKind::Warning,
                                           QStringLiteral("Napredno pretrazivanje za prikazane podatke nije moguce!"));
        twTrazi->hide();
        mnuAdvSearch->setChecked(false);
        return;
    }
    // The same statement becomes both the base select and the advanced search's starting
    // statement.
    BaseSelectSql = activeSql()->selectSql();
    AdvSearchBaseSql = BaseSelectSql;
    if (adv) {
        adv->updateSortFieldCaption();
        adv->edtAdvSearch->setFocus();
    }
}

}  // namespace os::forms
