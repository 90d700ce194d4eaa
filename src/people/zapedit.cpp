/*
 * Edits one ZAPOSLENI row in the configuration database, where GRUPA tells a person (0), a rights
 * group (1) and a customer (2) apart. A person's work processes from the working database are
 * shown on a detail page, and this file also holds the access helpers the persons' list calls. The
 * constructor builds the pages, binds the widgets to fields through FieldLinks and installs the
 * dataset hooks. onNewRecord fills the defaults and a new id, beforePost normalises the account
 * and the superior, and a write runner moves the person's rows when ZAPID changed. The flags
 * NewPerson, IdPending, OldId, OldBranch, SubjectChanged and GroupRightsChanged are set by dataset
 * signals and commands, used and reset by AfterSave, and also cleared by CancelChanges.
 */
#include "people/zapedit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

#include "assets/grupaeditlinks.h"
#include "base/failure.h"
#include "base/interaction.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "db/field.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "db/rightsadmin.h"
#include "db/serverrefusal.h"
#include "fb/statement.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/formkit.h"
#include "forms/pratabelaenv.h"
#include "login/accounts.h"
#include "login/passwordchange.h"
#include "login/personaccess.h"
#include "people/idcard.h"
#include "people/pravaform.h"
#include "people/zapdef.h"
#include "platform/secrets.h"
#include "platform/settingsworkstation.h"
#include "registers/lookupcombo.h"
#include "shell/changepassword.h"
#include "shell/izmloz.h"

