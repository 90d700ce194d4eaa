#include "registers/vrdokedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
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
#include "fb/statement.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/formkit.h"
#include "forms/pratabelaenv.h"
#include "registers/core/documentkinds.h"
#include "registers/lookupcombo.h"
#include "registers/statusdokedit.h"
#include "shell/windowregistry.h"

namespace os::registers {

namespace {

namespace Text {
const QString kInvalidDocuments =
    QStringLiteral("Postoje nevezeci dokumenti ove vrste!\n\rIzmena vazi/ne vazi nije dozvoljena!");
const QString kAddAllQuestion =
    QStringLiteral("Sigurno želite dodavanje kombinacije svih magacina i svih zaposlenih?");
const QString kDeleteAllQuestion =
    QStringLiteral("Sigurno želite brisanje svih prava po magacinu ove vrste dokumenta?");
const QString kUpdateFailed = QStringLiteral("Greska pri azuriranju podataka");
const QString kSystemPurposeEdit = QStringLiteral("Ne mozete da menjate sistemske namene dokumenta!");
const QString kSystemPurposePost = QStringLiteral("Ne mozete menjati sistemske namene dokumenta!");
const QString kCommentLimit = QStringLiteral("Komentar je ogranicen na 2500 znakova");
}  // namespace Text

void message(base::MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

bool ask(const QString& text)
{
    return base::Interaction::current().confirm(text);
}

std::int64_t fieldInt(const db::Dataset* ds, const char* name)
{
    if (!ds || !ds->isActive() || ds->isEmpty())
        return 0;
    const db::Field* f = ds->findField(QLatin1String(name));
    return f ? f->asInteger() : 0;
}

QString fieldText(const db::Dataset* ds, const char* name)
{
    if (!ds || !ds->isActive() || ds->isEmpty())
        return {};
    const db::Field* f = ds->findField(QLatin1String(name));
    return f ? f->asString() : QString();
}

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

int moduleNumber()
{
    auto* cx = forms::formContext();
    return cx ? cx->login.moduleNumber : db::kModuleNumber;
}

int loggedUser()
{
    auto* cx = forms::formContext();
    return cx ? cx->login.userId : 0;
}

// Rows of a two-column select as (key, name) pick lists.
void pickLists(const char* sql, bool config, QStringList& names, QStringList& values)
{
    auto* cx = forms::formContext();
    if (!cx)
        return;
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

void setPick(forms::DbGridColumn& c, const QStringList& names, const QStringList& values)
{
    c.setButtonStyle(forms::ButtonStyle::Combo);
    c.setPickList(names);
    c.setPickValues(values);
}

void setCheck(forms::DbGridColumn& c)
{
    c.setButtonStyle(forms::ButtonStyle::Check);
    c.setValueChecked(QStringLiteral("1"));
    c.setValueUnchecked(QStringLiteral("0"));
}

std::int64_t nextOf(const char* column, const char* table)
{
    auto* cx = forms::formContext();
    return cx ? db::nextKey(*cx, column, table) : 1;
}

}  // namespace

TfrmVrDokEdit::TfrmVrDokEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmVrDokEd"));
    sectionName = QStringLiteral("frmVrDokEd");
    setWindowTitle(QStringLiteral("Podaci o vrsti dokumenta"));
    RightsObjectId = 150000;
    ExportRightsObjectId = 150009;
    MailRightsObjectId = 150010;
    OthersRightsObjectId = 150008;
    SyncObjectId = kNoSyncCheck;
    if (qryDetalj) {
        qryDetalj->setSelectSql(QStringLiteral("SELECT * FROM VRSTADOK\nWHERE VRDOK = :VRDOK"));
        qryDetalj->setUpdateTable(QStringLiteral("VRSTADOK"));
        qryDetalj->setKeyFields(QStringLiteral("VRDOK"));
        links_ = new assets::FieldLinks(qryDetalj, this);
    }
    buildGeneralPage();
    buildEntryPage();
    buildRowPages();

    if (qryDetalj) {
        connect(qryDetalj, &db::Dataset::fieldChanged, this, [this](db::Field* f) {
            if (f && f->name() == QLatin1String("VAZIODMAH") && !loadingKind_)
                vaziChanged_ = true;
        });
        connect(qryDetalj, &db::Dataset::reset, this, [this] { PageStep(); });
        connect(qryDetalj, &db::Dataset::currentRowChanged, this, [this] { PageStep(); });
    }
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageStep(); });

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

TfrmVrDokEdit::~TfrmVrDokEdit()
{
    if (status_)
        delete status_.data();
}

int TfrmVrDokEdit::kind() const
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return -1;
    return int(fieldInt(qryDetalj, "VRDOK"));
}

