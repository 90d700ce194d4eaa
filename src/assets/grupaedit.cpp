/*
 * Edits one GRUPA row and the rows that hang on it. Subgroups, analytic accounts and employees sit
 * on grid pages; other pages hold the tax depreciation group, the till flag, and a move of the
 * group's contents to another group. qryDetalj holds the group, with write statements built from
 * one column list, and FieldLinks binds the header and page widgets to its fields. Whenever the
 * detail resets or a tab is entered, loadPage reopens that page's dataset with the group's ID, and
 * loadGroupLists refills the parent, transfer and tax-group boxes. Saving runs through
 * detailEntered, CanPost and AfterSave. These check branch ownership and kind, confirm an ID
 * change, and offer to pass a changed tax group on to the assets.
 */
#include "assets/grupaedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "assets/grupaeditlinks.h"
#include "assets/grupaeditmove.h"
#include "db/connections.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/numbering.h"
#include "base/failure.h"
#include "base/interaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"
#include "forms/searchkonto.h"

namespace os::assets {

namespace {

// These values are compared with PageControl indices, so kPodgrupe through kPrenos must keep the
// order in which buildPages adds its tabs.
enum Page { kOpsti, kPodgrupe, kAnalitika, kZaposleni, kPorAmort, kKasa, kPrenos };
// Codes that the grid context menu passes to gridCommand.
enum GridCommand { kGridNew, kGridSave, kGridCancel, kGridDelete };

void showMessage(base::MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

bool ask(const QString& text)
{
    return base::Interaction::current().confirm(text);
}

// Returns 0 without a form context. A new group takes this value as its EKSPID, and editing and
// deleting compare a group's EKSPID against it.
int currentBranch()
{
    auto* cx = forms::formContext();
    return cx ? cx->login.currentBranch() : 0;
}

// Rows of a two-column statement on the working database: key and caption.
std::vector<std::pair<QString, QString>> readPairs(fb::Attachment& att, const std::string& sql,
                                                   const std::vector<fb::Value>& params = {})
{
    std::vector<std::pair<QString, QString>> rows;
    fb::Transaction tr(att, fb::TxMode::Read);
    fb::Statement st(tr, sql);
    // Parameters bind by position to the ? marks; null columns read as empty text.
    for (std::size_t i = 0; i < params.size(); ++i)
        st.setAt(i, params[i]);
    st.open();
    while (st.fetch()) {
        rows.emplace_back(QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or("")).trimmed(),
                          QString::fromStdString(fb::toText(st.value(std::size_t{1})).value_or("")).trimmed());
    }
    return rows;
}

}  // namespace

TfrmGrupaEdit::TfrmGrupaEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmGrupaEdit"));
    sectionName = QStringLiteral("frmGrupaEd");
    setWindowTitle(QStringLiteral("Podaci o grupi"));
    SyncObjectId = -220;
    if (qryDetalj) {
        qryDetalj->setSelectSql(QStringLiteral("select * from GRUPA\nwhere GRUPAID = :GRUPAID"));
        qryDetalj->setUpdateTable(QStringLiteral("GRUPA"));
        qryDetalj->setKeyFields(QStringLiteral("GRUPAID"));
        // One list drives both INSERT and UPDATE, so a GRUPA column missing here is never written
        // by this form. Each name yields a column, a mark and an assignment; for example, NAZIV
        // gives "NAZIV", ":NAZIV" and "NAZIV = :NAZIV".
        static const char* kColumns[] = {"GRUPAID",     "NAZIV",   "VRSTA",  "NGRUPAID",   "MARZA",    "MOZE_PRODAJA",
                                         "PROMET_ZA_BON", "KASA",  "UPUTSTVO", "AMGPID",   "EKSPID",   "KATID",
                                         "CENAPODIM",   "NAZIVX",  "NAZIVY", "NAZIVZ",     "NIKADPOPUST", "ROKPLACANJA",
                                         "DANA",        "MINDANA", "WEB_UPDATE", "PLANID", "RESOURCEID", "PROMET_ZA_POPUST"};
        QStringList cols, marks, sets;
        for (const char* c : kColumns) {
            const QString n = QString::fromLatin1(c);
            cols << n;
            marks << QLatin1Char(':') + n;
            sets << n + QStringLiteral(" = :") + n;
        }
        qryDetalj->setInsertSql(QStringLiteral("INSERT INTO GRUPA (") + cols.join(QStringLiteral(", ")) +
                                QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
        // The WHERE uses the row's old key, so an edited GRUPAID renames the row in place. CanPost
        // asks for confirmation before allowing that.
        qryDetalj->setUpdateSql(QStringLiteral("UPDATE GRUPA SET ") + sets.join(QStringLiteral(", ")) +
                                QStringLiteral(" WHERE GRUPAID = :OLD_GRUPAID"));
        qryDetalj->setDeleteSql(QStringLiteral("DELETE FROM GRUPA WHERE GRUPAID = :OLD_GRUPAID"));
        // Defaults for a new group. VRSTA 1 is the id of the first radio button in buildPages.
        // EKSPID takes the current branch, which ties the new row to that branch for the ownership
        // checks in detailEntered and DeleteRecord.
        qryDetalj->hooks.onNewRecord += [](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("VRSTA")).setInteger(1);
            ds.fieldByName(QStringLiteral("CENAPODIM")).setInteger(0);
            ds.fieldByName(QStringLiteral("NIKADPOPUST")).setInteger(0);
            ds.fieldByName(QStringLiteral("PROMET_ZA_POPUST")).setInteger(1);
            ds.fieldByName(QStringLiteral("ROKPLACANJA")).setInteger(0);
            ds.fieldByName(QStringLiteral("WEB_UPDATE")).setInteger(1);
            ds.fieldByName(QStringLiteral("EKSPID")).setInteger(currentBranch());
        };
        // detailEntered acts only when this change enters the Edit state.
        connect(qryDetalj, &db::Dataset::stateChanged, this, [this] { detailEntered(); });
        // A reopened detail may hold another group or another kind. The parent and transfer lists
        // depend on both, and the visible page is reopened under the new ID.
        connect(qryDetalj, &db::Dataset::reset, this, [this] {
            loadGroupLists();
            loadPage(PageControl->currentIndex());
        });
    }