namespace os::people {

using base::Interaction;
using base::MessageKind;

namespace {

const QString kUpdateFailed = QStringLiteral("Greska pri azuriranju podataka");
const QString kDeleteFailed = QStringLiteral("Brisanje nije uspelo!");
const QString kDeleteRefused = QStringLiteral("Brisanje podataka nije dozvoljeno. Nedovoljna prava!");
const QString kActionRefused = QStringLiteral("Trazena akcija vam nije dozvoljena!");

void message(MessageKind kind, const QString& text)
{
    Interaction::current().message(kind, text);
}

db::DbContext& context()
{
    db::DbContext* cx = forms::formContext();
    if (!cx)
        throw std::runtime_error("Baza podataka nije povezana.");
    return *cx;
}

// takeAccess compares the account after trimming and upper-casing it. These accounts cannot lose
// access from here.
bool systemAccount(const QString& account)
{
    return account == QLatin1String("SYSDBA") || account == QLatin1String("NO_TRIGG") ||
           account == QLatin1String("WEBCOMM");
}

// Only the parameter value 1 counts. That value blocks id changes and makes AfterSave write sync
// rows.
bool exportImport(db::DbContext& cx)
{
    return db::parameterInt(db::readParameter(cx, "baza_exp_imp")) == 1;
}

QString fullName(int id, const QString& name)
{
    // For example, fullName(12, "X") gives "[12] - X".
    return QStringLiteral("[") + QString::number(id) + QStringLiteral("] - ") + name;
}

// The administrator's own login opens the working databases.
login::AdminLogin adminLogin(db::DbContext& cx)
{
    const db::Credentials c = cx.db.config().credentials();
    return login::AdminLogin{c.user, c.password};
}

// The login row and rights of this program go; on a server the account is
// disabled when no other program's login row is left; the person's running
// programs are told to end.
void removeAccess(db::DbContext& cx, int id, int module)
{
    {
        // The user-manager attachment lives only in this inner block, so it is out of scope before
        // the PRAVAZAP delete on the working database begins.
        auto manager = userManager(cx);
        login::disableAccess(manager, serverInstallation(cx), id, module);
        login::closeOnWorkDatabases(manager, id, adminLogin(cx));
    }
    // The rights delete is committed on its own. If it fails, the account changes above are
    // already done.
    db::WriteScope w(cx.db.work());
    fb::Statement(w.transaction(), "DELETE FROM PRAVAZAP WHERE MODULID = :M AND ZAPID = :Z")
        .set("M", std::int64_t{module})
        .set("Z", std::int64_t{id})
        .execute();
    w.commit();
    // Posted only after the commit. The event name carries the id, for example "SHUTDOWN_12".
    db::postEvent(cx, "SHUTDOWN_" + std::to_string(id));
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared with the persons' list

fb::Attachment userManager(db::DbContext& cx)
{
    const db::Credentials c = cx.db.config().credentials();
    fb::ConnectParams p;
    p.database = cx.db.config().database();
    p.user = c.user;
    p.password = c.password;
    // Any login other than SYSDBA attaches with the RDB$ADMIN role for the account management that
    // follows.
    p.role = c.user == "SYSDBA" ? std::string() : std::string("RDB$ADMIN");
    return fb::Attachment::attach(p);
}

std::string initialPassword()
{
    const auto secrets = platform::SecretStore::load(platform::secretsFileFor(platform::readServerName()));
    // A store without the entry yields an empty password.
    return secrets.get(platform::SecretStore::kInitialUserPassword).value_or("");
}

bool serverInstallation(db::DbContext& cx)
{
    return login::onServer(cx.db.config().database());
}

// Enables the login for the module, opens it on the working databases, then adds the module's
// default rights for a person with own rights. A failure of the defaults is only reported and the
// access stays. AccessRefused shows its own text; any other error shows the generic update
// message. Returns true only when the access was given.
bool giveAccess(db::DbContext& cx, int id, int module, bool groupRights)
{
    try {
        {
            // The manager is scoped to this block, so it is released before the default rights are
            // written.
            auto manager = userManager(cx);
            login::enableAccess(manager, serverInstallation(cx), id, module, initialPassword(),
                                cx.login.accountPrefix);
            login::openOnDatabases(manager, id, adminLogin(cx));
        }
        // A person with own rights starts from the program's defaults.
        if (!groupRights) {
            try {
                db::addDefaultRights(cx, db::RightsSubject{module, id, cx.login.currentBranch()});
            } catch (const std::exception& e) {
                base::reportFailure("default rights of an enabled person", e);
            }
        }
    } catch (const login::AccessRefused& e) {
        message(MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    } catch (const std::exception& e) {
        base::reportFailure("enabling a person", e);
        message(MessageKind::Error, kUpdateFailed);
        return false;
    }
    return true;
}

bool takeAccess(db::DbContext& cx, int id, int module, const QString& account, const QString& name)
{
    // The checks run in order: a system account is refused with a message, then right 0 'D', then
    // the confirmation. Any refusal returns false before anything changes.
    if (systemAccount(account.trimmed().toUpper())) {
        message(MessageKind::Error, QStringLiteral("Brisanje ovog korisnika nije dozvoljeno!"));
        return false;
    }
    if (!db::checkRight(cx, 0, 'D') ||
        !Interaction::current().confirm(QStringLiteral("Onemoguciti korisniku ") + name +
                                        QStringLiteral(" pristup ovom modulu?")))
        return false;
    try {
        removeAccess(cx, id, module);
    } catch (const login::AccessRefused& e) {
        message(MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    } catch (const std::exception& e) {
        base::reportFailure("taking a person's access", e);
        message(MessageKind::Error, kDeleteFailed);
        return false;
    }
    return true;
}

// Errors propagate to the caller, which reports them. The returned name is read back from the
// person's row and can differ from the typed KORISNIK, for example by the account prefix.
std::string openServerAccount(db::DbContext& cx, int id)
{
    auto manager = userManager(cx);
    login::openServerAccount(manager, id, initialPassword(), cx.login.accountPrefix);
    login::openOnDatabases(manager, id, adminLogin(cx));
    return login::personRow(manager, id).account;
}

bool generateSignature(db::DbContext& cx, int id, const QString& name)
{
    // Asks once, then loops. An empty signature from newSignature means the generated one already
    // exists, and the user may try again or stop with false.
    if (!Interaction::current().confirm(QStringLiteral("Generisati elektronski potpis za korisnika\r\n") + name +
                                        QStringLiteral(" ?")))
        return false;
    try {
        for (;;) {
            const std::string signature = login::newSignature(cx.db.config().read());
            if (!signature.empty()) {
                // Each accepted signature is written and committed in its own transaction on the
                // configuration database.
                db::WriteScope w(cx.db.config());
                fb::Statement(w.transaction(), "UPDATE ZAPOSLENI SET EL_POTPIS = :S WHERE ZAPID = :Z")
                    .set("S", signature)
                    .set("Z", std::int64_t{id})
                    .execute();
                w.commit();
                return true;
            }
            if (!Interaction::current().confirm(
                    QStringLiteral("Generisani elektronski potpis već postoji.\r\nPokušati ponovo?")))
                return false;
        }
    } catch (const std::exception& e) {
        base::reportFailure("electronic signature", e);
        message(MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
}

// Every working-database table and column that holds a person's id. The write runner updates each
// from the old to the new id when ZAPID changes, and a table appears once for each such column. A
// new column referring to a person needs an entry here, or it keeps the old id.
const PersonColumn kPersonColumns[] = {
    {"DOKUMENT", "ZAPID"}, {"DOKUMENT", "REFID"}, {"DOKSTATUS", "ZAPID"}, {"ISTUPL", "ZAPID"},
    {"MP_LOG", "ZAPID"},   {"NALOG", "ZAPID"},    {"OSDOK", "ZAPID"},     {"PARTNER", "ZAPID"},
    {"PARTNER", "REFID"},  {"PRAVAZAP", "ZAPID"}, {"ROBA", "ZAPID"},      {"SERVISI", "ZAPID"},
    {"ZAPDEF", "ZAPID"},
    // Beyond the historic list: a person's work processes, time records and
    // server-side rights mapping would otherwise be left with the old id.
    {"ZAPRP", "ZAPID"},    {"EVID_VREMENA", "ZAPID"}, {"NALOZI", "ZAPID"}, {"NALOZI", "SUBJEKAT"},
};
const int kPersonColumnCount = static_cast<int>(std::size(kPersonColumns));

// ---------------------------------------------------------------------------
// The window

TfrmZapEdit::TfrmZapEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller, db::Db::Config)
{
    // The base is built on the configuration database (db::Db::Config), which is where ZAPOSLENI
    // and ZAPMODUL are read.
    setObjectName(QStringLiteral("frmZapEdit"));
    sectionName = QStringLiteral("frmZapEdit");
    setWindowTitle(QStringLiteral("Podaci o korisniku programa"));
    RightsObjectId = 0;
    ExportRightsObjectId = 5;
    MailRightsObjectId = 6;
    OthersRightsObjectId = 4;
    if (db::DbContext* cx = forms::formContext())
        Module = cx->login.moduleNumber;

    const auto lineEdit = [this](QWidget* page, const char* name, int maxLength) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        // A length of 0 leaves the field unlimited, as for the email password.
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    const auto combo = [](QWidget* page, const char* name) {
        auto* c = new QComboBox(page);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    const auto button = [](QWidget* page, const char* name, const QString& caption, bool toggle) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(toggle);
        return b;
    };

    // ---- "Opsti podaci" ----
    general_ = new QFormLayout;
    // The 8-character account limit matches the check in CanPost. stateChanged raises it to 31 for
    // rows that already exist.
    edtZapId = lineEdit(tsGeneral, "edtZapId", 6);
    edtNaziv = lineEdit(tsGeneral, "edtNaziv", 50);
    edtKorisnik = lineEdit(tsGeneral, "edtKorisnik", 8);
    cobOrgJed = combo(tsGeneral, "cobOrgJed");
    cobTipKorisnika = combo(tsGeneral, "cobTipKorisnika");
    cobTipKorisnika->addItem(QStringLiteral("Korisnik"), QStringLiteral("0"));
    cobTipKorisnika->addItem(QStringLiteral("Grupa korisnika"), QStringLiteral("1"));
    cobTipKorisnika->addItem(QStringLiteral("Kupac"), QStringLiteral("2"));
    cobGrupa = combo(tsGeneral, "cobGrupa");
    chkPravaGrupe = new QCheckBox(QStringLiteral("Prava grupe"), tsGeneral);
    chkPravaGrupe->setObjectName(QStringLiteral("chkPravaGrupe"));
    cobNadredjeni = combo(tsGeneral, "cobNadredjeni");
    cobEkspozitura = combo(tsGeneral, "cobEkspozitura");
    cobPartner = combo(tsGeneral, "cobPartner");
    chkAktivan = new QCheckBox(QStringLiteral("Aktivan"), tsGeneral);
    chkAktivan->setObjectName(QStringLiteral("chkAktivan"));
    // Kept as a member because layoutByType renames it for groups and customers.
    lblNaziv = new QLabel(QStringLiteral("&Ime i prezime"), tsGeneral);
    lblNaziv->setBuddy(edtNaziv);
    const auto labelled = [this](const QString& caption, QWidget* field) {
        auto* l = new QLabel(caption, tsGeneral);
        l->setBuddy(field);
        general_->addRow(l, field);
    };
    labelled(QStringLiteral("ID"), edtZapId);
    general_->addRow(lblNaziv, edtNaziv);
    labelled(QStringLiteral("&Korisnik"), edtKorisnik);
    labelled(QStringLiteral("&Org. jedinica"), cobOrgJed);
    labelled(QStringLiteral("Tip"), cobTipKorisnika);
    labelled(QStringLiteral("&Grupa"), cobGrupa);
    general_->addRow(QString(), chkPravaGrupe);
    labelled(QStringLiteral("&Nadredjeni korisnik"), cobNadredjeni);
    labelled(QStringLiteral("Pripada &ekspozituri"), cobEkspozitura);
    labelled(QStringLiteral("Partner :"), cobPartner);
    general_->addRow(QString(), chkAktivan);
    btnLozinka = button(tsGeneral, "btnLozinka", QStringLiteral("Izmena lozinke..."), false);
    btnPrava = button(tsGeneral, "btnPrava", QStringLiteral("Prava..."), true);
    btnOmoguci = button(tsGeneral, "btnOmoguci", QStringLiteral("Omoguci"), false);
    btnDefault = button(tsGeneral, "btnDefault", QStringLiteral("Podrazumevano..."), true);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnLozinka, btnPrava, btnOmoguci, btnDefault})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* generalPage = new QVBoxLayout(tsGeneral);
    generalPage->addLayout(general_);
    generalPage->addLayout(buttons);
    generalPage->addStretch(1);
    // The id stays read-only until izmenaId makes it writable; AfterSave and CancelChanges lock it
    // again.
    setIdWritable(false);

    // ---- "Licni podaci" ----
    tsLicniPodaci = new QWidget(PageControl);
    tsLicniPodaci->setObjectName(QStringLiteral("tsLicniPodaci"));
    PageControl->addTab(tsLicniPodaci, QStringLiteral("Licni podaci"));
    auto* personal = new QFormLayout(tsLicniPodaci);
    edtAdresa = lineEdit(tsLicniPodaci, "edtAdresa", 40);
    edtTelefon = lineEdit(tsLicniPodaci, "edtTelefon", 40);
    edtNaziv2 = lineEdit(tsLicniPodaci, "edtNaziv2", 50);
    edtMBroj = lineEdit(tsLicniPodaci, "edtMBroj", 15);
    edtBrLK = lineEdit(tsLicniPodaci, "edtBrLK", 15);
    edtElPotpis = lineEdit(tsLicniPodaci, "edtElPotpis", 100);
    edtElPotpis->setEchoMode(QLineEdit::Password);
    personal->addRow(QStringLiteral("&Adresa"), edtAdresa);
    personal->addRow(QStringLiteral("&Telefon"), edtTelefon);
    personal->addRow(QStringLiteral("&Ime i prezime"), edtNaziv2);
    personal->addRow(QStringLiteral("&Maticni broj"), edtMBroj);
    personal->addRow(QStringLiteral("Broj &licne karte"), edtBrLK);
    personal->addRow(QStringLiteral("&Elektronski potpis"), edtElPotpis);

    // ---- "Email" ----
    tsEmail = new QWidget(PageControl);
    tsEmail->setObjectName(QStringLiteral("tsEmail"));
    PageControl->addTab(tsEmail, QStringLiteral("Email"));
    auto* mail = new QFormLayout(tsEmail);
    edtEmail = lineEdit(tsEmail, "edtEmail", 40);
    edtEmailPass = lineEdit(tsEmail, "edtEmailPass", 0);
    edtEmailPass->setEchoMode(QLineEdit::Password);
    // The email password cannot be typed here. It changes only through sbPassword and
    // izmeniEmailLozinku.
    edtEmailPass->setReadOnly(true);
    edtEmailReply = lineEdit(tsEmail, "edtEmailReply", 40);
    sbPassword = button(tsEmail, "sbPassword", QStringLiteral("Izmeni lozinku..."), false);
    auto* passRow = new QHBoxLayout;
    passRow->addWidget(edtEmailPass, 1);
    passRow->addWidget(sbPassword);
    mail->addRow(QStringLiteral("&Email adresa"), edtEmail);
    mail->addRow(QStringLiteral("Email &lozinka"), passRow);
    mail->addRow(QStringLiteral("Email adresa za &odgovor"), edtEmailReply);

    // ---- "ID-ovi" ----
    tsIdovi = new QWidget(PageControl);
    tsIdovi->setObjectName(QStringLiteral("tsIdovi"));
    PageControl->addTab(tsIdovi, QStringLiteral("ID-ovi"));
    auto* ids = new QFormLayout(tsIdovi);
    edtWebUserId = lineEdit(tsIdovi, "edtWebUserId", 10);
    edtPPID = lineEdit(tsIdovi, "edtPPID", 10);
    edtPCID = lineEdit(tsIdovi, "edtPCID", 20);
    ids->addRow(QStringLiteral("Web user id:"), edtWebUserId);
    ids->addRow(QStringLiteral("Partner id:"), edtPPID);
    ids->addRow(QStringLiteral("PC id:"), edtPCID);

    // ---- "Radni procesi" ----
    tsRadniProcesi = new QWidget(PageControl);
    tsRadniProcesi->setObjectName(QStringLiteral("tsRadniProcesi"));
    PageControl->addTab(tsRadniProcesi, QStringLiteral("Radni procesi"));
    auto* processes = new QVBoxLayout(tsRadniProcesi);
    dbgZapRP = new forms::DbGrid(tsRadniProcesi);
    dbgZapRP->setObjectName(QStringLiteral("dbgZapRP"));
    processes->addWidget(dbgZapRP);
    qryZapRP = forms::makeWorkDataset(this);
    if (qryZapRP) {
        qryZapRP->setObjectName(QStringLiteral("qryZapRP"));
        qryZapRP->setSelectSql(QStringLiteral("SELECT * FROM ZAPRP\nWHERE ZAPID = :ZAPID"));
        qryZapRP->setUpdateTable(QStringLiteral("ZAPRP"));
        qryZapRP->setKeyFields(QStringLiteral("ZAPID;RPID"));
        qryZapRP->defineField(QStringLiteral("PROC")).setDisplayFormat(QStringLiteral("##0.00%"));
        // New process rows belong to the shown person and start active at 0 percent.
        qryZapRP->hooks.onNewRecord += [this](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("ZAPID")).setInteger(currentId());
            ds.fieldByName(QStringLiteral("AKTIVNA")).setInteger(1);
            ds.fieldByName(QStringLiteral("PROC")).setDouble(0);
        };
        // A process with recorded time stays; it can only be made inactive.
        qryZapRP->hooks.beforeDelete += [](db::Dataset& ds) {
            db::DbContext* cx = forms::formContext();
            if (!cx)
                return true;
            // The check is by RPID across every person's time records. A max(evid) above 0 blocks
            // the delete; no rows, which read as null and then 0, let it go.
            const auto used = fb::toInt(db::selectValue(
                *cx, "max(evid)", "evid_vremena",
                {"rpid = :R", {{"R", ds.fieldByName(QStringLiteral("RPID")).value()}}}));
            if (used.value_or(0) > 0) {
                message(MessageKind::Error, QStringLiteral("Ova radna operacija se nalazi u evidenciji utrosenog "
                                                           "vremena i ne moze se brisati.\r\nDeaktivirajte je!"));
                return false;
            }
            return true;
        };
        dbgZapRP->setDataset(qryZapRP);
        AddDetailSource(qryZapRP);
    }
    auto& active = dbgZapRP->addColumn(QStringLiteral("AKTIVNA"), QStringLiteral("Aktivan"), 60);
    active.setButtonStyle(forms::ButtonStyle::Check);
    auto& process = dbgZapRP->addColumn(QStringLiteral("RPID"), QStringLiteral("Radni proces na koji moze da se prijavi"),
                                        300);
    process.setButtonStyle(forms::ButtonStyle::Combo);
    dbgZapRP->addColumn(QStringLiteral("PROC"), QStringLiteral("%.uces."), 80);
    dbgZapRP->setReadOnly(false);
    mnuBrisanjeRP = new QAction(QStringLiteral("Brisanje"), dbgZapRP);
    mnuBrisanjeRP->setObjectName(QStringLiteral("mnuBrisanjeRP"));
    dbgZapRP->setContextMenuPolicy(Qt::ActionsContextMenu);
    dbgZapRP->addAction(mnuBrisanjeRP);
    connect(mnuBrisanjeRP, &QAction::triggered, this, [this] {
        // Needs a current process row and the delete right on this window's rights object.
        if (!qryZapRP || !qryZapRP->isActive() || qryZapRP->isEmpty() ||
            !checkRight(RightsObjectId, 'D', kDeleteRefused))
            return;
        try {
            qryZapRP->remove();
        } catch (const std::exception& e) {
            base::reportFailure("deleting a work process", e);
        }
    });
    // Processes load lazily, only when their page becomes current. recordChanged reloads them only
    // while that page is shown.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == tsRadniProcesi)
            reloadWorkProcesses();
    });