void TfrmVrDokEdit::buildGeneralPage()
{
    PageControl->setTabText(0, QStringLiteral("Opsti podaci"));
    auto* grid = new QGridLayout(tsGeneral);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    edtVrDok = lineEdit(tsGeneral, "edtVrDok");
    edtVrDok->setReadOnly(true);
    edtNazivDok = lineEdit(tsGeneral, "edtNazivDok");
    edtNazivDok->setMaxLength(30);
    edtPoslednji = lineEdit(tsGeneral, "edtPoslednji");
    cobModul = new QComboBox(tsGeneral);
    cobModul->setObjectName(QStringLiteral("cobModul"));
    fillLookupCombo(cobModul, {}, "SELECT ID, NAZIV FROM MODUL ORDER BY NAZIV", LookupDb::Config);
    cobVrsta = valueCombo(tsGeneral, "cobVrsta",
                          {{1, QStringLiteral("Veleprodajni")}, {2, QStringLiteral("Maloprodajni")},
                           {3, QStringLiteral("Repromaterijal")}, {4, QStringLiteral("Proizvodni")},
                           {5, QStringLiteral("Nedovrsena proizvodnja")}, {6, QStringLiteral("Komisioni")}});
    cobIO = valueCombo(tsGeneral, "cobIO",
                       {{1, QStringLiteral("Povecava stanje robe")}, {2, QStringLiteral("Smanjuje stanje robe")},
                        {0, QStringLiteral("Ne utice na stanje robe")}});
    chkImaKarticu = checkBox(tsGeneral, "chkImaKarticu", QStringLiteral("Kartica robe"));
    cobMagacin = new QComboBox(tsGeneral);
    cobMagacin->setObjectName(QStringLiteral("cobMagacin"));
    if (forms::formParameterText("magacini_sort").trimmed().toInt() != 0)
        fillLookupCombo(cobMagacin, QStringLiteral(" "), "SELECT MAGACINID, NAZIV FROM MAGACIN ORDER BY NAZIV");
    else
        fillLookupCombo(cobMagacin, QStringLiteral(" "),
                        "SELECT MAGACINID, MAGACINID || ' - ' || COALESCE(NAZIV, '') FROM MAGACIN ORDER BY MAGACINID");
    std::vector<std::pair<int, QString>> refMag = {
        {-5, QStringLiteral("[-5] - <ukupno stanje sa nadre. magacinom>")},
        {-4, QStringLiteral("[-4] - <ukupno stanje ekpoziture magacina>")},
        {-3, QStringLiteral("[-3] - <ukupno stanje moje ekpoziture>")},
        {-2, QStringLiteral("[-2] - <stanje izabranog magacina>")},
        {-1, QStringLiteral("[-1] - <ukupno stanje>")}};
    QStringList names, ids;
    pickLists("SELECT MAGACINID, NAZIV FROM MAGACIN ORDER BY MAGACINID", false, names, ids);
    for (int i = 0; i < ids.size(); ++i)
        refMag.emplace_back(ids.at(i).toInt(), QStringLiteral("[") + ids.at(i) + QStringLiteral("] - ") + names.at(i));
    cobRefMag = valueCombo(tsGeneral, "cobRefMag", refMag);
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
    if (!links_)
        return;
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
    lblPeriodSnimanja = new QLabel(QStringLiteral("Trebovanja/kalkulacije..."), tsUnos);
    lblPeriodSnimanja->setObjectName(QStringLiteral("lblPeriodSnimanja"));
    cobPeriodSnimanja = new QComboBox(tsUnos);
    cobPeriodSnimanja->setObjectName(QStringLiteral("cobPeriodSnimanja"));
    chkObavezanKonto = checkBox(tsUnos, "chkObavezanKonto",
                                QStringLiteral("Obavezan unos konta pre zakljucavanja dokumenta"));
    chkRbStavke = checkBox(tsUnos, "chkRbStavke", QStringLiteral("Generise se redni broj stavke"));
    chkLockOnlyTo92 = checkBox(tsUnos, "chkLockOnlyTo92",
                               QStringLiteral("Samo zakljucan moze u nalog za isporuku tj na pakovanje"));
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
    links_->addComboBox(cobPeriodSnimanja, QStringLiteral("PERIODSNIMANJA"));
    links_->addCheckBox(chkObavezanKonto, QStringLiteral("OBAVEZAN_KONTO"));
    links_->addCheckBox(chkRbStavke, QStringLiteral("RB_STAVKE"));
    links_->addCheckBox(chkLockOnlyTo92, QStringLiteral("LOCK_ONLY_TO_92"));
}

