// The commands of the document window: toolbars, popups, keys, the action
// toolbar and the enabled states.

#include <QAction>
#include <QCursor>
#include <QWidget>

#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

#include "assets/documentwindows.h"
#include "assets/pradokument.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/rights.h"
#include "fb/statement.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "forms/actiontoolbar.h"
#include "forms/columnsettingsdialog.h"
#include "forms/dbgrid.h"
#include "forms/formkit.h"
#include "reports/exportwindows.h"
#include "shell/windowregistry.h"

namespace os::assets {

using forms::makeAction;

namespace {

// Function-local static holding the kind-window factory, shared by every document window. It
// starts empty, so createCommands hides the menu entry and ShowKindWindow does nothing until
// setKindWindowOpener stores a callable.
TpraDokument::KindWindowOpener& kindWindowOpener()
{
    static TpraDokument::KindWindowOpener opener;
    return opener;
}

// Same pattern for the comment-window factory. ShowComment, ShowCommentState and createCommands
// each test it for emptiness before relying on it.
TpraDokument::CommentWindowOpener& commentWindowOpener()
{
    static TpraDokument::CommentWindowOpener opener;
    return opener;
}

// Clears both visibility and the enabled state, so the command neither appears in toolbars and
// menus nor acts when triggered. updateCommands later sets only the enabled state of the print
// actions, and only when a printer is registered, which matches the hiding condition in
// createCommands.
void hideCommand(QAction* a)
{
    a->setVisible(false);
    a->setEnabled(false);
}

}  // namespace

void TpraDokument::setKindWindowOpener(KindWindowOpener opener)
{
    // createCommands reads the holder only once per window. Windows built before this call keep
    // the kind entry hidden.
    kindWindowOpener() = std::move(opener);
}

void TpraDokument::ShowKindWindow()
{
    // With no database context the right is not checked at all. With a context, a refusal from
    // db::checkRight ends the call silently.
    auto* cx = context();
    if (!kindWindowOpener() || (cx && !db::checkRight(*cx, 150000, 'V')))
        return;
    // The window is created once and kept in kindWindow_, and later calls only bring it forward.
    // If the factory yields nothing, nothing is shown and the next call asks the factory again.
    if (!kindWindow_)
        kindWindow_ = kindWindowOpener()(this, qryVrstaDok, layout_.kind);
    if (kindWindow_) {
        kindWindow_->show();
        kindWindow_->raise();
        kindWindow_->activateWindow();
    }
}

void TpraDokument::setCommentWindowOpener(CommentWindowOpener opener)
{
    commentWindowOpener() = std::move(opener);
}

// page goes straight to the factory: the comment commands pass 0 and the internal-comment button
// passes 1. Without a current document (a negative number), only the button states are refreshed.
void TpraDokument::ShowComment(int page)
{
    if (!commentWindowOpener())
        return;
    if (currentNumber() < 0) {
        ShowCommentState();
        return;
    }
    // The factory receives the window held so far, which may be null, and its result replaces it.
    // This lets the factory either reuse that window or make a new one.
    commentWindow_ = commentWindowOpener()(this, commentWindow_.data(), page);
    // Rereads the stored comment after the window opens, so the checked buttons agree with the
    // database rather than with the click that toggled them.
    ShowCommentState();
}

// Checks the comment button when KOMENTAR converts to non-empty text. It checks the internal
// button when INTKOMENTAR is merely non-null, even if that value is empty. No context, no current
// document, no factory, or no matching row leaves both buttons unchecked.
void TpraDokument::ShowCommentState()
{
    bool comment = false, internal = false;
    auto* cx = context();
    const std::int64_t number = currentNumber();
    if (cx && number >= 0 && commentWindowOpener()) {
        try {
            fb::Statement st(cx->db.work().current(),
                             "SELECT KOMENTAR, INTKOMENTAR FROM KOMENTARI WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK");
            // layout_.kind is widened to 64 bits to fill the VRDOK parameter alongside the 64-bit
            // document number.
            st.set("VRDOK", std::int64_t{layout_.kind}).set("BRDOK", number).open();
            if (st.fetch()) {
                comment = !fb::toText(st.value(0)).value_or("").empty();
                internal = !fb::isNull(st.value(1));
            }
        } catch (const std::exception& e) {
            // The buttons then show no comment; the window itself reports.
            qWarning("comment state: %s", e.what());
        }
    }
    // Reached after a failed query as well, so the buttons then fall back to unchecked with the
    // "nema" tooltips.
    btnKomentar->setChecked(comment);
    btnKomentar->setToolTip(comment ? QStringLiteral("Dokument ima komentar") : QStringLiteral("Dokument nema komentar"));
    btnIntKomentar->setChecked(internal);
    btnIntKomentar->setToolTip(internal ? QStringLiteral("Dokument ima interni komentar")
                                        : QStringLiteral("Dokument nema interni komentar"));
}

// Builds every action, toolbar and popup of the window and connects their handlers. It
// dereferences pnlZaglavlje, dbgStavke, edtTraziDok, lblTraziStavku and edtTraziStavku, so these
// must exist beforehand. updateCommands returns at once until btnNovi has been made here.
void TpraDokument::createCommands()
{
    // ---- Document ----
    btnNovi = makeAction(this, "btnNovi", QStringLiteral("Novi"), Qt::Key_Insert);
    btnSnimi = makeAction(this, "btnSnimi", QStringLiteral("Snimi"), Qt::Key_F10);
    btnSnimi->setToolTip(QStringLiteral("Snimanje podataka"));
    btnOdustani = makeAction(this, "btnOdustani", QStringLiteral("Odustani"));
    btnOdustani->setToolTip(QStringLiteral("Odustajanje od izmena"));
    btnPrvi = makeAction(this, "btnPrvi", QStringLiteral("Prvi slog"), Qt::Key_F5);
    btnPrethodni = makeAction(this, "btnPrethodni", QStringLiteral("Prethodni slog"), Qt::Key_F6);
    btnSledeci = makeAction(this, "btnSledeci", QStringLiteral("Sledeci slog"), Qt::Key_F7);
    btnPoslednji = makeAction(this, "btnPoslednji", QStringLiteral("Poslednji slog"), Qt::Key_F8);
    btnOsvezi = makeAction(this, "btnOsvezi", QStringLiteral("Osvezi aktivni slog"), Qt::Key_F2);
    btnOsvezi->setToolTip(QStringLiteral("Osvezi"));
    btnInfo = makeAction(this, "btnInfo", QStringLiteral("Info"), Qt::Key_F3);
    btnInfo->setToolTip(QStringLiteral("O dokumentu..."));
    btnZakljucaj = makeAction(this, "btnZakljucaj", QStringLiteral("Zakljucaj/otkljucaj dokument"));
    btnZakljucaj->setCheckable(true);
    btnKomentar = makeAction(this, "btnKomentar", QStringLiteral("Komentar"));
    btnIntKomentar = makeAction(this, "btnIntKomentar", QStringLiteral("Interni komentar"));
    btnStampa = makeAction(this, "btnStampa", QStringLiteral("Stampa dokumenta"), Qt::Key_F4);
    // Ctrl+Shift+P does not print directly: its handler below pops up mnuStampa under the toolbar
    // button.
    mnuStampaMeni = makeAction(this, "mnuStampaMeni", QStringLiteral("Stampa..."), Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    mnuPregledPreStampe = makeAction(this, "mnuPregledPreStampe", QStringLiteral("Pregled pre stampe"));
    mnuStampajDokument = makeAction(this, "mnuStampajDokument", QStringLiteral("Stampaj dokument"));
    // mnuStampa sits on no toolbar or popup; it is only shown by the mnuStampaMeni handler.
    mnuStampa = new QMenu(QStringLiteral("Stampa"), this);
    mnuStampa->setObjectName(QStringLiteral("mnuStampa"));
    mnuStampa->addAction(mnuPregledPreStampe);
    mnuStampa->addAction(mnuStampajDokument);
    btnStorno = makeAction(this, "btnStorno", QStringLiteral("Storniranje dokumenta"));
    btnZatvori = makeAction(this, "btnZatvori", QStringLiteral("Zatvori"));
    mnuDodajViseStavki = makeAction(this, "mnuDodajViseStavki", QStringLiteral("Dodaj vise stavki"));
    mnuSrediSveKartice = makeAction(this, "mnuSrediSveKartice", QStringLiteral("Sredi sve kartice"));
    mnuPresaberi = makeAction(this, "mnuPresaberi", QStringLiteral("Presaberi dokument"));
    mnuPrikaziBrojSlogova = makeAction(this, "mnuPrikaziBrojSlogova", QStringLiteral("Prikazi broj slogova"));
    mnuPrikaziBrojSlogova->setCheckable(true);
    mnuPrikaziKomentar = makeAction(this, "mnuPrikaziKomentar", QStringLiteral("Prikazi komentar"));
    mnuPrikaziStatuse = makeAction(this, "mnuPrikaziStatuse", QStringLiteral("Prikazi statuse dokumenta"));
    mnuPrikaziStatuse->setCheckable(true);
    mnuPrikaziInOut = makeAction(this, "mnuPrikaziInOut", QStringLiteral("nastao/pretvoren/ponovo otvori"));
    mnuPrikaziInOut->setCheckable(true);
    mnuPrikaziVrstu = makeAction(this, "mnuPrikaziVrstu", QStringLiteral("Prikazi o vrsti dokumenta"));
    mnuPosaljiEmail = makeAction(this, "mnuPosaljiEmail", QStringLiteral("Posalji e-mail..."));
    mnuSkloniZaglavlje = makeAction(this, "mnuSkloniZaglavlje", QStringLiteral("Skloni zaglavlje"), Qt::SHIFT | Qt::Key_F9);
    mnuSkloniZaglavlje->setCheckable(true);
    mnuPredjiNaStavke = makeAction(this, "mnuPredjiNaStavke", QStringLiteral("Predji na stavke"), Qt::CTRL | Qt::Key_S);
    mnuTraziDokument = makeAction(this, "mnuTraziDokument", QStringLiteral("Trazi dokument"), Qt::CTRL | Qt::Key_T);
    mnuTraziStavku = makeAction(this, "mnuTraziStavku", QStringLiteral("Trazi stavku"), Qt::CTRL | Qt::Key_F);
    mnuExcel = makeAction(this, "mnuExcel", QStringLiteral("Prebaci u Microsoft Excel..."));
    mnuPrikaci = makeAction(this, "mnuPrikaci", QStringLiteral("Prikaci uz e-mail..."));

    // ---- Items ----
    btnNovaStavka = makeAction(this, "btnNovaStavka", QStringLiteral("Nova stavka"), Qt::CTRL | Qt::Key_Return);
    btnSnimiStavku = makeAction(this, "btnSnimiStavku", QStringLiteral("Snimanje podataka"));
    btnOdustaniStavka = makeAction(this, "btnOdustaniStavka", QStringLiteral("Odustajanje od izmena"));
    btnBrisanje = makeAction(this, "btnBrisanje", QStringLiteral("Brisanje"), Qt::CTRL | Qt::Key_Delete);
    btnBrisanjeSvih = makeAction(this, "btnBrisanjeSvih", QStringLiteral("Brisanje svih stavki"));
    btnDetaljno = makeAction(this, "btnDetaljno", QStringLiteral("Detaljan pregled"));
    btnKartica = makeAction(this, "btnKartica", QStringLiteral("Kartica osnovnog sredstva"), Qt::CTRL | Qt::Key_K);
    btnKartica->setCheckable(true);
    btnPrvaStavka = makeAction(this, "btnPrvaStavka", QStringLiteral("Prva"), Qt::SHIFT | Qt::Key_F5);
    btnPrethodnaStavka = makeAction(this, "btnPrethodnaStavka", QStringLiteral("Prethodna"), Qt::SHIFT | Qt::Key_F6);
    btnSledecaStavka = makeAction(this, "btnSledecaStavka", QStringLiteral("Sledeca"), Qt::SHIFT | Qt::Key_F7);
    btnPoslednjaStavka = makeAction(this, "btnPoslednjaStavka", QStringLiteral("Poslednja"), Qt::SHIFT | Qt::Key_F8);
    btnOsveziStavku = makeAction(this, "btnOsveziStavku", QStringLiteral("Osvezi aktivnu stavku"), Qt::SHIFT | Qt::Key_F2);
    btnOsveziSveStavke =
        makeAction(this, "btnOsveziSveStavke", QStringLiteral("Osvezi sve stavke"), Qt::CTRL | Qt::SHIFT | Qt::Key_F2);
    mnuObelezavanje = makeAction(this, "mnuObelezavanje", QStringLiteral("Obelezavanje vise stavki"), Qt::Key_F11);
    mnuObelezavanje->setCheckable(true);
    mnuObrisiObelezene = makeAction(this, "mnuObrisiObelezene", QStringLiteral("Obrisi"));
    // updateMarkPanel decides the visibility of this action: it is shown only when the
    // DeleteMarked command is offered and at least one row is marked.
    mnuObrisiObelezene->setVisible(false);
    mnuPodesavanjeKolona = makeAction(this, "mnuPodesavanjeKolona", QStringLiteral("Podesavanje kolona..."));

    // Printing is offered once the print window is registered.
    if (!shell::WindowRegistry::documentPrinter())
        for (QAction* a : {btnStampa, mnuStampaMeni, mnuPregledPreStampe, mnuStampajDokument})
            hideCommand(a);
    // No comment or document-kind windows in this program yet; reversal is
    // not offered for asset documents.
    hideCommand(btnStorno);
    // The connections below are still made when these are hidden. Without a factory ShowComment
    // returns early in any case.
    if (!commentWindowOpener())
        for (QAction* a : {btnKomentar, btnIntKomentar, mnuPrikaziKomentar})
            hideCommand(a);
    // Checkable so that ShowCommentState can show whether a comment exists. A click toggles the
    // mark, but ShowComment then sets it again from the database.
    for (QAction* a : {btnKomentar, btnIntKomentar})
        a->setCheckable(true);
    connect(mnuPrikaziKomentar, &QAction::triggered, this, [this] { ShowComment(0); });
    connect(btnKomentar, &QAction::triggered, this, [this] { ShowComment(0); });
    connect(btnIntKomentar, &QAction::triggered, this, [this] { ShowComment(1); });
    // Like the comment commands, the kind entry is hidden without a factory. ShowKindWindow also
    // returns early in that case.
    if (!kindWindowOpener())
        hideCommand(mnuPrikaziVrstu);
    connect(mnuPrikaziVrstu, &QAction::triggered, this, [this] { ShowKindWindow(); });
    connect(mnuExcel, &QAction::triggered, this, [this] { exportDocument({}); });
    connect(mnuPrikaci, &QAction::triggered, this, [this] { attachDocumentToMail(); });
    connect(mnuPosaljiEmail, &QAction::triggered, this, [this] { reports::openMailWindow(this, {}, {}); });
    // F3 and F10 serve the header and the items alike: each acts where the focus is.
    for (QAction* a : {btnInfo, btnSnimi}) {
        // WidgetWithChildrenShortcut fires the key only while focus is inside the widget the
        // action is added to. F3 and F10 are therefore bound twice without clashing: in the header
        // panel they give Info and Save header, and in the items grid they give Detail and Save
        // item.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        pnlZaglavlje->addAction(a);
    }
    // The item actions get their keys here rather than through makeAction, next to the header pair
    // they share the keys with.
    btnDetaljno->setShortcut(Qt::Key_F3);
    btnSnimiStavku->setShortcut(Qt::Key_F10);
    for (QAction* a : {btnDetaljno, btnSnimiStavku}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        dbgStavke->addAction(a);
    }

    // ---- Toolbars and menus ----
    tbDokument = addToolBar(QStringLiteral("Dokument"));
    tbDokument->setObjectName(QStringLiteral("tbDokument"));
    for (QAction* a : {btnNovi, btnSnimi, btnOdustani}) tbDokument->addAction(a);
    tbDokument->addSeparator();
    for (QAction* a : {btnPrvi, btnPrethodni, btnSledeci, btnPoslednji, btnOsvezi}) tbDokument->addAction(a);
    // The document search field sits on the toolbar after the record navigation buttons.
    tbDokument->addWidget(edtTraziDok);
    tbDokument->addSeparator();
    for (QAction* a : {btnInfo, btnZakljucaj, btnKomentar, btnIntKomentar, btnStampa, mnuStampaMeni, btnZatvori})
        tbDokument->addAction(a);

    mnuAkcije = new QMenu(QStringLiteral("Akcije"), this);
    mnuAkcije->setObjectName(QStringLiteral("mnuAkcije"));
    for (QAction* a : {mnuDodajViseStavki, mnuSrediSveKartice, mnuPresaberi, btnStorno}) mnuAkcije->addAction(a);
    mnuAkcije->addSeparator();
    // This submenu, mnuAkcije and tbDokument are all handed to the ActionToolbar in
    // buildActionToolbar.
    mnuAkcijeNaToolbaru = mnuAkcije->addMenu(QStringLiteral("Akcije koje se vide na toolbar-u"));
    mnuAkcijeNaToolbaru->setObjectName(QStringLiteral("mnuAkcijeNaToolbaru"));
    // menuAction places the whole Akcije menu on the toolbar as one button. updateCommands
    // disables that menu while the header is being edited.
    tbDokument->addAction(mnuAkcije->menuAction());

    popDokument = new QMenu(this);
    popDokument->setObjectName(QStringLiteral("popDokument"));
    for (QAction* a : {btnNovi, btnSnimi, btnOdustani}) popDokument->addAction(a);
    popDokument->addSeparator();
    for (QAction* a : {btnPrvi, btnPrethodni, btnSledeci, btnPoslednji, btnOsvezi}) popDokument->addAction(a);
    popDokument->addSeparator();
    // The same mnuAkcije object appears both on the toolbar and in this popup, so enabling it once
    // covers both places.
    popDokument->addMenu(mnuAkcije);
    for (QAction* a : {mnuPrikaziBrojSlogova, mnuPrikaziKomentar, mnuPrikaziStatuse, mnuPrikaziInOut, mnuPrikaziVrstu,
                       mnuPosaljiEmail, mnuSkloniZaglavlje, mnuPredjiNaStavke, mnuTraziDokument, mnuTraziStavku,
                       mnuExcel, mnuPrikaci, btnInfo, btnZatvori})
        popDokument->addAction(a);
    // CustomContextMenu makes Qt emit customContextMenuRequested with a position in panel
    // coordinates. The position is mapped to global coordinates before popping up the menu.
    pnlZaglavlje->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlZaglavlje, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popDokument->popup(pnlZaglavlje->mapToGlobal(p)); });
    // Keys of the commands only in the popup.
    for (QAction* a : {mnuPrikaziBrojSlogova, mnuSkloniZaglavlje, mnuPredjiNaStavke, mnuTraziDokument, mnuTraziStavku,
                       mnuDodajViseStavki, mnuSrediSveKartice, mnuPresaberi, mnuPrikaziStatuse, mnuPrikaziInOut})
        addAction(a);

