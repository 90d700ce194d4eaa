/*
 * Lists every person, rights group and customer of the configuration database with each row's
 * standing for the current program module, and sends the row commands to the access helpers shared
 * with the edit window. The constructor builds the filter row, the read-only select, the grid and
 * the Akcije menu. OpenData rebuilds the WHERE clause from the filters. Every scroll calls
 * rowChanged, which shows and enables the commands for the current row and reopens an open rights
 * window for it. Commands that change a person re-read only that row through the refresh select,
 * and the rights and edit windows are tracked with QPointer, so a window closed elsewhere reads
 * back as null.
 */
#include "people/zap.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

#include "base/failure.h"
#include "base/interaction.h"
#include "base/progress.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "db/field.h"
#include "db/rights.h"
#include "db/rightsadmin.h"
#include "fb/statement.h"
#include "forms/datasetmodel.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"
#include "login/passwordchange.h"
#include "login/personaccess.h"
#include "people/pravaform.h"
#include "people/zapedit.h"
#include "platform/secrets.h"
#include "platform/settingsworkstation.h"
#include "shell/izmloz.h"

namespace os::people {

using base::Interaction;
using base::MessageKind;

namespace {

// Shared head of every select. The left join on ZAPMODUL for the :MID module keeps rows that have
// no login for this module, so MODULID is null exactly when the row has no access here. STATUS
// turns that into grid text, with groups labelled first whatever their join. The constructor and
// OpenData append a WHERE clause, and the constructor also appends an ORDER BY.
const QString kSelect = QStringLiteral(
    "select z.*, zm.modulid,\n"
    "  case when z.grupa = 1 then 'Grupa korisnika'\n"
    "       when zm.modulid is not null then '+ Korisnik ovog modula'\n"
    "       else '      - Nije korisnik ovog modula' end as STATUS\n"
    "from zaposleni z left join zapmodul zm\n"
    "on z.zapid = zm.zapid and zm.modulid = :MID\n");

// Throws rather than returning null, so the commands can take a reference. Each command calls it
// only after its own current-row check.
db::DbContext& context()
{
    db::DbContext* cx = forms::formContext();
    if (!cx)
        throw std::runtime_error("Baza podataka nije povezana.");
    return *cx;
}

}  // namespace

TfrmZap::TfrmZap(QWidget* owner, forms::TCaller* caller) : TpraTabela(owner, caller)
{
    setObjectName(QStringLiteral("frmZap"));
    sectionName = QStringLiteral("frmZap");
    RightsObjectId = 0;
    ExportRightsObjectId = 2;
    MailRightsObjectId = 3;
    loadSettings();
    setWindowTitle(QStringLiteral("Korisnici programa"));
    // Without a form context, module_ keeps its in-class default.
    if (db::DbContext* cx = forms::formContext())
        module_ = cx->login.moduleNumber;

    auto* row = new QHBoxLayout;
    filterLayout()->addLayout(row);
    chkSamoAktivni = new QCheckBox(QStringLiteral("Samo aktivni"), filterPanel());
    chkSamoAktivni->setObjectName(QStringLiteral("chkSamoAktivni"));
    chkSamoAktivni->setChecked(true);
    cobTip = new QComboBox(filterPanel());
    cobTip->setObjectName(QStringLiteral("cobTip"));
    cobTip->addItems({QStringLiteral("< i korisnici i grupe >"), QStringLiteral("samo grupe"),
                      QStringLiteral("samo korisnici")});
    btnExec = new QPushButton(QStringLiteral("Filtriraj"), filterPanel());
    btnExec->setObjectName(QStringLiteral("btnExec"));
    // Filtriraj is enabled only by a change to either filter and disabled again by OpenData, so an
    // enabled button marks a filter not yet applied.
    btnExec->setEnabled(false);
    row->addWidget(chkSamoAktivni);
    row->addWidget(cobTip);
    row->addWidget(btnExec);
    row->addStretch(1);
    connect(chkSamoAktivni, &QCheckBox::toggled, btnExec, [this] { btnExec->setEnabled(true); });
    connect(cobTip, &QComboBox::currentIndexChanged, btnExec, [this] { btnExec->setEnabled(true); });
    connect(btnExec, &QPushButton::clicked, this, [this] { OpenData(); });

    qryTabela = forms::makeConfigDataset(this);
    if (qryTabela) {
        qryTabela->setObjectName(QStringLiteral("qryTabela"));
        // The first select matches the initial filter state (Samo aktivni ticked, both kinds), so
        // the list opens as OpenData would build it. The "where 1=1" lets every condition be
        // appended with " and ".
        qryTabela->setSelectSql(kSelect + QStringLiteral("where 1=1 and z.aktivan = 1\nORDER BY z.NAZIV"));
        // Re-reads one row by its key. rereadRow uses it through refreshRecord so a changed STATUS
        // shows without reopening the whole list.
        qryTabela->setRefreshSql(kSelect + QStringLiteral("where Z.ZAPID = :ZAPID"));
        qryTabela->setKeyFields(QStringLiteral("ZAPID"));
        qryTabela->setReadOnly(true);
        // MID must be bound before the first open, or the join has no module to match.
        qryTabela->setParam(QStringLiteral("MID"), std::int64_t{module_});
        // Every scroll re-evaluates the commands for the new row.
        qryTabela->hooks.afterScroll += [this](db::Dataset&) { rowChanged(); };
        setDataset(qryTabela);
    }
    dbgTabela->addColumn(QStringLiteral("ZAPID"), QStringLiteral("ID"), 50);
    dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Ime i prezime"), 200);
    dbgTabela->addColumn(QStringLiteral("ORGJED"), QStringLiteral("Org.jedinica"), 80);
    dbgTabela->addColumn(QStringLiteral("ADRESA"), QStringLiteral("Adresa"), 160);
    dbgTabela->addColumn(QStringLiteral("TELEFON"), QStringLiteral("Telefon"), 100);
    dbgTabela->addColumn(QStringLiteral("STATUS"), QStringLiteral("Status"), 180);
    dbgTabela->setReadOnly(true);
    // Colours by GRUPA read as text. Only "1" and "2" change the background; any other value, or a
    // dataset without GRUPA, keeps the default.
    dbgTabela->datasetModel()->setCellColorHook([this](int r, int, QColor& background, QColor&) {
        db::Dataset* ds = dbgTabela->dataset();
        const db::Field* g = ds ? ds->findField(QStringLiteral("GRUPA")) : nullptr;
        if (!g)
            return;
        const QString grupa = ds->text(r, g->index());
        if (grupa == QLatin1String("1"))
            background = QColor(255, 179, 179);
        else if (grupa == QLatin1String("2"))
            background = QColor(128, 255, 255);
    });

    // Delete on the toolbar does not delete the person. It only takes this module's access away
    // through takeAccess.
    connect(btnDelete, &QAction::triggered, this, &TfrmZap::onemoguci);
    connect(btnNew, &QAction::triggered, this, &TfrmZap::novi);
    setDetailHandler([this] { detalji(); });
    const auto add = [this](const char* name, const QString& caption) {
        QAction* a = mnuAkcijeMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnuAkcijeMenu->addSeparator();
    btnOmoguci = add("btnOmoguci", QStringLiteral("Omoguci"));
    connect(btnOmoguci, &QAction::triggered, this, &TfrmZap::omoguci);
    btnPrava = add("btnPrava", QStringLiteral("Prava..."));
    btnPrava->setCheckable(true);
    connect(btnPrava, &QAction::triggered, this, &TfrmZap::prava);
    btnLozinka = add("btnLozinka", QStringLiteral("Izmena lozinke..."));
    connect(btnLozinka, &QAction::triggered, this, &TfrmZap::izmenaLozinke);
    mnuElPotpis = add("mnuElPotpis", QStringLiteral("Generisi elektronski potpis"));
    connect(mnuElPotpis, &QAction::triggered, this, &TfrmZap::generisiPotpis);
    mnuAkcijeMenu->addSeparator();
    mnuSistemskaPrava = add("mnuSistemskaPrava", QStringLiteral("Ažuriranje sistemskih prava"));
    connect(mnuSistemskaPrava, &QAction::triggered, this, &TfrmZap::azurirajSistemskaPrava);
    mnuOtvoriNaloge = add("mnuOtvoriNaloge", QStringLiteral("Otvori naloge na bazi"));
    connect(mnuOtvoriNaloge, &QAction::triggered, this, &TfrmZap::otvoriNaloge);
    {
        // Both need right 7; accounts exist only on a server.
        db::DbContext* cx = forms::formContext();
        const bool allowed = cx && db::hasRight(*cx, 7, 'V');
        mnuSistemskaPrava->setVisible(allowed);
        // Opening accounts also needs a live configuration connection whose database
        // login::onServer accepts.
        mnuOtvoriNaloge->setVisible(allowed && cx->db.config().connected() &&
                                    login::onServer(cx->db.config().database()));
    }
    resize(900, 560);
}

TfrmZap::~TfrmZap()
{
    // QPointer::data returns null for a window already destroyed, and deleting null does nothing,
    // so windows the user closed earlier cause no double delete.
    delete rights_.data();
    delete edit_.data();
}

// Modal and on the stack, so the destructor closes any rights or edit window opened from it once
// exec returns.
void TfrmZap::open(QWidget* parent)
{
    TfrmZap list(parent);
    list.SetSortIndex(1);
    list.exec();
}

bool TfrmZap::OpenData()
{
    if (!qryTabela)
        return TpraTabela::OpenData();
    btnExec->setEnabled(false);
    const QString current = qryTabela->selectSql();
    // Looks for the last ORDER BY in upper case, so an order already in the select survives the
    // new WHERE. For example, "...z.aktivan = 1\nORDER BY z.NAZIV" keeps "ORDER BY z.NAZIV". With
    // no ORDER BY the name order is used.
    const int order = current.toUpper().lastIndexOf(QLatin1String("ORDER BY"));
    const QString tail = order >= 0 ? current.mid(order) : QStringLiteral("ORDER BY z.NAZIV");
    QString where = QStringLiteral("where 1=1");
    if (chkSamoAktivni->isChecked())
        where += QStringLiteral(" and z.aktivan = 1 ");
    // Index 1 ("samo grupe") keeps GRUPA 1 and index 2 ("samo korisnici") keeps GRUPA 0, so GRUPA
    // 2 rows appear only under index 0. For example, with Samo aktivni unticked and index 2, the
    // clause is "where 1=1 and z.grupa = 0".
    if (cobTip->currentIndex() == 1)
        where += QStringLiteral(" and z.grupa = 1");
    else if (cobTip->currentIndex() == 2)
        where += QStringLiteral(" and z.grupa = 0");
    qryTabela->setSelectSql(kSelect + where + QLatin1Char('\n') + tail);
    // MID is bound again after the select text is replaced, so the new text opens with the module
    // set.
    qryTabela->setParam(QStringLiteral("MID"), std::int64_t{module_});
    try {
        // rowChanged is called explicitly after the open, so an empty result also hides the row
        // commands.
        const bool ok = TpraTabela::OpenData();
        rowChanged();
        UpdateRecordCount();
        return ok;
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
}

// -1 means there is no usable row: no dataset, a closed dataset or an empty one. Callers test for
// < 0.
int TfrmZap::currentId() const
{
    if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
        return -1;
    return static_cast<int>(qryTabela->fieldByName(QStringLiteral("ZAPID")).asInteger());
}

QString TfrmZap::currentName() const
{
    // Unlike currentId, this does not check for an active row. Its callers use it only after
    // currentId has confirmed one.
    return qryTabela ? qryTabela->fieldByName(QStringLiteral("NAZIV")).asString().trimmed() : QString();
}

// A failed re-read is only reported. rowChanged still runs, so the commands follow whatever the
// row now holds.
void TfrmZap::rereadRow()
{
    try {
        if (qryTabela && qryTabela->isActive() && !qryTabela->isEmpty())
            qryTabela->refreshRecord();
    } catch (const std::exception& e) {
        base::reportFailure("persons list row", e);
    }
    rowChanged();
}

// Worked case: a GRUPA 0 row with no login here, seen by a user holding right 0 'M'. Omoguci is
// shown; Prava and Izmena lozinke are hidden, since both need access; the signature command is
// shown and enabled.
void TfrmZap::rowChanged()
{
    db::DbContext* cx = forms::formContext();
    const bool row = currentId() >= 0;
    const int grupa = row ? static_cast<int>(qryTabela->fieldByName(QStringLiteral("GRUPA")).asInteger()) : -1;
    const bool access = row && !qryTabela->fieldByName(QStringLiteral("MODULID")).isNull();
    const bool modify = cx && db::hasRight(*cx, 0, 'M');
    const bool own = cx && row && currentId() == cx->login.userId;
    btnOmoguci->setVisible(row && !access && grupa == 0 && modify);
    // A group shows Prava with or without a login row; a GRUPA 2 row never shows it.
    btnPrava->setVisible(row && (access || grupa == 1) && grupa != 2);
    btnPrava->setEnabled(modify);
    btnLozinka->setVisible(access && grupa == 0);
    // Without the general modify right, a user may still change the password on their own row when
    // right 1 'M' is held.
    btnLozinka->setEnabled(modify || (own && cx && db::hasRight(*cx, 1, 'M')));
    mnuElPotpis->setVisible(row && grupa == 0);
    mnuElPotpis->setEnabled(modify);
    // An open rights window follows the row, or closes without access.
    if (rights_) {
        // Deleting before reopening means two rights windows for different rows never exist
        // together. prava(true) checks the button again for the new holder.
        delete rights_.data();
        btnPrava->setChecked(false);
        if (row && (access || grupa == 1))
            prava(true);
    }
}

// PRAVA_GRUPE 1 tells giveAccess to skip the module's default rights, because the group's rights
// apply. On success the row is re-read so STATUS changes.
void TfrmZap::omoguci()
{
    const int id = currentId();
    if (id < 0)
        return;
    if (giveAccess(context(), id, module_, qryTabela->fieldByName(QStringLiteral("PRAVA_GRUPE")).asInteger() == 1))
        rereadRow();
}

// The account name goes to takeAccess so it can refuse the system accounts. takeAccess also checks
// right 0 'D' and asks for confirmation, so this only supplies the row.
void TfrmZap::onemoguci()
{
    const int id = currentId();
    if (id < 0)
        return;
    if (takeAccess(context(), id, module_, qryTabela->fieldByName(QStringLiteral("KORISNIK")).asString(),
                   currentName()))
        rereadRow();
}

// Runs from the checkable action with its new checked state. A person who takes rights from a
// group is refused and the action unchecked, since there are no own rights to open.
void TfrmZap::prava(bool pressed)
{
    const int id = currentId();
    if (id < 0)
        return;
    db::DbContext& cx = context();
    const int grupa = static_cast<int>(qryTabela->fieldByName(QStringLiteral("GRUPA")).asInteger());
    if (grupa == 0 && qryTabela->fieldByName(QStringLiteral("PRAVA_GRUPE")).asInteger() == 1) {
        Interaction::current().message(MessageKind::Warning,
                                       QStringLiteral("Prava ovog korisnika definisu prava grupe kojoj pripada!"));
        btnPrava->setChecked(false);
        return;
    }
    if (pressed) {
        btnPrava->setChecked(true);
        // The TCaller links the rights window back to this list's action, dataset, grid and
        // refresh button.
        rights_ = TPravaForm::openRightsWindow(RightsHolder{id, currentName(), grupa}, module_, this,
                                               new forms::TCaller(this, btnPrava, qryTabela, dbgTabela, btnRefresh, 0));
    } else {
        delete rights_.data();
    }
    // The logged-in user's own rights again, a group's taken over as at login.
    db::loadRights(cx);
}

void TfrmZap::izmenaLozinke()
{
    const int id = currentId();
    if (id < 0)
        return;
    // Modal dialog for the row's id and this module. The list is not re-read afterwards.
    shell::TIzmLoz dlg(context(), id, module_, this);
    dlg.exec();
}

// generateSignature asks for confirmation itself. The row is re-read only when a signature was
// stored.
void TfrmZap::generisiPotpis()
{
    const int id = currentId();
    if (id >= 0 && generateSignature(context(), id, currentName()))
        rereadRow();
}

void TfrmZap::detalji()
{
    // Right 0 'V' is checked before anything else, and nothing opens without a current row.
    if (!checkRight(0, 'V', QStringLiteral("Trazena akcija vam nije dozvoljena!")) || currentId() < 0)
        return;
    // The edit window is built and positioned by ShowRecord only the first time. Later calls just
    // show and raise the same window, so this code does not move it to the list's current row.
    if (!edit_) {
        edit_ = new TfrmZapEdit(this, new forms::TCaller(this, btnDetail, qryTabela, dbgTabela, btnRefresh, 1));
        edit_->ShowRecord(QString::fromLatin1(TfrmZapEdit::kKeySpec), {}, sortIndex(), SortFields);
    } else {
        edit_->show();
        edit_->raise();
    }
}

void TfrmZap::novi()
{
    if (!checkRight(0, 'I', QStringLiteral("Dodavanje podataka nije dozvoljeno. Nedovoljna prava!")))
        return;
    // A modal window on the stack for one new row. NewPerson is set before ShowNewRecord, so the
    // after-save steps treat the row as new.
    TfrmZapEdit window(this, new forms::TCaller(this, btnNew, qryTabela, dbgTabela, btnRefresh, 1));
    window.NewPerson = true;
    window.ShowNewRecord(QString::fromLatin1(TfrmZapEdit::kKeySpec), SortFields, sortIndex());
}

bool TfrmZap::updateSystemRights()
{
    db::DbContext& cx = context();
    try {
        auto manager = userManager(cx);
        login::updateSystemRights(manager, cx.db.work().attachment(), login::onServer(cx.db.config().database()),
                                  module_, cx.login.accountPrefix);
    } catch (const std::exception& e) {
        qWarning("updating the system rights: %s", e.what());
        Interaction::current().message(MessageKind::Error, QStringLiteral("Azuriranje sistemskih prava nije uspelo!\r\n") +
                                                               QString::fromUtf8(e.what()));
        return false;
    }
    // The flag is set only on success. otvoriNaloge reads it, so within one list the update is
    // offered until it has once succeeded.
    systemRightsUpdated_ = true;
    return true;
}

void TfrmZap::azurirajSistemskaPrava()
{
    // db::checkRight comes first, then the confirmation; refusing either changes nothing.
    if (!db::checkRight(context(), 7, 'V') ||
        !Interaction::current().confirm(QStringLiteral("Zelite li da azurirate sistemska prava?")))
        return;
    updateSystemRights();
}

// Opens a server account for every GRUPA 0 and 2 row the current filter lists, not only the
// current row. The system rights must have been updated in this list first: if the user declines
// or the update fails, nothing is opened.
void TfrmZap::otvoriNaloge()
{
    db::DbContext& cx = context();
    if (!db::checkRight(cx, 7, 'V') || !qryTabela || !qryTabela->isActive())
        return;
    if (!systemRightsUpdated_ &&
        Interaction::current().confirm(QStringLiteral("Zelite li da prvo azurirate sistemska prava?")))
        updateSystemRights();
    if (!systemRightsUpdated_)
        return;
    // Fetches the whole result, so rowCount covers every filtered row and not only the rows
    // already fetched for display.
    qryTabela->fetchAll();
    const int count = qryTabela->rowCount();
    QStringList failed;
    {
        base::ProgressGuard guard;
        base::showProgress(QStringLiteral("Otvaranje naloga na bazi je u toku..."), QString(), true, true, 0, count, 1);
        const db::Field& zapid = qryTabela->fieldByName(QStringLiteral("ZAPID"));
        const db::Field& grupa = qryTabela->fieldByName(QStringLiteral("GRUPA"));
        const db::Field& korisnik = qryTabela->fieldByName(QStringLiteral("KORISNIK"));
        const db::Field& naziv = qryTabela->fieldByName(QStringLiteral("NAZIV"));
        // Rows are read by index instead of by scrolling, so afterScroll and rowChanged do not run
        // for each row. processEvents lets the progress stop request be seen between accounts.
        for (int r = 0; r < count; ++r) {
            QCoreApplication::processEvents();
            if (base::progressStopped())
                break;
            const QString account = qryTabela->text(r, korisnik.index()).trimmed();
            const QString name = qryTabela->text(r, naziv.index()).trimmed();
            base::stepProgress(QStringLiteral("Korisnik: ") + account + QStringLiteral(" (") + name + QStringLiteral(")"));
            // A null id or type converts to 0, so such a row is skipped by the next test.
            const int id = static_cast<int>(fb::toInt(qryTabela->value(r, zapid.index())).value_or(0));
            const int kind = static_cast<int>(fb::toInt(qryTabela->value(r, grupa.index())).value_or(0));
            // Rows with GRUPA 1, or any value other than 0 and 2, are passed over. For example, a
            // group row with id 15 continues without an account.
            if (id == 0 || (kind != 0 && kind != 2))
                continue;
            try {
                openServerAccount(cx, id);
            } catch (const std::exception& e) {
                qWarning("opening a server account: %s", e.what());
                failed << QStringLiteral("Nije uspelo otvaranje naloga u bazi za korisnika : [%1] - %2\n\r"
                                         "sa korisnickim imenom: %3 (%4)")
                              .arg(id)
                              .arg(name, account, QString::fromUtf8(e.what()));
            }
        }
    }
    // One box for all: a failed account never stops the others.
    if (!failed.isEmpty())
        Interaction::current().message(MessageKind::Error, failed.join(QStringLiteral("\r\n")));
    // The list is read again after the loop, whether or not any account failed.
    OpenData();
}

}  // namespace os::people
