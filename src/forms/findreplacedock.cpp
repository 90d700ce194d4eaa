/*
 * A dock window that gathers the options for runFindReplace from its controls and runs it on the
 * owning TpraTabela's active dataset. It is tied to the form's mnuFindReplace action both ways.
 * Toggling the action shows or hides the dock, and showing or closing the dock sets the action's
 * check with its signals blocked, so neither side triggers the other again. Each show refills the
 * field list from the current dataset. execute checks branch and rights, asks for confirmation,
 * then runs the rewrite and reports the count or the error.
 */
#include "forms/findreplacedock.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/dataset.h"
#include "base/interaction.h"
#include "forms/findreplace.h"
#include "forms/pratabela.h"

namespace os::forms {

TFindReplaceDock::TFindReplaceDock(TpraTabela* form)
    : QDockWidget(QStringLiteral("(Pronadji i) Zameni"), form), form_(form)
{
    setObjectName(QStringLiteral("twFindReplace"));
    auto* body = new QWidget(this);
    auto* layout = new QFormLayout(body);

    cboTxtPolja = new QComboBox(body);
    cboTxtPolja->setObjectName(QStringLiteral("cboTxtPolja"));
    layout->addRow(QStringLiteral("Polje"), cboTxtPolja);

    cobStaRadim = new QComboBox(body);
    cobStaRadim->setObjectName(QStringLiteral("cobStaRadim"));
    cobStaRadim->addItems(findReplaceOperationNames());
    layout->addRow(QStringLiteral("Sta radim"), cobStaRadim);

    edtPronadji = new QLineEdit(body);
    edtPronadji->setObjectName(QStringLiteral("edtPronadji"));
    layout->addRow(QStringLiteral("Pronađi"), edtPronadji);
    // The editors are kept so operationChanged can hide their rows; QFormLayout::setRowVisible
    // finds a row by its field widget.
    findRow_ = edtPronadji;

    edtZameni = new QLineEdit(body);
    edtZameni->setObjectName(QStringLiteral("edtZameni"));
    layout->addRow(QStringLiteral("i zameni sa"), edtZameni);
    replaceRow_ = edtZameni;

    auto* buttons = new QHBoxLayout;
    btnCaseSensitive = new QToolButton(body);
    btnCaseSensitive->setObjectName(QStringLiteral("btnCaseSensitive"));
    btnCaseSensitive->setText(QStringLiteral("Osetljivo na veličinu slova"));
    btnCaseSensitive->setCheckable(true);
    btnWordOnly = new QToolButton(body);
    btnWordOnly->setObjectName(QStringLiteral("btnWordOnly"));
    btnWordOnly->setText(QStringLiteral("Samo reč"));
    btnWordOnly->setCheckable(true);
    btnFindReplace = new QPushButton(QStringLiteral("OK"), body);
    btnFindReplace->setObjectName(QStringLiteral("btnFindReplace"));
    buttons->addWidget(btnCaseSensitive);
    buttons->addWidget(btnWordOnly);
    buttons->addStretch();
    buttons->addWidget(btnFindReplace);
    layout->addRow(buttons);
    setWidget(body);

    // The combo's indexes follow FindReplaceOperation, since findReplaceOperationNames lists the
    // names in enum order.
    connect(cobStaRadim, &QComboBox::currentIndexChanged, this, &TFindReplaceDock::operationChanged);
    connect(btnFindReplace, &QPushButton::clicked, this, [this] { execute(); });
    if (form_ && form_->mnuFindReplace) {
        // The action's check state drives the dock; showEvent and closeEvent write the state back.
        connect(form_->mnuFindReplace, &QAction::toggled, this, [this](bool on) {
            if (on)
                showCentred();
            else
                hide();
        });
    }
    // Run once so a new dock starts with the rows that match the initial operation.
    operationChanged();
}

void TFindReplaceDock::operationChanged()
{
    // Only Replace uses the search and replacement texts and the two option buttons, so they are
    // hidden for the other operations.
    const bool replace = cobStaRadim->currentIndex() == static_cast<int>(FindReplaceOperation::Replace);
    auto* layout = static_cast<QFormLayout*>(widget()->layout());
    layout->setRowVisible(findRow_, replace);
    layout->setRowVisible(replaceRow_, replace);
    btnCaseSensitive->setVisible(replace);
    btnWordOnly->setVisible(replace);
}

void TFindReplaceDock::fillFields()
{
    cboTxtPolja->clear();
    // With no form or active dataset the list stays empty.
    if (form_ && form_->ActiveSource)
        cboTxtPolja->addItems(replaceableFields(*form_->ActiveSource));
    // OK is disabled when no field qualifies, so the button cannot reach execute with an empty
    // field.
    btnFindReplace->setEnabled(cboTxtPolja->count() > 0);
    if (cboTxtPolja->count() > 0)
        cboTxtPolja->setCurrentIndex(0);
}

void TFindReplaceDock::showCentred()
{
    // Made floating and shown before sizing, so adjustSize and frameGeometry give the floating
    // window's own size. It is then centred on the primary screen's available area.
    setFloating(true);
    show();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    raise();
}

void TFindReplaceDock::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // Filled on every show, since the form's active dataset may have changed since the last one.
    fillFields();
    if (form_ && form_->mnuFindReplace && !form_->mnuFindReplace->isChecked()) {
        // Blocked so that toggled does not call showCentred again while the dock is already
        // showing.
        const QSignalBlocker block(form_->mnuFindReplace);
        form_->mnuFindReplace->setChecked(true);
    }
}

void TFindReplaceDock::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    if (form_ && form_->mnuFindReplace && form_->mnuFindReplace->isChecked()) {
        // Blocked so that toggled does not call hide from inside the close.
        const QSignalBlocker block(form_->mnuFindReplace);
        form_->mnuFindReplace->setChecked(false);
    }
}

int TFindReplaceDock::execute()
{
    db::Dataset* ds = form_ ? form_->ActiveSource : nullptr;
    const QString field = cboTxtPolja->currentText();
    // -1 means nothing ran: no dataset, an inactive dataset or no field chosen; the same holds
    // below for refused rights or a declined question.
    if (!ds || !ds->isActive() || field.isEmpty())
        return -1;
    if (!form_->branchAllows(true) ||
        !form_->checkRight(form_->RightsObjectId, 'M',
                           QStringLiteral("Izmena podataka nije dozvoljena. Nedovoljna prava!")))
        return -1;

    FindReplaceOptions o;
    // max turns a -1 index from a combo with no current entry into Replace.
    o.operation = static_cast<FindReplaceOperation>(std::max(0, cobStaRadim->currentIndex()));
    o.find = edtPronadji->text();
    o.replacement = edtZameni->text();
    o.caseSensitive = btnCaseSensitive->isChecked();
    o.wordOnly = btnWordOnly->isChecked();
    if (!base::Interaction::current().confirm(findReplaceQuestion(o, field)))
        return -1;

    // runFindReplace processes events between rows, so the button is disabled to stop a second
    // click from starting a nested run.
    btnFindReplace->setEnabled(false);
    int changes = -1;
    try {
        changes = runFindReplace(*ds, field, o);
        // Reports the number of rows changed, including 0.
        base::Interaction::current().message(base::MessageKind::Information,
                                           QStringLiteral("Izmena: ") + QString::number(changes));
    } catch (const std::exception& e) {
        // Errors thrown by the run, such as a failing post, are shown as a message. The return
        // value then stays -1, even though rows posted before the failure stay changed.
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
    btnFindReplace->setEnabled(true);
    return changes;
}

}  // namespace os::forms