void TfrmVrDokEdit::buildRowPages()
{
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
    lblDuzinaIntBroja = new QLabel(tsIntBroj);
    lblDuzinaIntBroja->setObjectName(QStringLiteral("lblDuzinaIntBroja"));
    lblDuzinaIntBroja->setStyleSheet(QStringLiteral("color: red"));
    lblDuzinaIntBroja->hide();
    tsIntBroj->layout()->addWidget(lblDuzinaIntBroja);
    tsMagParam = page("tsMagParam", QStringLiteral("Parametri po magacinima"), dbgMagParam);
    tsStatusi = page("tsStatusi", QStringLiteral("Statusi"), dbgStatusi);
    tsPrava = page("tsPrava", QStringLiteral("Prava korisnika po magacinima"), dbgPrava);
    tsNamene = page("tsNamene", QStringLiteral("Namene"), dbgNamene);
    tsKomentari = page("tsKomentari", QStringLiteral("Komentari"), dbgKomentari);

    // The pop-up menu of the pages.
    ppmStrane = new QMenu(this);
    ppmStrane->setObjectName(QStringLiteral("ppmStrane"));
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
    for (forms::DbGrid* g : {dbgIntBroj, dbgMagParam, dbgStatusi, dbgPrava, dbgNamene, dbgKomentari}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& p) { ppmStrane->popup(g->viewport()->mapToGlobal(p)); });
        for (QAction* a : ppmStrane->actions())
            g->addAction(a);
    }
    connect(dbgStatusi, &forms::DbGrid::rowDoubleClicked, this, [this] { openStatus(false); });

    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected())
        return;
    auto dataset = [this](const char* name, const QString& select, const char* table, const char* keys) {
        db::SqlDataset* ds = forms::makeWorkDataset(this);
        ds->setObjectName(QLatin1String(name));
        ds->setSelectSql(select);
        ds->setUpdateTable(QLatin1String(table));
        ds->setKeyFields(QLatin1String(keys));
        connect(ds, &db::Dataset::stateChanged, this, [this, ds] { RefreshButtons(ds); });
        return ds;
    };
    QStringList warehouseNames, warehouseIds, employeeNames, employeeIds;
    pickLists("SELECT MAGACINID, NAZIV FROM MAGACIN ORDER BY MAGACINID", false, warehouseNames, warehouseIds);
    pickLists("SELECT ZAPID, NAZIV FROM ZAPOSLENI WHERE COALESCE(GRUPA, 0) = 0 ORDER BY NAZIV", true, employeeNames,
              employeeIds);

    // ---- Interni broj ----
    qryIntBroj = dataset("qryIntBroj", QStringLiteral("SELECT * FROM VRDOKINTBROJ WHERE VRDOK = :VRDOK ORDER BY ID"),
                         "VRDOKINTBROJ", "ID");
    qryIntBroj->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("ID")).setInteger(nextOf("ID", "VRDOKINTBROJ"));
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(kind());
        ds.fieldByName(QStringLiteral("DUZINA")).setInteger(2);
    };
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
    setCheck(dbgMagParam->addColumn(QStringLiteral("LOGOPRINT"), QStringLiteral("Stampa se logo"), 100));
    setCheck(dbgMagParam->addColumn(QStringLiteral("LOGOSTRETCH"), QStringLiteral("Preko cele strane"), 110));
    dbgMagParam->addColumn(QStringLiteral("LOGO"), QStringLiteral("Logo"), 200);

    // ---- Statusi (changed in the status window) ----
    qryStatusi = dataset("qryStatusi",
                         QStringLiteral("SELECT * FROM STATUSDOK WHERE VRDOK = :VRDOK ORDER BY REDOSLED, STATUSID"),
                         "STATUSDOK", "VRDOK;STATUSID");
    qryStatusi->setReadOnly(true);
    dbgStatusi->setDataset(qryStatusi);
    dbgStatusi->setReadOnly(true);
    dbgStatusi->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 220);
    {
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
    qryPrava->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("MODULID")).setInteger(moduleNumber());
        ds.fieldByName(QStringLiteral("V")).setInteger(0);
        ds.fieldByName(QStringLiteral("I")).setInteger(kind());
        ds.fieldByName(QStringLiteral("M")).setInteger(forms::formParameterText("magacinid").trimmed().toInt());
        ds.fieldByName(QStringLiteral("D")).setInteger(-1);
        ds.fieldByName(QStringLiteral("P")).setInteger(-1);
    };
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
        qryPrava->setWriteRunner([this, conn](const std::function<void(fb::Transaction&)>& change) {
            db::WriteScope scope(*conn);
            change(scope.transaction());
            if (qryPrava->isEditing())
                ensureWarehouseRightObject(scope.transaction(), moduleNumber(), kind(),
                                           int(fieldInt(qryPrava, "M")));
            scope.commit();
        });
    }
    qryPrava->hooks.afterPost += [](db::Dataset& ds) {
        if (auto* c = forms::formContext())
            notifyRightsChanged(*c, {int(ds.fieldByName(QStringLiteral("ZAPID")).asInteger())});
    };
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
    connect(qryNamene, &db::Dataset::stateChanged, this, [this](db::DatasetState s) {
        if (s == db::DatasetState::Edit && fieldInt(qryNamene, "NDID") <= 10) {
            message(base::MessageKind::Warning, Text::kSystemPurposeEdit);
            qryNamene->cancel();
        }
    });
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
    dbgNamene->addColumn(QStringLiteral("NDID"), QStringLiteral("ID"), 60).setReadOnly(true);
    dbgNamene->addColumn(QStringLiteral("REDOSLED"), QStringLiteral("#"), 50);
    dbgNamene->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 300);

    // ---- Komentari ----
    qryKomentari = dataset("qryKomentari",
                           QStringLiteral("SELECT * FROM VRDOK_KOMENTAR WHERE VRDOK = :VRDOK ORDER BY ORDERNO, VDKID"),
                           "VRDOK_KOMENTAR", "VDKID");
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

    for (db::SqlDataset* ds : {qryMagParam, qryIntBroj, qryStatusi, qryPrava, qryKomentari})
        AddDetailSource(ds);
    connect(qryNamene, &db::Dataset::stateChanged, this, [this] { RefreshButtons(qryNamene); });
}

