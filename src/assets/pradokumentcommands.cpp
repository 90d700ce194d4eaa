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
#include "platform/settings.h"
#include "base/interaction.h"
#include "forms/columnsettingsdialog.h"
#include "forms/dbgrid.h"
#include "reports/exportwindows.h"
#include "shell/windowregistry.h"

namespace os::assets {

namespace {

QAction* command(QObject* owner, const char* name, const QString& caption, const QKeySequence& key = {})
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

void hideCommand(QAction* a)
{
    a->setVisible(false);
    a->setEnabled(false);
}

}  // namespace

void TpraDokument::createCommands()
{
    // ---- Document ----
    btnNovi = command(this, "btnNovi", QStringLiteral("Novi"), Qt::Key_Insert);
    btnSnimi = command(this, "btnSnimi", QStringLiteral("Snimi"), Qt::Key_F10);
    btnSnimi->setToolTip(QStringLiteral("Snimanje podataka"));
    btnOdustani = command(this, "btnOdustani", QStringLiteral("Odustani"));
    btnOdustani->setToolTip(QStringLiteral("Odustajanje od izmena"));
    btnPrvi = command(this, "btnPrvi", QStringLiteral("Prvi slog"), Qt::Key_F5);
    btnPrethodni = command(this, "btnPrethodni", QStringLiteral("Prethodni slog"), Qt::Key_F6);
    btnSledeci = command(this, "btnSledeci", QStringLiteral("Sledeci slog"), Qt::Key_F7);
    btnPoslednji = command(this, "btnPoslednji", QStringLiteral("Poslednji slog"), Qt::Key_F8);
    btnOsvezi = command(this, "btnOsvezi", QStringLiteral("Osvezi aktivni slog"), Qt::Key_F2);
    btnOsvezi->setToolTip(QStringLiteral("Osvezi"));
    btnInfo = command(this, "btnInfo", QStringLiteral("Info"), Qt::Key_F3);
    btnInfo->setToolTip(QStringLiteral("O dokumentu..."));
    btnZakljucaj = command(this, "btnZakljucaj", QStringLiteral("Zakljucaj/otkljucaj dokument"));
    btnZakljucaj->setCheckable(true);
    btnKomentar = command(this, "btnKomentar", QStringLiteral("Komentar"));
    btnIntKomentar = command(this, "btnIntKomentar", QStringLiteral("Interni komentar"));
    btnStampa = command(this, "btnStampa", QStringLiteral("Stampa dokumenta"), Qt::Key_F4);
    mnuStampaMeni = command(this, "mnuStampaMeni", QStringLiteral("Stampa..."), Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    mnuPregledPreStampe = command(this, "mnuPregledPreStampe", QStringLiteral("Pregled pre stampe"));
    mnuStampajDokument = command(this, "mnuStampajDokument", QStringLiteral("Stampaj dokument"));
    mnuStampa = new QMenu(QStringLiteral("Stampa"), this);
    mnuStampa->setObjectName(QStringLiteral("mnuStampa"));
    mnuStampa->addAction(mnuPregledPreStampe);
    mnuStampa->addAction(mnuStampajDokument);
    btnStorno = command(this, "btnStorno", QStringLiteral("Storniranje dokumenta"));
    btnZatvori = command(this, "btnZatvori", QStringLiteral("Zatvori"));
    mnuDodajViseStavki = command(this, "mnuDodajViseStavki", QStringLiteral("Dodaj vise stavki"));
    mnuSrediSveKartice = command(this, "mnuSrediSveKartice", QStringLiteral("Sredi sve kartice"));
    mnuPresaberi = command(this, "mnuPresaberi", QStringLiteral("Presaberi dokument"));
    mnuPrikaziBrojSlogova = command(this, "mnuPrikaziBrojSlogova", QStringLiteral("Prikazi broj slogova"));
    mnuPrikaziBrojSlogova->setCheckable(true);
    mnuPrikaziKomentar = command(this, "mnuPrikaziKomentar", QStringLiteral("Prikazi komentar"));
    mnuPrikaziStatuse = command(this, "mnuPrikaziStatuse", QStringLiteral("Prikazi statuse dokumenta"));
    mnuPrikaziStatuse->setCheckable(true);
    mnuPrikaziInOut = command(this, "mnuPrikaziInOut", QStringLiteral("nastao/pretvoren/ponovo otvori"));
    mnuPrikaziInOut->setCheckable(true);
    mnuPrikaziVrstu = command(this, "mnuPrikaziVrstu", QStringLiteral("Prikazi o vrsti dokumenta"));
    mnuPosaljiEmail = command(this, "mnuPosaljiEmail", QStringLiteral("Posalji e-mail..."));
    mnuSkloniZaglavlje = command(this, "mnuSkloniZaglavlje", QStringLiteral("Skloni zaglavlje"), Qt::SHIFT | Qt::Key_F9);
    mnuSkloniZaglavlje->setCheckable(true);
    mnuPredjiNaStavke = command(this, "mnuPredjiNaStavke", QStringLiteral("Predji na stavke"), Qt::CTRL | Qt::Key_S);
    mnuTraziDokument = command(this, "mnuTraziDokument", QStringLiteral("Trazi dokument"), Qt::CTRL | Qt::Key_T);
    mnuTraziStavku = command(this, "mnuTraziStavku", QStringLiteral("Trazi stavku"), Qt::CTRL | Qt::Key_F);
    mnuExcel = command(this, "mnuExcel", QStringLiteral("Prebaci u Microsoft Excel..."));
    mnuPrikaci = command(this, "mnuPrikaci", QStringLiteral("Prikaci uz e-mail..."));

    // ---- Items ----
    btnNovaStavka = command(this, "btnNovaStavka", QStringLiteral("Nova stavka"), Qt::CTRL | Qt::Key_Return);
    btnSnimiStavku = command(this, "btnSnimiStavku", QStringLiteral("Snimanje podataka"));
    btnOdustaniStavka = command(this, "btnOdustaniStavka", QStringLiteral("Odustajanje od izmena"));
    btnBrisanje = command(this, "btnBrisanje", QStringLiteral("Brisanje"), Qt::CTRL | Qt::Key_Delete);
    btnBrisanjeSvih = command(this, "btnBrisanjeSvih", QStringLiteral("Brisanje svih stavki"));
    btnDetaljno = command(this, "btnDetaljno", QStringLiteral("Detaljan pregled"));
    btnKartica = command(this, "btnKartica", QStringLiteral("Kartica osnovnog sredstva"), Qt::CTRL | Qt::Key_K);
    btnKartica->setCheckable(true);
    btnPrvaStavka = command(this, "btnPrvaStavka", QStringLiteral("Prva"), Qt::SHIFT | Qt::Key_F5);
    btnPrethodnaStavka = command(this, "btnPrethodnaStavka", QStringLiteral("Prethodna"), Qt::SHIFT | Qt::Key_F6);
    btnSledecaStavka = command(this, "btnSledecaStavka", QStringLiteral("Sledeca"), Qt::SHIFT | Qt::Key_F7);
    btnPoslednjaStavka = command(this, "btnPoslednjaStavka", QStringLiteral("Poslednja"), Qt::SHIFT | Qt::Key_F8);
    btnOsveziStavku = command(this, "btnOsveziStavku", QStringLiteral("Osvezi aktivnu stavku"), Qt::SHIFT | Qt::Key_F2);
    btnOsveziSveStavke =
        command(this, "btnOsveziSveStavke", QStringLiteral("Osvezi sve stavke"), Qt::CTRL | Qt::SHIFT | Qt::Key_F2);
    mnuObelezavanje = command(this, "mnuObelezavanje", QStringLiteral("Obelezavanje vise stavki"), Qt::Key_F11);
    mnuObelezavanje->setCheckable(true);
    mnuObrisiObelezene = command(this, "mnuObrisiObelezene", QStringLiteral("Obrisi"));
    mnuObrisiObelezene->setVisible(false);
    mnuPodesavanjeKolona = command(this, "mnuPodesavanjeKolona", QStringLiteral("Podesavanje kolona..."));

    // Printing is offered once the print window is registered.
    if (!shell::WindowRegistry::documentPrinter())
        for (QAction* a : {btnStampa, mnuStampaMeni, mnuPregledPreStampe, mnuStampajDokument})
            hideCommand(a);
    // No comment or document-kind windows in this program yet; reversal is
    // not offered for asset documents.
    for (QAction* a : {btnStorno, btnKomentar, btnIntKomentar, mnuPrikaziKomentar, mnuPrikaziVrstu})
        hideCommand(a);
    connect(mnuExcel, &QAction::triggered, this, [this] { exportDocument({}); });
    connect(mnuPrikaci, &QAction::triggered, this, [this] { attachDocumentToMail(); });
    connect(mnuPosaljiEmail, &QAction::triggered, this, [this] { reports::openMailWindow(this, {}, {}); });
    // F3 and F10 serve the header and the items alike: each acts where the focus is.
    for (QAction* a : {btnInfo, btnSnimi}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        pnlZaglavlje->addAction(a);
    }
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
    tbDokument->addWidget(edtTraziDok);
    tbDokument->addSeparator();
    for (QAction* a : {btnInfo, btnZakljucaj, btnKomentar, btnIntKomentar, btnStampa, mnuStampaMeni, btnZatvori})
        tbDokument->addAction(a);

    mnuAkcije = new QMenu(QStringLiteral("Akcije"), this);
    mnuAkcije->setObjectName(QStringLiteral("mnuAkcije"));
    for (QAction* a : {mnuDodajViseStavki, mnuSrediSveKartice, mnuPresaberi, btnStorno}) mnuAkcije->addAction(a);
    mnuAkcije->addSeparator();
    mnuAkcijeNaToolbaru = mnuAkcije->addMenu(QStringLiteral("Akcije koje se vide na toolbar-u"));
    mnuAkcijeNaToolbaru->setObjectName(QStringLiteral("mnuAkcijeNaToolbaru"));
    tbDokument->addAction(mnuAkcije->menuAction());

    popDokument = new QMenu(this);
    popDokument->setObjectName(QStringLiteral("popDokument"));
    for (QAction* a : {btnNovi, btnSnimi, btnOdustani}) popDokument->addAction(a);
    popDokument->addSeparator();
    for (QAction* a : {btnPrvi, btnPrethodni, btnSledeci, btnPoslednji, btnOsvezi}) popDokument->addAction(a);
    popDokument->addSeparator();
    popDokument->addMenu(mnuAkcije);
    for (QAction* a : {mnuPrikaziBrojSlogova, mnuPrikaziKomentar, mnuPrikaziStatuse, mnuPrikaziInOut, mnuPrikaziVrstu,
                       mnuPosaljiEmail, mnuSkloniZaglavlje, mnuPredjiNaStavke, mnuTraziDokument, mnuTraziStavku,
                       mnuExcel, mnuPrikaci, btnInfo, btnZatvori})
        popDokument->addAction(a);
    pnlZaglavlje->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlZaglavlje, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popDokument->popup(pnlZaglavlje->mapToGlobal(p)); });
    // Keys of the commands only in the popup.
    for (QAction* a : {mnuPrikaziBrojSlogova, mnuSkloniZaglavlje, mnuPredjiNaStavke, mnuTraziDokument, mnuTraziStavku,
                       mnuDodajViseStavki, mnuSrediSveKartice, mnuPresaberi, mnuPrikaziStatuse, mnuPrikaziInOut})
        addAction(a);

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
    connect(dbgStavke, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popStavke->popup(dbgStavke->viewport()->mapToGlobal(p)); });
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
        QWidget* button = tbDokument ? tbDokument->widgetForAction(mnuStampaMeni) : nullptr;
        mnuStampa->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });
    for (QAction* a : {btnPrvi, btnPrethodni, btnSledeci, btnPoslednji})
        connect(a, &QAction::triggered, this, [this, a] { Navigate(a); });
    connect(btnOsvezi, &QAction::triggered, this, [this] {
        if (CanLeave())
            RefreshDocument(true);
    });
    connect(btnInfo, &QAction::triggered, this, [this] {
        if (currentNumber() >= 0)
            showDocumentInfo(this, layout_.kind, currentNumber());
    });
    connect(btnZakljucaj, &QAction::triggered, this, [this] {
        LockClick();
        const QSignalBlocker block(btnZakljucaj);
        btnZakljucaj->setChecked(isLocked());
    });
    connect(btnZatvori, &QAction::triggered, this, [this] { close(); });
    connect(mnuDodajViseStavki, &QAction::triggered, this, [this] {
        if (!CanLeave() || currentNumber() < 0)
            return;
        openMassAdd(*this);
        RefreshDocument(true);
    });
    connect(mnuSrediSveKartice, &QAction::triggered, this, [this] { SrediSveKarticeClick(); });
    connect(mnuPresaberi, &QAction::triggered, this, [this] { PresaberiClick(); });
    connect(mnuPrikaziBrojSlogova, &QAction::toggled, this, [this] { ShowItemCount(-1); });
    connect(mnuSkloniZaglavlje, &QAction::toggled, this, [this](bool on) { pnlZaglavlje->setVisible(!on); });
    connect(mnuPredjiNaStavke, &QAction::triggered, this, [this] { dbgStavke->setFocus(); });
    connect(mnuTraziDokument, &QAction::triggered, this, [this] { edtTraziDok->setFocus(); });
    connect(mnuTraziStavku, &QAction::triggered, this, [this] { edtTraziStavku->setFocus(); });

    connect(btnNovaStavka, &QAction::triggered, this, [this] { NovaStavkaClick(); });
    connect(btnSnimiStavku, &QAction::triggered, this, [this] {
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
        qryStav->cancel();
        try {
            qryStav->refreshRecord();
        } catch (const std::exception&) {
        }
    });
    connect(btnBrisanje, &QAction::triggered, this, [this] { BrisanjeClick(); });
    connect(mnuObrisiObelezene, &QAction::triggered, this, [this] { BrisanjeObelezenihClick(); });
    connect(btnBrisanjeSvih, &QAction::triggered, this, [this] { BrisanjeSvihClick(); });
    connect(btnDetaljno, &QAction::triggered, this, [this] { DetaljnoClick(); });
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
        if (!CanLeave() || !qryStav || !qryStav->isActive() || qryStav->isEmpty())
            return;
        try {
            qryStav->refreshRecord();
        } catch (const std::exception& e) {
            base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        }
    });
    connect(btnOsveziSveStavke, &QAction::triggered, this, [this] {
        if (CanLeave())
            ReloadItems(kKeepItem);
    });
    connect(mnuPodesavanjeKolona, &QAction::triggered, this,
            [this] { forms::TdlgPodesTabele::editColumns(dbgStavke, nullptr, this); });
    connect(mnuObelezavanje, &QAction::toggled, this, [this](bool on) {
        dbgStavke->setMultiSelect(on);
        if (!on)
            dbgStavke->clearMarks();
        updateMarkPanel();
    });
}