    // ---- Commands ----
    const auto command = [this](const char* name, const QString& caption, void (TfrmZapEdit::*slot)()) {
        QAction* a = forms::makeAction(this, name, caption);
        mnuAkcijeMenu->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnuAkcijeMenu->addSeparator();
    mnuIzmenaId = command("mnuIzmenaId", QStringLiteral("Izmena ID-a zaposlenog"), &TfrmZapEdit::izmenaId);
    mnuOtvoriNalog = command("mnuOtvoriNalog", QStringLiteral("Otvori korisniku nalog u bazi"), &TfrmZapEdit::otvoriNalog);
    mnuAzuriranjeSistemskih = command("mnuAzuriranjeSistemskih", QStringLiteral("Azuriranje sistemski prava"),
                                      &TfrmZapEdit::azurirajSistemskaPrava);
    mnuBrisiKorisnika = command("mnuBrisiKorisnika", QStringLiteral("Brisi korisnika iz evidencije"),
                                &TfrmZapEdit::brisiKorisnika);
    mnuElPotpis = command("mnuElPotpis", QStringLiteral("Generisi elektronski potpis"), &TfrmZapEdit::generisiPotpis);
    btnStampaIDKartice = forms::makeAction(this, "btnStampaIDKartice", QStringLiteral("Stampa ID kartice"));
    mnuPrintMenu->addAction(btnStampaIDKartice);
    connect(btnStampaIDKartice, &QAction::triggered, this, &TfrmZapEdit::stampaIdKartice);
    // Delete on the toolbar takes this module's access away. Removing the person altogether is
    // Brisi korisnika.
    connect(btnDelete, &QAction::triggered, this, &TfrmZapEdit::onemoguci);
    connect(btnOmoguci, &QPushButton::clicked, this, &TfrmZapEdit::omoguci);
    connect(btnPrava, &QPushButton::clicked, this, &TfrmZapEdit::prava);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmZapEdit::podrazumevano);
    connect(btnLozinka, &QPushButton::clicked, this, &TfrmZapEdit::izmenaLozinke);
    connect(sbPassword, &QPushButton::clicked, this, &TfrmZapEdit::izmeniEmailLozinku);