    // The header stands above the pages.
    QWidget* pages = takeCentralWidget();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* header = new QWidget(central);
    buildHeader(header);
    layout->addWidget(header);
    layout->addWidget(pages);
    setCentralWidget(central);
    // buildPages must run before the links below, because they bind rgVrsta, memUputstvo,
    // cobPorAmort and chkKasa, which are created there.
    buildPages();

    if (qryDetalj) {
        links_ = new FieldLinks(qryDetalj, this);
        links_->addLineEdit(edtGrupaId, QStringLiteral("GRUPAID"), true);
        links_->addLineEdit(edtNaziv, QStringLiteral("NAZIV"));
        links_->addLineEdit(edtMarza, QStringLiteral("MARZA"));
        links_->addCheckBox(chkMozeProdaja, QStringLiteral("MOZE_PRODAJA"));
        links_->addCheckBox(chkPrometZaBon, QStringLiteral("PROMET_ZA_BON"));
        links_->addComboBox(cobNadredjena, QStringLiteral("NGRUPAID"));
        links_->addRadioGroup(rgVrsta, QStringLiteral("VRSTA"));
        links_->addMemo(memUputstvo, QStringLiteral("UPUTSTVO"));
        links_->addComboBox(cobPorAmort, QStringLiteral("AMGPID"));
        links_->addCheckBox(chkKasa, QStringLiteral("KASA"));
        // The parent shows red when it is another group.
        connect(qryDetalj, &db::Dataset::fieldChanged, this, [this] {
            const QString parent = cobNadredjena->currentData().toString();
            cobNadredjena->setStyleSheet(!parent.isEmpty() && parent != groupId() ? QStringLiteral("color: red")
                                                                                   : QString());
        });
        // The parent and transfer lists hold only groups of this group's kind, so choosing another
        // kind refills them.
        connect(rgVrsta, &QButtonGroup::idClicked, this, [this] { loadGroupLists(); });
        AddDetailSource(qryAnalitika);
    }

    connect(btnDelete, &QAction::triggered, this, [this] { DeleteRecord(); });
    // Refresh here reloads only the lookup lists.
    connect(btnRefresh, &QAction::triggered, this, [this] { loadGroupLists(); });
    mnuMarzaNula = mnuAkcijeMenu->addAction(QStringLiteral("... samo artikli sa marzom 0"));
    mnuMarzaSvi = mnuAkcijeMenu->addAction(QStringLiteral("... svi artikli"));
    mnuMarzaNula->setObjectName(QStringLiteral("mnuMarzaNula"));
    mnuMarzaSvi->setObjectName(QStringLiteral("mnuMarzaSvi"));
    mnuMarzaNula->setText(QStringLiteral("Upisi marzu u artikle... samo artikli sa marzom 0"));
    mnuMarzaSvi->setText(QStringLiteral("Upisi marzu u artikle... svi artikli"));
    connect(mnuMarzaNula, &QAction::triggered, this, [this] { writeMargin(true); });
    connect(mnuMarzaSvi, &QAction::triggered, this, [this] { writeMargin(false); });
    // No till in this program: the item only shows where the parameter asks for it.
    mnuKasa = mnuAkcijeMenu->addAction(QStringLiteral("Azuriraj podatke u kasi..."));
    mnuKasa->setObjectName(QStringLiteral("mnuKasa"));
    // Visible only when the pos_terminal parameter reads "1" after trimming.
    mnuKasa->setVisible(forms::formParameterText("pos_terminal").trimmed() == QStringLiteral("1"));
}

