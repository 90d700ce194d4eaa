/*
 * Edits one document kind: the kind's own row (VRSTADOK, held in qryDetalj) is bound to the
 * widgets of the general, entry and print pages through links_, while each further tab shows a
 * grid over its own SqlDataset filtered by :VRDOK. The constructor builds the pages and wires
 * qryDetalj's reset, row change and tab switches to PageStep, which reapplies the per-user and
 * per-kind limits and reopens just the visible page's dataset for the current kind. A shared
 * pop-up menu and its shortcuts act on whichever dataset activePageDataset picks for the visible
 * tab. Statuses are read-only here and edited in a separate TfrmStatusDokEdit window, and install
 * registers the entry points that open this window from the menus and from documents.
 */
#include "registers/vrdokedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "assets/grupaeditlinks.h"
#include "assets/pradokument.h"
#include "base/interaction.h"
#include "base/progress.h"
#include "db/connections.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "db/field.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "fb/statement.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/formkit.h"
#include "forms/pratabelaenv.h"
#include "registers/core/documentkinds.h"
#include "registers/lookupcombo.h"
#include "registers/ppedit.h"
#include "registers/statusdokedit.h"
#include "reports/txtview.h"
#include "reports/windows/custreport.h"
#include "shell/windowregistry.h"

namespace os::registers {

namespace {

namespace Text {
// Shown by CanPost when VAZIODMAH was changed to 1 while the kind still has invalid documents; the
// save is then refused.
const QString kInvalidDocuments =
    QStringLiteral("Postoje nevezeci dokumenti ove vrste!\n\rIzmena vazi/ne vazi nije dozvoljena!");
const QString kAddAllQuestion =
    QStringLiteral("Sigurno želite dodavanje kombinacije svih magacina i svih zaposlenih?");
const QString kDeleteAllQuestion =
    QStringLiteral("Sigurno želite brisanje svih prava po magacinu ove vrste dokumenta?");
const QString kUpdateFailed = QStringLiteral("Greska pri azuriranju podataka");
const QString kSystemPurposeEdit = QStringLiteral("Ne mozete da menjate sistemske namene dokumenta!");
const QString kSystemPurposePost = QStringLiteral("Ne mozete menjati sistemske namene dokumenta!");
// The 2500 here matches the length test in the fieldChanged handler of qryKomentari; the warning
// does not shorten the text.
const QString kCommentLimit = QStringLiteral("Komentar je ogranicen na 2500 znakova");
const QString kWrongValue = QStringLiteral("Pogresno izabrana vrednost!");
const QString kOrderFailed = QStringLiteral("Greska pri izmeni redosleda!");
const QString kNotAllowed = QStringLiteral("Trazena akcija vam nije dozvoljena!");
const QString kNoReport = QStringLiteral("<izaberite stampu>");
const QString kNoCustomReport = QStringLiteral("<nema izabrane stampe>");
const QString kOwner = QStringLiteral("<vlasnik objekta>");
const QString kNoCondition = QStringLiteral("Nema uslova po nameni dokumenta");
const QString kMessageTitle = QStringLiteral("Tekst poruke za klijenta");
}  // namespace Text

// Every message in this window goes through the current Interaction, so the same calls work with
// whatever interaction is installed.
void message(base::MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

// Callers abort their action when this returns false, so a declined question leaves the data as it
// was.
bool ask(const QString& text)
{
    return base::Interaction::current().confirm(text);
}

// Returns 0 for a null, closed or empty dataset and for a missing field, so 0 cannot be told apart
// from a stored zero; kind() checks the dataset itself before relying on this.
std::int64_t fieldInt(const db::Dataset* ds, const char* name)
{
    if (!ds || !ds->isActive() || ds->isEmpty())
        return 0;
    const db::Field* f = ds->findField(QLatin1String(name));
    return f ? f->asInteger() : 0;
}

// Same guards as fieldInt, giving an empty string instead; confirmation texts built from it then
// show an empty name rather than failing.
QString fieldText(const db::Dataset* ds, const char* name)
{
    if (!ds || !ds->isActive() || ds->isEmpty())
        return {};
    const db::Field* f = ds->findField(QLatin1String(name));
    return f ? f->asString() : QString();
}

// Each item's data is its number as text, e.g. {2, "Maloprodajni"} gets data "2";
// applyKindControls looks items up with QString::number in the same form, and the order of the
// list is free because the stored value travels with the item.
QComboBox* valueCombo(QWidget* parent, const char* name, const std::vector<std::pair<int, QString>>& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (const auto& [value, text] : items)
        c->addItem(text, QString::number(value));
    return c;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Falls back to db::kModuleNumber when no form context exists, so the rights page still gets a
// module number.
int moduleNumber()
{
    auto* cx = forms::formContext();
    return cx ? cx->login.moduleNumber : db::kModuleNumber;
}

// Returns 0 without a context; applyUserLimits treats user 0 as the administrator, so then the
// administrator's controls stay enabled.
int loggedUser()
{
    auto* cx = forms::formContext();
    return cx ? cx->login.userId : 0;
}

// Rows of a two-column select as (key, name) pick lists.
void pickLists(const char* sql, bool config, QStringList& names, QStringList& values)
{
    // The lists are appended to, not cleared, and grow in step, so index i of values pairs with
    // index i of names; column 0 is trimmed, column 1 kept as fetched. config picks the config
    // connection, otherwise the work one.
    auto* cx = forms::formContext();
    if (!cx)
        return;
    // Rows fetched before an error stay in the lists, so a failure midway leaves a shorter pick
    // list rather than none.
    try {
        fb::Statement st((config ? cx->db.config() : cx->db.work()).current(), sql);
        st.open();
        while (st.fetch()) {
            values << QString::fromStdString(fb::toText(st.value(0)).value_or("")).trimmed();
            names << QString::fromStdString(fb::toText(st.value(1)).value_or(""));
        }
    } catch (const std::exception& e) {
        // Without the list the column shows the bare ids.
        qWarning("kind window list: %s", e.what());
    }
}

// Turns a grid column into a drop-down that shows names but stores the value at the same index.
void setPick(forms::DbGridColumn& c, const QStringList& names, const QStringList& values)
{
    c.setButtonStyle(forms::ButtonStyle::Combo);
    c.setPickList(names);
    c.setPickValues(values);
}

// Check columns store "1" and "0", the same values the onNewRecord hooks write as defaults (e.g.
// OBAVEZAN 0).
void setCheck(forms::DbGridColumn& c)
{
    c.setButtonStyle(forms::ButtonStyle::Check);
    c.setValueChecked(QStringLiteral("1"));
    c.setValueUnchecked(QStringLiteral("0"));
}

// Next key for the column in the table by db::nextKey; without a form context it gives 1.
std::int64_t nextOf(const char* column, const char* table)
{
    auto* cx = forms::formContext();
    return cx ? db::nextKey(*cx, column, table) : 1;
}

}  // namespace

// The order of steps matters: qryDetalj is given its SQL and links_ is made first, because every
// build function binds its widgets only when links_ exists, and the pages must exist before the
// signals below can call PageStep.
TfrmVrDokEdit::TfrmVrDokEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmVrDokEd"));
    sectionName = QStringLiteral("frmVrDokEd");
    setWindowTitle(QStringLiteral("Podaci o vrsti dokumenta"));
    RightsObjectId = 150000;
    ExportRightsObjectId = 150009;
    MailRightsObjectId = 150010;
    OthersRightsObjectId = 150008;
    // PageStep resets this on every call and sets its own value on the statuses and purposes
    // pages.
    SyncObjectId = kNoSyncCheck;
    if (qryDetalj) {
        // One row per kind, keyed by VRDOK; the grids on the other tabs use the same VRDOK as
        // their :VRDOK parameter.
        qryDetalj->setSelectSql(QStringLiteral("SELECT * FROM VRSTADOK\nWHERE VRDOK = :VRDOK"));
        qryDetalj->setUpdateTable(QStringLiteral("VRSTADOK"));
        qryDetalj->setKeyFields(QStringLiteral("VRDOK"));
        links_ = new assets::FieldLinks(qryDetalj, this);
    }
    // Print page is built before the row pages, so its tab comes after "Unos i prikaz" and before
    // "Interni broj"; buildRowPages also needs tsNamene made before it adds the partner panel
    // there.
    buildGeneralPage();
    buildEntryPage();
    buildPrintPage();
    buildRowPages();

    if (qryDetalj) {
        // vaziChanged_ marks a VAZIODMAH change made by the user; while PageStep runs,
        // loadingKind_ is set so that filling the widgets does not count as a change. CanPost
        // checks the invalid documents only when this flag is set.
        connect(qryDetalj, &db::Dataset::fieldChanged, this, [this](db::Field* f) {
            if (f && f->name() == QLatin1String("VAZIODMAH") && !loadingKind_)
                vaziChanged_ = true;
        });
        // Both a reset and a move to another kind rerun PageStep, so the visible grid is reopened
        // with the new kind's :VRDOK.
        connect(qryDetalj, &db::Dataset::reset, this, [this] { PageStep(); });
        connect(qryDetalj, &db::Dataset::currentRowChanged, this, [this] { PageStep(); });
    }
    // A tab switch also runs PageStep, so a page's dataset is opened only when its tab is shown.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageStep(); });

    // Hidden by PageStep on every page except the statuses page, where they act on the selected
    // status row.
    mnuDodajStatusSvima = mnuAkcijeMenu->addAction(QStringLiteral("Ovaj status dodati u sve dokumente koji ga nemaju"));
    mnuDodajStatusSvima->setObjectName(QStringLiteral("mnuDodajStatusSvima"));
    connect(mnuDodajStatusSvima, &QAction::triggered, this, &TfrmVrDokEdit::addStatusToAll);
    mnuObrisiStatusSvima = mnuAkcijeMenu->addAction(QStringLiteral("Ovaj status obrisi svim dokumentima"));
    mnuObrisiStatusSvima->setObjectName(QStringLiteral("mnuObrisiStatusSvima"));
    connect(mnuObrisiStatusSvima, &QAction::triggered, this, &TfrmVrDokEdit::deleteStatusFromAll);
    // The change history of the kind, when its window is part of the program.
    if (const auto* history = shell::WindowRegistry::historyViewer()) {
        QMenu* info = menuBar()->addMenu(QStringLiteral("Info"));
        info->menuAction()->setObjectName(QStringLiteral("mnuInfo"));
        mnuIzmene = info->addAction(QStringLiteral("Izmene"));
        mnuIzmene->setObjectName(QStringLiteral("mnuIzmene"));
        // The viewer callable is copied into the lambda, which calls it with -7 and the kind, and
        // only while a kind row is loaded.
        const auto view = *history;
        connect(mnuIzmene, &QAction::triggered, this, [this, view] {
            if (kind() >= 0)
                view(this, -7, kind(), std::nullopt);
        });
    }
    // Kinds are kept by the installation; this window changes them, never adds them.
    btnNew->setVisible(false);
    btnNew->setEnabled(false);
    btnDelete->setVisible(false);
    btnDelete->setEnabled(false);
    resize(860, 620);
}

// status_ is made once by openStatus on the first details request and reused; until then it is
// empty and nothing is deleted.
TfrmVrDokEdit::~TfrmVrDokEdit()
{
    if (status_)
        delete status_.data();
}

// Gives -1 when no kind row is loaded; every command here treats a negative kind as nothing to act
// on.
int TfrmVrDokEdit::kind() const
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return -1;
    return int(fieldInt(qryDetalj, "VRDOK"));
}

void TfrmVrDokEdit::buildGeneralPage()
{
    // Tab 0 and tsGeneral come from TpraEdit; this page only renames the tab and fills it.
    PageControl->setTabText(0, QStringLiteral("Opsti podaci"));
    auto* grid = new QGridLayout(tsGeneral);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    edtVrDok = lineEdit(tsGeneral, "edtVrDok");
    edtVrDok->setReadOnly(true);
    edtNazivDok = lineEdit(tsGeneral, "edtNazivDok");
    // 30 characters, the widest the kind's name is allowed to be typed here.
    edtNazivDok->setMaxLength(30);
    edtPoslednji = lineEdit(tsGeneral, "edtPoslednji");
    cobModul = new QComboBox(tsGeneral);
    cobModul->setObjectName(QStringLiteral("cobModul"));
    // Modules come from the config database, unlike warehouses and partners, which come from the
    // work database.
    fillLookupCombo(cobModul, {}, "SELECT ID, NAZIV FROM MODUL ORDER BY NAZIV", LookupDb::Config);
    cobVrsta = valueCombo(tsGeneral, "cobVrsta",
                          {{1, QStringLiteral("Veleprodajni")}, {2, QStringLiteral("Maloprodajni")},
                           {3, QStringLiteral("Repromaterijal")}, {4, QStringLiteral("Proizvodni")},
                           {5, QStringLiteral("Nedovrsena proizvodnja")}, {6, QStringLiteral("Komisioni")}});
    // Stored values are 1, 2, 0 in this display order; IO gets the number, not the position.
    cobIO = valueCombo(tsGeneral, "cobIO",
                       {{1, QStringLiteral("Povecava stanje robe")}, {2, QStringLiteral("Smanjuje stanje robe")},
                        {0, QStringLiteral("Ne utice na stanje robe")}});
    chkImaKarticu = checkBox(tsGeneral, "chkImaKarticu", QStringLiteral("Kartica robe"));
    cobMagacin = new QComboBox(tsGeneral);
    cobMagacin->setObjectName(QStringLiteral("cobMagacin"));
    // A nonzero "magacini_sort" parameter sorts warehouses by name and shows the name alone; zero
    // sorts by id and shows "id - name".
    if (forms::formParameterText("magacini_sort").trimmed().toInt() != 0)
        fillLookupCombo(cobMagacin, QStringLiteral(" "), "SELECT MAGACINID, NAZIV FROM MAGACIN ORDER BY NAZIV");
    else
        fillLookupCombo(cobMagacin, QStringLiteral(" "),
                        "SELECT MAGACINID, MAGACINID || ' - ' || COALESCE(NAZIV, '') FROM MAGACIN ORDER BY MAGACINID");
    // The fixed negative choices come first, then one entry per warehouse; e.g. a warehouse row
    // with id "7" and name N becomes {7, "[7] - N"}.
    std::vector<std::pair<int, QString>> refMag = {
        {-5, QStringLiteral("[-5] - <ukupno stanje sa nadre. magacinom>")},
        {-4, QStringLiteral("[-4] - <ukupno stanje ekpoziture magacina>")},
        {-3, QStringLiteral("[-3] - <ukupno stanje moje ekpoziture>")},
        {-2, QStringLiteral("[-2] - <stanje izabranog magacina>")},
        {-1, QStringLiteral("[-1] - <ukupno stanje>")}};
    QStringList names, ids;
    pickLists("SELECT MAGACINID, NAZIV FROM MAGACIN ORDER BY MAGACINID", false, names, ids);
    // toInt of a non-numeric id gives 0, which would then be stored in REFMAGID if chosen.
    for (int i = 0; i < ids.size(); ++i)
        refMag.emplace_back(ids.at(i).toInt(), QStringLiteral("[") + ids.at(i) + QStringLiteral("] - ") + names.at(i));
    cobRefMag = valueCombo(tsGeneral, "cobRefMag", refMag);
    // Stored values are 0, 3, 1, 2 in this display order.
    cobVrstaKnjiz = valueCombo(tsGeneral, "cobVrstaKnjiz",
                               {{0, QStringLiteral("Po dokumentu - sa vrstom dok.")},
                                {3, QStringLiteral("Po dokumentu - bez vrste dok.")},
                                {1, QStringLiteral("Na dan")}, {2, QStringLiteral("Mesec")}});
    chkAutoKnjiz = checkBox(tsGeneral, "chkAutoKnjiz", QStringLiteral("Automatsko knjizenje"));
    chkDefiniseCenu = checkBox(tsGeneral, "chkDefiniseCenu", QStringLiteral("Definise cenu"));
    chkUvekSrediKart = checkBox(tsGeneral, "chkUvekSrediKart", QStringLiteral("On line azuriranje stanja robe"));
    chkExpImp = checkBox(tsGeneral, "chkExpImp", QStringLiteral("Ucestvuje u Export/Importu"));
    edtOpsegOd = lineEdit(tsGeneral, "edtOpsegOd");
    edtOpsegDo = lineEdit(tsGeneral, "edtOpsegDo");
    // Choosing 1 here is what CanPost checks against the kind's invalid documents.
    cobVaziOdmah = valueCombo(tsGeneral, "cobVaziOdmah",
                              {{2, QStringLiteral("Od pocetka dana")}, {1, QStringLiteral("Odmah po unosenju")},
                               {0, QStringLiteral("Kad korisnik odluci")}});
    cobImaPPKarticu = valueCombo(tsGeneral, "cobImaPPKarticu",
                                 {{1, QStringLiteral("Kartica kupca")}, {2, QStringLiteral("Kartica dobavljaca")},
                                  {0, QStringLiteral("Ne utice na stanje")}});

    left->addRow(QStringLiteral("ID"), edtVrDok);
    left->addRow(QStringLiteral("Naziv"), edtNazivDok);
    left->addRow(QStringLiteral("Poslednji broj"), edtPoslednji);
    left->addRow(QStringLiteral("Modul"), cobModul);
    left->addRow(QStringLiteral("Vrsta"), cobVrsta);
    left->addRow(QStringLiteral("IO"), cobIO);
    left->addRow(QString(), chkImaKarticu);
    left->addRow(QStringLiteral("Magacin"), cobMagacin);
    left->addRow(QStringLiteral("Referentno stanje prikazivati iz magacina"), cobRefMag);
    right->addRow(QStringLiteral("Vrsta knjizenja"), cobVrstaKnjiz);
    for (QCheckBox* c : {chkAutoKnjiz, chkDefiniseCenu, chkUvekSrediKart, chkExpImp})
        right->addRow(QString(), c);
    right->addRow(QStringLiteral("Opseg od"), edtOpsegOd);
    right->addRow(QStringLiteral(" do"), edtOpsegDo);
    right->addRow(QStringLiteral("Vazi"), cobVaziOdmah);
    right->addRow(QStringLiteral("Kartica p.p."), cobImaPPKarticu);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->setRowStretch(1, 1);
    // Without qryDetalj the widgets exist but are bound to nothing.
    if (!links_)
        return;
    // edtVrDok is read-only, since VRDOK is the key of the row and the parameter of every page.
    links_->addLineEdit(edtVrDok, QStringLiteral("VRDOK"));
    links_->addLineEdit(edtNazivDok, QStringLiteral("NAZIVDOK"));
    links_->addLineEdit(edtPoslednji, QStringLiteral("POSLEDNJI"));
    links_->addComboBox(cobModul, QStringLiteral("MODULID"));
    links_->addComboBox(cobVrsta, QStringLiteral("VRSTA"));
    links_->addComboBox(cobIO, QStringLiteral("IO"));
    links_->addCheckBox(chkImaKarticu, QStringLiteral("IMAKARTICU"));
    links_->addComboBox(cobMagacin, QStringLiteral("MAGACINID"));
    links_->addComboBox(cobRefMag, QStringLiteral("REFMAGID"));
    links_->addComboBox(cobVrstaKnjiz, QStringLiteral("VRSTAKNJIZ"));
    links_->addCheckBox(chkAutoKnjiz, QStringLiteral("AUTOKNJIZ"));
    links_->addCheckBox(chkDefiniseCenu, QStringLiteral("DEFINISECENU"));
    links_->addCheckBox(chkUvekSrediKart, QStringLiteral("UVEKSREDIKART"));
    links_->addCheckBox(chkExpImp, QStringLiteral("EXP_IMP"));
    links_->addLineEdit(edtOpsegOd, QStringLiteral("OPSEGOD"));
    links_->addLineEdit(edtOpsegDo, QStringLiteral("OPSEGDO"));
    links_->addComboBox(cobVaziOdmah, QStringLiteral("VAZIODMAH"));
    links_->addComboBox(cobImaPPKarticu, QStringLiteral("IMAPPKARTICU"));
}

void TfrmVrDokEdit::buildEntryPage()
{
    // Added after tab 0, so "Unos i prikaz" is the second tab.
    tsUnos = new QWidget(PageControl);
    tsUnos->setObjectName(QStringLiteral("tsUnos"));
    PageControl->addTab(tsUnos, QStringLiteral("Unos i prikaz"));
    auto* form = new QFormLayout(tsUnos);
    cobSviMagacini = valueCombo(tsUnos, "cobSviMagacini",
                                {{0, QStringLiteral("Jedan magacin - bez izmena")},
                                 {2, QStringLiteral("Jedan magacin - sa izmenom")},
                                 {3, QStringLiteral("Svi magacini - sa izmenom")}});
    chkSamoDanas = checkBox(tsUnos, "chkSamoDanas", QStringLiteral("Unos samo sa danasnjim datumom"));
    chkKljucMenjaDatum =
        checkBox(tsUnos, "chkKljucMenjaDatum", QStringLiteral("Zakljucavanje menja datum dokumenta na danasnji"));
    chkFlagable = checkBox(tsUnos, "chkFlagable", QStringLiteral("Dokument se zakljucava"));
    chkIzmenaMenjaDatum =
        checkBox(tsUnos, "chkIzmenaMenjaDatum", QStringLiteral("Izmena dokumenta menja datum na danasnji"));
    chkBezNule = checkBox(tsUnos, "chkBezNule", QStringLiteral("Ne prikazuje se roba koje nema na stanju"));
    chkDupliranjeIntBr =
        checkBox(tsUnos, "chkDupliranjeIntBr", QStringLiteral("Zabranjeno dupliranje internog broja"));
    cobDatumVuz = valueCombo(tsUnos, "cobDatumVuz",
                             {{0, QStringLiteral("0 - Isti kao datum dok. i ne moze da se menja")},
                              {1, QStringLiteral("1 - Isti kao datum dok. i menja se rucno")},
                              {2, QStringLiteral("2 - Definise ga racun dobavljaca")},
                              {3, QStringLiteral("3 - Definise ga neki drugi dokument ili dogadjaj")}});
    cobDupliranjeStavki = valueCombo(tsUnos, "cobDupliranjeStavki",
                                     {{0, QStringLiteral("0: Dupliranje stavki u dokumentu je dozvoljeno")},
                                      {1, QStringLiteral("1: Dupliranje stavki u dokumentu nije dozvoljeno")},
                                      {2, QStringLiteral("2: Dupliranje stavki uvecava kolicinu, posle obavestenja")},
                                      {3, QStringLiteral("3: Dupliranje stavki uvecava kolicinu, posle pitanja")},
                                      {4, QStringLiteral("4: Dupliranje stavki je dozvoljeno sa upozorenjem")}});
    cobDokRefId = valueCombo(tsUnos, "cobDokRefId",
                             {{0, QStringLiteral("0 - Onaj ko unosi dokument")},
                              {1, QStringLiteral("1 - Referent vezan za poslovnog partnera")}});
    // The caption, the visibility and the items of this pair depend on the kind and are set by
    // applyKindControls; the text here stands until that runs.
    lblPeriodSnimanja = new QLabel(QStringLiteral("Trebovanja/kalkulacije..."), tsUnos);
    lblPeriodSnimanja->setObjectName(QStringLiteral("lblPeriodSnimanja"));
    cobPeriodSnimanja = new QComboBox(tsUnos);
    cobPeriodSnimanja->setObjectName(QStringLiteral("cobPeriodSnimanja"));
    chkObavezanKonto = checkBox(tsUnos, "chkObavezanKonto",
                                QStringLiteral("Obavezan unos konta pre zakljucavanja dokumenta"));
    chkRbStavke = checkBox(tsUnos, "chkRbStavke", QStringLiteral("Generise se redni broj stavke"));
    chkLockOnlyTo92 = checkBox(tsUnos, "chkLockOnlyTo92",
                               QStringLiteral("Samo zakljucan moze u nalog za isporuku tj na pakovanje"));
    // The caption holds a line break, so the label takes two lines.
    form->addRow(QStringLiteral("Unos stavki iz \r\nmagacina"), cobSviMagacini);
    for (QCheckBox* c : {chkSamoDanas, chkKljucMenjaDatum, chkFlagable, chkIzmenaMenjaDatum, chkBezNule,
                         chkDupliranjeIntBr})
        form->addRow(QString(), c);
    form->addRow(QStringLiteral("Pri unosu novog dokumenta datum VUZ"), cobDatumVuz);
    form->addRow(QStringLiteral("Dupliranje stavki"), cobDupliranjeStavki);
    form->addRow(QStringLiteral("Referent dokumenta je"), cobDokRefId);
    form->addRow(lblPeriodSnimanja, cobPeriodSnimanja);
    for (QCheckBox* c : {chkObavezanKonto, chkRbStavke, chkLockOnlyTo92})
        form->addRow(QString(), c);
    if (!links_)
        return;
    links_->addComboBox(cobSviMagacini, QStringLiteral("SVIMAGACINI"));
    links_->addCheckBox(chkSamoDanas, QStringLiteral("SAMODANAS"));
    links_->addCheckBox(chkKljucMenjaDatum, QStringLiteral("KLJUCMENJADATUM"));
    links_->addCheckBox(chkFlagable, QStringLiteral("FLAGABLE"));
    links_->addCheckBox(chkIzmenaMenjaDatum, QStringLiteral("IZMENAMENJADATUM"));
    links_->addCheckBox(chkBezNule, QStringLiteral("BEZNULE"));
    links_->addCheckBox(chkDupliranjeIntBr, QStringLiteral("DUPLIRANJEINTBR"));
    links_->addComboBox(cobDatumVuz, QStringLiteral("DATUM_VUZ_NULL"));
    links_->addComboBox(cobDupliranjeStavki, QStringLiteral("DUPLIRANJESTAVKI"));
    links_->addComboBox(cobDokRefId, QStringLiteral("DOK_REFID"));
    // Bound although the combo is still empty; applyKindControls later fills it and selects the
    // stored value itself.
    links_->addComboBox(cobPeriodSnimanja, QStringLiteral("PERIODSNIMANJA"));
    links_->addCheckBox(chkObavezanKonto, QStringLiteral("OBAVEZAN_KONTO"));
    links_->addCheckBox(chkRbStavke, QStringLiteral("RB_STAVKE"));
    links_->addCheckBox(chkLockOnlyTo92, QStringLiteral("LOCK_ONLY_TO_92"));
}

void TfrmVrDokEdit::buildRowPages()
{
    // Makes one tab holding one grid; the grid's name drops the first two characters of the page
    // name, e.g. "tsIntBroj" becomes "dbgIntBroj".
    auto page = [this](const char* name, const QString& caption, forms::DbGrid*& grid) {
        auto* w = new QWidget(PageControl);
        w->setObjectName(QLatin1String(name));
        PageControl->addTab(w, caption);
        auto* layout = new QVBoxLayout(w);
        grid = new forms::DbGrid(w);
        grid->setObjectName(QStringLiteral("dbg") + QLatin1String(name + 2));
        layout->addWidget(grid);
        return w;
    };
    tsIntBroj = page("tsIntBroj", QStringLiteral("Interni broj"), dbgIntBroj);
    // Stays hidden until checkInternalNumberLength finds the total length above 15.
    lblDuzinaIntBroja = new QLabel(tsIntBroj);
    lblDuzinaIntBroja->setObjectName(QStringLiteral("lblDuzinaIntBroja"));
    lblDuzinaIntBroja->setStyleSheet(QStringLiteral("color: red"));
    lblDuzinaIntBroja->hide();
    tsIntBroj->layout()->addWidget(lblDuzinaIntBroja);
    tsMagParam = page("tsMagParam", QStringLiteral("Parametri po magacinima"), dbgMagParam);
    tsStatusi = page("tsStatusi", QStringLiteral("Statusi"), dbgStatusi);
    tsPrava = page("tsPrava", QStringLiteral("Prava korisnika po magacinima"), dbgPrava);
    tsSpecStampa = page("tsSpecStampa", QStringLiteral("Specijalna stampa"), dbgSpecStampa);
    tsNamene = page("tsNamene", QStringLiteral("Namene"), dbgNamene);
    tsKomentari = page("tsKomentari", QStringLiteral("Komentari"), dbgKomentari);
    tsSablon = page("tsSablon", QStringLiteral("Sablon dokumenti"), dbgSablon);
    tsPoruke = page("tsPoruke", QStringLiteral("Poruke klijentima"), dbgPoruke);
    tsPopdv = page("tsPopdv", QStringLiteral("POPDV"), dbgPopdv);
    {
        auto* row = new QHBoxLayout;
        btnPomeriGore = new QPushButton(QStringLiteral("Pomeri na gore"), tsPopdv);
        btnPomeriGore->setObjectName(QStringLiteral("btnPomeriGore"));
        btnPomeriDole = new QPushButton(QStringLiteral("Pomeri na dole"), tsPopdv);
        btnPomeriDole->setObjectName(QStringLiteral("btnPomeriDole"));
        row->addWidget(btnPomeriGore);
        row->addWidget(btnPomeriDole);
        row->addStretch(1);
        static_cast<QVBoxLayout*>(tsPopdv->layout())->addLayout(row);
        connect(btnPomeriGore, &QPushButton::clicked, this, [this] { movePopdv(-5); });
        connect(btnPomeriDole, &QPushButton::clicked, this, [this] { movePopdv(5); });
    }
    // Needs tsNamene, made above, because the panel is added to its layout.
    buildPartnerPanel();

    // The pop-up menu of the pages.
    ppmStrane = new QMenu(this);
    ppmStrane->setObjectName(QStringLiteral("ppmStrane"));
    // Each action's shortcut is limited to the widget and its children, and the actions are added
    // to every grid below, so Insert, F10 and Ctrl+Delete act only while focus is inside one of
    // the grids.
    auto item = [this](const char* name, const QString& caption, void (TfrmVrDokEdit::*slot)(),
                       QKeySequence key = {}) {
        auto* a = ppmStrane->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Insert adds a row, or on the statuses page opens a new status window.
    mnuNoviRed = item("mnuNoviRed", QStringLiteral("Novi"), &TfrmVrDokEdit::pageNew, QKeySequence(Qt::Key_Insert));
    mnuDetaljiRed = item("mnuDetaljiRed", QStringLiteral("Detalji"), &TfrmVrDokEdit::pageDetails);
    mnuSnimiRed =
        item("mnuSnimiRed", QStringLiteral("Snimanje podataka"), &TfrmVrDokEdit::pagePost, QKeySequence(Qt::Key_F10));
    mnuOdustaniRed = item("mnuOdustaniRed", QStringLiteral("Odustajanje od izmena"), &TfrmVrDokEdit::pageCancel);
    mnuBrisiRed = item("mnuBrisiRed", QStringLiteral("Brisanje"), &TfrmVrDokEdit::pageDelete,
                       QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ppmStrane->addSeparator();
    mnuDodajSvaPrava = item("mnuDodajSvaPrava", QStringLiteral("Dodaj sve korisnike za sve magacine"),
                            &TfrmVrDokEdit::addAllWarehouseRights);
    mnuObrisiSvaPrava = item("mnuObrisiSvaPrava", QStringLiteral("Obrisi sve korisnike za sve magacine"),
                             &TfrmVrDokEdit::deleteAllWarehouseRights);
    // All grids share the one menu and its actions; PageStep enables or hides them to suit the
    // visible page.
    for (forms::DbGrid* g : {dbgIntBroj, dbgMagParam, dbgStatusi, dbgPrava, dbgSpecStampa, dbgNamene, dbgKomentari,
                             dbgSablon, dbgPoruke, dbgPopdv}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& p) { ppmStrane->popup(g->viewport()->mapToGlobal(p)); });
        for (QAction* a : ppmStrane->actions())
            g->addAction(a);
    }
    // A double-click on a status opens the status window for that row, like the "Detalji" item.
    connect(dbgStatusi, &forms::DbGrid::rowDoubleClicked, this, [this] { openStatus(false); });

    auto* cx = forms::formContext();
    // Without a connected work database no page dataset is made and buildMorePages is not called,
    // so the grids stay without data.
    if (!cx || !cx->db.work().connected())
        return;
    // Each page dataset refreshes the window's buttons whenever its state changes, e.g. entering
    // or leaving edit.
    auto dataset = [this](const char* name, const QString& select, const char* table, const char* keys) {
        db::SqlDataset* ds = forms::makeWorkDataset(this);
        ds->setObjectName(QLatin1String(name));
        ds->setSelectSql(select);
        ds->setUpdateTable(QLatin1String(table));
        ds->setKeyFields(QLatin1String(keys));
        connect(ds, &db::Dataset::stateChanged, this, [this, ds] { RefreshButtons(ds); });
        return ds;
    };
    // Loaded once here: warehouses from the work database, employees (GRUPA 0 or null) from the
    // config one, shared by several grids.
    QStringList warehouseNames, warehouseIds, employeeNames, employeeIds;
    pickLists("SELECT MAGACINID, NAZIV FROM MAGACIN ORDER BY MAGACINID", false, warehouseNames, warehouseIds);
    pickLists("SELECT ZAPID, NAZIV FROM ZAPOSLENI WHERE COALESCE(GRUPA, 0) = 0 ORDER BY NAZIV", true, employeeNames,
              employeeIds);

    // ---- Interni broj ----
    qryIntBroj = dataset("qryIntBroj", QStringLiteral("SELECT * FROM VRDOKINTBROJ WHERE VRDOK = :VRDOK ORDER BY ID"),
                         "VRDOKINTBROJ", "ID");
    // A new row gets the next ID, the current kind and a default length of 2.
    qryIntBroj->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("ID")).setInteger(nextOf("ID", "VRDOKINTBROJ"));
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(kind());
        ds.fieldByName(QStringLiteral("DUZINA")).setInteger(2);
    };
    // After each save the summed length is checked again, so the warning label follows the rows.
    qryIntBroj->hooks.afterPost += [this](db::Dataset&) { checkInternalNumberLength(); };
    dbgIntBroj->setDataset(qryIntBroj);
    {
        const QStringList parts = {
            QStringLiteral("Ostaje prazan"), QStringLiteral("Dan danasnjeg datuma"),
            QStringLiteral("Mesec danasnjeg datuma"), QStringLiteral("Godina danasnjeg datuma"), QStringLiteral("Crta"),
            QStringLiteral("Redni broj u okviru dana"), QStringLiteral("Redni broj u okviru godine"),
            QStringLiteral("Redni broj u okviru magacina"), QStringLiteral("Redni broj u okviru dana i magacina"),
            QStringLiteral("Referent"), QStringLiteral("Poslovni partner"), QStringLiteral("Tekst"),
            QStringLiteral("Magacin"), QStringLiteral("Odredisni magacin"), QStringLiteral("Redni broj u okviru meseca"),
            QStringLiteral("Namena dokumenta"), QStringLiteral("Nacin placanja: virmanom"),
            QStringLiteral("Interni poslovni partner"), QStringLiteral("Redni broj u okviru godine - hronoloski"),
            QStringLiteral("Naziv namene dokumenta"), QStringLiteral("Redni broj u okviru ekspoziture"),
            QStringLiteral("Broj dokumenta")};
        // INBRID stores the position in parts, e.g. "Crta" at index 4 is stored as "4", so the
        // list's order must not change or saved rows change meaning.
        QStringList values;
        for (int i = 0; i < parts.size(); ++i)
            values << QString::number(i);
        setPick(dbgIntBroj->addColumn(QStringLiteral("INBRID"), QStringLiteral("Formira se od..."), 260), parts, values);
        dbgIntBroj->addColumn(QStringLiteral("DUZINA"), QStringLiteral("Duzina"), 70);
        dbgIntBroj->addColumn(QStringLiteral("TEKST"), QStringLiteral("Tekst"), 150);
    }

    // ---- Parametri po magacinima ----
    qryMagParam = dataset("qryMagParam",
                          QStringLiteral("SELECT * FROM VRSTADOKMAG WHERE VRDOK = :VRDOK ORDER BY MAGACINID"),
                          "VRSTADOKMAG", "VRDOK;MAGACINID");
    // Keyed by VRDOK and MAGACINID; both logo flags start unchecked.
    qryMagParam->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(kind());
        ds.fieldByName(QStringLiteral("LOGOPRINT")).setInteger(0);
        ds.fieldByName(QStringLiteral("LOGOSTRETCH")).setInteger(0);
    };
    dbgMagParam->setDataset(qryMagParam);
    setPick(dbgMagParam->addColumn(QStringLiteral("MAGACINID"), QStringLiteral("Magacin"), 200), warehouseNames,
            warehouseIds);
    dbgMagParam->addColumn(QStringLiteral("POCINJEOD"), QStringLiteral("Pocinje od"), 90);
    dbgMagParam->addColumn(QStringLiteral("POSLEDNJI"), QStringLiteral("Poslednji"), 90);
    // Empty until reloadReportLists fills it by findColumn("STAMPA"); the second STAMPA column
    // shows the raw id.
    setPick(dbgMagParam->addColumn(QStringLiteral("STAMPA"), QStringLiteral("Stampa se"), 200), {}, {});
    dbgMagParam->addColumn(QStringLiteral("STAMPA"), QStringLiteral("Stampa ID"), 70);
    setCheck(dbgMagParam->addColumn(QStringLiteral("LOGOPRINT"), QStringLiteral("Stampa se logo"), 100));
    setCheck(dbgMagParam->addColumn(QStringLiteral("LOGOSTRETCH"), QStringLiteral("Preko cele strane"), 110));
    dbgMagParam->addColumn(QStringLiteral("LOGO"), QStringLiteral("Logo"), 200);

    // ---- Statusi (changed in the status window) ----
    qryStatusi = dataset("qryStatusi",
                         QStringLiteral("SELECT * FROM STATUSDOK WHERE VRDOK = :VRDOK ORDER BY REDOSLED, STATUSID"),
                         "STATUSDOK", "VRDOK;STATUSID");
    // Statuses are only viewed here; openStatus makes and changes them in the status window.
    qryStatusi->setReadOnly(true);
    dbgStatusi->setDataset(qryStatusi);
    dbgStatusi->setReadOnly(true);
    dbgStatusi->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 220);
    {
        // A leading "-1" choice shows as the document owner; the employees follow it.
        QStringList names{QStringLiteral("<vlasnik dokumenta>")}, values{QStringLiteral("-1")};
        names << employeeNames;
        values << employeeIds;
        setPick(dbgStatusi->addColumn(QStringLiteral("DEFZAPID"), QStringLiteral("Podr. korisnik"), 180), names, values);
    }
    setCheck(dbgStatusi->addColumn(QStringLiteral("PRIVILEGIJE"), QStringLiteral("P"), 40));
    dbgStatusi->addColumn(QStringLiteral("REDOSLED"), QStringLiteral("#"), 40);

    // ---- Prava korisnika po magacinima ----
    qryPrava = dataset("qryPrava",
                       QStringLiteral("SELECT * FROM PRAVAZAP WHERE MODULID = :MODULID AND I = :VRDOK AND D = -1 AND "
                                      "P = -1 ORDER BY ZAPID, M"),
                       "PRAVAZAP", "MODULID;ZAPID;OBJEKATID");
    // M starts from the "magacinid" parameter; V starts unchecked.
    qryPrava->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("MODULID")).setInteger(moduleNumber());
        ds.fieldByName(QStringLiteral("V")).setInteger(0);
        ds.fieldByName(QStringLiteral("I")).setInteger(kind());
        ds.fieldByName(QStringLiteral("M")).setInteger(forms::formParameterText("magacinid").trimmed().toInt());
        ds.fieldByName(QStringLiteral("D")).setInteger(-1);
        ds.fieldByName(QStringLiteral("P")).setInteger(-1);
    };
    // A row without ZAPID or M is refused; otherwise OBJEKATID, part of the key, is computed from
    // the kind and the warehouse, so changing M changes the row's key.
    qryPrava->hooks.beforePost += [this](db::Dataset& ds) {
        if (ds.fieldByName(QStringLiteral("ZAPID")).isNull() || ds.fieldByName(QStringLiteral("M")).isNull())
            return false;
        ds.fieldByName(QStringLiteral("OBJEKATID"))
            .setInteger(warehouseRightObject(kind(), int(ds.fieldByName(QStringLiteral("M")).asInteger())));
        return true;
    };
    // The row and its rights object are written in one transaction.
    {
        db::Connection* conn = &cx->db.work();
        // The write runner applies the row change and then, while qryPrava is editing, makes sure
        // the warehouse's rights object exists in the same transaction; commit is reached only
        // when both steps return.
        qryPrava->setWriteRunner([this, conn](const std::function<void(fb::Transaction&)>& change) {
            db::WriteScope scope(*conn);
            change(scope.transaction());
            if (qryPrava->isEditing())
                ensureWarehouseRightObject(scope.transaction(), moduleNumber(), kind(),
                                           int(fieldInt(qryPrava, "M")));
            scope.commit();
        });
    }
    // The user named in the saved row is told that their rights changed.
    qryPrava->hooks.afterPost += [](db::Dataset& ds) {
        if (auto* c = forms::formContext())
            notifyRightsChanged(*c, {int(ds.fieldByName(QStringLiteral("ZAPID")).asInteger())});
    };
    // The user is remembered before deleting, because the row and its ZAPID are gone after the
    // delete; afterDelete notifies that user and resets the value to -1, which means nothing to
    // notify.
    qryPrava->hooks.beforeDelete += [this](db::Dataset& ds) {
        deletedRightUser_ = int(ds.fieldByName(QStringLiteral("ZAPID")).asInteger());
        return true;
    };
    qryPrava->hooks.afterDelete += [this](db::Dataset&) {
        if (auto* c = forms::formContext(); c && deletedRightUser_ >= 0)
            notifyRightsChanged(*c, {deletedRightUser_});
        deletedRightUser_ = -1;
    };
    dbgPrava->setDataset(qryPrava);
    setPick(dbgPrava->addColumn(QStringLiteral("ZAPID"), QStringLiteral("Korisnik"), 220), employeeNames, employeeIds);
    setPick(dbgPrava->addColumn(QStringLiteral("M"), QStringLiteral("Magacin"), 220), warehouseNames, warehouseIds);
    setCheck(dbgPrava->addColumn(QStringLiteral("V"), QStringLiteral("V"), 40));

    // ---- Namene ----
    qryNamene = dataset("qryNamene",
                        QStringLiteral("SELECT * FROM DOKUMENT_NAMENA WHERE VRDOK = :VRDOK ORDER BY REDOSLED, NDID"),
                        "DOKUMENT_NAMENA", "VRDOK;NDID");
    // Purposes with NDID up to 10 are system ones: entering edit on such a row is undone at once
    // with a warning. pickPartner and newInvoicePartner rely on this cancel to detect them.
    connect(qryNamene, &db::Dataset::stateChanged, this, [this](db::DatasetState s) {
        if (s == db::DatasetState::Edit && fieldInt(qryNamene, "NDID") <= 10) {
            message(base::MessageKind::Warning, Text::kSystemPurposeEdit);
            qryNamene->cancel();
        }
    });
    // A second guard for edits reaching post on a system purpose; inserts pass because their state
    // is not Edit. A null REDOSLED is saved as 0.
    qryNamene->hooks.beforePost += [](db::Dataset& ds) {
        if (ds.state() == db::DatasetState::Edit && ds.fieldByName(QStringLiteral("NDID")).asInteger() <= 10) {
            message(base::MessageKind::Warning, Text::kSystemPurposePost);
            return false;
        }
        if (ds.fieldByName(QStringLiteral("REDOSLED")).isNull())
            ds.fieldByName(QStringLiteral("REDOSLED")).setInteger(0);
        return true;
    };
    dbgNamene->setDataset(qryNamene);
    // NDID is read-only; pageNew and pageDelete do not add or remove purposes.
    dbgNamene->addColumn(QStringLiteral("NDID"), QStringLiteral("ID"), 60).setReadOnly(true);
    dbgNamene->addColumn(QStringLiteral("REDOSLED"), QStringLiteral("#"), 50);
    dbgNamene->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 300);

    // ---- Komentari ----
    qryKomentari = dataset("qryKomentari",
                           QStringLiteral("SELECT * FROM VRDOK_KOMENTAR WHERE VRDOK = :VRDOK ORDER BY ORDERNO, VDKID"),
                           "VRDOK_KOMENTAR", "VDKID");
    // VDKID comes from the "vdkid" number sequence rather than from nextOf; ORDERNO takes the next
    // value, and new comments are not mandatory.
    qryKomentari->hooks.onNewRecord += [this](db::Dataset& ds) {
        auto* c = forms::formContext();
        ds.fieldByName(QStringLiteral("VDKID")).setInteger(c ? db::nextNumber(*c, "vdkid") : 1);
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(kind());
        ds.fieldByName(QStringLiteral("ORDERNO")).setInteger(nextOf("ORDERNO", "VRDOK_KOMENTAR"));
        ds.fieldByName(QStringLiteral("OBAVEZAN")).setInteger(0);
    };
    qryKomentari->hooks.beforePost += [](db::Dataset& ds) {
        if (ds.fieldByName(QStringLiteral("ORDERNO")).isNull())
            ds.fieldByName(QStringLiteral("ORDERNO")).setInteger(0);
        return true;
    };
    // Shows the running length of TEXT in the status bar; at 2500 or more it warns, but the text
    // is kept as typed.
    connect(qryKomentari, &db::Dataset::fieldChanged, this, [this](db::Field* f) {
        if (!f || f->name() != QLatin1String("TEXT"))
            return;
        const int length = int(f->asString().size());
        StatusBar->showMessage(QString::number(length));
        if (length >= 2500)
            message(base::MessageKind::Warning, Text::kCommentLimit);
    });
    dbgKomentari->setDataset(qryKomentari);
    dbgKomentari->addColumn(QStringLiteral("ORDERNO"), QStringLiteral("#"), 40);
    dbgKomentari->addColumn(QStringLiteral("OPIS"), QStringLiteral("Naslov"), 200);
    setCheck(dbgKomentari->addColumn(QStringLiteral("OBAVEZAN"), QStringLiteral("Obavezan"), 70));
    dbgKomentari->addColumn(QStringLiteral("TEXT"), QStringLiteral("Tekst"), 360);

    // Must run before the loop below, because it makes qrySpecStampa, qrySablon, qryPoruke and
    // qryPopdv.
    buildMorePages();
    // The purposes, templates, messages and POPDV rows are saved with the
    // window too, so closing it never drops what was typed there.
    for (db::SqlDataset* ds : {qryMagParam, qryIntBroj, qryStatusi, qryPrava, qrySpecStampa, qryNamene, qryKomentari,
                               qrySablon, qryPoruke, qryPopdv})
        AddDetailSource(ds);
}