    // Runs before the links exist, so links_ is still null and no refresh runs. The combos are
    // filled before the fields are bound to them.
    fillChoices();
    // Without the detail dataset, no hooks, write runner or links are installed.
    if (!qryDetalj) {
        resize(560, 480);
        return;
    }
    // The key parameter is not named after the field: a re-read after a post
    // (a new row, a new id) must find the row by its own ZAPID.
    qryDetalj->setSelectSql(QStringLiteral("SELECT * FROM ZAPOSLENI\nWHERE ZAPID = :ZID"));
    qryDetalj->setRefreshSql(QStringLiteral("SELECT * FROM ZAPOSLENI\nWHERE ZAPID = :ZAPID"));
    qryDetalj->setUpdateTable(QStringLiteral("ZAPOSLENI"));
    qryDetalj->setKeyFields(QStringLiteral("ZAPID"));
    // Each new row takes the next zapid counter value and sets IdPending, so AfterSave moves the
    // counter past it. The -1 in GRUPAID and NZAPID matches the "< nije bitna >" and "< sam sebi
    // >" entries, and EKSPID 0 matches "< svim ekspoziturama >".
    qryDetalj->hooks.onNewRecord += [this](db::Dataset& ds) {
        db::DbContext* cx = forms::formContext();
        NewPerson = true;
        IdPending = true;
        OldId = -1;
        // Without a context the id falls back to 1.
        ds.fieldByName(QStringLiteral("ZAPID")).setInteger(cx ? db::nextNumber(*cx, "zapid") : 1);
        ds.fieldByName(QStringLiteral("GRUPA")).setInteger(0);
        ds.fieldByName(QStringLiteral("GRUPAID")).setInteger(-1);
        ds.fieldByName(QStringLiteral("PRAVA_GRUPE")).setInteger(0);
        ds.fieldByName(QStringLiteral("NZAPID")).setInteger(-1);
        ds.fieldByName(QStringLiteral("EKSPID")).setInteger(0);
        ds.fieldByName(QStringLiteral("AKTIVAN")).setInteger(1);
        ds.fieldByName(QStringLiteral("CUST_ID")).setInteger(cx ? cx->login.installationCustomer : 0);
    };
    qryDetalj->hooks.beforePost += [this](db::Dataset& ds) {
        db::Field& korisnik = ds.fieldByName(QStringLiteral("KORISNIK"));
        // The account is stored trimmed and upper-case, the same form CanPost compared.
        if (!korisnik.isNull())
            korisnik.setString(korisnik.asString().trimmed().toUpper());
        // Groups and customers cannot belong to a group, so their GRUPAID is reset to -1.
        if (ds.fieldByName(QStringLiteral("GRUPA")).asInteger() != 0)
            ds.fieldByName(QStringLiteral("GRUPAID")).setInteger(-1);
        // A person is their own superior.
        db::Field& superior = ds.fieldByName(QStringLiteral("NZAPID"));
        // For example, a new person 12 left at "< sam sebi >" (-1) posts NZAPID 12.
        if (superior.isNull() || superior.asInteger() == -1)
            superior.setValue(ds.fieldByName(QStringLiteral("ZAPID")).value());
        return true;
    };
    // An id change moves the person's rows with the person's own: the
    // configuration database in the post's transaction, the working database
    // in one more, committed just before it.
    if (db::DbContext* cx = forms::formContext()) {
        db::Connection* config = &cx->db.config();
        qryDetalj->setWriteRunner([this, config, cx](const std::function<void(fb::Transaction&)>& change) {
            db::WriteScope scope(*config);
            // Read before change runs, because the post inside change leaves the edit state.
            const bool posting = qryDetalj->isEditing();
            change(scope.transaction());
            const int to = posting ? static_cast<int>(qryDetalj->fieldByName(QStringLiteral("ZAPID")).asInteger()) : -1;
            // For example, OldId 12 and a new ZAPID 40: ZAPMODUL and the NZAPID and GRUPAID
            // references move in the configuration transaction, then each kPersonColumns UPDATE
            // sets 40 where it finds 12 in the working database.
            if (posting && OldId >= 0 && to != OldId) {
                fb::Transaction work(cx->db.work().attachment(), fb::TxMode::Write);
                moveReferences(scope.transaction(), OldId, to);
                for (int i = 0; i < kPersonColumnCount; ++i) {
                    const PersonColumn& c = kPersonColumns[i];
                    try {
                        fb::Statement(work, std::string("UPDATE ") + c.table + " SET " + c.column + " = :NEW WHERE " +
                                                c.column + " = :OLD")
                            .set("NEW", std::int64_t{to})
                            .set("OLD", std::int64_t{OldId})
                            .execute();
                    } catch (const std::exception& e) {
                        base::reportFailure("moving a person's rows to the new id", e);
                        // The first failing table stops the loop. The exception leaves before
                        // either commit below, and its message names that table and column.
                        throw std::runtime_error(std::string("Azuriranje ") + c.column + "-a u tabeli " + c.table +
                                                 " nije uspelo!");
                    }
                }
                // The working database is committed before the configuration transaction below.
                work.commit();
            }
            scope.commit();
        });
    }
    links_ = new assets::FieldLinks(qryDetalj, this);
    links_->addLineEdit(edtZapId, QStringLiteral("ZAPID"));
    links_->addLineEdit(edtNaziv, QStringLiteral("NAZIV"));
    links_->addLineEdit(edtKorisnik, QStringLiteral("KORISNIK"), true);
    links_->addComboBox(cobOrgJed, QStringLiteral("ORGJED"));
    links_->addComboBox(cobTipKorisnika, QStringLiteral("GRUPA"));
    links_->addComboBox(cobGrupa, QStringLiteral("GRUPAID"));
    links_->addCheckBox(chkPravaGrupe, QStringLiteral("PRAVA_GRUPE"));
    links_->addComboBox(cobNadredjeni, QStringLiteral("NZAPID"));
    links_->addComboBox(cobEkspozitura, QStringLiteral("EKSPID"));
    links_->addComboBox(cobPartner, QStringLiteral("PPID"));
    links_->addCheckBox(chkAktivan, QStringLiteral("AKTIVAN"));
    links_->addLineEdit(edtAdresa, QStringLiteral("ADRESA"));
    links_->addLineEdit(edtTelefon, QStringLiteral("TELEFON"));
    // NAZIV is bound twice, so the personal page mirrors the name from the general page.
    links_->addLineEdit(edtNaziv2, QStringLiteral("NAZIV"));
    links_->addLineEdit(edtMBroj, QStringLiteral("MBROJ"));
    links_->addLineEdit(edtBrLK, QStringLiteral("BRLK"));
    links_->addLineEdit(edtElPotpis, QStringLiteral("EL_POTPIS"));
    links_->addLineEdit(edtEmail, QStringLiteral("EMAIL"));
    links_->addLineEdit(edtEmailPass, QStringLiteral("EMAIL_PASS"));
    links_->addLineEdit(edtEmailReply, QStringLiteral("EMAIL_REPLY"));
    links_->addLineEdit(edtWebUserId, QStringLiteral("WEB_USERID"));
    links_->addLineEdit(edtPPID, QStringLiteral("PPID"));
    links_->addLineEdit(edtPCID, QStringLiteral("PCID"));
    // Both a reset and a row change re-derive the layout, buttons and child windows through
    // recordChanged.
    connect(qryDetalj, &db::Dataset::reset, this, [this] { recordChanged(); });
    connect(qryDetalj, &db::Dataset::currentRowChanged, this, [this] { recordChanged(); });
    connect(qryDetalj, &db::Dataset::stateChanged, this, [this](db::DatasetState state) {
        // The branch before the edit, for the move between branches.
        if (state == db::DatasetState::Edit && OldBranch == -1)
            OldBranch = static_cast<int>(qryDetalj->fieldByName(QStringLiteral("EKSPID")).asInteger());
        const bool inserting = state == db::DatasetState::Insert;
        // The account and the type can be chosen only while inserting. Afterwards the account
        // field is read-only, with a longer limit.
        edtKorisnik->setReadOnly(!inserting);
        edtKorisnik->setMaxLength(inserting ? 8 : 31);
        cobTipKorisnika->setEnabled(inserting);
        layoutByType(currentGroup());
    });
    connect(qryDetalj, &db::Dataset::fieldChanged, this, [this](db::Field* f) {
        if (!f)
            return;
        // SubjectChanged makes AfterSave update the person on the working databases.
        // GroupRightsChanged allows the warning about other modules.
        if (f->name() == QLatin1String("PRAVA_GRUPE") || f->name() == QLatin1String("GRUPAID"))
            SubjectChanged = true;
        if (f->name() == QLatin1String("PRAVA_GRUPE"))
            GroupRightsChanged = true;
        else if (f->name() == QLatin1String("GRUPA") || f->name() == QLatin1String("GRUPAID"))
            layoutByType(currentGroup());
    });
    resize(560, 480);
}

TfrmZapEdit::~TfrmZapEdit()
{
    delete rights_.data();
    delete defaults_.data();
}

void TfrmZapEdit::closeEvent(QCloseEvent* event)
{
    TpraEdit::closeEvent(event);
    // Only when the base accepted the close do the rights and defaults windows go and their
    // buttons get unchecked.
    if (event->isAccepted()) {
        delete rights_.data();
        delete defaults_.data();
        btnPrava->setChecked(false);
        btnDefault->setChecked(false);
    }
}

// ---------------------------------------------------------------------------
// Record and layout

int TfrmZapEdit::currentId() const
{
    // A row being inserted counts even before it has a current row. A null ZAPID also gives -1.
    if (!qryDetalj || !qryDetalj->isActive() || (qryDetalj->currentRow() < 0 && !qryDetalj->isEditing()))
        return -1;
    const db::Field& f = qryDetalj->fieldByName(QStringLiteral("ZAPID"));
    return f.isNull() ? -1 : static_cast<int>(f.asInteger());
}

int TfrmZapEdit::currentGroup() const
{
    // With no row the type reads as 0, so the page falls back to the person layout.
    if (currentId() < 0)
        return 0;
    return static_cast<int>(qryDetalj->fieldByName(QStringLiteral("GRUPA")).asInteger());
}

QString TfrmZapEdit::currentName() const
{
    return currentId() < 0 ? QString() : qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString().trimmed();
}

bool TfrmZapEdit::hasAccess() const
{
    db::DbContext* cx = forms::formContext();
    const int id = currentId();
    // A row still being inserted never has access, and no query is run for it.
    if (!cx || id < 0 || qryDetalj->state() == db::DatasetState::Insert)
        return false;
    // Counts this module's ZAPMODUL rows in a transaction of its own, so each recordChanged and
    // RefreshButtons call queries the configuration database again.
    const auto n = fb::toInt(db::selectValueOwnTransaction(
        *cx, "COUNT(*)", "ZAPMODUL", {"ZAPID = :Z AND MODULID = :M", {{"Z", std::int64_t{id}}, {"M", std::int64_t{Module}}}},
        db::Db::Config));
    return n.value_or(0) > 0;
}

void TfrmZapEdit::recordChanged()
{
    // Opening or switching the child windows below can raise dataset signals that lead back here,
    // and this guard keeps them from running it again.
    if (inRecordChange_)
        return;
    inRecordChange_ = true;
    // The own-password right is read again for each record, and RefreshButtons uses it.
    MayChangeOwnPassword = forms::formHasRight(1, 'M');
    layoutByType(currentGroup());
    RefreshButtons(nullptr);
    if (PageControl->currentWidget() == tsRadniProcesi)
        reloadWorkProcesses();
    // Open rights and defaults windows follow the person, or close without access.
    const int id = currentId();
    const bool access = hasAccess();
    if (rights_) {
        delete rights_.data();
        btnPrava->setChecked(false);
        // The rights window is reopened for a person with access or for any group, as in the list.
        if (id >= 0 && (access || currentGroup() == 1))
            prava(true);
    }
    if (defaults_) {
        if (id >= 0 && access) {
            // The defaults window stays open and switches to the new person; setPerson saves its
            // pending edits first.
            defaults_->setPerson(id, currentName());
        } else {
            delete defaults_.data();
            btnDefault->setChecked(false);
        }
    }
    inRecordChange_ = false;
}

// Worked case for grupa 2: the Grupa, Prava grupe and Nadredjeni rows are hidden, Korisnik and
// Partner are shown, Ekspozitura and Org. jedinica are hidden, the label reads "Naziv kupca", and
// the four extra pages are hidden.
void TfrmZapEdit::layoutByType(int grupa)
{
    const bool person = grupa == 0;
    const auto row = [this](QWidget* field, bool shown) { general_->setRowVisible(field, shown); };
    row(cobGrupa, person);
    row(chkPravaGrupe, person);
    row(cobNadredjeni, person);
    row(edtKorisnik, person || grupa == 2);
    row(cobPartner, grupa == 2);
    row(cobEkspozitura, grupa != 2);
    row(cobOrgJed, grupa != 2);
    lblNaziv->setText(grupa == 1   ? QStringLiteral("Naziv grupe")
                      : grupa == 2 ? QStringLiteral("Naziv kupca")
                                   : QStringLiteral("Ime i prezime"));
    // "Prava grupe" needs a group.
    const bool group = currentId() >= 0 && qryDetalj->fieldByName(QStringLiteral("GRUPAID")).asInteger() > 0;
    chkPravaGrupe->setEnabled(group);
    // While editing, a person with no group has PRAVA_GRUPE forced back to 0. For example,
    // choosing "< nije bitna >" (-1) clears a ticked Prava grupe.
    if (!group && currentId() >= 0 && qryDetalj->isEditing() &&
        qryDetalj->fieldByName(QStringLiteral("PRAVA_GRUPE")).asInteger() != 0)
        qryDetalj->fieldByName(QStringLiteral("PRAVA_GRUPE")).setInteger(0);
    for (QWidget* page : {tsLicniPodaci, tsEmail, tsIdovi, tsRadniProcesi})
        PageControl->setTabVisible(PageControl->indexOf(page), person);
}

void TfrmZapEdit::setIdWritable(bool on)
{
    edtZapId->setReadOnly(!on);
    QPalette p = edtZapId->palette();
    // The button colour marks the id as read-only, and the normal base colour marks it as
    // writable.
    p.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Button));
    edtZapId->setPalette(p);
}