TfrmGrupaEdit::~TfrmGrupaEdit() = default;

void TfrmGrupaEdit::buildHeader(QWidget* header)
{
    auto* form = new QFormLayout(header);
    edtGrupaId = new QLineEdit(header);
    edtGrupaId->setObjectName(QStringLiteral("edtGrupaId"));
    edtGrupaId->setMaxLength(6);
    edtNaziv = new QLineEdit(header);
    edtNaziv->setObjectName(QStringLiteral("edtNaziv"));
    edtNaziv->setMaxLength(50);
    edtMarza = new QLineEdit(header);
    edtMarza->setObjectName(QStringLiteral("edtMarza"));
    // The margin edit and its percent label share one margin-free row.
    auto* marza = new QWidget(header);
    auto* ml = new QHBoxLayout(marza);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(edtMarza);
    ml->addWidget(new QLabel(QStringLiteral("%"), marza));
    chkMozeProdaja = new QCheckBox(QStringLiteral("Moze da se prodaje"), header);
    chkMozeProdaja->setObjectName(QStringLiteral("chkMozeProdaja"));
    chkPrometZaBon = new QCheckBox(QStringLiteral("Ulazi u promet za izracunavanje bona"), header);
    chkPrometZaBon->setObjectName(QStringLiteral("chkPrometZaBon"));
    cobNadredjena = new QComboBox(header);
    cobNadredjena->setObjectName(QStringLiteral("cobNadredjena"));
    form->addRow(QStringLiteral("ID"), edtGrupaId);
    form->addRow(QStringLiteral("Naziv"), edtNaziv);
    form->addRow(QStringLiteral("Marza"), marza);
    form->addRow(QString(), chkMozeProdaja);
    form->addRow(QString(), chkPrometZaBon);
    form->addRow(QStringLiteral("Nadredjena grupa"), cobNadredjena);
}