void TfrmVrDokEdit::applyKindControls()
{
    // Every value comes from kindControls for the current kind, so a kind switch resets all these
    // widgets.
    const KindControls c = kindControls(kind());
    cobVaziOdmah->setEnabled(c.vaziEnabled);
    chkKljucMenjaDatum->setEnabled(c.dateChecksEnabled);
    chkIzmenaMenjaDatum->setEnabled(c.dateChecksEnabled);
    cobDatumVuz->setEnabled(c.datumVuzEnabled);
    cobSviMagacini->setEnabled(c.svimagaciniEnabled);
    chkObavezanKonto->setVisible(c.obavezanKontoVisible);
    chkObavezanKonto->setText(c.obavezanKontoCaption);
    lblPeriodSnimanja->setVisible(c.periodVisible);
    cobPeriodSnimanja->setVisible(c.periodVisible);
    lblPeriodSnimanja->setText(c.periodCaption);
    {
        // The period combo is rebuilt with item data "0", "1", ... and the stored PERIODSNIMANJA
        // selected by findData; e.g. a stored 2 picks the third item, and a value with no item
        // gives index -1 and no selection. The blocker keeps the rebuild from emitting
        // currentIndexChanged.
        const QSignalBlocker block(cobPeriodSnimanja);
        cobPeriodSnimanja->clear();
        for (int i = 0; i < c.periodItems.size(); ++i)
            cobPeriodSnimanja->addItem(c.periodItems.at(i), QString::number(i));
        cobPeriodSnimanja->setCurrentIndex(cobPeriodSnimanja->findData(QString::number(fieldInt(qryDetalj, "PERIODSNIMANJA"))));
    }
    chkBezNule->setText(c.bezNuleCaption);
    chkBezNule->setToolTip(c.bezNuleCaption);
    // Without a caption for this kind the checkbox keeps the text it already has.
    if (c.dupliranjeIntBrCaption)
        chkDupliranjeIntBr->setText(*c.dupliranjeIntBrCaption);
    cobDupliranjeStavki->setEnabled(c.duplicateItemsEnabled);
    // The fallback puts back the default caption, since a kind shown earlier may have replaced it.
    chkLockOnlyTo92->setText(c.lockOnlyCaption.value_or(
        QStringLiteral("Samo zakljucan moze u nalog za isporuku tj na pakovanje")));
}

