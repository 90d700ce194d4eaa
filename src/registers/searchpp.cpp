/*
 * Lists business partners for picking, optionally one row per bank account and optionally only
 * active partners. The two checkboxes only enable Filtriraj. Clicking it makes OpenData rebuild
 * the select and refresh SQL from the chosen base query, keeping the current ORDER BY tail.
 * ChooseRow copies PPID, name and account of the current row into public fields for the caller,
 * and pick wraps that in a modal call. New, detail and delete open TfrmPPEdit or ask before
 * deleting, and a single detail editor is reused through a guarded pointer.
 */
#include "registers/searchpp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

#include "base/interaction.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/field.h"
#include "db/loginstate.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/datasetmodel.h"
#include "forms/pratabelaenv.h"
#include "registers/ppedit.h"

namespace os::registers {

namespace {

// The LEFT JOIN on TEKUCIRACUN gives one row per account. A partner without accounts still appears
// once, with null account and bank. Both queries end before WHERE so callers append their own
// filter and ORDER BY.
const QString kWithAccounts = QStringLiteral(
    "SELECT P.*, TR.RACUN as TEKUCIRACUN, B.NAZIV AS BANKA,  M.NAZIV AS MESTO_NAZIV\n"
    "FROM PARTNER P\n"
    "LEFT JOIN MESTA M ON M.MESTOID = P.MESTOID\n"
    "LEFT JOIN TEKUCIRACUN TR ON TR.PPID = P.PPID\n"
    "LEFT JOIN BANKA B ON B.BANKAID = TR.BANKAID\n");
// Blank constant columns keep the same column names as kWithAccounts, so grid columns and
// ChooseRow's field lookups still resolve when accounts are off.
const QString kWithoutAccounts = QStringLiteral(
    "SELECT P.*, ' ' as TEKUCIRACUN, ' ' AS BANKA,  M.NAZIV AS MESTO_NAZIV\n"
    "FROM PARTNER P\n"
    "LEFT JOIN MESTA M ON M.MESTOID = P.MESTOID\n");

// The colour of inactive window borders, on which inactive partners are drawn.
const QColor kInactiveBorder(0xb4, 0xb4, 0xb4);

}  // namespace

TfrmSearchPP::TfrmSearchPP(QWidget* owner, forms::TCaller* caller) : TpraSearchForm(owner, caller)
{
    setObjectName(QStringLiteral("frmSearchPP"));
    setWindowTitle(QStringLiteral("Izbor poslovnog partnera"));
    sectionName = QStringLiteral("SearchPP");
    SyncObjectId = -180;
    RightsObjectId = TPraPPEdit::kRights;
    loadSettings();

    auto* panel = filterPanel();
    auto* row = new QHBoxLayout(panel);
    chkSamoAktivni = new QCheckBox(QStringLiteral("Samo aktivni"), panel);
    chkSamoAktivni->setObjectName(QStringLiteral("chkSamoAktivni"));
    auto* cx = forms::formContext();
    // Checked unless a form context exists and its login module number is 0; with no context it is
    // checked.
    chkSamoAktivni->setChecked(!(cx && cx->login.moduleNumber == 0));
    chkTekuciRacuni = new QCheckBox(QStringLiteral("Prikazi tekuce racune"), panel);
    chkTekuciRacuni->setObjectName(QStringLiteral("chkTekuciRacuni"));
    chkTekuciRacuni->setChecked(true);
    btnFiltriraj = new QPushButton(QStringLiteral("Filtriraj"), panel);
    btnFiltriraj->setObjectName(QStringLiteral("btnFiltriraj"));
    // Stays disabled until a checkbox is toggled. Clicking disables it again and reloads, so the
    // button marks filter changes that have not been applied yet.
    btnFiltriraj->setEnabled(false);
    row->addWidget(chkSamoAktivni);
    row->addWidget(chkTekuciRacuni);
    row->addWidget(btnFiltriraj);
    row->addStretch(1);
    connect(chkSamoAktivni, &QCheckBox::toggled, btnFiltriraj, [this] { btnFiltriraj->setEnabled(true); });
    connect(chkTekuciRacuni, &QCheckBox::toggled, btnFiltriraj, [this] { btnFiltriraj->setEnabled(true); });
    connect(btnFiltriraj, &QPushButton::clicked, this, [this] {
        btnFiltriraj->setEnabled(false);
        OpenData();
    });

    qryTabela = forms::makeWorkDataset(this);
    if (qryTabela) {
        qryTabela->setObjectName(QStringLiteral("qryTabela"));
        // The starting query joins accounts and shows only active partners, ordered by name.
        qryTabela->setSelectSql(kWithAccounts + QStringLiteral("WHERE P.AKTIVAN = 1\nORDER BY P.NAZIV"));
        // PPID alone cannot be the key, because a partner with two accounts appears on two rows.
        qryTabela->setKeyFields(QStringLiteral("PPID;TEKUCIRACUN"));
        qryTabela->setReadOnly(true);
    }
    dbgTabela->addColumn(QStringLiteral("PPID"), QStringLiteral("ID"), 60);
    dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 220);
    dbgTabela->addColumn(QStringLiteral("TEKUCIRACUN"), QStringLiteral("Tekuci racun"), 160);
    dbgTabela->addColumn(QStringLiteral("BANKA"), QStringLiteral("Banka"), 140);
    dbgTabela->addColumn(QStringLiteral("ADRESA"), QStringLiteral("Adresa"), 160);
    dbgTabela->addColumn(QStringLiteral("TELEFON"), QStringLiteral("Telefon"));
    dbgTabela->addColumn(QStringLiteral("FAX"), QStringLiteral("Fax"));
    dbgTabela->addColumn(QStringLiteral("EMAIL"), QStringLiteral("EMail"));
    dbgTabela->addColumn(QStringLiteral("KONTAKT"), QStringLiteral("Kontakt"));
    dbgTabela->addColumn(QStringLiteral("PIB"), QStringLiteral("PIB"));
    dbgTabela->setReadOnly(true);
    // Paints a row grey when its AKTIVAN text is exactly "0". If there is no dataset or no AKTIVAN
    // field, the row keeps its colour.
    dbgTabela->datasetModel()->setCellColorHook([this](int row, int, QColor& background, QColor&) {
        db::Dataset* ds = dbgTabela->dataset();
        if (!ds)
            return;
        db::Field* active = ds->findField(QStringLiteral("AKTIVAN"));
        if (active && ds->text(row, active->index()) == QLatin1String("0"))
            background = kInactiveBorder;
    });
    if (qryTabela)
        setDataset(qryTabela);

