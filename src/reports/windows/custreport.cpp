/*
 * Manages which customised report definition stands in for each standard report, along with its
 * copy count and page grid size. The upper grid lists standard reports from the configuration
 * database; its calculated fields come from choices_, read from the working database, and sizes_,
 * read from the configuration database. The lower grid holds customised definitions, reopened for
 * the current upper row by matching REPORTID to LINKREPID, and only their column and row counts
 * can be edited. The command buttons write through writeChoice, which rereads choices_ and
 * refreshes the upper grid. An export dock, offered to the administrator, copies the choices of
 * the shown upper rows into the databases of other aliases.
 */
#include "reports/windows/custreport.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "base/interaction.h"
#include "base/progress.h"
#include "db/connections.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "db/sqlbuilder.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/griddelegate.h"
#include "forms/pratabelaenv.h"
#include "shell/windowregistry.h"

namespace os::reports {

namespace {

namespace Text {
const QString kCaption = QStringLiteral("Administracija izvestaja izvestaja");
const QString kNoKind = QStringLiteral("<nevezani za vrstu dokumenta>");
const QString kBadSize =
    QStringLiteral("Broj redova i kolona mora biti ili veci od nule ili dve nule (nema redova i kolona)");
const QString kExportQuestion =
    QStringLiteral("Da li zelite da prikazani izbori podrazumevanih izvestaja\r\nbudu prepisani u izabrane baze?");
const QString kExportTitle = QStringLiteral("Eksport podrazumevanih izvestaja");
const QString kOnlyAdministrator = QStringLiteral("Samo SYSDBA moze zadati ovu komandu!");
const QString kNoAlias = QStringLiteral("Baza izabranog aliasa nije pronadjena: ");
}  // namespace Text


// Clearing first drops parameters that the previous statement bound and the new one may not use.
void bindAll(db::SqlDataset& ds, const BoundSql& bound)
{
    ds.setSelectSql(bound.sql);
    ds.clearParams();
    for (const auto& [name, value] : bound.params)
        ds.setParam(QString::fromStdString(name), value);
}

// Nothing for a missing, closed or empty dataset, an unknown field, or a value fb::toInt cannot
// turn into an integer.
std::optional<std::int64_t> intOf(const db::Dataset* ds, const QString& field)
{
    if (!ds || !ds->isActive() || ds->currentRow() < 0)
        return std::nullopt;
    db::Field* f = ds->findField(field);
    return f ? fb::toInt(f->value()) : std::nullopt;
}

// The grid's own cells, bold on the rows the window names.
class BoldRowDelegate : public forms::GridDelegate {
public:
    // bold_ is asked for each painted cell with its model row; the option is copied so the bold
    // font stays on that cell.
    BoldRowDelegate(forms::DbGrid* grid, std::function<bool(int)> bold) : GridDelegate(grid), bold_(std::move(bold)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        if (bold_(index.row()))
            o.font.setBold(true);
        GridDelegate::paint(painter, o, index);
    }

private:
    std::function<bool(int)> bold_;
};

void showError(const std::exception& e)
{
    base::Interaction::current().message(base::MessageKind::Error, QString::fromStdString(e.what()));
}

}  // namespace

// sectionName is set before loadSettings so that the settings are read under that section.
TfrmCustReport::TfrmCustReport(QWidget* owner, forms::TCaller* caller) : TpraDveTabele(owner, caller)
{
    setObjectName(QStringLiteral("frmCustReport"));
    sectionName = QStringLiteral("CustReports");
    loadSettings();
    setWindowTitle(Text::kCaption);

    cobTip = new QComboBox(filterPanel());
    cobTip->setObjectName(QStringLiteral("cobTip"));
    cobTip->addItems(reportTypeEntries());
    cobVrstaDok = new QComboBox(filterPanel());
    cobVrstaDok->setObjectName(QStringLiteral("cobVrstaDok"));
    btnFilter = new QPushButton(QStringLiteral("Filter"), filterPanel());
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    // Disabled until a list changes and again after each OpenData, so it shows that the grids do
    // not match the lists.
    btnFilter->setEnabled(false);
    filterLayout()->addWidget(cobTip);
    filterLayout()->addWidget(cobVrstaDok);
    filterLayout()->addWidget(btnFilter);
    // The filter applies once a list has been closed up on a new entry.
    for (QComboBox* box : {cobTip, cobVrstaDok})
        connect(box, qOverload<int>(&QComboBox::activated), this, [this] { btnFilter->setEnabled(true); });
    connect(btnFilter, &QPushButton::clicked, this, [this] { OpenData(); });
    // Filled after the connections above; its signal blocker keeps the filling itself from
    // touching the filter button.
    fillKinds();

    auto* commands = new QWidget(filterPanel());
    commands->setObjectName(QStringLiteral("pnlKomande"));
    auto* cl = new QVBoxLayout(commands);
    cl->setContentsMargins(0, 0, 0, 0);
    sbIzaberiDrugi = new QPushButton(QStringLiteral("Postavi ovaj izvestaj za podrazumevani"), commands);
    sbIzaberiDrugi->setObjectName(QStringLiteral("sbIzaberiDrugi"));
    sbIzaberiStandardni = new QPushButton(QStringLiteral("Postavi standardni izvestaj za podrazumevani"), commands);
    sbIzaberiStandardni->setObjectName(QStringLiteral("sbIzaberiStandardni"));
    auto* copies = new QHBoxLayout;
    sbBrojKopija = new QPushButton(QStringLiteral("Postavi broj kopija na"), commands);
    sbBrojKopija->setObjectName(QStringLiteral("sbBrojKopija"));
    seBrojKopija = new QSpinBox(commands);
    seBrojKopija->setObjectName(QStringLiteral("seBrojKopija"));
    // Copy counts written by postaviBrojKopija stay within 1 to 10.
    seBrojKopija->setRange(1, 10);
    seBrojKopija->setValue(1);
    copies->addWidget(sbBrojKopija);
    copies->addWidget(seBrojKopija);
    cl->addWidget(sbIzaberiDrugi);
    cl->addWidget(sbIzaberiStandardni);
    cl->addLayout(copies);
    filterLayout()->addWidget(commands);
    connect(sbIzaberiDrugi, &QPushButton::clicked, this, [this] { izaberiDrugi(); });
    connect(sbIzaberiStandardni, &QPushButton::clicked, this, [this] { izaberiStandardni(); });
    connect(sbBrojKopija, &QPushButton::clicked, this, [this] { postaviBrojKopija(); });

    // Upper grid: the standard reports with the working database's choices.
    qryCustReport = forms::makeConfigDataset(this);
    // makeConfigDataset can return null; every later use of qryCustReport checks for it.
    if (qryCustReport) {
        qryCustReport->setObjectName(QStringLiteral("qryCustReport"));
        // Bound first with no type code and no kind reports; OpenData rebinds it with the lists'
        // filter.
        bindAll(*qryCustReport, standardReportsSql(QString(), {}));
        qryCustReport->setKeyFields(QStringLiteral("REPORTID"));
        qryCustReport->setReadOnly(true);
        // The four calculated fields hold values only where the onCalcFields hook below sets them.
        qryCustReport->addCalculatedField(QStringLiteral("CUST_REPID"), db::FieldType::Integer);
        qryCustReport->addCalculatedField(QStringLiteral("BrojKopija"), db::FieldType::Integer);
        qryCustReport->addCalculatedField(QStringLiteral("BrojKolona"), db::FieldType::Integer);
        qryCustReport->addCalculatedField(QStringLiteral("BrojRedova"), db::FieldType::Integer);
        // Per row: without a REPORTID or a choice, all four fields stay empty. Sizes are looked up
        // by the chosen definition's id, so standard 12 with custRepId 40 shows the counts of
        // REPORT row 40.
        qryCustReport->hooks.onCalcFields += [this](db::Dataset& ds) {
            const auto id = fb::toInt(ds.fieldByName(QStringLiteral("REPORTID")).value());
            const auto choice = id ? choiceOf(*id) : std::nullopt;
            if (!choice)
                return;
            if (choice->custRepId)
                ds.fieldByName(QStringLiteral("CUST_REPID")).setInteger(*choice->custRepId);
            ds.fieldByName(QStringLiteral("BrojKopija")).setInteger(choice->copies);
            if (choice->custRepId)
                if (auto it = sizes_.find(*choice->custRepId); it != sizes_.end()) {
                    // Either count can be null in sizes_, and then its cell stays empty.
                    if (it->second.first)
                        ds.fieldByName(QStringLiteral("BrojKolona")).setInteger(*it->second.first);
                    if (it->second.second)
                        ds.fieldByName(QStringLiteral("BrojRedova")).setInteger(*it->second.second);
                }
        };
        setDataset(qryCustReport);
    }
    dbgTabela->addColumn(QStringLiteral("REPORTID"), QStringLiteral("ID"));
    dbgTabela->addColumn(QStringLiteral("TITLE"), QStringLiteral("Naziv osnovnog"), 250);
    dbgTabela->addColumn(QStringLiteral("DESCRIPTION"), QStringLiteral("Opis osnovnog"), 300);
    dbgTabela->addColumn(QStringLiteral("CUST_REPID"), QStringLiteral("Izabrani izvestaj"));
    dbgTabela->addColumn(QStringLiteral("BrojKopija"), QStringLiteral("Broj kopija"));
    dbgTabela->addColumn(QStringLiteral("BrojKolona"), QStringLiteral("Broj kolona"));
    dbgTabela->addColumn(QStringLiteral("BrojRedova"), QStringLiteral("Broj redova"));
    dbgTabela->setReadOnly(true);
    // Bold marks standard rows whose choice points to a different definition.
    dbgTabela->setItemDelegate(new BoldRowDelegate(dbgTabela, [this](int row) { return rowIsCustomised(row); }));

    // Lower grid: the customised definitions, only their sizes editable.
    qryTabela2 = forms::makeConfigDataset(this);
    if (qryTabela2) {
        qryTabela2->setObjectName(QStringLiteral("qryTabela2"));
        bindAll(*qryTabela2, customisedReportsSql({}));
        qryTabela2->setKeyFields(QStringLiteral("REPORTID"));
        // The WHERE uses the key as read, through OLD_REPORTID.
        qryTabela2->setUpdateSql(QStringLiteral("UPDATE REPORT\nSET\nDESCRIPTION = :DESCRIPTION,\n"
                                                "BROJ_REDOVA = :BROJ_REDOVA,\nBROJ_KOLONA = :BROJ_KOLONA\n"
                                                "WHERE\nREPORTID = :OLD_REPORTID"));
        for (const char* name : {"BROJ_KOLONA", "BROJ_REDOVA"})
            qryTabela2->defineField(QString::fromLatin1(name)).setDisplayFormat(QStringLiteral("###"));
        qryTabela2->hooks.beforePost += [](db::Dataset& ds) {
            // validReportSize decides; returning false refuses the post after the message.
            if (validReportSize(fb::toInt(ds.fieldByName(QStringLiteral("BROJ_REDOVA")).value()),
                                fb::toInt(ds.fieldByName(QStringLiteral("BROJ_KOLONA")).value())))
                return true;
            base::Interaction::current().message(base::MessageKind::Information, Text::kBadSize);
            return false;
        };
        // Not inside the post itself: re-reading the upper grid re-opens this one.
        qryTabela2->hooks.afterPost += [this](db::Dataset&) {
            QTimer::singleShot(0, this, [this] {
                // sizes_ is reread before the upper grid reopens, because its calculated fields
                // read sizes_ during that reopen.
                readSizes();
                refreshUpper();
            });
        };
    }
    // Called even when qryTabela2 is null.
    setDetailDataset(qryTabela2);
    dbgTabela2->addColumn(QStringLiteral("REPORTID"), QStringLiteral("ID")).setReadOnly(true);
    dbgTabela2->addColumn(QStringLiteral("TITLE"), QStringLiteral("Naziv"), 250).setReadOnly(true);
    dbgTabela2->addColumn(QStringLiteral("DESCRIPTION"), QStringLiteral("Opis"), 300).setReadOnly(true);
    dbgTabela2->addColumn(QStringLiteral("BROJ_KOLONA"), QStringLiteral("Broj kolona"));
    dbgTabela2->addColumn(QStringLiteral("BROJ_REDOVA"), QStringLiteral("Broj redova"));
    // Only the two size columns remain editable; insert and delete are turned off below.
    dbgTabela2->setReadOnly(false);
    dbgTabela2->setAllowInsert(false);
    dbgTabela2->setAllowDelete(false);
    // Bold marks the definition that the current upper row's choice points to.
    dbgTabela2->setItemDelegate(new BoldRowDelegate(dbgTabela2, [this](int row) { return rowIsChosen(row); }));
    // Nothing of the list's own insert and delete applies here.
    btnNew->setVisible(false);
    btnDelete->setVisible(false);
    mnuNew->setVisible(false);
    mnuDelete->setVisible(false);

    // The export tool window, for the database administrator only.
    mnuExportUOstaleAliase = new QAction(QStringLiteral("Export podesavanja u ostale baze"), this);
    mnuExportUOstaleAliase->setObjectName(QStringLiteral("mnuExportUOstaleAliase"));
    mnuExportUOstaleAliase->setCheckable(true);
    mnuAkcijeMenu->addAction(mnuExportUOstaleAliase);
    // Decided once here, from the login at construction; showExport and exportChoices check again.
    mnuExportUOstaleAliase->setVisible(isAdministrator());
    connect(mnuExportUOstaleAliase, &QAction::triggered, this, [this](bool on) { showExport(on); });

    dockExport = new QDockWidget(QStringLiteral("  Izaberite aliase"), this);
    dockExport->setObjectName(QStringLiteral("dockExport"));
    auto* panel = new QWidget(dockExport);
    auto* pl = new QVBoxLayout(panel);
    chkAliasi = new QListWidget(panel);
    chkAliasi->setObjectName(QStringLiteral("chkAliasi"));
    chkAliasi->setContextMenuPolicy(Qt::CustomContextMenu);
    btnExport = new QPushButton(QStringLiteral("Eksportuj u izabrane baze"), panel);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    pl->addWidget(chkAliasi);
    pl->addWidget(btnExport);
    dockExport->setWidget(panel);
    addDockWidget(Qt::RightDockWidgetArea, dockExport);
    dockExport->hide();
    connect(btnExport, &QPushButton::clicked, this, [this] { exportChoices(); });
    // Closing the dock by its own button unticks the action as well.
    connect(dockExport, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible)
            mnuExportUOstaleAliase->setChecked(false);
    });

    ppmAliasi = new QMenu(chkAliasi);
    ppmAliasi->setObjectName(QStringLiteral("ppmAliasi"));
    // Only ever ticks items, never unticks; an empty test ticks every item.
    auto checkWhere = [this](const std::function<bool(const QString&)>& test) {
        for (int i = 0; i < chkAliasi->count(); ++i) {
            QListWidgetItem* item = chkAliasi->item(i);
            if (!test || test(item->text()))
                item->setCheckState(Qt::Checked);
        }
    };
    mnuUkljuciSve = ppmAliasi->addAction(QStringLiteral("Ukljuci sve aliase"));
    mnuUkljuciSve->setObjectName(QStringLiteral("mnuUkljuciSve"));
    connect(mnuUkljuciSve, &QAction::triggered, this, [checkWhere] { checkWhere({}); });
    mnuIskljuciSve = ppmAliasi->addAction(QStringLiteral("Iskljuci sve aliase"));
    mnuIskljuciSve->setObjectName(QStringLiteral("mnuIskljuciSve"));
    connect(mnuIskljuciSve, &QAction::triggered, this, [this] {
        for (int i = 0; i < chkAliasi->count(); ++i)
            chkAliasi->item(i)->setCheckState(Qt::Unchecked);
    });
    mnuUkljuciIstuGodinu = ppmAliasi->addAction(QStringLiteral("Ukljuci sve iz iste godine"));
    mnuUkljuciIstuGodinu->setObjectName(QStringLiteral("mnuUkljuciIstuGodinu"));
    connect(mnuUkljuciIstuGodinu, &QAction::triggered, this, [this, checkWhere] {
        auto* cx = forms::formContext();
        // Without a context or a business year nothing is ticked.
        const int year = cx ? cx->login.businessYear : 0;
        if (year > 0)
            checkWhere([year](const QString& text) { return text.contains(QString::number(year)); });
    });
    mnuUkljuciIstuFirmu = ppmAliasi->addAction(QStringLiteral("Ukljuci sve od iste firme"));
    mnuUkljuciIstuFirmu->setObjectName(QStringLiteral("mnuUkljuciIstuFirmu"));
    connect(mnuUkljuciIstuFirmu, &QAction::triggered, this, [this, checkWhere] {
        auto* cx = forms::formContext();
        if (!cx)
            return;
        QString firm = QString::fromStdString(cx->db.aliasName());
        const int year = cx->login.businessYear;
        // The firm part is the alias text before the year: with year 2023, the alias "Shop 2023"
        // gives "Shop". It is then matched anywhere in each entry's text, ignoring case.
        if (year > 0 && firm.contains(QString::number(year)))
            firm = firm.left(firm.indexOf(QString::number(year)));
        firm = firm.trimmed();
        if (!firm.isEmpty())
            checkWhere([firm](const QString& text) { return text.contains(firm, Qt::CaseInsensitive); });
    });
    connect(chkAliasi, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ppmAliasi->popup(chkAliasi->viewport()->mapToGlobal(at)); });
}