void TpraDokument::updateMarkPanel()
{
    const int marks = dbgStavke->markCount();
    setPanel(2, mnuObelezavanje->isChecked() ? QStringLiteral("MS-obelezenih: ") + QString::number(marks)
                                             : QStringLiteral("SS"));
    mnuObrisiObelezene->setVisible(HasItemCommand(ItemCommand::DeleteMarked) && marks > 0);
}

void TpraDokument::buildActionToolbar()
{
    if (!toolbarCopies_.empty())
        return;
    auto& s = platform::Settings::current();
    const QString key = settingsKey();
    const QString kind = QString::number(layout_.kind);
    const QString padded = kind.rightJustified(3, QLatin1Char('0'));
    std::vector<QAction*> items;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || a->menu() == mnuAkcijeNaToolbaru)
                continue;
            if (a->menu())
                collect(a->menu());
            else
                items.push_back(a);
        }
    };
    collect(mnuAkcije);
    tbDokument->addSeparator();
    int number = 0;
    for (QAction* item : items) {
        ++number;
        const QString n = QString::number(number);
        auto* copy = new QAction(item->text(), this);
        copy->setObjectName(QStringLiteral("D") + padded + item->objectName() + QStringLiteral("__") + n);
        copy->setToolTip(item->toolTip());
        copy->setIcon(item->icon());
        copy->setEnabled(item->isEnabled());
        connect(copy, &QAction::triggered, item, &QAction::trigger);
        connect(item, &QAction::changed, copy, [copy, item] { copy->setEnabled(item->isEnabled()); });
        const QString setting = QStringLiteral("D") + kind + item->objectName() + QStringLiteral("_") + n +
                                QStringLiteral(".Checked");
        const bool shown = s.integer(platform::SettingsScope::User, key, setting, 0) == 1;
        copy->setVisible(shown && item->isVisible());
        tbDokument->addAction(copy);
        auto* twin = mnuAkcijeNaToolbaru->addAction(item->text());
        twin->setCheckable(true);
        twin->setChecked(shown);
        twin->setVisible(item->isVisible());
        connect(twin, &QAction::toggled, this, [this, copy, setting](bool on) {
            copy->setVisible(on);
            platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey(), setting, on ? 1 : 0);
        });
        toolbarCopies_.push_back(copy);
    }
}