void TfrmVrDokEdit::applyKindControls()
{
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
        const QSignalBlocker block(cobPeriodSnimanja);
        cobPeriodSnimanja->clear();
        for (int i = 0; i < c.periodItems.size(); ++i)
            cobPeriodSnimanja->addItem(c.periodItems.at(i), QString::number(i));
        cobPeriodSnimanja->setCurrentIndex(cobPeriodSnimanja->findData(QString::number(fieldInt(qryDetalj, "PERIODSNIMANJA"))));
    }
    chkBezNule->setText(c.bezNuleCaption);
    chkBezNule->setToolTip(c.bezNuleCaption);
    if (c.dupliranjeIntBrCaption)
        chkDupliranjeIntBr->setText(*c.dupliranjeIntBrCaption);
    cobDupliranjeStavki->setEnabled(c.duplicateItemsEnabled);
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

db::SqlDataset* TfrmVrDokEdit::activePageDataset() const
{
    QWidget* page = PageControl->currentWidget();
    if (page == tsIntBroj) return qryIntBroj;
    if (page == tsMagParam) return qryMagParam;
    if (page == tsStatusi) return qryStatusi;
    if (page == tsPrava) return qryPrava;
    if (page == tsNamene) return qryNamene;
    if (page == tsKomentari) return qryKomentari;
    return nullptr;
}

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
    loadingKind_ = true;
    mnuDodajStatusSvima->setVisible(false);
    mnuObrisiStatusSvima->setVisible(false);
    SyncObjectId = kNoSyncCheck;
    applyUserLimits();
    applyKindControls();
    QWidget* page = PageControl->currentWidget();
    db::SqlDataset* ds = activePageDataset();
    reopenPage(ds);
    if (page == tsIntBroj)
        checkInternalNumberLength();
    const bool rights = page == tsPrava;
    mnuDodajSvaPrava->setVisible(rights);
    mnuObrisiSvaPrava->setVisible(rights);
    const bool namene = page == tsNamene;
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
    }
    loadingKind_ = false;
}