void TfrmGrupaEdit::buildPages()
{
    // "Opsti podaci".
    auto* general = new QVBoxLayout(tsGeneral);
    auto* kinds = new QWidget(tsGeneral);
    auto* kl = new QVBoxLayout(kinds);
    kl->addWidget(new QLabel(QStringLiteral("Vrsta"), kinds));
    // Button ids are index + 1, the values VRSTA holds. The first caption has id 1 and the seventh
    // has id 7, the kind for which DeleteRecord checks OS rows.
    rgVrsta = new QButtonGroup(this);
    rgVrsta->setObjectName(QStringLiteral("rgVrsta"));
    const QStringList names{QStringLiteral("Roba"),         QStringLiteral("Usluga"),
                            QStringLiteral("Ambalaza"),     QStringLiteral("Troskovi"),
                            QStringLiteral("VUZ na uvoz"),  QStringLiteral("Carine i takse"),
                            QStringLiteral("Osnovna sredstva"), QStringLiteral("Akcize")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names.at(i), kinds);
        rgVrsta->addButton(b, i + 1);
        kl->addWidget(b);
    }
    general->addWidget(kinds);
    memUputstvo = new QPlainTextEdit(tsGeneral);
    memUputstvo->setObjectName(QStringLiteral("memUputstvo"));
    general->addWidget(memUputstvo);

    // Builds a tab holding one grid and returns the grid through the reference, so the member
    // pointer gets set. Each menu command goes to gridCommand, which picks its dataset from the
    // current tab, the one whose grid was clicked.
    auto gridPage = [this](const QString& title, const QString& name, forms::DbGrid*& grid) {
        auto* page = new QWidget(PageControl);
        page->setObjectName(name);
        auto* l = new QVBoxLayout(page);
        grid = new forms::DbGrid(page);
        l->addWidget(grid);
        PageControl->addTab(page, title);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& pos) {
            QMenu menu;
            menu.addAction(QStringLiteral("Novi"), this, [this] { gridCommand(kGridNew); });
            menu.addAction(QStringLiteral("Snimanje podataka"), this, [this] { gridCommand(kGridSave); });
            menu.addAction(QStringLiteral("Odustajanje od izmena"), this, [this] { gridCommand(kGridCancel); });
            menu.addAction(QStringLiteral("Brisanje"), this, [this] { gridCommand(kGridDelete); });
            menu.exec(grid->viewport()->mapToGlobal(pos));
        });
        return page;
    };

    tsPodgrupe = gridPage(QStringLiteral("Podgrupe"), QStringLiteral("tsPodgrupe"), dbgPodgrupe);
    tsAnalitika = gridPage(QStringLiteral("Analitika"), QStringLiteral("tsAnalitika"), dbgAnalitika);
    tsZaposleni = gridPage(QStringLiteral("Zaposleni"), QStringLiteral("tsZaposleni"), dbgZaposleni);

    // Any of these may be null; the setup below checks each one.
    qryPodgrupe = forms::makeWorkDataset(this);
    qryAnalitika = forms::makeWorkDataset(this);
    qryZaposleni = forms::makeWorkDataset(this);
    if (qryPodgrupe) {
        qryPodgrupe->setSelectSql(QStringLiteral("SELECT * FROM PODGRUPA\nWHERE GRUPAID = :GRUPAID\nORDER BY NAZIV"));
        qryPodgrupe->setKeyFields(QStringLiteral("GRUPAID;PODGRUPAID"));
        qryPodgrupe->setUpdateTable(QStringLiteral("PODGRUPA"));
        qryPodgrupe->hooks.onNewRecord += [this](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("GRUPAID")).setString(groupId());
        };
        // On insert, the subgroup takes the next value of the podgrupaid counter on the working
        // database, and a negative value refuses the post. Edits keep their PODGRUPAID.
        qryPodgrupe->hooks.beforePost += [](db::Dataset& ds) {
            if (ds.state() == db::DatasetState::Insert) {
                if (auto* cx = forms::formContext()) {
                    const std::int64_t id = db::nextNumber(*cx, "podgrupaid", db::Db::Work, 1);
                    if (id < 0)
                        return false;
                    ds.fieldByName(QStringLiteral("PODGRUPAID")).setInteger(id);
                }
            }
            return true;
        };
        dbgPodgrupe->setDataset(qryPodgrupe);
        dbgPodgrupe->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 220);
        dbgPodgrupe->addColumn(QStringLiteral("TEZINA"), QStringLiteral("Tezina"));
    }
    if (qryAnalitika) {
        // The chart of accounts names its accounts in NAZIV.
        qryAnalitika->setSelectSql(QStringLiteral("SELECT A.* , KP.NAZIV AS OPIS\nFROM ANALITIKA A, KONTNIPLAN KP\n"
                                                  "WHERE A.SIFID = 2 AND A.ID = :ID AND\nA.KONTO = KP.KONTO\n"
                                                  "ORDER BY A.KONTO"));
        // Written out by hand because the select joins KONTNIPLAN for OPIS, which ANALITIKA lacks.
        // Update and delete match on the old key, so changing KONTO moves the row to a new key.
        qryAnalitika->setInsertSql(
            QStringLiteral("INSERT INTO ANALITIKA (SIFID, ID, KONTO, X) VALUES (:SIFID, :ID, :KONTO, :X)"));
        qryAnalitika->setUpdateSql(QStringLiteral("UPDATE ANALITIKA SET KONTO = :KONTO, X = :X WHERE SIFID = "
                                                  ":OLD_SIFID AND ID = :OLD_ID AND KONTO = :OLD_KONTO"));
        qryAnalitika->setDeleteSql(QStringLiteral(
            "DELETE FROM ANALITIKA WHERE SIFID = :OLD_SIFID AND ID = :OLD_ID AND KONTO = :OLD_KONTO"));
        qryAnalitika->setKeyFields(QStringLiteral("SIFID;ID;KONTO"));
        qryAnalitika->setRefreshAfterPost(false);
        // SIFID 2 matches the select's filter, so a saved row shows up again when the page is
        // reopened under this group's ID.
        qryAnalitika->hooks.onNewRecord += [this](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("SIFID")).setInteger(2);
            ds.fieldByName(QStringLiteral("ID")).setString(groupId());
        };
        dbgAnalitika->setDataset(qryAnalitika);
        auto& konto = dbgAnalitika->addColumn(QStringLiteral("KONTO"), QStringLiteral("Konto"));
        konto.setButtonStyle(forms::ButtonStyle::Ellipsis);
        // OPIS comes from the join, so it is read-only here.
        dbgAnalitika->addColumn(QStringLiteral("OPIS"), QStringLiteral("Opis"), 220).setReadOnly(true);
        // The account button opens the picker. A cancelled or empty choice changes nothing;
        // otherwise the row enters edit if needed and takes the chosen account.
        connect(dbgAnalitika, &forms::DbGrid::editButtonClicked, this, [this](int) {
            forms::TfrmSearchKonto picker(this);
            picker.SetSortIndex(0);
            picker.exec();
            if (!picker.accepted() || picker.chosenKonto.isEmpty())
                return;
            try {
                if (!qryAnalitika->isEditing())
                    qryAnalitika->edit();
                qryAnalitika->fieldByName(QStringLiteral("KONTO")).setString(picker.chosenKonto);
            } catch (const std::exception& e) {
                base::reportFailure("picked account", e);
            }
        });
    }
    if (qryZaposleni) {
        qryZaposleni->setSelectSql(QStringLiteral("SELECT * FROM ZAPGRUPA\nWHERE GRUPAID = :GRUPAID"));
        qryZaposleni->setKeyFields(QStringLiteral("GRUPAID;ZAPID"));
        qryZaposleni->setUpdateTable(QStringLiteral("ZAPGRUPA"));
        qryZaposleni->hooks.onNewRecord += [this](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("GRUPAID")).setString(groupId());
        };
        dbgZaposleni->setDataset(qryZaposleni);
        auto& zap = dbgZaposleni->addColumn(QStringLiteral("ZAPID"), QStringLiteral("Zaposleni"), 220);
        // The employee column is a combo whose names and ids loadPage reads from the configuration
        // database.
        zap.setButtonStyle(forms::ButtonStyle::Combo);
    }

    // "Por.amort.grupa".
    tsPorAmort = new QWidget(PageControl);
    tsPorAmort->setObjectName(QStringLiteral("tsPorAmort"));
    auto* pl = new QVBoxLayout(tsPorAmort);
    cobPorAmort = new QComboBox(tsPorAmort);
    cobPorAmort->setObjectName(QStringLiteral("cobPorAmort"));
    // Shown while no entry is current, for example after loadGroupLists clears the box and no link
    // chooses an entry.
    cobPorAmort->setPlaceholderText(QStringLiteral("<nije vezana za poresku amort.grupu>"));
    pl->addWidget(cobPorAmort);
    pl->addStretch();
    PageControl->addTab(tsPorAmort, QStringLiteral("Por.amort.grupa"));

    // "Kasa".
    tsKasa = new QWidget(PageControl);
    tsKasa->setObjectName(QStringLiteral("tsKasa"));
    auto* kasa = new QVBoxLayout(tsKasa);
    chkKasa = new QCheckBox(QStringLiteral("Prodaje se preko kase"), tsKasa);
    chkKasa->setObjectName(QStringLiteral("chkKasa"));
    kasa->addWidget(chkKasa);
    kasa->addStretch();
    PageControl->addTab(tsKasa, QStringLiteral("Kasa"));

    // "Prenos na drugu grupu".
    tsPrenos = new QWidget(PageControl);
    tsPrenos->setObjectName(QStringLiteral("tsPrenos"));
    auto* tl = new QVBoxLayout(tsPrenos);
    cobPrenos = new QComboBox(tsPrenos);
    cobPrenos->setObjectName(QStringLiteral("cobPrenos"));
    btnIzmeni = new QPushButton(QStringLiteral("Izmeni"), tsPrenos);
    btnIzmeni->setObjectName(QStringLiteral("btnIzmeni"));
    tl->addWidget(cobPrenos);
    tl->addWidget(btnIzmeni);
    tl->addStretch();
    PageControl->addTab(tsPrenos, QStringLiteral("Prenos na drugu grupu"));
    // Moves the contents of this group to the group chosen in cobPrenos.
    connect(btnIzmeni, &QPushButton::clicked, this, [this] { moveToChosenGroup(); });

    // setCurrentIndex emits currentChanged again. switchingPage_ turns that nested call into a
    // no-op, so going back to lastPage_ neither asks again nor reloads.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (switchingPage_)
            return;
        // Leaving a page while the group is in edit: save it first, or stay.
        if (qryDetalj && qryDetalj->isEditing() && index != lastPage_) {
            if (ask(QStringLiteral("Snimiti podatke o grupi?"))) {
                // After saving, the switch goes ahead and the new page loads.
                SaveChanges(true);
            } else {
                switchingPage_ = true;
                PageControl->setCurrentIndex(lastPage_);
                switchingPage_ = false;
                return;
            }
        }
        lastPage_ = index;
        loadPage(index);
    });
}