void TpraDokument::updateCommands()
{
    if (!btnNovi)
        return;
    const bool headerEditing = qryDokument && qryDokument->isEditing();
    btnNovi->setEnabled(!headerEditing);
    {
        const bool printable = shell::WindowRegistry::documentPrinter() && !headerEditing && currentNumber() >= 0 &&
                               !(qryDokument && qryDokument->state() == db::DatasetState::Insert);
        for (QAction* a : {btnStampa, mnuStampaMeni, mnuPregledPreStampe, mnuStampajDokument})
            a->setEnabled(printable);
    }
    mnuAkcije->setEnabled(!headerEditing);
    btnSnimi->setEnabled(headerEditing);
    btnOdustani->setEnabled(headerEditing);
    setPanel(1, headerEditing ? QStringLiteral("Izmenjeno") : QString());

    const bool hasDocument = currentNumber() >= 0 && !(qryDokument && qryDokument->state() == db::DatasetState::Insert);
    const bool changeable = hasDocument && !isLocked();
    const bool hasItems = qryStav && qryStav->isActive() && !qryStav->isEmpty();
    const bool itemEditing = qryStav && qryStav->isEditing();
    auto set = [&](QAction* a, ItemCommand c, bool enabled) {
        const bool offered = HasItemCommand(c);
        a->setVisible(offered);
        a->setEnabled(offered && ItemCommandEnabled(c, enabled));
    };
    set(btnNovaStavka, ItemCommand::Add, changeable);
    set(mnuDodajViseStavki, ItemCommand::MassAdd, changeable && layout_.massAdd);
    if (!layout_.massAdd)
        mnuDodajViseStavki->setVisible(false);
    set(btnSnimiStavku, ItemCommand::Save, changeable && itemEditing);
    set(btnOdustaniStavka, ItemCommand::Cancel, changeable && itemEditing);
    set(btnBrisanje, ItemCommand::Delete, changeable && hasItems);
    set(btnBrisanjeSvih, ItemCommand::DeleteAll, changeable && hasItems);
    mnuObrisiObelezene->setEnabled(HasItemCommand(ItemCommand::DeleteMarked) &&
                                   ItemCommandEnabled(ItemCommand::DeleteMarked, changeable && hasItems));
    set(btnDetaljno, ItemCommand::Detail, hasItems);
    set(btnKartica, ItemCommand::Card, hasDocument);
    set(mnuSrediSveKartice, ItemCommand::RecomputeCards, hasDocument && !headerEditing);
    // A locked document keeps the totals it was locked with.
    set(mnuPresaberi, ItemCommand::Sum, hasDocument && !headerEditing && !isLocked());
    set(mnuObelezavanje, ItemCommand::Marking, true);
    for (QAction* a : {btnPrvaStavka, btnPrethodnaStavka, btnSledecaStavka, btnPoslednjaStavka, btnOsveziStavku})
        a->setEnabled(hasItems);
    if (hasItems) {
        btnPrvaStavka->setEnabled(qryStav->currentRow() > 0);
        btnPrethodnaStavka->setEnabled(qryStav->currentRow() > 0);
        const bool atEnd = !qryStav->canFetchMore() && qryStav->currentRow() >= qryStav->rowCount() - 1;
        btnSledecaStavka->setEnabled(!atEnd);
        btnPoslednjaStavka->setEnabled(!atEnd);
    }
    btnOsveziSveStavke->setEnabled(hasDocument);
    btnZakljucaj->setEnabled(hasDocument && !headerEditing);
    {
        const QSignalBlocker block(btnZakljucaj);
        btnZakljucaj->setChecked(isLocked());
    }
}

}  // namespace os::assets