TfrmCustReport::~TfrmCustReport() = default;

void TfrmCustReport::open(QWidget* parent)
{
    // A modal form on the stack, living only while exec runs.
    TfrmCustReport form(parent);
    form.cobTip->setCurrentIndex(0);
    form.SetSortIndex(0);
    form.exec();
}

void TfrmCustReport::openForKind(QWidget* parent, int kind)
{
    TfrmCustReport form(parent);
    form.cobTip->setCurrentIndex(0);
    // Looks the kind up by item data; an unknown kind leaves the first entry, whose data -1 means
    // no kind filter.
    const int at = form.cobVrstaDok->findData(kind);
    if (at >= 0)
        form.cobVrstaDok->setCurrentIndex(at);
    form.SetSortIndex(0);
    form.exec();
}

bool TfrmCustReport::isAdministrator() const
{
    auto* cx = forms::formContext();
    // Only a login whose user id is 0 counts as administrator.
    return cx && cx->login.userId == 0;
}

void TfrmCustReport::fillKinds()
{
    const QSignalBlocker block(cobVrstaDok);
    cobVrstaDok->clear();
    // This entry is always present, even with no connection or a failed read, so the list is never
    // empty.
    cobVrstaDok->addItem(Text::kNoKind, -1);
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected())
        return;
    try {
        fb::Statement st(cx->db.work().read(), "SELECT VRDOK, NAZIVDOK FROM VRSTADOK ORDER BY VRDOK");
        st.open();
        while (st.fetch()) {
            const auto kind = st.getInt("VRDOK");
            // Rows with a null VRDOK are skipped.
            if (!kind)
                continue;
            cobVrstaDok->addItem(QString::number(*kind) + QStringLiteral(" - ") +
                                     QString::fromStdString(st.getText("NAZIVDOK").value_or("")).trimmed(),
                                 static_cast<int>(*kind));
        }
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TfrmCustReport::readChoices()
{
    // Cleared first, so with no connection every calculated field reads empty.
    choices_.clear();
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected())
        return;
    try {
        for (const ReportChoice& c : readReportChoices(cx->db.work().read()))
            choices_[c.reportId] = c;
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TfrmCustReport::readSizes()
{
    sizes_.clear();
    auto* cx = forms::formContext();
    if (!cx || !cx->db.config().connected())
        return;
    try {
        // Every REPORT row is read, not just the shown ones; rows with a null REPORTID are
        // skipped.
        fb::Statement st(cx->db.config().read(), "select REPORTID, BROJ_KOLONA, BROJ_REDOVA from REPORT");
        st.open();
        while (st.fetch())
            if (auto id = st.getInt("REPORTID"))
                sizes_[*id] = {st.getInt("BROJ_KOLONA"), st.getInt("BROJ_REDOVA")};
    } catch (const std::exception& e) {
        showError(e);
    }
}

std::optional<ReportChoice> TfrmCustReport::choiceOf(std::int64_t reportId) const
{
    auto it = choices_.find(reportId);
    if (it == choices_.end())
        return std::nullopt;
    return it->second;
}

bool TfrmCustReport::rowIsCustomised(int row) const
{
    if (!qryCustReport || row < 0 || row >= qryCustReport->rowCount())
        return false;
    const auto id = fb::toInt(qryCustReport->value(row, qryCustReport->fieldByName(QStringLiteral("REPORTID")).index()));
    const auto choice = id ? choiceOf(*id) : std::nullopt;
    // A custRepId equal to the row's own id means the standard report itself is chosen: row 12
    // with custRepId 12 is plain, with 40 it is bold.
    return choice && choice->custRepId && *choice->custRepId != *id;
}

bool TfrmCustReport::rowIsChosen(int row) const
{
    if (!qryTabela2 || !qryTabela2->isActive() || row < 0 || row >= qryTabela2->rowCount())
        return false;
    // Compares against the upper grid's current row, so the lower grid must be repainted whenever
    // that row or choices_ changes.
    const auto standard = currentStandard();
    const auto choice = standard ? choiceOf(*standard) : std::nullopt;
    const auto id = fb::toInt(qryTabela2->value(row, qryTabela2->fieldByName(QStringLiteral("REPORTID")).index()));
    return choice && choice->custRepId && id && *choice->custRepId == *id;
}

std::optional<std::int64_t> TfrmCustReport::currentStandard() const
{
    return intOf(qryCustReport, QStringLiteral("REPORTID"));
}

std::optional<std::int64_t> TfrmCustReport::currentCustomised() const
{
    return intOf(qryTabela2, QStringLiteral("REPORTID"));
}

bool TfrmCustReport::OpenData()
{
    btnFilter->setEnabled(false);
    if (!qryCustReport)
        return false;
    auto* cx = forms::formContext();
    std::vector<std::int64_t> kindReports;
    // -1 when the entry has no valid data; only kinds of 0 or more are looked up.
    const int kind = cobVrstaDok->currentData().isValid() ? cobVrstaDok->currentData().toInt() : -1;
    if (cx && kind >= 0) {
        try {
            kindReports = kindReportNumbers(cx->db.work().read(), kind);
        } catch (const std::exception& e) {
            showError(e);
        }
    }
    // Reread before the statement opens, so the calculated fields use fresh choices and sizes.
    readChoices();
    readSizes();
    BoundSql standard = standardReportsSql(reportTypeCode(cobTip->currentText()), kindReports);
    // The order chosen in the sort list (already in the statement) stays
    // when the filter is applied again.
    if (const QString order = db::orderByOf(qryCustReport->selectSql()); !order.isEmpty()) {
        const qsizetype at = standard.sql.lastIndexOf(QLatin1String("order by"), -1, Qt::CaseInsensitive);
        if (at >= 0)
            standard.sql = standard.sql.left(at).trimmed() + order;
    }
    bindAll(*qryCustReport, standard);
    if (qryTabela2) {
        std::vector<int> customers;
        // The customer list stays empty unless the login names an installation customer above
        // zero.
        if (cx && cx->login.installationCustomer > 0)
            customers = customerNumbers(db::relatedCustomers(*cx, cx->login.installationCustomer,
                                                             db::RelatedKind::Report));
        bindAll(*qryTabela2, customisedReportsSql(customers));
    }
    bool ok = false;
    try {
        // A failing open shows the error and returns false, but OpenDetail still runs.
        ok = TpraDveTabele::OpenData();
    } catch (const std::exception& e) {
        showError(e);
    }
    OpenDetail();
    return ok;
}

void TfrmCustReport::OpenDetail()
{
    // Also resets the copy spin box to the current row's choice, or 1 when there is none.
    reopenDetailBy(qryCustReport, QStringLiteral("REPORTID"), QStringLiteral("LINKREPID"));
    const auto id = currentStandard();
    const auto choice = id ? choiceOf(*id) : std::nullopt;
    seBrojKopija->setValue(choice ? choice->copies : 1);
}

void TfrmCustReport::refreshUpper()
{
    if (!qryCustReport || !qryCustReport->isActive())
        return;
    const auto id = currentStandard();
    // Reopening runs the calc hook again on every row with the current choices_ and sizes_, and
    // locate returns to the row that was current.
    qryCustReport->close();
    qryCustReport->open();
    if (id)
        qryCustReport->locate(QStringLiteral("REPORTID"), {fb::Value{*id}});
    // Repaints the lower grid so its bold row follows the new choice.
    dbgTabela2->viewport()->update();
}

bool TfrmCustReport::writeChoice(const std::function<bool(fb::Transaction&)>& change)
{
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected())
        return false;
    bool written = false;
    try {
        db::WriteScope scope(cx->db.work());
        // Commit runs after change returns, whether it returned true or false; an exception skips
        // it, shows the error and returns false.
        written = change(scope.transaction());
        scope.commit();
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    // Only a true result rereads the choices and refreshes the upper grid.
    if (written) {
        readChoices();
        refreshUpper();
    }
    return written;
}

bool TfrmCustReport::izaberiDrugi()
{
    const auto standard = currentStandard();
    const auto chosen = currentCustomised();
    // Needs a current row in both grids.
    if (!standard || !chosen)
        return false;
    return writeChoice([&](fb::Transaction& tr) { return setReportChoice(tr, *standard, *chosen); });
}

bool TfrmCustReport::izaberiStandardni()
{
    const auto standard = currentStandard();
    if (!standard)
        return false;
    // Pointing the standard report at itself; OpenDetail then refreshes the lower grid and the
    // copy spin box.
    const bool written = writeChoice([&](fb::Transaction& tr) { return setReportChoice(tr, *standard, *standard); });
    OpenDetail();
    return written;
}

bool TfrmCustReport::postaviBrojKopija()
{
    const auto standard = currentStandard();
    if (!standard)
        return false;
    const int copies = seBrojKopija->value();
    // Writes the spin box value for the current standard report.
    return writeChoice([&](fb::Transaction& tr) { return setReportCopies(tr, *standard, copies); });
}

void TfrmCustReport::fillAliases()
{
    chkAliasi->clear();
    auto* cx = forms::formContext();
    if (!cx || !cx->db.config().connected())
        return;
    const QString inUse = QString::fromStdString(cx->db.aliasName()).trimmed();
    try {
        fb::Statement st(cx->db.config().read(), "select ID, IME from ALIAS order by IME");
        st.open();
        while (st.fetch()) {
            const QString name = QString::fromStdString(st.getText("IME").value_or("")).trimmed();
            // The alias in use is left out, ignoring case.
            if (name.compare(inUse, Qt::CaseInsensitive) == 0)
                continue;
            auto* item = new QListWidgetItem(
                QStringLiteral("[") + QString::number(st.getInt("ID").value_or(0)) + QStringLiteral("] - ") + name,
                chkAliasi);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TfrmCustReport::showExport(bool show)
{
    // A non-administrator gets the message and the action is unticked again.
    if (show && !isAdministrator()) {
        base::Interaction::current().message(base::MessageKind::Information, Text::kOnlyAdministrator);
        mnuExportUOstaleAliase->setChecked(false);
        return;
    }
    // The list is refilled only when the dock goes from hidden to shown, so ticks survive repeated
    // shows.
    if (show && dockExport->isHidden())
        fillAliases();
    mnuExportUOstaleAliase->setChecked(show);
    dockExport->setVisible(show);
}

// Returns -1 on refusal, a missing context or closed grid, cancel, or the first failing database;
// otherwise it returns how many databases were written.
int TfrmCustReport::exportChoices()
{
    auto& ui = base::Interaction::current();
    // Other companies' databases are written under the administrator account.
    if (!isAdministrator()) {
        ui.message(base::MessageKind::Information, Text::kOnlyAdministrator);
        return -1;
    }
    auto* cx = forms::formContext();
    if (!cx || !qryCustReport || !qryCustReport->isActive())
        return -1;
    if (!ui.confirm(Text::kExportQuestion))
        return -1;
    std::vector<ReportChoice> shown;
    // Only the upper grid's current rows that have a choice are exported.
    for (int r = 0; r < qryCustReport->rowCount(); ++r) {
        const auto id = fb::toInt(qryCustReport->value(r, qryCustReport->fieldByName(QStringLiteral("REPORTID")).index()));
        if (auto choice = id ? choiceOf(*id) : std::nullopt)
            shown.push_back(*choice);
    }
    int done = 0;
    {
        base::ProgressGuard guard;
        base::showProgress(Text::kExportTitle, QString(), false, true, 0, chkAliasi->count());
        for (int i = 0; i < chkAliasi->count(); ++i) {
            QListWidgetItem* item = chkAliasi->item(i);
            if (item->checkState() == Qt::Checked) {
                base::stepProgress(item->text(), false);
                try {
                    const auto aliasId = aliasIdOfEntry(item->text());
                    const auto path = aliasId ? aliasPath(cx->db.config().read(), *aliasId) : std::nullopt;
                    if (!path)
                        throw std::runtime_error((Text::kNoAlias + item->text()).toStdString());
                    fb::ConnectParams params;
                    params.database = *path;
                    // Each target is attached with the configuration connection's user, password
                    // and role.
                    const db::Credentials admin = cx->db.config().credentials();
                    params.user = admin.user;
                    params.password = admin.password;
                    params.role = admin.role;
                    fb::Attachment target = fb::Attachment::attach(params);
                    exportReportChoices(target, shown);
                    target.detach();
                    ++done;
                } catch (const std::exception& e) {
                    // An unreachable database ends the export there.
                    base::hideProgress();
                    showError(e);
                    OpenDetail();
                    return -1;
                }
            }
            base::stepProgress(QString(), true);
        }
    }
    // Reopens the lower grid and resets the copy spin box after the export.
    OpenDetail();
    return done;
}

void registerCustReportWindow()
{
    // Registers open under the name mnuCustReport.
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuCustReport"), &TfrmCustReport::open);
}

}  // namespace os::reports