// Empty when there is no detail, when it is closed, or when it has no current row and no insert or
// edit in progress. Pages, grid commands and moves treat an empty ID as no group.
QString TfrmGrupaEdit::groupId() const
{
    if (!qryDetalj || !qryDetalj->isActive() || (qryDetalj->currentRow() < 0 && !qryDetalj->isEditing()))
        return {};
    return qryDetalj->fieldByName(QStringLiteral("GRUPAID")).asString().trimmed();
}

QString TfrmGrupaEdit::groupName() const
{
    if (!qryDetalj || !qryDetalj->isActive() || (qryDetalj->currentRow() < 0 && !qryDetalj->isEditing()))
        return {};
    return qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString();
}

int TfrmGrupaEdit::groupKind() const
{
    // Returns 0 in the same cases; loadGroupLists then lists groups whose VRSTA is 0.
    if (!qryDetalj || !qryDetalj->isActive() || (qryDetalj->currentRow() < 0 && !qryDetalj->isEditing()))
        return 0;
    return static_cast<int>(qryDetalj->fieldByName(QStringLiteral("VRSTA")).asInteger());
}

void TfrmGrupaEdit::loadGroupLists()
{
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected())
        return;
    try {
        // Parent candidates are groups of the same kind, the group itself included. The transfer
        // list leaves the group out, so its contents cannot be moved onto itself.
        const auto groups = readPairs(cx->db.work().attachment(),
                                      "SELECT GRUPAID, NAZIV FROM GRUPA WHERE VRSTA = ? ORDER BY NAZIV",
                                      {fb::Value{std::int64_t{groupKind()}}});
        const QString own = groupId();
        const QSignalBlocker b1(cobNadredjena);
        const QSignalBlocker b2(cobPrenos);
        cobNadredjena->clear();
        cobPrenos->clear();
        for (const auto& [id, name] : groups) {
            cobNadredjena->addItem(name, id);
            if (id != own)
                cobPrenos->addItem(name, id);
        }
        // Tax groups are shown as id, name and rate separated by two spaces, keyed by the trimmed
        // id.
        const QSignalBlocker b3(cobPorAmort);
        cobPorAmort->clear();
        fb::Transaction tr(cx->db.work().attachment(), fb::TxMode::Read);
        fb::Statement st(tr, "SELECT AMGPID, NAZIV, STOPA from AMGP\nORDER BY AMGPID");
        st.open();
        while (st.fetch()) {
            const QString id = QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or("")).trimmed();
            const QString name = QString::fromStdString(fb::toText(st.value(std::size_t{1})).value_or(""));
            const QString rate = QString::fromStdString(fb::toText(st.value(std::size_t{2})).value_or(""));
            cobPorAmort->addItem(id + QStringLiteral("  ") + name + QStringLiteral("  ") + rate, id);
        }
    } catch (const std::exception& e) {
        // A failed read leaves the lists filled only as far as the read got.
        showMessage(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
    // Re-syncs the widgets with the fields, since clearing the boxes dropped their current
    // entries.
    if (links_)
        links_->refresh();
}

void TfrmGrupaEdit::loadPage(int index)
{
    // Without a group the parameter is null, and a comparison with null matches no rows, so the
    // pages show empty.
    const fb::Value id = groupId().isEmpty() ? fb::Value{} : fb::Value{groupId().toStdString()};
    // The subgroup and analytic pages are not reopened while their dataset is in edit, so tabbing
    // away and back keeps a pending edit. The employee page is reopened regardless.
    auto reopen = [&id](db::SqlDataset* ds, const char* param, bool evenWhileEditing) {
        if (!ds || (ds->isEditing() && !evenWhileEditing))
            return;
        try {
            ds->close();
            ds->setParam(QString::fromLatin1(param), id);
            ds->open();
        } catch (const std::exception& e) {
            showMessage(base::MessageKind::Error, QString::fromUtf8(e.what()));
        }
    };
    // The other pages hold no dataset and need no loading.
    if (index == kPodgrupe)
        reopen(qryPodgrupe, "GRUPAID", false);
    else if (index == kAnalitika)
        reopen(qryAnalitika, "ID", false);
    else if (index == kZaposleni) {
        // The names come from the configuration database's employees.
        if (auto* cx = forms::formContext(); cx && cx->db.config().connected()) {
            try {
                const auto people =
                    readPairs(cx->db.config().attachment(), "SELECT ZAPID, NAZIV FROM ZAPOSLENI\norder by NAZIV");
                QStringList names, ids;
                for (const auto& [zapId, name] : people) {
                    ids << zapId;
                    names << name;
                }
                // Names and ids are appended in the same order, so the pick list shows a name and
                // stores the id from the same position.
                dbgZaposleni->column(0).setPickList(names);
                dbgZaposleni->column(0).setPickValues(ids);
            } catch (...) {
                // A read: the employee column shows numbers instead of names.
            }
        }
        reopen(qryZaposleni, "GRUPAID", true);
    }
}

// Returns null on pages without a grid, which makes gridCommand do nothing.
db::SqlDataset* TfrmGrupaEdit::pageDataset() const
{
    switch (PageControl->currentIndex()) {
    case kPodgrupe:
        return qryPodgrupe;
    case kAnalitika:
        return qryAnalitika;
    case kZaposleni:
        return qryZaposleni;
    default:
        return nullptr;
    }
}

void TfrmGrupaEdit::gridCommand(int command)
{
    db::SqlDataset* ds = pageDataset();
    // Ignored until the group exists: an unsaved group has no ID, and its child rows would take an
    // empty key.
    if (!ds || !ds->isActive() || groupId().isEmpty())
        return;
    try {
        switch (command) {
        case kGridNew:
            ds->append();
            break;
        case kGridSave:
            // Save and cancel act only on a row in edit; delete acts only when the page has rows.
            if (ds->isEditing())
                ds->post();
            break;
        case kGridCancel:
            if (ds->isEditing())
                ds->cancel();
            break;
        case kGridDelete:
            if (!ds->isEmpty())
                ds->remove();
            break;
        }
    } catch (const std::exception& e) {
        base::reportFailure("group page command", e);
    }
}

void TfrmGrupaEdit::detailEntered()
{
    // Acts only on entering Edit, so inserts are not checked here.
    if (!qryDetalj || qryDetalj->state() != db::DatasetState::Edit)
        return;
    const int owner = static_cast<int>(qryDetalj->fieldByName(QStringLiteral("EKSPID")).asInteger());
    // A group with EKSPID 0 can be edited from any branch; another branch's group is cancelled at
    // once.
    if (owner != 0 && owner != currentBranch()) {
        showMessage(base::MessageKind::Error,
                    QStringLiteral("Prikazani podataka ne pripada Vasoj ekspozituri!\n\rIzmena podataka nije dozvoljena!"));
        qryDetalj->cancel();
        return;
    }
    // Starting values for AfterSave and CanPost to compare against: the tax group for propagation
    // and the ID for a rename.
    startTaxGroup_ = qryDetalj->fieldByName(QStringLiteral("AMGPID")).value();
    startId_ = groupId();
    const int kind = groupKind();
    // Groups of kinds 5, 6 and 8 are never left in edit here, and DeleteRecord refuses the same
    // kinds.
    if (kind == 5 || kind == 6 || kind == 8) {
        showMessage(base::MessageKind::Warning, QStringLiteral("Izmena podataka o ovoj grupi nije dozvoljena!"));
        qryDetalj->cancel();
    }
}

// Clears the starting values, so any tax group a new group is saved with counts as changed in
// AfterSave. For example, AMGPID "A1" compared against the empty start text leads to the question.
void TfrmGrupaEdit::BeforeShowNew()
{
    startTaxGroup_ = fb::Value{};
    startId_.clear();
    loadGroupLists();
}

bool TfrmGrupaEdit::CanPost(db::Dataset* source)
{
    // Page rows go to the base check; the rest of this method concerns the group itself.
    if (source != qryDetalj)
        return TpraEdit::CanPost(source);
    const QString id = groupId();
    if (id == QStringLiteral("-1")) {
        showMessage(base::MessageKind::Error, QStringLiteral("Nedozvoljen ID grupe!"));
        return false;
    }
    // A changed ID on an existing group needs confirmation; startId_ holds the ID read when
    // editing began.
    const bool inserting = qryDetalj->state() == db::DatasetState::Insert;
    if (!inserting && id != startId_ &&
        !ask(QStringLiteral("Jeste li sigurni da zelite da izmenite ID-a grupe? Izmena ce se odraziti na sifarnik robe!")))
        return false;
    // An empty parent is filled with the group's own ID, so a top group is its own parent.
    db::Field& parent = qryDetalj->fieldByName(QStringLiteral("NGRUPAID"));
    if (parent.asString().trimmed().isEmpty())
        parent.setString(id);
    // A new group or a new name changes what the parent and transfer lists show, so AfterSave
    // reloads them.
    if (inserting || qryDetalj->fieldByName(QStringLiteral("NAZIV")).isChanged())
        reloadParentsAfterPost_ = true;
    return true;
}

void TfrmGrupaEdit::AfterSave()
{
    TpraEdit::AfterSave();
    const QString id = groupId();
    // The saved ID becomes the starting point for the next rename check.
    startId_ = id;
    if (reloadParentsAfterPost_)
        loadGroupLists();
    const fb::Value tax = qryDetalj->fieldByName(QStringLiteral("AMGPID")).value();
    const QString taxText = QString::fromStdString(fb::toText(tax).value_or("")).trimmed();
    const QString startText = QString::fromStdString(fb::toText(startTaxGroup_).value_or("")).trimmed();
    // startTaxGroup_ is updated before asking, so declining does not ask again on the next save.
    // An emptied or unchanged tax group, compared as trimmed text, is never passed on.
    startTaxGroup_ = tax;
    if (taxText.isEmpty() || taxText == startText)
        return;
    if (!ask(QStringLiteral("Poreska amortizaciona grupa je promenjena.\r\nTreba li promeniti poresku amort.grupu i "
                            "svim osnovnim sredstvima\r\nkoja pripadaju grupi: \r\n") +
             groupName() + QStringLiteral(" ?")))
        return;
    auto* cx = forms::formContext();
    if (!cx)
        return;
    // On failure, the user is told to change the assets' tax groups by hand.
    if (!setAssetsTaxGroup(*cx, id, tax))
        showMessage(base::MessageKind::Error, QStringLiteral("Azuriranje osnovnih sredstava nije uspelo!\r\nMoracete "
                                                           "sami da im promenite poreske amort.grupe"));
}

void TfrmGrupaEdit::DeleteRecord(const QString&)
{
    // Nothing happens without a current row.
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->currentRow() < 0)
        return;
    // Same ownership rule as detailEntered: another branch's group cannot be deleted.
    const int owner = static_cast<int>(qryDetalj->fieldByName(QStringLiteral("EKSPID")).asInteger());
    if (owner != 0 && owner != currentBranch()) {
        showMessage(base::MessageKind::Error,
                    QStringLiteral("Prikazani podataka ne pripada Vasoj ekspozituri!\n\rBrisanje nije dozvoljeno!"));
        return;
    }
    const int kind = groupKind();
    if (kind == 5 || kind == 6 || kind == 8) {
        showMessage(base::MessageKind::Error, QStringLiteral("Brisanje ove grupe nije dozvoljeno!"));
        return;
    }
    auto* cx = forms::formContext();
    const QString id = groupId();
    if (cx) {
        // A kind 7 group in use by OS rows is kept, and for every kind, use in PPGRUPAVPC also
        // blocks deletion. Without a form context, these counts are skipped.
        if (kind == 7 && countGroupRows(*cx, "OS", id) > 0) {
            showMessage(base::MessageKind::Warning,
                        QStringLiteral("Grupa se koristi za osnovna sredstva. Brisanje nije dozvoljeno."));
            return;
        }
        if (countGroupRows(*cx, "PPGRUPAVPC", id) > 0) {
            showMessage(base::MessageKind::Warning,
                        QStringLiteral("Grupa se koristi za formiranje prodajnih cena. Brisanje nije dozvoljeno."));
            return;
        }
    }
    // The base delete receives the prompt text "[id] name".
    TpraEdit::DeleteRecord(QStringLiteral("Obrisati grupu: [") + id + QStringLiteral("] ") + groupName());
}