void TfrmZapEdit::fillChoices()
{
    using registers::LookupDb;
    // Org. units, branches and partners come from the default lookup database; groups and
    // superiors come from the configuration database. Each sentinel entry is inserted at index 0
    // with the value the new-row defaults use.
    registers::fillLookupCombo(cobOrgJed, {}, "SELECT ORGJED, OPIS FROM ORGJEDIN ORDER BY OPIS");
    registers::fillLookupCombo(cobGrupa, {}, "select zapid, naziv from zaposleni where grupa = 1 order by naziv",
                               LookupDb::Config);
    cobGrupa->insertItem(0, QStringLiteral("< nije bitna >"), QStringLiteral("-1"));
    registers::fillLookupCombo(cobNadredjeni, {}, "select zapid, naziv from zaposleni where grupa = 0 order by naziv",
                               LookupDb::Config);
    cobNadredjeni->insertItem(0, QStringLiteral("< sam sebi >"), QStringLiteral("-1"));
    registers::fillLookupCombo(cobEkspozitura, {}, "SELECT EKSPID, NAZIV FROM EKSPOZITURA ORDER BY NAZIV");
    cobEkspozitura->insertItem(0, QStringLiteral("< svim ekspoziturama >"), QStringLiteral("0"));
    registers::fillLookupCombo(cobPartner, {}, "SELECT PPID, NAZIV FROM PARTNER ORDER BY NAZIV");
    cobPartner->insertItem(0, QStringLiteral("< izaberite poslovnog partnera >"), QStringLiteral("0"));
    // After each save the combos are refilled, so a new group or person appears, and the links
    // re-sync the shown values.
    if (links_)
        links_->refresh();
}