    // Starts a new toolbar row, so the items toolbar lies below the document toolbar.
    addToolBarBreak();
    tbStavke = addToolBar(QStringLiteral("Stavke"));
    tbStavke->setObjectName(QStringLiteral("tbStavke"));
    for (QAction* a : {btnNovaStavka, btnSnimiStavku, btnOdustaniStavka, btnBrisanje, mnuObrisiObelezene}) tbStavke->addAction(a);
    tbStavke->addSeparator();
    for (QAction* a : {btnPrvaStavka, btnPrethodnaStavka, btnSledecaStavka, btnPoslednjaStavka, btnOsveziStavku,
                       btnOsveziSveStavke})
        tbStavke->addAction(a);
    tbStavke->addSeparator();
    tbStavke->addWidget(lblTraziStavku);
    tbStavke->addWidget(edtTraziStavku);
    tbStavke->addAction(btnDetaljno);
    tbStavke->addAction(btnKartica);

    popStavke = new QMenu(this);
    popStavke->setObjectName(QStringLiteral("popStavke"));
    for (QAction* a : {btnNovaStavka, btnSnimiStavku, btnOdustaniStavka, btnBrisanje, btnBrisanjeSvih,
                       mnuObrisiObelezene, btnDetaljno, btnKartica, btnPrvaStavka, btnPrethodnaStavka,
                       btnSledecaStavka, btnPoslednjaStavka, btnOsveziStavku, btnOsveziSveStavke, mnuObelezavanje,
                       mnuPodesavanjeKolona})
        popStavke->addAction(a);
    dbgStavke->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid scrolls, so the requested position is relative to its viewport, and the mapping
    // must start from the viewport rather than from the grid itself.
    connect(dbgStavke, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popStavke->popup(dbgStavke->viewport()->mapToGlobal(p)); });
    // Qt fires an action's shortcut only while the action belongs to a visible widget, and a
    // closed popup is not visible. These popup actions are therefore also added to the window,
    // like the list above.
    addAction(btnBrisanjeSvih);
    addAction(mnuObelezavanje);
    addAction(mnuStampaMeni);

    // ---- Handlers ----
    connect(btnNovi, &QAction::triggered, this, [this] { NoviClick(); });
    connect(btnSnimi, &QAction::triggered, this, [this] { SaveHeader(); });
    connect(btnOdustani, &QAction::triggered, this, [this] { OdustaniClick(); });
    for (QAction* a : {btnStampa, mnuPregledPreStampe, mnuStampajDokument})
        connect(a, &QAction::triggered, this, [this] { PrintDocument(); });
    connect(mnuStampaMeni, &QAction::triggered, this, [this] {
        // Pops the print submenu up just below its toolbar button. If tbDokument has no widget for
        // the action, it pops up at the mouse cursor instead.
        QWidget* button = tbDokument ? tbDokument->widgetForAction(mnuStampaMeni) : nullptr;
        mnuStampa->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });
    for (QAction* a : {btnPrvi, btnPrethodni, btnSledeci, btnPoslednji})
        connect(a, &QAction::triggered, this, [this, a] { Navigate(a); });
    connect(btnOsvezi, &QAction::triggered, this, [this] {
        // Refreshes only when CanLeave returns true.
        if (CanLeave())
            RefreshDocument(true);
    });
    connect(btnInfo, &QAction::triggered, this, [this] {
        // Info does nothing while there is no current document.
        if (currentNumber() >= 0)
            showDocumentInfo(this, layout_.kind, currentNumber());
    });
    connect(btnZakljucaj, &QAction::triggered, this, [this] {
        // LockClick may or may not change the lock. The check mark is then set from isLocked, and
        // the blocker keeps that correction from emitting toggled.
        LockClick();
        const QSignalBlocker block(btnZakljucaj);
        btnZakljucaj->setChecked(isLocked());
    });
    connect(btnZatvori, &QAction::triggered, this, [this] { close(); });
    connect(mnuDodajViseStavki, &QAction::triggered, this, [this] {
        // Mass add needs both CanLeave and a current document.
        if (!CanLeave() || currentNumber() < 0)
            return;
        openMassAdd(*this);
        // Reloads the document after the mass-add window returns, whatever happened in it, so the
        // grid shows any items that were added.
        RefreshDocument(true);
    });
    connect(mnuSrediSveKartice, &QAction::triggered, this, [this] { SrediSveKarticeClick(); });
    connect(mnuPresaberi, &QAction::triggered, this, [this] { PresaberiClick(); });
    // Runs on every toggle, on or off, with the same argument.
    connect(mnuPrikaziBrojSlogova, &QAction::toggled, this, [this] { ShowItemCount(-1); });
    // Checked means the header panel is hidden.
    connect(mnuSkloniZaglavlje, &QAction::toggled, this, [this](bool on) { pnlZaglavlje->setVisible(!on); });
    connect(mnuPredjiNaStavke, &QAction::triggered, this, [this] { dbgStavke->setFocus(); });
    connect(mnuTraziDokument, &QAction::triggered, this, [this] { edtTraziDok->setFocus(); });
    connect(mnuTraziStavku, &QAction::triggered, this, [this] { edtTraziStavku->setFocus(); });

    connect(btnNovaStavka, &QAction::triggered, this, [this] { NovaStavkaClick(); });
    connect(btnSnimiStavku, &QAction::triggered, this, [this] {
        // Saving an item acts only while qryStav is being edited. A failure from post is shown to
        // the user as an error message instead of propagating out of the slot.
        if (!qryStav || !qryStav->isEditing())
            return;
        try {
            qryStav->post();
        } catch (const std::exception& e) {
            base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        }
    });
    connect(btnOdustaniStavka, &QAction::triggered, this, [this] {
        if (!qryStav || !qryStav->isEditing())
            return;
        // Cancels first, then rereads the row from the database. An error in that read is
        // swallowed.
        qryStav->cancel();
        try {
            qryStav->refreshRecord();
        } catch (const std::exception&) {
            // A read after the cancel: the row shows its old values.
        }
    });
    connect(btnBrisanje, &QAction::triggered, this, [this] { BrisanjeClick(); });
    connect(mnuObrisiObelezene, &QAction::triggered, this, [this] { BrisanjeObelezenihClick(); });
    connect(btnBrisanjeSvih, &QAction::triggered, this, [this] { BrisanjeSvihClick(); });
    connect(btnDetaljno, &QAction::triggered, this, [this] { DetaljnoClick(); });
    // Checking the action opens one card window. If openCardWindow returns nothing, the check is
    // undone with signals blocked so this handler does not run a second time. Unchecking closes
    // the open card.
    connect(btnKartica, &QAction::toggled, this, [this](bool on) {
        if (on && !card_) {
            card_ = openCardWindow(this, qryStav, btnKartica);
            if (!card_) {
                const QSignalBlocker block(btnKartica);
                btnKartica->setChecked(false);
            }
        } else if (!on && card_) {
            card_->close();
        }
    });
    // Takes a pointer to a Dataset member (first, prior, next or last) and runs it only on an
    // active qryStav, reporting any exception. It always ends with updateCommands, so the item
    // navigation buttons follow the new row. It is copied into each of the four lambdas below.
    auto move = [this](void (db::Dataset::*step)()) {
        if (qryStav && qryStav->isActive()) {
            try {
                (qryStav->*step)();
            } catch (const std::exception& e) {
                base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
            }
        }
        updateCommands();
    };
    connect(btnPrvaStavka, &QAction::triggered, this, [move] { move(&db::Dataset::first); });
    connect(btnPrethodnaStavka, &QAction::triggered, this, [move] { move(&db::Dataset::prior); });
    connect(btnSledecaStavka, &QAction::triggered, this, [move] { move(&db::Dataset::next); });
    connect(btnPoslednjaStavka, &QAction::triggered, this, [move] { move(&db::Dataset::last); });
    connect(btnOsveziStavku, &QAction::triggered, this, [this] {
        // Refreshing one item needs CanLeave and an active, non-empty item dataset. Otherwise it
        // does nothing.
        if (!CanLeave() || !qryStav || !qryStav->isActive() || qryStav->isEmpty())
            return;
        try {
            qryStav->refreshRecord();
        } catch (const std::exception& e) {
            base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        }
    });
    connect(btnOsveziSveStavke, &QAction::triggered, this, [this] {
        // Reloading all items runs only when CanLeave returns true. kKeepItem is passed through to
        // ReloadItems.
        if (CanLeave())
            ReloadItems(kKeepItem);
    });
    connect(mnuPodesavanjeKolona, &QAction::triggered, this,
            [this] { forms::TdlgPodesTabele::editColumns(dbgStavke, nullptr, this); });
    connect(mnuObelezavanje, &QAction::toggled, this, [this](bool on) {
        // Turning marking off also clears the existing marks. updateMarkPanel then recounts and
        // updates the panel text and the delete-marked action.
        dbgStavke->setMultiSelect(on);
        if (!on)
            dbgStavke->clearMarks();
        updateMarkPanel();
    });
}