    connect(btnNew, &QAction::triggered, this, &TfrmSearchPP::newPartner);
    connect(btnDelete, &QAction::triggered, this, &TfrmSearchPP::deletePartner);
    setDetailHandler([this] { partnerDetail(); });
    mnuDodajSve = mnuAkcijeMenu->addAction(QStringLiteral("Dodaj sve partnere u listu"));
    mnuDodajSve->setObjectName(QStringLiteral("mnuDodajSve"));
    connect(mnuDodajSve, &QAction::triggered, this, &TfrmSearchPP::addAllPartners);
    resize(900, 560);
}

TfrmSearchPP::~TfrmSearchPP()
{
    // The QPointer is null if the detail editor is already gone, and deleting null does nothing.
    delete detail_.data();
}

bool TfrmSearchPP::OpenData()
{
    if (!qryTabela)
        return TpraSearchForm::OpenData();
    const QString current = qryTabela->selectSql();
    // Keeps whatever ORDER BY clause the current SQL has. The first "ORDER" is found
    // case-insensitively, and a missing clause falls back to ordering by name. For example,
    // "...WHERE P.AKTIVAN = 1\nORDER BY P.NAZIV" yields the tail "ORDER BY P.NAZIV".
    const int order = current.toUpper().indexOf(QLatin1String("ORDER"));
    const QString tail = order >= 0 ? current.mid(order) : QStringLiteral("ORDER BY P.NAZIV");
    const bool accounts = chkTekuciRacuni->isChecked();
    QString select = accounts ? kWithAccounts : kWithoutAccounts;
    // The refresh SQL reloads a single partner by :PPID. It joins with AND when the active filter
    // already added WHERE; for example, with the active filter it ends in "WHERE P.AKTIVAN =
    // 1\nAND P.PPID = :PPID".
    QString refresh = select;
    if (chkSamoAktivni->isChecked()) {
        select += QStringLiteral("WHERE P.AKTIVAN = 1\n");
        refresh = select + QStringLiteral("AND P.PPID = :PPID");
    } else {
        refresh += QStringLiteral("WHERE P.PPID = :PPID");
    }
    qryTabela->setSelectSql(select + tail);
    qryTabela->setRefreshSql(refresh);
    const bool ok = TpraSearchForm::OpenData();
    // Without the join these columns hold only blanks, so they are hidden.
    for (const char* name : {"TEKUCIRACUN", "BANKA"}) {
        const int c = dbgTabela->findColumn(QLatin1String(name));
        if (c >= 0)
            dbgTabela->column(c).setVisible(accounts);
    }
    UpdateRecordCount();
    return ok;
}

