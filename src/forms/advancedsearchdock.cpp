/*
 * Provides a dock that searches the form's active dataset, either filtering it by text in the sort
 * field or in all text fields (optionally comments too), or moving to the next match. The form's
 * mnuAdvSearch toggle drives it. open() drops any text filter, records the dataset's select SQL as
 * the base and shows the dock. finish() restores that base SQL and gives focus back to the
 * quick-search edit. search() runs on Return and works through state shared with the form:
 * BaseSelectSql, AdvSearchBaseSql, textFilter and LastSearchFound.
 */
#include "forms/advancedsearchdock.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "db/datasetscrollpause.h"
#include "db/datasetsql.h"
#include "db/listfilter.h"
#include "base/progress.h"
#include "base/interaction.h"
#include "base/textutil.h"
#include "forms/dbgrid.h"
#include "forms/listsearch.h"
#include "forms/pratabela.h"

namespace os::forms {

namespace {

// chosenFieldName() reads the field name back from everything after the first colon in the
// caption, so this prefix must hold exactly that one colon.
const QString kSortFieldCaption = QStringLiteral("Samo u polju: ");

}  // namespace

TAdvancedSearchDock::TAdvancedSearchDock(TpraTabela* form)
    : QDockWidget(QStringLiteral("Napredno pretrazivanje..."), form), form_(form)
{
    setObjectName(QStringLiteral("twTrazi"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    edtAdvSearch = new QLineEdit(body);
    edtAdvSearch->setObjectName(QStringLiteral("edtAdvSearch"));
    edtAdvSearch->setToolTip(QStringLiteral("Unesite trazeni text"));
    layout->addWidget(edtAdvSearch);

    auto* where = new QGroupBox(body);
    auto* whereLayout = new QVBoxLayout(where);
    rbSamoSortPolje = new QRadioButton(QStringLiteral("Samo u polju..."), where);
    rbSamoSortPolje->setObjectName(QStringLiteral("rbSamoSortPolje"));
    rbSvaTxtPolja = new QRadioButton(QStringLiteral("U svim txt poljima"), where);
    rbSvaTxtPolja->setObjectName(QStringLiteral("rbSvaTxtPolja"));
    rbSvaTxtPoljaPlusKom = new QRadioButton(QStringLiteral("U svim txt poljima + komentarima"), where);
    rbSvaTxtPoljaPlusKom->setObjectName(QStringLiteral("rbSvaTxtPoljaPlusKom"));
    // This option stays disabled until enableComments() is called, and commentsChosen() also
    // requires it to be enabled.
    rbSvaTxtPoljaPlusKom->setEnabled(false);
    rbSvaTxtPolja->setChecked(true);
    whereLayout->addWidget(rbSamoSortPolje);
    whereLayout->addWidget(rbSvaTxtPolja);
    whereLayout->addWidget(rbSvaTxtPoljaPlusKom);
    layout->addWidget(where);

    auto* what = new QGroupBox(body);
    auto* whatLayout = new QHBoxLayout(what);
    rbFilter = new QRadioButton(QStringLiteral("Filtriraj"), what);
    rbFilter->setObjectName(QStringLiteral("rbFilter"));
    rbIdiNaSledeci = new QRadioButton(QStringLiteral("Idi na sledeći"), what);
    rbIdiNaSledeci->setObjectName(QStringLiteral("rbIdiNaSledeci"));
    rbFilter->setChecked(true);
    whatLayout->addWidget(rbFilter);
    whatLayout->addWidget(rbIdiNaSledeci);
    layout->addWidget(what);

    auto* options = new QHBoxLayout;
    // caseSensitive() returns this box's checked state as it is.
    chkCaseInsensitive = new QCheckBox(QStringLiteral("Osetljivo na veličinu slova"), body);
    chkCaseInsensitive->setObjectName(QStringLiteral("chkCaseInsensitive"));
    // When checked, a successful filter is followed by a message showing the resulting select SQL.
    chkShowSQL = new QCheckBox(QStringLiteral("?"), body);
    chkShowSQL->setObjectName(QStringLiteral("chkShowSQL"));
    options->addWidget(chkCaseInsensitive);
    options->addWidget(chkShowSQL);
    options->addStretch();
    layout->addLayout(options);
    layout->addStretch();
    setWidget(body);

    connect(edtAdvSearch, &QLineEdit::returnPressed, this, &TAdvancedSearchDock::search);
    connect(rbSvaTxtPoljaPlusKom, &QRadioButton::toggled, this, &TAdvancedSearchDock::commentsToggled);
    if (form_ && form_->mnuAdvSearch) {
        // The menu toggle alone opens and closes the dock; open() and finish() uncheck it with
        // signals blocked so that this handler does not run again.
        connect(form_->mnuAdvSearch, &QAction::toggled, this, [this](bool on) {
            if (on)
                open();
            else
                finish();
        });
    }
}

void TAdvancedSearchDock::enableComments(int owner)
{
    // Once enabled here, the option is not disabled again in this class.
    commentOwner = owner;
    rbSvaTxtPoljaPlusKom->setEnabled(true);
}

bool TAdvancedSearchDock::commentsChosen() const
{
    return rbSvaTxtPoljaPlusKom->isEnabled() && rbSvaTxtPoljaPlusKom->isChecked();
}

bool TAdvancedSearchDock::caseSensitive() const
{
    return chkCaseInsensitive->isChecked();
}

bool TAdvancedSearchDock::showSql() const
{
    return chkShowSQL->isChecked();
}

void TAdvancedSearchDock::updateSortFieldCaption()
{
    QString field;
    const int i = form_->sortIndex();
    // A negative or out-of-range sort index leaves the field empty, and chosenFieldName() then
    // returns an empty name.
    if (i >= 0 && i < form_->SortFields.size())
        field = form_->SortFields.at(i);
    rbSamoSortPolje->setText(kSortFieldCaption + field);
}

QString TAdvancedSearchDock::chosenFieldName() const
{
    const QString caption = rbSamoSortPolje->text();
    const int colon = caption.indexOf(u':');
    // Without a colon the name is empty, and the filter then gets no field.
    return colon < 0 ? QString() : caption.mid(colon + 1).trimmed();
}

void TAdvancedSearchDock::open()
{
    // A nested call to open() while this one runs returns at once.
    if (opening_)
        return;
    opening_ = true;
    // An active filter, or a filter mark in the title, is removed first so that the base SQL
    // captured below is the unfiltered one.
    if (form_->textFilter.active || hasFilterMark(form_->windowTitle())) {
        base::ProgressGuard progress;
        base::showProgress(QStringLiteral("Pripema podataka..."),
                         QStringLiteral("Ukidanje prethodnog filtera je u toku..."), false, false);
        removeTextFilter(*form_);
    }
    db::SqlDataset* sql = form_->activeSql();
    // Without an SQL dataset the dock cannot work: it warns, hides, and unchecks the menu silently
    // so that finish() is not triggered.
    if (!sql) {
        base::Interaction::current().message(base::MessageKind::Warning,
                                           QStringLiteral("Napredno pretrazivanje za prikazane podatke nije moguce!"));
        hide();
        if (form_->mnuAdvSearch) {
            const QSignalBlocker block(form_->mnuAdvSearch);
            form_->mnuAdvSearch->setChecked(false);
        }
        opening_ = false;
        return;
    }
    // AdvSearchBaseSql is the SQL that finish() restores when it removes the filter.
    form_->BaseSelectSql = sql->selectSql();
    form_->AdvSearchBaseSql = form_->BaseSelectSql;
    updateSortFieldCaption();
    // The quick-search text is carried over, and its action stays hidden until finish().
    if (form_->edtTrazi)
        edtAdvSearch->setText(form_->edtTrazi->text());
    if (form_->edtTraziAction)
        form_->edtTraziAction->setVisible(false);
    form_->restoreDockPlacement(this, QStringLiteral("twTrazi"));
    show();
    edtAdvSearch->setFocus();
    opening_ = false;
}

void TAdvancedSearchDock::finish()
{
    // When the dock closes some other way, such as its close button, the menu is unchecked
    // silently so that finish() does not run twice.
    if (form_->mnuAdvSearch && form_->mnuAdvSearch->isChecked()) {
        const QSignalBlocker block(form_->mnuAdvSearch);
        form_->mnuAdvSearch->setChecked(false);
    }
    // The filter is removed back to the SQL saved in open(), not to whatever BaseSelectSql now
    // holds.
    if (form_->textFilter.active || hasFilterMark(form_->windowTitle()))
        removeTextFilter(*form_, form_->AdvSearchBaseSql);
    hide();
    if (form_->edtTraziAction)
        form_->edtTraziAction->setVisible(true);
    if (form_->edtTrazi)
        form_->edtTrazi->setFocus();
}

void TAdvancedSearchDock::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    // finish() runs after the base handling, so closing through the dock restores the form just as
    // unchecking the menu does.
    finish();
}

void TAdvancedSearchDock::search()
{
    QString text = edtAdvSearch->text();
    // An empty or blank search removes the filter instead of searching.
    if (text.trimmed().isEmpty()) {
        removeTextFilter(*form_);
        return;
    }
    db::Dataset* ds = form_->ActiveSource;
    if (!ds)
        return;
    db::AfterScrollPause pause(*ds);
    // Pending edits must be saved first, and if saving fails the search is abandoned.
    if (!form_->SaveChanges(false))
        return;
    // The form's StripChars are taken out of the text before searching.
    text = base::removeChars(text, form_->StripChars);
    if (rbIdiNaSledeci->isChecked()) {
        // Go-to-next searches all fields unless the sort-field option is chosen, and the outcome
        // is kept in LastSearchFound.
        form_->LastSearchFound = form_->FindNext(text, !rbSamoSortPolje->isChecked());
    } else {
        // An empty field string means all text fields.
        const QString fields = rbSamoSortPolje->isChecked() ? chosenFieldName() : QString();
        if (applyTextFilter(*form_, text, fields, caseSensitive(), showSql()) && showSql())
            if (db::SqlDataset* sql = form_->activeSql())
                base::Interaction::current().message(base::MessageKind::Warning,
                                                   QStringLiteral("SQL:\n\r") + sql->selectSql());
    }
    pause.finish();
}

void TAdvancedSearchDock::commentsToggled(bool on)
{
    // This works only with an SQL dataset; after OpenData the reloaded select SQL becomes the new
    // base.
    if (!form_->activeSql())
        return;
    base::ProgressGuard progress;
    base::showProgress(QStringLiteral("Priprema podataka..."),
                     on ? QStringLiteral("Omogucavanje pretrazivanja po komentarima...")
                        : QStringLiteral("Ukidanje mogucnosti pretrazivanja po komentarima..."),
                     false, false);
    form_->OpenData();
    if (db::SqlDataset* sql = form_->activeSql())
        form_->BaseSelectSql = sql->selectSql();
}

}  // namespace os::forms