bool TfrmVrDokEdit::CanPost(db::Dataset* source)
{
    if (!TpraEdit::CanPost(source))
        return false;
    if (source != qryDetalj || !qryDetalj->isEditing())
        return true;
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
    QWidget* page = PageControl->currentWidget();
    if (page == tsStatusi) {
        openStatus(true);
        return;
    }
    db::SqlDataset* ds = activePageDataset();
    if (!ds || page == tsNamene || kind() < 0)
        return;
    try {
        if (!ds->isActive())
            reopenPage(ds);
        if (page == tsKomentari)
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
    if (!cx || kind() < 0 || !ask(Text::kAddAllQuestion))
        return;
    std::vector<Employee> people;
    for (const auto& [id, name] : employees())
        people.push_back({id, name});
    auto& progress = base::currentProgress();
    progress.show(QStringLiteral("Dodavanje kombinacija zaposleni/magacin ..."), QStringLiteral("Magacin ..."), true,
                  true, 0, int(people.size()), 1);
    const BulkOutcome out = registers::addAllWarehouseRights(*cx, moduleNumber(), kind(), people, [&](const Employee& e) {
        progress.step(QStringLiteral("Zaposleni: ") + e.name, true);
        return !progress.stopped();
    });
    progress.hide();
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
    const QString error = registers::deleteAllWarehouseRights(*cx, moduleNumber(), kind(), people);
    if (!error.isEmpty())
        message(base::MessageKind::Error, error);
    reopenPage(qryPrava);
}

void TfrmVrDokEdit::addStatusToAll()
{
    auto* cx = forms::formContext();
    if (!cx || !qryStatusi || !qryStatusi->isActive() || qryStatusi->isEmpty())
        return;
    const QString name = fieldText(qryStatusi, "NAZIV");
    const QString kindName = fieldText(qryDetalj, "NAZIVDOK");
    if (!ask(QStringLiteral("Sigurno zelite dodavanje statusa: ") + name + QStringLiteral(" u sve ") + kindName +
             QStringLiteral(" koje ga nemaju?")))
        return;
    auto& progress = base::currentProgress();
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
    const bool ok = deleteStatusFromAllDocuments(*cx, kind(), int(fieldInt(qryStatusi, "STATUSID")));
    progress.hide();
    message(ok ? base::MessageKind::Information : base::MessageKind::Error,
            ok ? QStringLiteral("Brisanje statusa je zavrseno!") : Text::kUpdateFailed);
}

void TfrmVrDokEdit::openStatus(bool newStatus)
{
    if (!qryStatusi || kind() < 0)
        return;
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
    if (!status_) {
        auto* caller = new forms::TCaller(this, mnuDetaljiRed, qryStatusi, dbgStatusi, nullptr, 1,
                                          QStringLiteral("STATUSID;VRDOK"));
        status_ = new TfrmStatusDokEdit(this, caller);
        status_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    status_->Vrdok = kind();
    status_->NazivDok = fieldText(qryDetalj, "NAZIVDOK");
    status_->ShowRecord(QStringLiteral("STATUSID;VRDOK"),
                        {fb::Value{fieldInt(qryStatusi, "STATUSID")}, fb::Value{std::int64_t{kind()}}}, 0, {});
    status_->raise();
    status_->activateWindow();
}

void TfrmVrDokEdit::install()
{
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuVrsteDokumenata"), [](QWidget* parent) {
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
            delete list;
            return;
        }
        auto* caller = new forms::TCaller(parent, nullptr, list, nullptr, nullptr, 1, QStringLiteral("VRDOK"));
        TfrmVrDokEdit window(parent, caller);
        list->setParent(&window);
        window.ShowRecord(QStringLiteral("VRDOK"), {}, 0, {QStringLiteral("VRDOK"), QStringLiteral("NAZIVDOK")});
        forms::runModal(window);
    });
    assets::TpraDokument::setKindWindowOpener([](assets::TpraDokument* document, db::Dataset* kinds, int kind) {
        auto* caller = new forms::TCaller(document, nullptr, kinds, nullptr, nullptr, 0);
        auto* window = new TfrmVrDokEdit(document, caller);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->ShowSingleRecord(QStringLiteral("VRDOK"), {fb::Value{std::int64_t{kind}}}, 0);
        return static_cast<QWidget*>(window);
    });
}

}  // namespace os::registers