void TfrmSearchPP::ChooseRow()
{
    // Only a current row is read. Otherwise the chosen fields keep their earlier values, which are
    // 0 and empty on a fresh window.
    if (ActiveSource && ActiveSource->isActive() && !ActiveSource->isEmpty()) {
        chosenPPID = ActiveSource->fieldByName(QStringLiteral("PPID")).asInteger();
        chosenNaziv = ActiveSource->fieldByName(QStringLiteral("NAZIV")).asString();
        // Trimming turns the ' ' placeholder of kWithoutAccounts into an empty string.
        chosenTekuciRacun = ActiveSource->fieldByName(QStringLiteral("TEKUCIRACUN")).asString().trimmed();
    }
    TpraSearchForm::ChooseRow();
}

std::optional<std::int64_t> TfrmSearchPP::pick(QWidget* parent)
{
    TfrmSearchPP picker(parent);
    picker.SetSortIndex(1);
    picker.exec();
    // A dialog accepted without any row ever chosen leaves chosenPPID at 0, which is treated like
    // a cancel.
    if (!picker.accepted() || picker.chosenPPID == 0)
        return std::nullopt;
    return picker.chosenPPID;
}

void TfrmSearchPP::newPartner()
{
    auto* caller = new forms::TCaller(this, btnNew, qryTabela, dbgTabela, btnRefresh, 1);
    TfrmPPEdit edit(this, caller);
    // Opens the editor on a new record keyed by PPID, passing the current sort fields and sort
    // index.
    edit.ShowNewRecord(QStringLiteral("PPID"), SortFields, cboSort->currentIndex());
}

void TfrmSearchPP::partnerDetail()
{
    if (!ActiveSource || !ActiveSource->isActive() || ActiveSource->isEmpty())
        return;
    // A detail editor that is still alive is brought to the front instead of creating a second
    // one.
    if (detail_) {
        detail_->show();
        detail_->raise();
        detail_->activateWindow();
        return;
    }
    auto* caller = new forms::TCaller(this, btnDetail, qryTabela, dbgTabela, btnRefresh, 1, QStringLiteral("PPID"));
    // Kept in detail_ so the next detail request reuses it; the destructor deletes it if it still
    // exists.
    detail_ = new TfrmPPEdit(this, caller);
    detail_->ShowRecord(QStringLiteral("PPID"), {fb::Value{ActiveSource->fieldByName(QStringLiteral("PPID")).asInteger()}},
                        cboSort->currentIndex(), SortFields);
}

void TfrmSearchPP::deletePartner()
{
    if (!ActiveSource || !ActiveSource->isActive() || ActiveSource->isEmpty())
        return;
    DeleteCurrent(QStringLiteral("Da li zaista zelite da iz evidencije obrisete partnera \r\n") +
                  ActiveSource->fieldByName(QStringLiteral("PPID")).asString() + QStringLiteral(" - ") +
                  ActiveSource->fieldByName(QStringLiteral("NAZIV")).asString() + QStringLiteral(" ?"));
}

void TfrmSearchPP::addAllPartners()
{
    if (!base::Interaction::current().confirm(QStringLiteral("Dodati sve prikazane partnere u listu?")))
        return;
    // Set before ChooseRow so the caller, reading the fields after OK, sees that every listed
    // partner was requested.
    addAll = true;
    ChooseRow();
}

}  // namespace os::registers