void TfrmVrDokEdit::applyUserLimits()
{
    // Numbering, module and the goods settings are the administrator's.
    const bool admin = loggedUser() == 0;
    for (QLineEdit* e : {edtPoslednji, edtOpsegOd, edtOpsegDo})
        e->setReadOnly(!admin);
    for (QWidget* w : std::initializer_list<QWidget*>{cobModul, cobVrsta, chkImaKarticu, cobIO, chkDefiniseCenu,
                                                       chkUvekSrediKart})
        w->setEnabled(admin);
}

// The total comes from internalNumberLength for the kind; e.g. 18 shows "...je 18. Maksimalna
// duzina je 15" in red, 15 or less hides the label. A database error is only logged.
void TfrmVrDokEdit::checkInternalNumberLength()
{
    auto* cx = forms::formContext();
    if (!cx || kind() < 0)
        return;
    try {
        const int length = internalNumberLength(cx->db.work().current(), kind());
        lblDuzinaIntBroja->setText(QStringLiteral("Duzina internog broja je ") + QString::number(length) +
                                   QStringLiteral(". Maksimalna duzina je 15"));
        lblDuzinaIntBroja->setVisible(length > 15);
    } catch (const std::exception& e) {
        qWarning("internal number length: %s", e.what());
    }
}