// Sets status panel 2 from the marking mode. For example, with marking on and 3 rows marked, it
// shows "MS-obelezenih: 3" and makes mnuObrisiObelezene visible if DeleteMarked is offered. With
// marking off it shows "SS".
void TpraDokument::updateMarkPanel()
{
    const int marks = dbgStavke->markCount();
    setPanel(2, mnuObelezavanje->isChecked() ? QStringLiteral("MS-obelezenih: ") + QString::number(marks)
                                             : QStringLiteral("SS"));
    mnuObrisiObelezene->setVisible(HasItemCommand(ItemCommand::DeleteMarked) && marks > 0);
}

void TpraDokument::buildActionToolbar()
{
    // Built once per window; later calls do nothing. settingsKey is passed as a callable, so the
    // toolbar asks for the key when it needs one rather than receiving a value fixed at this
    // point.
    if (!actionToolbar_) {
        actionToolbar_ = new forms::ActionToolbar(this);
        actionToolbar_->build(mnuAkcije, mnuAkcijeNaToolbaru, tbDokument, nullptr,
                              forms::ActionKeyScheme::document(layout_.kind), [this] { return settingsKey(); });
    }
}

void TpraDokument::updateCommands()
{
    // Called from item navigation and elsewhere. It returns at once until createCommands has made
    // the actions.
    if (!btnNovi)
        return;
    // Header editing drives the header commands: while it lasts, New and the Akcije menu are off,
    // Save and Cancel are on, and panel 1 shows "Izmenjeno".
    const bool headerEditing = qryDokument && qryDokument->isEditing();
    btnNovi->setEnabled(!headerEditing);
    {
        // Printing needs a registered printer, no header edit, a current document, and a header
        // that is not in Insert state. The first condition matches the one under which
        // createCommands hid these actions.
        const bool printable = shell::WindowRegistry::documentPrinter() && !headerEditing && currentNumber() >= 0 &&
                               !(qryDokument && qryDokument->state() == db::DatasetState::Insert);
        for (QAction* a : {btnStampa, mnuStampaMeni, mnuPregledPreStampe, mnuStampajDokument})
            a->setEnabled(printable);
    }
    mnuAkcije->setEnabled(!headerEditing);
    btnSnimi->setEnabled(headerEditing);
    btnOdustani->setEnabled(headerEditing);
    setPanel(1, headerEditing ? QStringLiteral("Izmenjeno") : QString());

    // A header in Insert state counts as no document even when a number exists. changeable
    // additionally requires the document to be unlocked.
    const bool hasDocument = currentNumber() >= 0 && !(qryDokument && qryDokument->state() == db::DatasetState::Insert);
    const bool changeable = hasDocument && !isLocked();
    const bool hasItems = qryStav && qryStav->isActive() && !qryStav->isEmpty();
    const bool itemEditing = qryStav && qryStav->isEditing();
    // A command not offered by HasItemCommand is hidden and disabled. An offered one is shown, and
    // ItemCommandEnabled decides from the computed condition. For example, Delete with an unlocked
    // document but no items is visible, and ItemCommandEnabled receives false.
    auto set = [&](QAction* a, ItemCommand c, bool enabled) {
        const bool offered = HasItemCommand(c);
        a->setVisible(offered);
        a->setEnabled(offered && ItemCommandEnabled(c, enabled));
    };
    set(btnNovaStavka, ItemCommand::Add, changeable);
    set(mnuDodajViseStavki, ItemCommand::MassAdd, changeable && layout_.massAdd);
    // set has already shown the action if MassAdd is offered. A layout without mass add hides it
    // again.
    if (!layout_.massAdd)
        mnuDodajViseStavki->setVisible(false);
    set(btnSnimiStavku, ItemCommand::Save, changeable && itemEditing);
    set(btnOdustaniStavka, ItemCommand::Cancel, changeable && itemEditing);
    set(btnBrisanje, ItemCommand::Delete, changeable && hasItems);
    set(btnBrisanjeSvih, ItemCommand::DeleteAll, changeable && hasItems);
    // Not routed through set because updateMarkPanel owns the visibility of this action; only its
    // enabled state is decided here.
    mnuObrisiObelezene->setEnabled(HasItemCommand(ItemCommand::DeleteMarked) &&
                                   ItemCommandEnabled(ItemCommand::DeleteMarked, changeable && hasItems));
    set(btnDetaljno, ItemCommand::Detail, hasItems);
    set(btnKartica, ItemCommand::Card, hasDocument);
    set(mnuSrediSveKartice, ItemCommand::RecomputeCards, hasDocument && !headerEditing);
    // A locked document keeps the totals it was locked with.
    set(mnuPresaberi, ItemCommand::Sum, hasDocument && !headerEditing && !isLocked());
    set(mnuObelezavanje, ItemCommand::Marking, true);
    // All five are first switched by hasItems, then the four movers are narrowed by position. For
    // example, with 5 rows, currentRow 4 and nothing more to fetch, atEnd is true, so Next and
    // Last go off. At row 0, First and Prior go off. While canFetchMore is true, Next stays on
    // even at the last loaded row.
    for (QAction* a : {btnPrvaStavka, btnPrethodnaStavka, btnSledecaStavka, btnPoslednjaStavka, btnOsveziStavku})
        a->setEnabled(hasItems);
    if (hasItems) {
        btnPrvaStavka->setEnabled(qryStav->currentRow() > 0);
        btnPrethodnaStavka->setEnabled(qryStav->currentRow() > 0);
        const bool atEnd = !qryStav->canFetchMore() && qryStav->currentRow() >= qryStav->rowCount() - 1;
        btnSledecaStavka->setEnabled(!atEnd);
        btnPoslednjaStavka->setEnabled(!atEnd);
    }
    // Reloading all items needs only a document, locked or not.
    btnOsveziSveStavke->setEnabled(hasDocument);
    btnZakljucaj->setEnabled(hasDocument && !headerEditing);
    {
        // Mirrors the lock state with signals blocked, so updating the mark never emits toggled
        // from the lock action.
        const QSignalBlocker block(btnZakljucaj);
        btnZakljucaj->setChecked(isLocked());
    }
}

}  // namespace os::assets