void TfrmGrupaEdit::moveToChosenGroup()
{
    auto* cx = forms::formContext();
    const QString from = groupId();
    const QString to = cobPrenos->currentData().toString();
    // Needs a context, a group and a different target.
    if (!cx || from.isEmpty() || to.isEmpty() || to == from)
        return;
    if (!ask(QStringLiteral("Sigurno zelite da sve artikle\r\nkoji pripadaju grupi ") + groupName() +
             QStringLiteral("\r\nprebacite na grupu ") + cobPrenos->currentText() +
             QStringLiteral("?\r\n\r\n* Izmenjenim ariklima ce biti obrisana informacija o podgrupi!")))
        return;
    // A non-empty text from moveGroupContents is the failure message, and nothing is refreshed in
    // that case.
    const QString error = moveGroupContents(*cx, from, to);
    if (!error.isEmpty()) {
        showMessage(base::MessageKind::Error, error);
        return;
    }
    showMessage(base::MessageKind::Information, QStringLiteral("Izmena je uspesno zavrsena!"));
    if (db::Dataset* list = dsLista()) {
        // Re-reads the list's current row after the move; a failed re-read is ignored.
        try {
            if (list->isActive() && list->currentRow() >= 0)
                list->refreshRecord();
        } catch (...) {
            // A read: the list row shows its old values until the next refresh.
        }
    }
    // The current page is reopened after the move.
    loadPage(PageControl->currentIndex());
}