// Tabs of the kind row itself (general, entry, print) have no dataset here, so the page commands
// do nothing there.
db::SqlDataset* TfrmVrDokEdit::activePageDataset() const
{
    QWidget* page = PageControl->currentWidget();
    if (page == tsIntBroj) return qryIntBroj;
    if (page == tsMagParam) return qryMagParam;
    if (page == tsStatusi) return qryStatusi;
    if (page == tsPrava) return qryPrava;
    if (page == tsNamene) return qryNamene;
    if (page == tsKomentari) return qryKomentari;
    if (page == tsSpecStampa) return qrySpecStampa;
    if (page == tsSablon) return qrySablon;
    if (page == tsPoruke) return qryPoruke;
    if (page == tsPopdv) return qryPopdv;
    return nullptr;
}

// A dataset being edited is left open so its unsaved row is kept; otherwise it is closed, given
// the current kind and, for qryPrava alone, the module, and opened again. If open fails the error
// is shown and the dataset stays closed.
void TfrmVrDokEdit::reopenPage(db::SqlDataset* ds)
{
    if (!ds || ds->isEditing())
        return;
    try {
        ds->close();
        ds->setParam(QStringLiteral("VRDOK"), fb::Value{std::int64_t{kind()}});
        if (ds == qryPrava)
            ds->setParam(QStringLiteral("MODULID"), fb::Value{std::int64_t{moduleNumber()}});
        ds->open();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::PageStep()
{
    if (!qryDetalj || !qryDetalj->isActive())
        return;
    // loadingKind_ covers the whole method so the widget filling does not mark VAZIODMAH as
    // changed.
    loadingKind_ = true;
    mnuDodajStatusSvima->setVisible(false);
    mnuObrisiStatusSvima->setVisible(false);
    SyncObjectId = kNoSyncCheck;
    applyUserLimits();
    applyKindControls();
    QWidget* page = PageControl->currentWidget();
    db::SqlDataset* ds = activePageDataset();
    // Report and purpose lists are reloaded before the dataset is reopened, so the grid's pick
    // columns already hold the current choices.
    if (page == tsMagParam || page == tsStampa || page == tsSpecStampa)
        reloadReportLists();
    if (page == tsSpecStampa || page == tsSablon || page == tsPoruke)
        reloadPurposeChoices();
    reopenPage(ds);
    if (page == tsIntBroj)
        checkInternalNumberLength();
    if (page == tsStampa)
        reloadCustomReports();
    const bool rights = page == tsPrava;
    mnuDodajSvaPrava->setVisible(rights);
    mnuObrisiSvaPrava->setVisible(rights);
    const bool namene = page == tsNamene;
    // On the purposes page New and Delete stay off; on the statuses page New opens the status
    // window and Delete is off; Details works only on statuses.
    mnuNoviRed->setEnabled(ds && !namene);
    mnuBrisiRed->setEnabled(ds && !namene && page != tsStatusi);
    mnuDetaljiRed->setEnabled(page == tsStatusi);
    mnuSnimiRed->setEnabled(ds != nullptr);
    mnuOdustaniRed->setEnabled(ds != nullptr);
    if (page == tsStatusi) {
        SyncObjectId = -400;
        mnuDodajStatusSvima->setVisible(true);
        mnuObrisiStatusSvima->setVisible(true);
    } else if (namene) {
        SyncObjectId = -610;
        const bool may = forms::formBranchAllows(-610, false);
        dbgNamene->setReadOnly(!may);
        pnlPartneri->setVisible(kind() == 165);
        if (kind() == 165) {
            // Partners are reloaded before the refresh so the combos have items for the stored
            // ids.
            reloadPartners();
            for (QWidget* w : pnlPartneri->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w))
                    w->setEnabled(may || w->objectName().startsWith(QLatin1String("btnPodaci")));
            if (purposeLinks_)
                purposeLinks_->refresh();
        }
    }
    loadingKind_ = false;
}

bool TfrmVrDokEdit::CanPost(db::Dataset* source)
{
    // The base check runs first; then only a save of the kind row itself in edit gets the extra
    // test.
    if (!TpraEdit::CanPost(source))
        return false;
    if (source != qryDetalj || !qryDetalj->isEditing())
        return true;
    // E.g. the user moves "Vazi" to "Odmah po unosenju" (1) while the kind has invalid documents:
    // the save is refused and the row stays in edit. A database error also refuses the save.
    if (vaziChanged_ && fieldInt(qryDetalj, "VAZIODMAH") == 1) {
        auto* cx = forms::formContext();
        try {
            if (cx && kindHasInvalidDocuments(cx->db.work().current(), kind())) {
                message(base::MessageKind::Error, Text::kInvalidDocuments);
                return false;
            }
        } catch (const std::exception& e) {
            message(base::MessageKind::Error, QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

// ---- Page commands: a failure is shown, the row stays as it was ----

void TfrmVrDokEdit::pageNew()
{
    // On the statuses page a new status opens its own window; elsewhere a row is added unless
    // there is no kind or the page is the purposes page.
    QWidget* page = PageControl->currentWidget();
    if (page == tsStatusi) {
        openStatus(true);
        return;
    }
    db::SqlDataset* ds = activePageDataset();
    if (!ds || page == tsNamene || kind() < 0)
        return;
    try {
        // A closed dataset is opened first so it has the current :VRDOK before the new row takes
        // kind() from the hooks.
        if (!ds->isActive())
            reopenPage(ds);
        // Comments and messages are added at the end of the list; the other grids insert at the
        // current row.
        if (page == tsKomentari || page == tsPoruke)
            ds->append();
        else
            ds->insert();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::pageDetails()
{
    if (PageControl->currentWidget() == tsStatusi)
        openStatus(false);
}

void TfrmVrDokEdit::pagePost()
{
    // Nothing to save unless the visible page's dataset is in edit.
    db::SqlDataset* ds = activePageDataset();
    if (!ds || !ds->isEditing())
        return;
    try {
        ds->post();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::pageCancel()
{
    if (db::SqlDataset* ds = activePageDataset(); ds && ds->isEditing())
        ds->cancel();
}

void TfrmVrDokEdit::pageDelete()
{
    db::SqlDataset* ds = activePageDataset();
    // Statuses and purposes are not deleted from here, nor anything from an empty or closed
    // dataset.
    if (!ds || ds == qryStatusi || ds == qryNamene || !ds->isActive() || ds->isEmpty())
        return;
    try {
        ds->remove();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

std::vector<std::pair<int, QString>> TfrmVrDokEdit::employees() const
{
    // Queried again on each call, so employees added since the window opened are included.
    QStringList names, ids;
    pickLists("SELECT ZAPID, NAZIV FROM ZAPOSLENI WHERE COALESCE(GRUPA, 0) = 0 ORDER BY NAZIV", true, names, ids);
    std::vector<std::pair<int, QString>> out;
    for (int i = 0; i < ids.size(); ++i)
        out.emplace_back(ids.at(i).toInt(), names.at(i));
    return out;
}

void TfrmVrDokEdit::addAllWarehouseRights()
{
    auto* cx = forms::formContext();
    // Needs a context, a loaded kind and a confirmation.
    if (!cx || kind() < 0 || !ask(Text::kAddAllQuestion))
        return;
    std::vector<Employee> people;
    for (const auto& [id, name] : employees())
        people.push_back({id, name});
    auto& progress = base::currentProgress();
    // The bar runs from 0 to the number of employees; the callback advances it per employee and
    // returns false once the user stops, which ends the loop inside
    // registers::addAllWarehouseRights.
    progress.show(QStringLiteral("Dodavanje kombinacija zaposleni/magacin ..."), QStringLiteral("Magacin ..."), true,
                  true, 0, int(people.size()), 1);
    const BulkOutcome out = registers::addAllWarehouseRights(*cx, moduleNumber(), kind(), people, [&](const Employee& e) {
        progress.step(QStringLiteral("Zaposleni: ") + e.name, true);
        return !progress.stopped();
    });
    progress.hide();
    // The rights page is reopened whatever happened; an error is shown first and the count of
    // added combinations after it.
    reopenPage(qryPrava);
    if (!out.error.isEmpty())
        message(base::MessageKind::Error, out.error);
    message(base::MessageKind::Information, QStringLiteral("Ukupno dodato kombinacija: ") + QString::number(out.added));
}

void TfrmVrDokEdit::deleteAllWarehouseRights()
{
    auto* cx = forms::formContext();
    if (!cx || kind() < 0 || !ask(Text::kDeleteAllQuestion))
        return;
    std::vector<Employee> people;
    for (const auto& [id, name] : employees())
        people.push_back({id, name});
    // No progress bar here; the error text, if any, is shown and the page reopened.
    const QString error = registers::deleteAllWarehouseRights(*cx, moduleNumber(), kind(), people);
    if (!error.isEmpty())
        message(base::MessageKind::Error, error);
    reopenPage(qryPrava);
}

void TfrmVrDokEdit::addStatusToAll()
{
    auto* cx = forms::formContext();
    // Works on the status selected in the statuses grid; nothing happens without one.
    if (!cx || !qryStatusi || !qryStatusi->isActive() || qryStatusi->isEmpty())
        return;
    const QString name = fieldText(qryStatusi, "NAZIV");
    const QString kindName = fieldText(qryDetalj, "NAZIVDOK");
    if (!ask(QStringLiteral("Sigurno zelite dodavanje statusa: ") + name + QStringLiteral(" u sve ") + kindName +
             QStringLiteral(" koje ga nemaju?")))
        return;
    auto& progress = base::currentProgress();
    // The bar has no range, as the work is one call; the logged user is passed along with the kind
    // and STATUSID.
    progress.show(QStringLiteral("Dodavanje statusa"),
                  QStringLiteral("Dodavanje statusa ") + name + QStringLiteral(" u dokumente je u toku..."), false,
                  false, 0, 0, 1);
    const bool ok = addStatusToAllDocuments(*cx, kind(), int(fieldInt(qryStatusi, "STATUSID")), loggedUser());
    progress.hide();
    message(ok ? base::MessageKind::Information : base::MessageKind::Error,
            ok ? QStringLiteral("Dodavanje statusa je zavrseno!") : Text::kUpdateFailed);
}

void TfrmVrDokEdit::deleteStatusFromAll()
{
    auto* cx = forms::formContext();
    if (!cx || !qryStatusi || !qryStatusi->isActive() || qryStatusi->isEmpty())
        return;
    const QString name = fieldText(qryStatusi, "NAZIV");
    if (!ask(QStringLiteral("Sigurno zelite brisanje statusa: ") + name + QStringLiteral(" iz svih dokumenata ") +
             fieldText(qryDetalj, "NAZIVDOK") + QStringLiteral(" koji ga imaju?")))
        return;
    auto& progress = base::currentProgress();
    progress.show(QStringLiteral("Brisanje statusa"),
                  QStringLiteral("Brisanje statusa ") + name + QStringLiteral(" iz dokumenata je u toku..."), false,
                  false, 0, 0, 1);
    // Same as adding, for the documents that already have the status.
    const bool ok = deleteStatusFromAllDocuments(*cx, kind(), int(fieldInt(qryStatusi, "STATUSID")));
    progress.hide();
    message(ok ? base::MessageKind::Information : base::MessageKind::Error,
            ok ? QStringLiteral("Brisanje statusa je zavrseno!") : Text::kUpdateFailed);
}

void TfrmVrDokEdit::openStatus(bool newStatus)
{
    if (!qryStatusi || kind() < 0)
        return;
    // A new status is made in a local window, so it is closed once this returns; the statuses page
    // is then reopened to show what it saved.
    if (newStatus) {
        auto* caller = new forms::TCaller(this, mnuNoviRed, qryStatusi, dbgStatusi, nullptr, 1,
                                          QStringLiteral("STATUSID;VRDOK"));
        TfrmStatusDokEdit window(this, caller);
        window.Vrdok = kind();
        window.NazivDok = fieldText(qryDetalj, "NAZIVDOK");
        window.ShowNewRecord(QStringLiteral("STATUSID"), {}, 0);
        reopenPage(qryStatusi);
        return;
    }
    if (!qryStatusi->isActive() || qryStatusi->isEmpty())
        return;
    // The details window is made once and reused; with WA_DeleteOnClose off, closing hides it and
    // status_ stays valid for the next call.
    if (!status_) {
        auto* caller = new forms::TCaller(this, mnuDetaljiRed, qryStatusi, dbgStatusi, nullptr, 1,
                                          QStringLiteral("STATUSID;VRDOK"));
        status_ = new TfrmStatusDokEdit(this, caller);
        status_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    status_->Vrdok = kind();
    status_->NazivDok = fieldText(qryDetalj, "NAZIVDOK");
    // The window moves to the selected status of this kind, keyed by STATUSID and VRDOK, and is
    // brought to the front.
    status_->ShowRecord(QStringLiteral("STATUSID;VRDOK"),
                        {fb::Value{fieldInt(qryStatusi, "STATUSID")}, fb::Value{std::int64_t{kind()}}}, 0, {});
    status_->raise();
    status_->activateWindow();
}

void TfrmVrDokEdit::buildPrintPage()
{
    tsStampa = new QWidget(PageControl);
    tsStampa->setObjectName(QStringLiteral("tsStampa"));
    PageControl->addTab(tsStampa, QStringLiteral("Stampa"));
    auto* form = new QFormLayout(tsStampa);
    // Each report row pairs a disabled combo bound to a VRSTADOK column with a read-only line that
    // reloadCustomReports fills with the custom report chosen for that stored report.
    auto reportRow = [this, form](const char* stored, const char* custom, const QString& storedCaption,
                                  const QString& customCaption, QComboBox*& combo, QLineEdit*& chosen) {
        combo = new QComboBox(tsStampa);
        combo->setObjectName(QLatin1String(stored));
        // Chosen through the custom-report administration, not here.
        combo->setEnabled(false);
        chosen = lineEdit(tsStampa, custom);
        chosen->setReadOnly(true);
        form->addRow(storedCaption, combo);
        form->addRow(customCaption, chosen);
    };
    reportRow("cobStampa", "edtCustStampa", QStringLiteral("Stampa dokumenta (osnovna)"),
              QStringLiteral("Izabrana stampa dokumenta (osnovna)"), cobStampa, edtCustStampa);
    reportRow("cobIzvestajDok", "edtCustIzvestajDok", QStringLiteral("Stampa izvestaja (po dokumentu)"),
              QStringLiteral("Izabrana stampa izvestaja (po dokumentu)"), cobIzvestajDok, edtCustIzvestajDok);
    reportRow("cobIzvestajStav", "edtCustIzvestajStav", QStringLiteral("Stampa izvestaja (po stavkama)"),
              QStringLiteral("Izabrana stampa izvestaja (po stavkama)"), cobIzvestajStav, edtCustIzvestajStav);
    btnIzborDrugog = new QPushButton(QStringLiteral("Izbor drugog izvestaja..."), tsStampa);
    btnIzborDrugog->setObjectName(QStringLiteral("btnIzborDrugog"));
    // Opens the custom report administration for the kind, then refreshes the three lines.
    connect(btnIzborDrugog, &QPushButton::clicked, this, &TfrmVrDokEdit::chooseOtherReport);
    form->addRow(QString(), btnIzborDrugog);

    edtOrderZaStampu = lineEdit(tsStampa, "edtOrderZaStampu");
    // 100 characters, the same limit appendTextMacro cuts TEKST to.
    edtOrderZaStampu->setMaxLength(100);
    form->addRow(QStringLiteral("Sortiranje za stampu dokumenta"), edtOrderZaStampu);
    edtTekst = lineEdit(tsStampa, "edtTekst");
    edtTekst->setMaxLength(100);
    // The macros are added through the field, not typed into the line edit, so they reach TEKST
    // even when the text is selected.
    ppmTekst = new QMenu(edtTekst);
    ppmTekst->setObjectName(QStringLiteral("ppmTekst"));
    QMenu* add = ppmTekst->addMenu(QStringLiteral("Dodaj:"));
    add->addAction(QStringLiteral("Broj dokumenta"), this, [this] { appendTextMacro(QStringLiteral("%BRDOK%")); });
    add->addAction(QStringLiteral("Int. broj dokumenta"), this, [this] { appendTextMacro(QStringLiteral("%INTBROJ%")); });
    edtTekst->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edtTekst, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ppmTekst->popup(edtTekst->mapToGlobal(p)); });
    form->addRow(QStringLiteral("Text"), edtTekst);
    chkStampaSpecPro = checkBox(tsStampa, "chkStampaSpecPro", QStringLiteral("Stampa specifikacije po proizvodjacu"));
    form->addRow(QString(), chkStampaSpecPro);
    cobStampaStorno = valueCombo(tsStampa, "cobStampaStorno",
                                 {{0, QStringLiteral("Nije dozvoljena")},
                                  {1, QStringLiteral("Dozvoljena sa natpisom u pozadini")}});
    form->addRow(QStringLiteral("Stampa storniranog dokumenta"), cobStampaStorno);

    auto* logo = new QHBoxLayout;
    edtLogo = lineEdit(tsStampa, "edtLogo");
    edtLogo->setReadOnly(true);
    btnLogo = new QPushButton(QStringLiteral("Iz fajla"), tsStampa);
    btnLogo->setObjectName(QStringLiteral("btnLogo"));
    connect(btnLogo, &QPushButton::clicked, this, [this] {
        // The dialog may change the current folder; it is put back.
        const QString current = QDir::currentPath();
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Logo firme"), QString(),
                                                          QStringLiteral("Slike (*.bmp *.jpg *.jpeg *.png)"));
        QDir::setCurrent(current);
        // setLogoFile stores at most the first 100 characters of the path.
        if (!path.isEmpty())
            setLogoFile(path);
    });
    chkLogoPrint = checkBox(tsStampa, "chkLogoPrint", QStringLiteral("Stampa se"));
    chkLogoStretch = checkBox(tsStampa, "chkLogoStretch", QStringLiteral("Preko cele strane"));
    logo->addWidget(edtLogo, 1);
    logo->addWidget(btnLogo);
    logo->addWidget(chkLogoPrint);
    logo->addWidget(chkLogoStretch);
    form->addRow(QStringLiteral("Logo"), logo);

    edtKepuNuid = lineEdit(tsStampa, "edtKepuNuid");
    // 30 characters, the same limit addPaymentMethod keeps.
    edtKepuNuid->setMaxLength(30);
    ppmKepu = new QMenu(edtKepuNuid);
    ppmKepu->setObjectName(QStringLiteral("ppmKepu"));
    {
        QStringList names, ids;
        // The menu is built once, at construction, from NACUPL; a row with id "3" becomes "[3] -
        // name" and calls addPaymentMethod(3).
        pickLists("SELECT NUID, NAZIV FROM NACUPL ORDER BY NUID", false, names, ids);
        for (int i = 0; i < ids.size(); ++i) {
            const int nuid = ids.at(i).toInt();
            ppmKepu->addAction(QStringLiteral("[") + ids.at(i) + QStringLiteral("] - ") + names.at(i), this,
                               [this, nuid] { addPaymentMethod(nuid); });
        }
        // The last item empties KEPU_NUID by setting it null.
        ppmKepu->addAction(QStringLiteral("[x] - Obrisi sve"), this, [this] { clearPaymentMethods(); });
    }
    edtKepuNuid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edtKepuNuid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ppmKepu->popup(edtKepuNuid->mapToGlobal(p)); });
    form->addRow(QStringLiteral("Uplate na KEPU/TK se stampaju iz vrednosti\ndokumenta za nacine uplata"), edtKepuNuid);

    if (!links_)
        return;
    links_->addComboBox(cobStampa, QStringLiteral("STAMPA"));
    links_->addComboBox(cobIzvestajDok, QStringLiteral("IZVESTAJ_DOK"));
    links_->addComboBox(cobIzvestajStav, QStringLiteral("IZVESTAJ_STAV"));
    links_->addLineEdit(edtOrderZaStampu, QStringLiteral("ORDER_ZA_STAMPU"));
    links_->addLineEdit(edtTekst, QStringLiteral("TEKST"));
    links_->addCheckBox(chkStampaSpecPro, QStringLiteral("STAMPA_SPEC_PRO"));
    links_->addComboBox(cobStampaStorno, QStringLiteral("STAMPA_STORNO"));
    links_->addLineEdit(edtLogo, QStringLiteral("LOGO"));
    links_->addCheckBox(chkLogoPrint, QStringLiteral("LOGOPRINT"));
    links_->addCheckBox(chkLogoStretch, QStringLiteral("LOGOSTRETCH"));
    links_->addLineEdit(edtKepuNuid, QStringLiteral("KEPU_NUID"));
}

void TfrmVrDokEdit::buildPartnerPanel()
{
    pnlPartneri = new QWidget(tsNamene);
    pnlPartneri->setObjectName(QStringLiteral("pnlPartneri"));
    auto* grid = new QGridLayout(pnlPartneri);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each row names its buttons by dropping "cob" from the combo's name, e.g. "cobFakturaPP"
    // gives "btnTraziFakturaPP" and "btnPodaciFakturaPP"; PageStep relies on the "btnPodaci"
    // prefix.
    auto row = [this, grid](int r, const char* name, const QString& caption, QComboBox*& combo) {
        grid->addWidget(new QLabel(caption, pnlPartneri), r, 0);
        combo = new QComboBox(pnlPartneri);
        combo->setObjectName(QLatin1String(name));
        grid->addWidget(combo, r, 1);
        auto* search = new QPushButton(QStringLiteral("..."), pnlPartneri);
        search->setObjectName(QStringLiteral("btnTrazi") + QLatin1String(name + 3));
        search->setMaximumWidth(30);
        grid->addWidget(search, r, 2);
        auto* details = new QPushButton(QStringLiteral("Podaci o partneru"), pnlPartneri);
        details->setObjectName(QStringLiteral("btnPodaci") + QLatin1String(name + 3));
        grid->addWidget(details, r, 3);
        // The pointer is copied so the lambdas keep the combo itself, not the reference to the
        // member.
        QComboBox* c = combo;
        connect(search, &QPushButton::clicked, this, [this, c] { pickPartner(c); });
        connect(details, &QPushButton::clicked, this, [this, c] { showPartner(c); });
    };
    row(0, "cobFakturaPP", QStringLiteral("Kome se fakturise"), cobFakturaPP);
    row(1, "cobCeneUslugaPP", QStringLiteral("Cene usluga kao za partnera"), cobCeneUslugaPP);
    row(2, "cobCeneDelovaPP", QStringLiteral("Cene delova kao za partnera"), cobCeneDelovaPP);
    // Only the invoice partner has a "+": the other two would have no action.
    btnNoviFakturaPP = new QPushButton(QStringLiteral("+"), pnlPartneri);
    btnNoviFakturaPP->setObjectName(QStringLiteral("btnNoviFakturaPP"));
    btnNoviFakturaPP->setMaximumWidth(30);
    grid->addWidget(btnNoviFakturaPP, 0, 4);
    connect(btnNoviFakturaPP, &QPushButton::clicked, this, &TfrmVrDokEdit::newInvoicePartner);
    // The panel goes below the purposes grid and stays hidden until PageStep shows it for kind
    // 165.
    tsNamene->layout()->addWidget(pnlPartneri);
    pnlPartneri->hide();
}

void TfrmVrDokEdit::buildMorePages()
{
    auto dataset = [this](const char* name, const QString& select, const char* table, const char* keys) {
        db::SqlDataset* ds = forms::makeWorkDataset(this);
        ds->setObjectName(QLatin1String(name));
        ds->setSelectSql(select);
        ds->setUpdateTable(QLatin1String(table));
        ds->setKeyFields(QLatin1String(keys));
        connect(ds, &db::Dataset::stateChanged, this, [this, ds] { RefreshButtons(ds); });
        return ds;
    };

    // ---- Specijalna stampa ----
    qrySpecStampa = dataset("qrySpecStampa",
                            QStringLiteral("SELECT * FROM VRDOK_PRINT WHERE VRDOK = :VRDOK ORDER BY ORDERNO"),
                            "VRDOK_PRINT", "VRDOK;DEFID;VREDNOST");
    // A new row starts with condition 1 and the next ORDERNO.
    qrySpecStampa->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(kind());
        ds.fieldByName(QStringLiteral("ORDERNO")).setInteger(nextOf("ORDERNO", "VRDOK_PRINT"));
        ds.fieldByName(QStringLiteral("DEFID")).setInteger(1);
    };
    // VREDNOST must fit the chosen DEFID per specialPrintValueMatches; a null VREDNOST is passed
    // as no value. A mismatch is shown and the save refused.
    qrySpecStampa->hooks.beforePost += [](db::Dataset& ds) {
        const db::Field& value = ds.fieldByName(QStringLiteral("VREDNOST"));
        std::optional<std::int64_t> v;
        if (!value.isNull())
            v = value.asInteger();
        if (!specialPrintValueMatches(int(ds.fieldByName(QStringLiteral("DEFID")).asInteger()), v)) {
            message(base::MessageKind::Error, Text::kWrongValue);
            return false;
        }
        return true;
    };
    dbgSpecStampa->setDataset(qrySpecStampa);
    dbgSpecStampa->addColumn(QStringLiteral("ORDERNO"), QStringLiteral("#"), 40);
    setPick(dbgSpecStampa->addColumn(QStringLiteral("DEFID"), QStringLiteral("Ako je ..."), 140),
            {QStringLiteral("Nacin placanja"), QStringLiteral("Namena robe"), QStringLiteral("Namena dokumenta")},
            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Columns keep this order: VREDNOST is column 2 and REPORTID column 3, the indexes
    // reloadPurposeChoices and reloadReportLists fill by number.
    setPick(dbgSpecStampa->addColumn(QStringLiteral("VREDNOST"), QStringLiteral("Vrednosti"), 220), {}, {});
    setPick(dbgSpecStampa->addColumn(QStringLiteral("REPORTID"), QStringLiteral("Onda je stampa"), 220), {}, {});
    dbgSpecStampa->addColumn(QStringLiteral("REPORTID"), QStringLiteral("ID stampe"), 70);

    // ---- Sablon dokumenti ----
    qrySablon = dataset("qrySablon",
                        QStringLiteral("SELECT * FROM VRDOK_SABLON_DOC WHERE VRDOK = :VRDOK ORDER BY ORDERNO, VD_SD_ID"),
                        "VRDOK_SABLON_DOC", "VD_SD_ID");
    // New templates get their own id and ORDERNO and start as not mandatory.
    qrySablon->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("VD_SD_ID")).setInteger(nextOf("VD_SD_ID", "VRDOK_SABLON_DOC"));
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(kind());
        ds.fieldByName(QStringLiteral("ORDERNO")).setInteger(nextOf("ORDERNO", "VRDOK_SABLON_DOC"));
        ds.fieldByName(QStringLiteral("OBAVEZAN")).setInteger(0);
    };
    qrySablon->hooks.beforePost += [](db::Dataset& ds) {
        if (ds.fieldByName(QStringLiteral("ORDERNO")).isNull())
            ds.fieldByName(QStringLiteral("ORDERNO")).setInteger(0);
        return true;
    };
    dbgSablon->setDataset(qrySablon);
    dbgSablon->addColumn(QStringLiteral("ORDERNO"), QStringLiteral("#"), 40);
    dbgSablon->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 200);
    setCheck(dbgSablon->addColumn(QStringLiteral("OBAVEZAN"), QStringLiteral("Obavezan"), 70));
    // Filled with the kind's purposes by reloadPurposeChoices.
    setPick(dbgSablon->addColumn(QStringLiteral("NDID"), QStringLiteral("Namena dokumenta"), 160), {}, {});
    dbgSablon->addColumn(QStringLiteral("SABLON_DOC"), QStringLiteral("Dokument"), 260)
        .setButtonStyle(forms::ButtonStyle::Ellipsis);
    // SABLON_DOC is the one ellipsis column in this grid, so any edit-button click opens the file
    // dialog.
    connect(dbgSablon, &forms::DbGrid::editButtonClicked, this, [this] { chooseTemplateFile(); });

    // ---- Poruke klijentima ----
    qryPoruke = dataset("qryPoruke",
                        QStringLiteral("SELECT * FROM VRSTADOK_MSGS WHERE VRDOK = :VRDOK ORDER BY AKCIJA, MSGTIP"),
                        "VRSTADOK_MSGS", "VRDOK;AKCIJA;MSGTIP");
    // Defaults of 1 select the first entry of each list, since the lists below are numbered from
    // 1.
    qryPoruke->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(kind());
        ds.fieldByName(QStringLiteral("AKCIJA")).setInteger(1);
        ds.fieldByName(QStringLiteral("MSGTIP")).setInteger(1);
        ds.fieldByName(QStringLiteral("PITANJE")).setInteger(1);
        ds.fieldByName(QStringLiteral("PORUKA")).setString(QStringLiteral("Postovani..."));
    };
    dbgPoruke->setDataset(qryPoruke);
    // Numbers names from first, e.g. "SMS" at index 4 with first 1 gets "5".
    auto numbered = [](const QStringList& names, int first) {
        QStringList values;
        for (int i = 0; i < names.size(); ++i)
            values << QString::number(first + i);
        return values;
    };
    {
        const QStringList when = {QStringLiteral("se dokument zakljuca"), QStringLiteral("dokument dobije status: Gotovo")};
        setPick(dbgPoruke->addColumn(QStringLiteral("AKCIJA"), QStringLiteral("Kada?"), 180), when, numbered(when, 1));
        const QStringList send = {QStringLiteral("Email sa licnog naloga"),
                                  QStringLiteral("Email sa licnog naloga i zakaci dokument"),
                                  QStringLiteral("Email sa firminog naloga"),
                                  QStringLiteral("Email sa firminog naloga i zakaci dokument"), QStringLiteral("SMS"),
                                  QStringLiteral("Poruku svim korisnicima programa"),
                                  QStringLiteral("Poruku referntu radnog naloga")};
        setPick(dbgPoruke->addColumn(QStringLiteral("MSGTIP"), QStringLiteral("Posalji"), 220), send, numbered(send, 1));
        const QStringList ask = {QStringLiteral("Pitaj za potvrdu i obavesti o slanju"),
                                 QStringLiteral("Samo obavesti o slanju"),
                                 QStringLiteral("Nista ne pitaj ni ne obavestavaj")};
        setPick(dbgPoruke->addColumn(QStringLiteral("PITANJE"), QStringLiteral("Korisnika..."), 220), ask,
                numbered(ask, 1));
    }
    dbgPoruke->addColumn(QStringLiteral("PORUKA"), QStringLiteral("Poruka"), 220)
        .setButtonStyle(forms::ButtonStyle::Ellipsis);
    // reloadPurposeChoices fills it with a "no condition" entry, stored as an empty value, and one
    // entry per purpose.
    setPick(dbgPoruke->addColumn(QStringLiteral("USLOV_NDID"), QStringLiteral("Uslov po nameni dok."), 200), {}, {});
    // PORUKA is the one ellipsis column here, so a click opens the message editor.
    connect(dbgPoruke, &forms::DbGrid::editButtonClicked, this, [this] { editClientMessage(); });

    // ---- POPDV (the positions' names are only shown) ----
    qryPopdv = dataset("qryPopdv",
                       QStringLiteral("SELECT V.VRDOK, V.POPDVBROJ, P.OPIS, V.REDOSLED FROM VRDOK_VUZ V\n"
                                      "LEFT JOIN POPDV P ON P.POPDVBROJ = V.POPDVBROJ\n"
                                      "WHERE V.VRDOK = :VRDOK ORDER BY V.REDOSLED, V.POPDVBROJ"),
                       "VRDOK_VUZ", "VRDOK;POPDVBROJ");
    // Only VRDOK is preset; POPDVBROJ is picked, and OPIS comes from the joined table and is not
    // written, since updates go to VRDOK_VUZ.
    qryPopdv->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(kind());
    };
    dbgPopdv->setDataset(qryPopdv);
    {
        QStringList names, ids;
        pickLists("SELECT POPDVBROJ, POPDVBROJ || ' - ' || COALESCE(OPIS, '') FROM POPDV ORDER BY POPDVBROJ", false,
                  names, ids);
        setPick(dbgPopdv->addColumn(QStringLiteral("POPDVBROJ"), QStringLiteral("POPDVBROJ"), 90), names, ids);
    }
    dbgPopdv->addColumn(QStringLiteral("OPIS"), QStringLiteral("OPIS"), 360).setReadOnly(true);
    dbgPopdv->addColumn(QStringLiteral("REDOSLED"), QStringLiteral("REDOSLED"), 80);
    {
        auto* cx = forms::formContext();
        // The move buttons work only for users holding right 89500 with 'M'.
        const bool may = cx && db::hasRight(*cx, 89500, 'M');
        btnPomeriGore->setEnabled(may);
        btnPomeriDole->setEnabled(may);
    }

    // ---- Partner panel of "Namene": the current purpose's three partners ----
    purposeLinks_ = new assets::FieldLinks(qryNamene, this);
    // Binds the three partner combos to the current purpose row; refreshed on each row change and
    // reset of qryNamene.
    purposeLinks_->addComboBox(cobFakturaPP, QStringLiteral("FAKTURA_PPID"));
    purposeLinks_->addComboBox(cobCeneUslugaPP, QStringLiteral("CENE_USLUGA_PPID"));
    purposeLinks_->addComboBox(cobCeneDelovaPP, QStringLiteral("CENE_DELOVA_PPID"));
    connect(qryNamene, &db::Dataset::currentRowChanged, purposeLinks_, &assets::FieldLinks::refresh);
    connect(qryNamene, &db::Dataset::reset, purposeLinks_, &assets::FieldLinks::refresh);
}

void TfrmVrDokEdit::reloadReportLists()
{
    QStringList titles, ids;
    // Report ids below 10000 from the config database; each combo gets a leading "<izaberite
    // stampe>" entry with empty data, and signals are blocked while the items are rebuilt.
    pickLists("SELECT REPORTID, TITLE FROM REPORT WHERE REPORTID < 10000 ORDER BY REPORTID", true, titles, ids);
    for (QComboBox* c : {cobStampa, cobIzvestajDok, cobIzvestajStav}) {
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(Text::kNoReport, QString());
        for (int i = 0; i < ids.size(); ++i)
            c->addItem(QStringLiteral("[") + ids.at(i) + QStringLiteral("] - ") + titles.at(i), ids.at(i));
    }
    // The refresh reselects the stored report ids in the rebuilt combos.
    if (links_)
        links_->refresh();
    if (qrySpecStampa)
        setPick(dbgSpecStampa->column(3), titles, ids);
    if (dbgMagParam) {
        const int at = dbgMagParam->findColumn(QStringLiteral("STAMPA"));
        if (at >= 0)
            setPick(dbgMagParam->column(at), titles, ids);
    }
}

void TfrmVrDokEdit::reloadCustomReports()
{
    auto* cx = forms::formContext();
    // Each line starts as "<nema izabrane stampe>"; when its VRSTADOK column holds a report id,
    // the work database gives the chosen CUST_REPID and the config one its title, e.g. STAMPA 12
    // with CUST_REPID 10045 shows "[10045] - title".
    const std::pair<QLineEdit*, const char*> rows[] = {
        {edtCustStampa, "STAMPA"}, {edtCustIzvestajDok, "IZVESTAJ_DOK"}, {edtCustIzvestajStav, "IZVESTAJ_STAV"}};
    for (const auto& [edit, column] : rows) {
        edit->setText(Text::kNoCustomReport);
        const db::Field* f = qryDetalj ? qryDetalj->findField(QLatin1String(column)) : nullptr;
        if (!cx || !f || f->isNull())
            continue;
        try {
            const auto chosen = fb::selectValue(cx->db.work().current(),
                                                "SELECT CUST_REPID FROM CUST_REPORT WHERE REPORTID = :R",
                                                {{"R", f->asInteger()}});
            const auto id = chosen ? fb::toInt(*chosen) : std::nullopt;
            if (!id)
                continue;
            const auto title = fb::selectValue(cx->db.config().current(),
                                               "SELECT TITLE FROM REPORT WHERE REPORTID = :R", {{"R", *id}});
            edit->setText(QStringLiteral("[") + QString::number(*id) + QStringLiteral("] - ") +
                          (title ? QString::fromStdString(fb::toText(*title).value_or("")) : QString()));
        } catch (const std::exception& e) {
            // On an error the loop stops, so later lines keep the default text.
            message(base::MessageKind::Error, QString::fromUtf8(e.what()));
            return;
        }
    }
}

void TfrmVrDokEdit::reloadPurposeChoices()
{
    // Needs a kind and the special print dataset, which exist only with a connected work database.
    if (kind() < 0 || !qrySpecStampa)
        return;
    QStringList purposeNames, purposeIds;
    auto* cx = forms::formContext();
    if (cx) {
        try {
            // The kind's purposes, used by three grids; on an error they stay empty and the other
            // choices are still built.
            fb::Statement st(cx->db.work().current(),
                             "SELECT NDID, NAZIV FROM DOKUMENT_NAMENA WHERE VRDOK = :VRDOK ORDER BY REDOSLED, NDID");
            st.set("VRDOK", std::int64_t{kind()});
            st.open();
            while (st.fetch()) {
                purposeIds << QString::number(fb::toInt(st.value(0)).value_or(0));
                purposeNames << QString::fromStdString(fb::toText(st.value(1)).value_or(""));
            }
        } catch (const std::exception& e) {
            message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        }
    }
    // "Specijalna stampa": the condition's digit and the id in four digits.
    QStringList names, values;
    // Each choice shows as "[defId] - name" and stores specialPrintValue(defId, id), for payment
    // methods (1), goods purposes (2) and document purposes (3).
    auto addChoices = [&](int defId, const QStringList& n, const QStringList& ids) {
        for (int i = 0; i < ids.size(); ++i) {
            names << QStringLiteral("[%1] - ").arg(defId) + n.at(i);
            values << QString::number(specialPrintValue(defId, ids.at(i).toInt()));
        }
    };
    QStringList n1, i1, n2, i2;
    pickLists("SELECT NUID, NAZIV FROM NACUPL ORDER BY NUID", false, n1, i1);
    pickLists("SELECT NRID, NAZIV FROM NAMENA ORDER BY NRID", false, n2, i2);
    addChoices(1, n1, i1);
    addChoices(2, n2, i2);
    addChoices(3, purposeNames, purposeIds);
    setPick(dbgSpecStampa->column(2), names, values);
    // Templates store the purpose id itself, not the combined value.
    setPick(dbgSablon->column(dbgSablon->findColumn(QStringLiteral("NDID"))), purposeNames, purposeIds);
    QStringList conditions{Text::kNoCondition}, conditionIds{QString()};
    for (int i = 0; i < purposeIds.size(); ++i) {
        conditions << QStringLiteral("Namena = ") + purposeNames.at(i);
        conditionIds << purposeIds.at(i);
    }
    setPick(dbgPoruke->column(dbgPoruke->findColumn(QStringLiteral("USLOV_NDID"))), conditions, conditionIds);
}

void TfrmVrDokEdit::reloadPartners()
{
    // Each combo is filled from PARTNER and then gets "<vlasnik objekta>" with data "0" at the
    // top; showPartner skips that entry because its id is not above 0.
    for (QComboBox* c : {cobFakturaPP, cobCeneUslugaPP, cobCeneDelovaPP}) {
        fillLookupCombo(c, {}, "SELECT PPID, PPID || ' - ' || COALESCE(NAZIV, '') FROM PARTNER ORDER BY NAZIV");
        const QSignalBlocker block(c);
        c->insertItem(0, Text::kOwner, QStringLiteral("0"));
    }
}

void TfrmVrDokEdit::setLogoFile(const QString& path)
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    try {
        // The kind row is put in edit and the path written to LOGO, cut to 100 characters; it is
        // saved with the row, not here.
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        qryDetalj->fieldByName(QStringLiteral("LOGO")).setString(path.left(100));
        links_->refresh();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::appendTextMacro(const QString& macro)
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        db::Field& f = qryDetalj->fieldByName(QStringLiteral("TEKST"));
        // E.g. TEKST "Racun " plus "%BRDOK%" gives "Racun %BRDOK%"; the result is cut to 100
        // characters, so a macro near the end may be cut.
        f.setString((f.asString() + macro).left(100));
        links_->refresh();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::addPaymentMethod(int nuid)
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        db::Field& f = qryDetalj->fieldByName(QStringLiteral("KEPU_NUID"));
        // The new list comes from withPaymentMethod; if it would exceed 30 characters, KEPU_NUID
        // is left as it was, though the row is already in edit.
        const QString ids = withPaymentMethod(f.asString(), nuid);
        if (ids.size() > 30)
            return;  // the column holds no more
        f.setString(ids);
        links_->refresh();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::clearPaymentMethods()
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        qryDetalj->fieldByName(QStringLiteral("KEPU_NUID")).setNull();
        links_->refresh();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::chooseOtherReport()
{
    if (kind() < 0)
        return;
    // The custom choice may change in that window, so the lines are reloaded afterwards.
    reports::TfrmCustReport::openForKind(this, kind());
    reloadCustomReports();
}

void TfrmVrDokEdit::chooseTemplateFile()
{
    if (!qrySablon || !qrySablon->isActive() || qrySablon->isEmpty())
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Dokument"), QString(), QStringLiteral("RTF fajlovi (*.rtf)"));
    if (!path.isEmpty())
        setTemplateFile(path);
}

void TfrmVrDokEdit::setTemplateFile(const QString& path)
{
    if (!qrySablon || !qrySablon->isActive() || qrySablon->isEmpty())
        return;
    try {
        if (!qrySablon->isEditing())
            qrySablon->edit();
        // Unlike the kind's fields, the template path is posted at once, cut to 150 characters.
        qrySablon->fieldByName(QStringLiteral("SABLON_DOC")).setString(path.left(150));
        qrySablon->post();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::editClientMessage()
{
    if (!qryPoruke || !qryPoruke->isActive() || qryPoruke->isEmpty())
        return;
    // The text window edits files: the message goes through a private one.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("poruka.txt"));
    {
        QFile out(file);
        if (!folder.isValid() || !out.open(QIODevice::WriteOnly)) {
            message(base::MessageKind::Error, out.errorString());
            return;
        }
        out.write(fieldText(qryPoruke, "PORUKA").toUtf8());
    }
    reports::TfrmTxtView view(this);
    view.Editable = 1;
    // If the viewer cannot load the file, the message stays unchanged.
    if (!view.LoadTextFile(file))
        return;
    view.setWindowTitle(Text::kMessageTitle);
    view.exec();
    // The file is read back after the viewer closes and its text stored, whatever the viewer's
    // result.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        message(base::MessageKind::Error, in.errorString());
        return;
    }
    setClientMessage(QString::fromUtf8(in.readAll()));
}

void TfrmVrDokEdit::setClientMessage(const QString& text)
{
    if (!qryPoruke || !qryPoruke->isActive() || qryPoruke->isEmpty())
        return;
    try {
        if (!qryPoruke->isEditing())
            qryPoruke->edit();
        // Cut to 300 characters and posted at once.
        qryPoruke->fieldByName(QStringLiteral("PORUKA")).setString(text.left(300));
        qryPoruke->post();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::movePopdv(int step)
{
    auto* cx = forms::formContext();
    // Refused while the POPDV row is in edit, so a pending change is not lost by the reopen.
    if (!cx || !qryPopdv || !qryPopdv->isActive() || qryPopdv->isEmpty() || qryPopdv->isEditing())
        return;
    const QString number = fieldText(qryPopdv, "POPDVBROJ");
    // movePopdvRow changes the order in the database; the page is then reopened and the rows
    // walked to put the cursor back on the moved POPDVBROJ.
    if (!movePopdvRow(*cx, kind(), number, step)) {
        message(base::MessageKind::Error, Text::kOrderFailed);
        return;
    }
    reopenPage(qryPopdv);
    for (int row = 0; row < qryPopdv->rowCount(); ++row) {
        qryPopdv->moveTo(row);
        if (fieldText(qryPopdv, "POPDVBROJ") == number)
            break;
    }
}

void TfrmVrDokEdit::pickPartner(QComboBox* lookup)
{
    // The picker comes from the window registry and gives a partner id or nothing.
    const auto* picker = shell::WindowRegistry::partnerPicker();
    if (!picker || !qryNamene || !qryNamene->isActive() || qryNamene->isEmpty())
        return;
    const std::optional<std::int64_t> ppid = (*picker)(this);
    if (!ppid)
        return;
    // The column follows the combo: invoice, service prices or part prices.
    const QString column = lookup == cobFakturaPP      ? QStringLiteral("FAKTURA_PPID")
                           : lookup == cobCeneUslugaPP ? QStringLiteral("CENE_USLUGA_PPID")
                                                       : QStringLiteral("CENE_DELOVA_PPID");
    try {
        if (!qryNamene->isEditing())
            qryNamene->edit();
        // On a system purpose the stateChanged handler cancels the edit at once, so the dataset is
        // not editing and nothing is written.
        if (!qryNamene->isEditing())
            return;  // a system purpose
        qryNamene->fieldByName(column).setInteger(*ppid);
        reloadPartners();
        purposeLinks_->refresh();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::showPartner(QComboBox* lookup)
{
    auto* cx = forms::formContext();
    // The id is the combo's data; the owner entry "0" and an empty combo give nothing to show.
    const std::int64_t ppid = lookup->currentData().toLongLong();
    if (!cx || ppid <= 0)
        return;
    // Viewing needs right 20000 with 'V'; without it the check shows kNotAllowed.
    if (!db::checkRight(*cx, 20000, 'V', Text::kNotAllowed.toStdString()))
        return;
    TfrmPPEdit partner(this, new forms::TCaller(this, nullptr, nullptr, nullptr, nullptr, 1));
    partner.ShowSingleRecord(QStringLiteral("PPID"), {fb::Value{ppid}}, 1);
    // The partner may have been renamed in its window, so the lists are rebuilt and reselected.
    reloadPartners();
    purposeLinks_->refresh();
}

void TfrmVrDokEdit::newInvoicePartner()
{
    if (!qryNamene || !qryNamene->isActive() || qryNamene->isEmpty())
        return;
    TfrmPPEdit partner(this, new forms::TCaller(this, nullptr, nullptr, nullptr, nullptr, 1));
    partner.ShowNewRecord(QStringLiteral("PPID"), {}, 0);
    // The new partner counts only when its window left a saved row: active, not empty, not in
    // edit, with PPID above 0.
    const db::Dataset* saved = partner.qryDetalj;
    if (!saved || !saved->isActive() || saved->isEmpty() || saved->isEditing())
        return;
    const std::int64_t ppid = fieldInt(saved, "PPID");
    if (ppid <= 0)
        return;
    try {
        if (!qryNamene->isEditing())
            qryNamene->edit();
        // As in pickPartner, a system purpose refuses the edit and the new partner is not set.
        if (!qryNamene->isEditing())
            return;
        qryNamene->fieldByName(QStringLiteral("FAKTURA_PPID")).setInteger(ppid);
        reloadPartners();
        purposeLinks_->refresh();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmVrDokEdit::openAllKinds(QWidget* parent, bool statuses)
{
    auto* cx = forms::formContext();
    if (!cx)
        return;
    // Every kind, in the order of their numbers; the window moves through them.
    auto* list = forms::makeWorkDataset(nullptr);
    if (!list)
        return;
    list->setSelectSql(QStringLiteral("SELECT VRDOK, NAZIVDOK FROM VRSTADOK ORDER BY VRDOK"));
    try {
        list->open();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        // On an open failure the list is deleted here; otherwise it is reparented to the window
        // and goes with it.
        delete list;
        return;
    }
    auto* caller = new forms::TCaller(parent, nullptr, list, nullptr, nullptr, 1, QStringLiteral("VRDOK"));
    TfrmVrDokEdit window(parent, caller);
    list->setParent(&window);
    window.ShowRecord(QStringLiteral("VRDOK"), {}, 0, {QStringLiteral("VRDOK"), QStringLiteral("NAZIVDOK")});
    // For the statuses entry the window opens on the statuses tab.
    if (statuses)
        window.PageControl->setCurrentWidget(window.tsStatusi);
    forms::runModal(window);
}

void TfrmVrDokEdit::install()
{
    // Two menu entries open the same window on all kinds, one of them on the statuses tab.
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuVrsteDokumenata"),
                                          [](QWidget* parent) { openAllKinds(parent, false); });
    // The statuses of every kind, kind by kind, on the page that keeps them.
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuStatusiDokumenata"),
                                          [](QWidget* parent) { openAllKinds(parent, true); });
    // Documents open this window for their own kind; it is not deleted on close, is shown on that
    // one record and is returned to the document.
    assets::TpraDokument::setKindWindowOpener([](assets::TpraDokument* document, db::Dataset* kinds, int kind) {
        auto* caller = new forms::TCaller(document, nullptr, kinds, nullptr, nullptr, 0);
        auto* window = new TfrmVrDokEdit(document, caller);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->ShowSingleRecord(QStringLiteral("VRDOK"), {fb::Value{std::int64_t{kind}}}, 0);
        return static_cast<QWidget*>(window);
    });
}

}  // namespace os::registers