void TfrmZapEdit::RefreshButtons(db::Dataset* source)
{
    // A call for a detail source ends after the base class. Only a call with null re-derives this
    // window's buttons.
    TpraEdit::RefreshButtons(source);
    if (source)
        return;
    db::DbContext* cx = forms::formContext();
    const bool inserting = qryDetalj && qryDetalj->state() == db::DatasetState::Insert;
    const int id = currentId();
    const int grupa = currentGroup();
    const bool access = hasAccess();
    const bool modify = forms::formHasRight(0, 'M');
    const bool own = cx && id >= 0 && id == cx->login.userId;
    btnLozinka->setVisible(access && grupa == 0);
    // Worked case: a group without access shows Prava, while Lozinka, Podrazumevano and Omoguci
    // stay hidden, since each needs a person.
    btnPrava->setVisible((access && grupa != 2) || grupa == 1);
    btnDefault->setVisible(access && grupa == 0);
    btnOmoguci->setVisible(id >= 0 && !access && grupa == 0 && modify);
    // The modify right allows any person's password. Without it, only the user's own row when
    // MayChangeOwnPassword holds.
    btnLozinka->setEnabled(modify ? grupa == 0 : (own && grupa == 0 && MayChangeOwnPassword));
    btnPrava->setEnabled(modify);
    btnDefault->setEnabled(modify && grupa == 0);
    btnOmoguci->setEnabled(grupa == 0 && modify && !inserting);
    // While inserting, or with no row, all four buttons are hidden whatever was decided above.
    if (inserting || id < 0)
        for (QPushButton* b : {btnLozinka, btnPrava, btnOmoguci, btnDefault})
            b->setVisible(false);
    const bool server = cx && serverInstallation(*cx);
    const bool shown = id >= 0 && !inserting;
    // An embedded installation keeps no server accounts.
    mnuOtvoriNalog->setVisible(server && (grupa == 0 || grupa == 2));
    mnuAzuriranjeSistemskih->setVisible(server);
    mnuOtvoriNalog->setEnabled(shown);
    mnuIzmenaId->setEnabled(id >= 0 && modify);
    mnuBrisiKorisnika->setEnabled(shown);
    mnuElPotpis->setVisible(grupa == 0);
    mnuElPotpis->setEnabled(shown && modify);
    btnStampaIDKartice->setVisible(grupa == 0);
    btnStampaIDKartice->setEnabled(shown);
    sbPassword->setEnabled(id >= 0);
}

void TfrmZapEdit::BeforeShowNew()
{
    NewPerson = true;
    PageControl->setCurrentWidget(tsGeneral);
    edtNaziv->setFocus();
    RefreshButtons(nullptr);
}

void TfrmZapEdit::rereadListRow()
{
    db::Dataset* list = dsLista();
    if (!list || !list->isActive())
        return;
    try {
        const int id = currentId();
        // A false refreshRecord means the refresh select no longer finds the row, for example
        // after an id change.
        if (list->currentRow() >= 0 && list->refreshRecord())
            return;
        // The row went (an id change): the list is read again at the person.
        list->close();
        list->open();
        // Locates by the new id so the list lands on the saved person.
        if (id >= 0)
            list->locate(QStringLiteral("ZAPID"), {fb::Value{std::int64_t{id}}});
    } catch (const std::exception& e) {
        base::reportFailure("persons list row", e);
    }
}

// ---------------------------------------------------------------------------
// Saving

bool TfrmZapEdit::CanPost(db::Dataset* source)
{
    if (!TpraEdit::CanPost(source))
        return false;
    // Only a person's row, and only while editing, is checked here. Groups, customers and detail
    // sources pass with the base checks.
    if (source != qryDetalj || !qryDetalj->isEditing() || currentGroup() != 0)
        return true;
    // Each refusal clears KORISNIK and returns focus to it on the general page.
    const auto refuse = [this](const QString& text) {
        message(MessageKind::Error, text);
        qryDetalj->fieldByName(QStringLiteral("KORISNIK")).setNull();
        PageControl->setCurrentWidget(tsGeneral);
        edtKorisnik->setFocus();
        return false;
    };
    const QString account = qryDetalj->fieldByName(QStringLiteral("KORISNIK")).asString().trimmed().toUpper();
    if (account.isEmpty())
        return refuse(QStringLiteral("Korisnicko ime mora biti uneto!"));
    if (account.contains(QLatin1Char(' ')))
        return refuse(QStringLiteral("Korisnicko ime mora biti jedna rec!"));
    db::DbContext* cx = forms::formContext();
    if (!cx)
        return true;
    // On a server the name is the login of an account: prefix + name.
    QString serverAccount = account;
    // For example, prefix "AB" and typed "USER1" give "ABUSER1". A name that already starts with
    // the prefix is not prefixed twice. The part after the prefix may have at most 8 characters,
    // and the whole must pass login::validAccount.
    if (serverInstallation(*cx) && account != QLatin1String("SYSDBA")) {
        const QString prefix = QString::fromStdString(cx->login.accountPrefix).trimmed().toUpper();
        if (!account.startsWith(prefix))
            serverAccount = prefix + account;
        if (serverAccount.size() - prefix.size() > 8 || !login::validAccount(serverAccount.toStdString()))
            return refuse(QStringLiteral("Korisnicko ime : ") + account +
                          QStringLiteral(" nije ispravno za nalog na serveru!"));
    }
    // Matches both the typed and the prefixed form. When editing, the row itself counts once, so
    // only more than 1 is a duplicate; when inserting, any match is.
    const auto count = fb::toInt(db::selectConfigValue(
        *cx, "COUNT(*)", "ZAPOSLENI",
        {"UPPER(TRIM(KORISNIK)) = :K OR UPPER(TRIM(KORISNIK)) = :A",
         {{"K", account.toStdString()}, {"A", serverAccount.toStdString()}}}));
    const bool inserting = qryDetalj->state() == db::DatasetState::Insert;
    if (count.value_or(0) > (inserting ? 0 : 1))
        return refuse(QStringLiteral("Korisnik sa unetim korisnickim imenom vec postoji!"));
    return true;
}

// Runs inside the post's configuration transaction. A failure throws a message naming the table
// and column, which leaves the write runner before either commit.
void TfrmZapEdit::moveReferences(fb::Transaction& config, int from, int to)
{
    // The login rows, and the persons who name this one as group or superior.
    for (const auto& [table, column] : {std::pair{"ZAPMODUL", "ZAPID"}, std::pair{"ZAPOSLENI", "NZAPID"},
                                        std::pair{"ZAPOSLENI", "GRUPAID"}}) {
        try {
            fb::Statement(config, std::string("UPDATE ") + table + " SET " + column + " = :NEW WHERE " + column +
                                      " = :OLD")
                .set("NEW", std::int64_t{to})
                .set("OLD", std::int64_t{from})
                .execute();
        } catch (const std::exception& e) {
            base::reportFailure("moving a person's login rows to the new id", e);
            throw std::runtime_error(std::string("Azuriranje ") + column + "-a u tabeli " + table + " nije uspelo!");
        }
    }
}