void TfrmGrupaEdit::writeMargin(bool onlyZero)
{
    auto* cx = forms::formContext();
    if (!cx || !qryDetalj || !qryDetalj->isActive() || qryDetalj->currentRow() < 0)
        return;
    const db::Field& marza = qryDetalj->fieldByName(QStringLiteral("MARZA"));
    // Formats the margin to two decimals, then strips trailing zeros and a bare point: 12.50
    // becomes "12.5", 20.00 becomes "20", and 0.00 becomes "0".
    QString shown = QString::number(marza.asDouble(), 'f', 2);
    while (shown.contains(QLatin1Char('.')) && (shown.endsWith(QLatin1Char('0')) || shown.endsWith(QLatin1Char('.'))))
        shown.chop(1);
    const QString id = groupId();
    if (!ask(QStringLiteral("Da li zelite da upisete marzu: ") + shown + QStringLiteral("%\r\niz grupe: [") + id +
             QStringLiteral("]- ") + groupName() + QStringLiteral("\r\nsvim artiklima koji pripadaju toj grupi") +
             (onlyZero ? QStringLiteral(" a trenutno imaju marzu: 0% ?") : QStringLiteral(" ?"))))
        return;
    // The field's value is passed, and onlyZero limits the write to items whose margin is 0. An
    // empty result text means success.
    const QString error = writeGroupMargin(*cx, id, marza.value(), onlyZero);
    if (error.isEmpty())
        showMessage(base::MessageKind::Information, QStringLiteral("Upis marzi je zavrsen!"));
    else
        showMessage(base::MessageKind::Error, QStringLiteral("Nije uspeo upis marzi!\r\n") + error);
}

void TfrmGrupaEdit::showEvent(QShowEvent* event)
{
    TpraEdit::showEvent(event);
    // The lists are re-read on every show, after the base handling.
    loadGroupLists();
}

}  // namespace os::assets