void TfrmZapEdit::AfterSave()
{
    db::DbContext* cx = forms::formContext();
    if (!cx)
        return;
    const int id = currentId();
    const QString name = currentName();
    // Read after the post, so these are the values just stored.
    const QString account = qryDetalj->fieldByName(QStringLiteral("KORISNIK")).asString().trimmed();
    const bool server = serverInstallation(*cx);
    // 1. The counter never hands out an id that is taken.
    if (IdPending) {
        try {
            db::WriteScope w(cx->db.work());
            // Moves the zapid counter past the saved id. A failure is shown with a request to fix
            // the counter by hand, and saving goes on.
            fb::Statement(w.transaction(), "EXECUTE PROCEDURE POSLEDNJI_PODIGNI('zapid', :ID)")
                .set("ID", std::int64_t{id})
                .execute();
            w.commit();
        } catch (const std::exception& e) {
            base::reportFailure("zapid counter", e);
            message(MessageKind::Error, QStringLiteral("Azuriranje ID-a poslednjeg nije uspelo. Azurirajte ga rucno!"));
        }
        // The account follows the person to the new id.
        if (OldId >= 0 && OldId != id && server && !account.isEmpty()) {
            try {
                auto manager = userManager(*cx);
                const std::string name8 = account.toUpper().toStdString();
                // The account moves only when its name is valid and it currently belongs to the
                // old id.
                if (login::validAccount(name8) && login::accountPerson(manager, name8) == OldId)
                    login::setAccountPerson(manager, name8, id);
            } catch (const std::exception& e) {
                base::reportFailure("account of a person with a new id", e);
            }
            // Runs even when the move failed or did not apply, so the new id gets an account.
            openAccount(id);
        }
    }
    // 2. Branch synchronisation.
    if (exportImport(*cx)) {
        // Registers the person for branch sync; a failure is only shown.
        if (!db::writeSyncRow(*cx, "ZAPOSLENI", "ZAPID", std::to_string(id), false, -1, -800))
            message(MessageKind::Error, QStringLiteral("Nije uspelo dodavanje zaposlenog u tebelu SINHRO"));
        const int branch = static_cast<int>(qryDetalj->fieldByName(QStringLiteral("EKSPID")).asInteger());
        // Only a branch that really changed during this edit counts. Two sync entries, marked
        // true, go to the old branch's warehouse, and two, marked false, to the new one's.
        if (OldBranch != -1 && OldBranch != branch) {
            const int from = db::branchWarehouse(*cx, OldBranch);
            const int to = db::branchWarehouse(*cx, branch);
            cx->messages.showProgress("Definisanje podataka za sinhronizaciju",
                                      "Definisanje podataka za sinhronizaciju podataka sa ekspoziturama je u toku...");
            db::addToSyncList(*cx, -810, Module, id, true, from);
            db::addToSyncList(*cx, -590, Module, id, true, from);
            db::addToSyncList(*cx, -800, -800, id, false, to);
            db::addToSyncList(*cx, -590, Module, id, false, to);
            cx->messages.hideProgress();
        }
    }
    // Whose rights the server applies to the person's sessions.
    if (SubjectChanged && !NewPerson) {
        // Only for existing persons; a new person gets an account in step 3 instead.
        SubjectChanged = false;
        try {
            auto manager = userManager(*cx);
            login::followOnWorkDatabases(manager, id, adminLogin(*cx));
        } catch (const login::AccessRefused& e) {
            message(MessageKind::Error, QString::fromUtf8(e.what()));
        } catch (const std::exception& e) {
            base::reportFailure("rights subject of a person's account", e);
        }
    }
    // Cleared in every case, so a new person's flag cannot carry into the next edit.
    SubjectChanged = false;
    // 3. A new person's server account.
    if (NewPerson && currentGroup() == 0 && !account.isEmpty() && !name.isEmpty())
        openAccount(id);
    NewPerson = false;
    // 4.
    IdPending = false;
    setIdWritable(false);
    if (PageControl->currentIndex() == 0)
        edtNaziv->setFocus();
    // Kept before OldId is cleared, for the list re-read at the end.
    const int oldId = OldId;
    OldId = -1;
    OldBranch = -1;
    fillChoices();
    // 5. Group rights replace the person's in this program only.
    if (GroupRightsChanged && qryDetalj->fieldByName(QStringLiteral("PRAVA_GRUPE")).asInteger() == 1) {
        GroupRightsChanged = false;
        // Any ZAPMODUL row for another module with a non-zero id triggers the warning.
        const auto others = fb::toInt(db::selectConfigValue(
            *cx, "max(modulid)", "zapmodul",
            {"zapid = :Z and modulid <> :M", {{"Z", std::int64_t{id}}, {"M", std::int64_t{Module}}}}));
        if (others.value_or(0) != 0)
            message(MessageKind::Warning,
                    QStringLiteral("Korisnik uzima prava od grupe a ima prava pristupa i drugim programskim "
                                   "modulima!\r\nOBAVEZNO proverite njegova prava u svim modulima koje moze da "
                                   "koristi."));
    }
    // The list row is re-read only after an id change, when its own key no longer matches.
    if (oldId >= 0 && oldId != id)
        rereadListRow();
    RefreshButtons(nullptr);
}

void TfrmZapEdit::CancelChanges()
{
    // The flags are cleared after the base undoes the edit, so the next save starts from a clean
    // state.
    TpraEdit::CancelChanges();
    OldId = -1;
    OldBranch = -1;
    IdPending = false;
    GroupRightsChanged = false;
    SubjectChanged = false;
    setIdWritable(false);
}

// ---------------------------------------------------------------------------
// Commands

void TfrmZapEdit::omoguci()
{
    const int id = currentId();
    // Pending edits are saved first; a refused save stops the command.
    if (id < 0 || !SaveChanges(false))
        return;
    db::DbContext& cx = context();
    // Groups and persons who take group rights get no default rights.
    const bool groupRights = currentGroup() != 0 ||
                             qryDetalj->fieldByName(QStringLiteral("PRAVA_GRUPE")).asInteger() == 1;
    if (!giveAccess(cx, id, Module, groupRights))
        return;
    try {
        // Re-read after success so the window and the list show the new access.
        qryDetalj->refreshRecord();
    } catch (const std::exception& e) {
        base::reportFailure("person's row after access", e);
    }
    rereadListRow();
    RefreshButtons(nullptr);
}

void TfrmZapEdit::onemoguci()
{
    const int id = currentId();
    // Refused while the row is being edited.
    if (id < 0 || qryDetalj->isEditing())
        return;
    if (!takeAccess(context(), id, Module, qryDetalj->fieldByName(QStringLiteral("KORISNIK")).asString(),
                    currentName()))
        return;
    rereadListRow();
    // recordChanged closes the rights and defaults windows now that there is no access.
    recordChanged();
}

void TfrmZapEdit::brisiKorisnika()
{
    // The order is: id 0 refused, then right 0 'D' and the edit state, then the confirmation, then
    // this module's access is removed.
    const int id = currentId();
    if (id < 0)
        return;
    if (id == 0) {
        message(MessageKind::Error, QStringLiteral("Brisanje administratora baze nije dozvoljeno!"));
        return;
    }
    db::DbContext& cx = context();
    if (!db::checkRight(cx, 0, 'D') || qryDetalj->isEditing())
        return;
    const QString name = currentName();
    if (!Interaction::current().confirm(QStringLiteral("Obrisati korisnika ") + name))
        return;
    try {
        if (hasAccess())
            removeAccess(cx, id, Module);
        const auto remaining = fb::toInt(db::selectValueOwnTransaction(
            cx, "COUNT(*)", "ZAPMODUL", {"ZAPID = :Z", {{"Z", std::int64_t{id}}}}, db::Db::Config));
        // The ZAPOSLENI row is deleted only when no module's login row remains. Otherwise the
        // person stays and the user is told that this module is closed to them.
        if (remaining.value_or(0) > 0) {
            message(MessageKind::Information,
                    QStringLiteral("Korisnik ima prava koriscenja drugih modula.\rOvaj moduil vise ne moze da koristi!"));
        } else {
            db::WriteScope w(cx.db.config());
            fb::Statement(w.transaction(), "DELETE FROM ZAPOSLENI WHERE ZAPID = :Z").set("Z", std::int64_t{id}).execute();
            w.commit();
            // The delete is registered for sync after the commit.
            db::writeSyncRow(cx, "ZAPOSLENI", "ZAPID", std::to_string(id), true, -1, -800);
        }
    } catch (const login::AccessRefused& e) {
        message(MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    } catch (const std::exception& e) {
        base::reportFailure("removing a person", e);
        message(MessageKind::Error, kDeleteFailed);
        return;
    }
    db::Dataset* list = dsLista();
    try {
        if (list && list->isActive() && list->currentRow() >= 0 && !list->refreshRecord())
            return;  // the list moved on; the window follows it
        // A detail row that is gone closes the dataset.
        if (qryDetalj->isActive() && !qryDetalj->refreshRecord())
            qryDetalj->close();
    } catch (const std::exception& e) {
        base::reportFailure("persons list row", e);
    }
    recordChanged();
}

void TfrmZapEdit::izmenaId()
{
    db::DbContext& cx = context();
    // Refused on a database taking part in export/import, because AfterSave would not keep the
    // sync rows in step.
    if (exportImport(cx)) {
        message(MessageKind::Information,
                QStringLiteral("Ova baza ucestvuje u export/import-u.\r\nIzmena ID-a zaposlenog nije dozvoljena!"));
        return;
    }
    if (currentId() < 0)
        return;
    IdPending = true;
    // For example, editing person 12 gives OldId 12, and a save with 40 makes the write runner
    // move 12 to 40. A row not yet saved gets -1, so there is nothing to move.
    OldId = qryDetalj->state() == db::DatasetState::Insert ? -1 : currentId();
    setIdWritable(true);
    PageControl->setCurrentWidget(tsGeneral);
    edtZapId->setFocus();
}

bool TfrmZapEdit::updateSystemRights()
{
    db::DbContext& cx = context();
    try {
        auto manager = userManager(cx);
        login::updateSystemRights(manager, cx.db.work().attachment(), login::onServer(cx.db.config().database()),
                                  Module, cx.login.accountPrefix);
    } catch (const std::exception& e) {
        base::reportFailure("system rights", e);
        message(MessageKind::Error, QStringLiteral("Azuriranje sistemskih prava nije uspelo!\r\n") +
                                        QString::fromStdString(db::errorText(e)));
        return false;
    }
    // The flag belongs to this window; the list keeps its own.
    SystemRightsUpdated = true;
    return true;
}

void TfrmZapEdit::azurirajSistemskaPrava()
{
    if (!forms::formCheckRight(7, 'V', kActionRefused))
        return;
    if (Interaction::current().confirm(QStringLiteral("Zelite li da azurirate sistemska prava?")))
        updateSystemRights();
}

void TfrmZapEdit::otvoriNalog()
{
    if (currentId() < 0 || !forms::formCheckRight(7, 'V', kActionRefused))
        return;
    // Unlike the list, the account is opened even when the user declines the update or the update
    // fails.
    if (!SystemRightsUpdated &&
        Interaction::current().confirm(QStringLiteral("Zelite li da prvo azurirate sistemska prava?")))
        updateSystemRights();
    openAccount(currentId());
}

bool TfrmZapEdit::openAccount(int id)
{
    db::DbContext* cx = forms::formContext();
    // Returns true with nothing done when not on a server, since there is no account to open.
    if (!cx || !serverInstallation(*cx))
        return true;
    const QString name = currentName();
    // The typed account is kept only for the failure message; success shows the name read back.
    QString account = qryDetalj->fieldByName(QStringLiteral("KORISNIK")).asString().trimmed().toUpper();
    try {
        account = QString::fromStdString(openServerAccount(*cx, id));
    } catch (const std::exception& e) {
        base::reportFailure("opening a server account", e);
        QString text = QStringLiteral("Nije uspelo otvaranje naloga u bazi za korisnika : ") + fullName(id, name) +
                       QStringLiteral("\n\r") + QStringLiteral("sa korisnickim imenom: ") + account;
        if (dynamic_cast<const login::AccessRefused*>(&e))
            text += QStringLiteral("\n\r") + QString::fromUtf8(e.what());
        message(MessageKind::Error, text);
        return false;
    }
    try {
        // Re-read only when not editing, so unsaved edits are not overwritten.
        if (qryDetalj->isActive() && !qryDetalj->isEditing())
            qryDetalj->refreshRecord();
    } catch (const std::exception& e) {
        base::reportFailure("person's row after the account", e);
    }
    message(MessageKind::Information, QStringLiteral("Otvoren je nalog u bazi za korisnika : ") + fullName(id, name) +
                                          QStringLiteral("\n\r") + QStringLiteral("sa korisnickim imenom: ") + account);
    return true;
}

void TfrmZapEdit::prava(bool pressed)
{
    const int id = currentId();
    if (id < 0)
        return;
    db::DbContext& cx = context();
    const int grupa = currentGroup();
    // A person taking group rights has no own rights to open, so the button is unchecked.
    if (grupa == 0 && qryDetalj->fieldByName(QStringLiteral("PRAVA_GRUPE")).asInteger() == 1) {
        message(MessageKind::Warning, QStringLiteral("Prava ovog korisnika definisu prava grupe kojoj pripada!"));
        btnPrava->setChecked(false);
        return;
    }
    if (pressed) {
        btnPrava->setChecked(true);
        rights_ = TPravaForm::openRightsWindow(RightsHolder{id, currentName(), grupa}, Module, this,
                                               new forms::TCaller(this, btnPrava, qryDetalj, nullptr, btnRefresh, 0));
    } else {
        delete rights_.data();
    }
    // The logged-in user's own rights again, a group's taken over as at login.
    db::loadRights(cx);
}

void TfrmZapEdit::podrazumevano(bool pressed)
{
    const int id = currentId();
    if (pressed && id >= 0) {
        btnDefault->setChecked(true);
        // The defaults window is opened once; a second press keeps the open one.
        if (!defaults_)
            defaults_ = TfrmZapDef::open(id, currentName(), Module, this,
                                         new forms::TCaller(this, btnDefault, qryDetalj, nullptr, btnRefresh, 0));
        return;
    }
    // Reached when unpressed or with no row: the button is unchecked and the window closed.
    btnDefault->setChecked(false);
    delete defaults_.data();
}

void TfrmZapEdit::izmenaLozinke()
{
    const int id = currentId();
    if (id < 0)
        return;
    shell::TIzmLoz dlg(context(), id, Module, this);
    dlg.exec();
}

void TfrmZapEdit::izmeniEmailLozinku()
{
    if (currentId() < 0)
        return;
    const auto changed = shell::TfrmChangePassword::changeStoredPassword(
        qryDetalj->fieldByName(QStringLiteral("EMAIL_PASS")).asString(), this);
    // An empty optional means the dialog was left unchanged, and nothing is edited.
    if (!changed)
        return;
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        if (!qryDetalj->isEditing())
            return;  // refused by the rights
        // The new password is written to the field and saved at once.
        qryDetalj->fieldByName(QStringLiteral("EMAIL_PASS")).setString(*changed);
    } catch (const std::exception& e) {
        message(MessageKind::Error, QString::fromStdString(db::errorText(e)));
        return;
    }
    SaveChanges(true);
}

void TfrmZapEdit::generisiPotpis()
{
    const int id = currentId();
    // Pending edits are saved first, since the signature is written by a statement of its own.
    if (id < 0 || !SaveChanges(false))
        return;
    if (!generateSignature(context(), id, currentName()))
        return;
    try {
        // Re-read so EL_POTPIS shows the stored signature.
        qryDetalj->refreshRecord();
    } catch (const std::exception& e) {
        base::reportFailure("person's row after the signature", e);
    }
    rereadListRow();
}

void TfrmZapEdit::stampaIdKartice()
{
    const int id = currentId();
    // Prints only after any pending edits are saved.
    if (id >= 0 && SaveChanges(false))
        printIdCard(this, id);
}

void TfrmZapEdit::reloadWorkProcesses()
{
    // Skipped while a process row is being edited, so its pending edit is kept.
    if (!qryZapRP || qryZapRP->isEditing())
        return;
    // The processes a person may report time on, chosen by name.
    QStringList names;
    QStringList ids;
    if (db::DbContext* cx = forms::formContext()) {
        try {
            fb::Statement st(cx->db.work().read(), "SELECT RPID, NAZIV FROM RADNI_PROCES ORDER BY NAZIV");
            st.open();
            while (st.fetch()) {
                ids << QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or(""));
                names << QString::fromStdString(fb::toText(st.value(std::size_t{1})).value_or("")).trimmed();
            }
        } catch (const std::exception& e) {
            base::reportFailure("work processes list", e);
        }
    }
    // Column 1 is RPID: names are shown and ids stored. A failed select leaves both lists empty.
    dbgZapRP->column(1).setPickList(names);
    dbgZapRP->column(1).setPickValues(ids);
    try {
        qryZapRP->close();
        const int id = currentId();
        // A row still being inserted, or no row, leaves the processes closed.
        if (id < 0 || qryDetalj->state() == db::DatasetState::Insert)
            return;
        qryZapRP->setParam(QStringLiteral("ZAPID"), std::int64_t{id});
        qryZapRP->open();
    } catch (const std::exception& e) {
        message(MessageKind::Error, QString::fromStdString(db::errorText(e)));
    }
}

}  // namespace os::people
