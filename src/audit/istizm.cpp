/*
 * A window that lists ISTORIJA rows for chosen objects in readable words, with a filter dock, a
 * dock of the current object's data, and printing through a report. Nothing is read when it is
 * built; the first show loads users, adds the caller's object row when none was added, restores
 * the dock's settings and runs OpenData. OpenData counts rows for the progress bar, reads them,
 * drops those the change-kind list rejects, and decorates the rest with one HistoryDecorator so
 * its cache spans the run. It appends them to rxIstorija, which both the grid and the report read.
 * Filter edits re-enable "Filtriraj", and moving through rxIstorija refills the data dock.
 */
#include "audit/istizm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QEventLoop>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/connections.h"
#include "db/dbcontext.h"
#include "db/memdataset.h"
#include "base/progress.h"
#include "platform/settings.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/screenplace.h"
#include "forms/dbgrid.h"
#include "forms/framedatumi.h"
#include "forms/pratabelaenv.h"
#include "reports/windowreports.h"
#include "shell/windowregistry.h"

namespace os::audit {

namespace {

// The per-user settings group where the data dock's visibility and placement are kept.
const QString kSettings = QStringLiteral("Software\\TARVO Computers\\VUZ\\frmIstIzm");
// The report definition number handed to the report runner.
constexpr int kHistoryReport = 228;

// Values that are not timestamps, null included, give an invalid QDateTime; fractions of a second
// are dropped.
QDateTime toDateTime(const fb::Value& v)
{
    if (const auto* ts = std::get_if<fb::Timestamp>(&v)) {
        const QDate d(int(ts->date.year()), int(unsigned(ts->date.month())), int(unsigned(ts->date.day())));
        return QDateTime(d, QTime(ts->time.hours, ts->time.minutes, ts->time.seconds));
    }
    return {};
}

fb::Value fromDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    fb::Timestamp ts;
    ts.date = fb::Date{std::chrono::year{d.year()}, std::chrono::month{unsigned(d.month())},
                       std::chrono::day{unsigned(d.day())}};
    // The fraction of a second is always 0, since QDateTime seconds are all that were read.
    ts.time = fb::Time{t.hour(), t.minute(), t.second(), 0};
    return ts;
}

// A null or unconvertible value gives "".
QString text(const fb::Value& v)
{
    return QString::fromStdString(fb::toText(v).value_or(""));
}

}  // namespace

TfrmIstIzm::TfrmIstIzm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmIstIzm"));
    setWindowTitle(QStringLiteral("Istorija Izmena"));
    // The window is not deleted on close, because showHistory and the menu entry create it on the
    // stack and exec returns only after the close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1000, 600);

    // Values are appended by position in OpenData, so this field order must match the order of
    // values there.
    rxIstorija = new db::MemDataset(this);
    rxIstorija->setObjectName(QStringLiteral("rxIstorija"));
    rxIstorija->addField(QStringLiteral("VrDok"), db::FieldType::Integer);
    rxIstorija->addField(QStringLiteral("BrDok"), db::FieldType::String, 20);
    rxIstorija->addField(QStringLiteral("PromenaID"), db::FieldType::Integer);
    rxIstorija->addField(QStringLiteral("OldValue"), db::FieldType::String, 150);
    rxIstorija->addField(QStringLiteral("NewValue"), db::FieldType::String, 150);
    rxIstorija->addField(QStringLiteral("Korisnik"), db::FieldType::String, 31);
    rxIstorija->addField(QStringLiteral("ObjekatNaziv"), db::FieldType::String, 40);
    rxIstorija->addField(QStringLiteral("KorisnikNaziv"), db::FieldType::String, 50);
    rxIstorija->addField(QStringLiteral("PromenaNaziv"), db::FieldType::String, 100);
    rxIstorija->addField(QStringLiteral("Vreme"), db::FieldType::Timestamp);
    rxIstorija->addField(QStringLiteral("IstorijaID"), db::FieldType::Integer);
    rxIstorija->open();

    // VrDok, Korisnik and IstorijaID are not shown in the grid but stay in the dataset for the
    // data dock and the report.
    dbgTabela = new forms::DbGrid(this);
    dbgTabela->setObjectName(QStringLiteral("dbgTabela"));
    dbgTabela->setDataset(rxIstorija);
    dbgTabela->clearColumns();
    dbgTabela->addColumn(QStringLiteral("Vreme"), QStringLiteral("Vreme"), 130);
    dbgTabela->addColumn(QStringLiteral("ObjekatNaziv"), QStringLiteral("Objekat"), 110);
    dbgTabela->addColumn(QStringLiteral("BrDok"), QStringLiteral("Broj"), 60);
    dbgTabela->addColumn(QStringLiteral("PromenaNaziv"), QStringLiteral("Promena"), 220);
    dbgTabela->addColumn(QStringLiteral("KorisnikNaziv"), QStringLiteral("Korisnik"), 130);
    dbgTabela->addColumn(QStringLiteral("OldValue"), QStringLiteral("Stara vrednost"), 160);
    dbgTabela->addColumn(QStringLiteral("NewValue"), QStringLiteral("Nova vrednost"), 160);
    dbgTabela->addColumn(QStringLiteral("PromenaID"), QStringLiteral("PromenaID"), 60);
    dbgTabela->setReadOnly(true);
    setCentralWidget(dbgTabela);

    // ---- Filter tool window ----
    auto* filterDock = new QDockWidget(QStringLiteral("Filter"), this);
    filterDock->setObjectName(QStringLiteral("DockFilter"));
    auto* filterBox = new QWidget(filterDock);
    auto* fl = new QVBoxLayout(filterBox);
    FrameDatumi = new forms::TFrameDatumi(filterBox);
    fl->addWidget(FrameDatumi);
    auto* form = new QFormLayout;
    cobKorisnik = new QComboBox(filterBox);
    cobKorisnik->setObjectName(QStringLiteral("cobKorisnik"));
    form->addRow(QStringLiteral("Korisnik"), cobKorisnik);
    cobVlasnik = new QComboBox(filterBox);
    cobVlasnik->setObjectName(QStringLiteral("cobVlasnik"));
    // The owner combo only shows the Owner passed in; it is disabled and filter() does not read
    // it.
    cobVlasnik->setEnabled(false);
    form->addRow(QStringLiteral("Vlasnik objekta"), cobVlasnik);
    fl->addLayout(form);
    clbSta = new QListWidget(filterBox);
    clbSta->setObjectName(QStringLiteral("clbSta"));
    // The items come from changeKindTexts, so item i is ChangeKindFilter::items[i] when kinds()
    // reads them.
    for (const QString& t : changeKindTexts()) {
        auto* item = new QListWidgetItem(t, clbSta);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    fl->addWidget(clbSta);
    // Column 0 holds the check state and, under UserRole, the kind; column 2 holds the number
    // under UserRole only when there is one. filter() and setObjectsChecked read these roles.
    dbgObjekat = new QTableWidget(0, 3, filterBox);
    dbgObjekat->setObjectName(QStringLiteral("dbgObjekat"));
    dbgObjekat->setHorizontalHeaderLabels({QStringLiteral("C"), QStringLiteral("Naziv"), QStringLiteral("Broj")});
    dbgObjekat->verticalHeader()->hide();
    dbgObjekat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgObjekat->setContextMenuPolicy(Qt::CustomContextMenu);
    fl->addWidget(dbgObjekat);
    btnFilter = new QPushButton(QStringLiteral("Filtriraj"), filterBox);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnFilter->setEnabled(false);
    fl->addWidget(btnFilter);
    filterDock->setWidget(filterBox);
    addDockWidget(Qt::LeftDockWidgetArea, filterDock);

    popObjekat = new QMenu(this);
    // The first argument selects rows: 0 every row, 1 rows with kind 0 or more, 2 rows of kind -5.
    popObjekat->addAction(QStringLiteral("Ukljuci sve"), this, [this] { setObjectsChecked(0, true); });
    popObjekat->addAction(QStringLiteral("Iskljuci sve"), this, [this] { setObjectsChecked(0, false); });
    popObjekat->addAction(QStringLiteral("Ukljuci dokumente"), this, [this] { setObjectsChecked(1, true); });
    popObjekat->addAction(QStringLiteral("Iskljuci dokumente"), this, [this] { setObjectsChecked(1, false); });
    popObjekat->addAction(QStringLiteral("Ukljuci naloge"), this, [this] { setObjectsChecked(2, true); });
    popObjekat->addAction(QStringLiteral("Iskljuci naloge"), this, [this] { setObjectsChecked(2, false); });
    connect(dbgObjekat, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popObjekat->popup(dbgObjekat->viewport()->mapToGlobal(p)); });

    // ---- Current data tool window ----
    dockPodaci = new QDockWidget(QStringLiteral("Trenutni podaci o objektu"), this);
    dockPodaci->setObjectName(QStringLiteral("DockGore"));
    auto* podaci = new QWidget(dockPodaci);
    auto* pl = new QVBoxLayout(podaci);
    dbgPodaci = new QTableWidget(0, 2, podaci);
    dbgPodaci->setObjectName(QStringLiteral("RxPodaci"));
    dbgPodaci->setHorizontalHeaderLabels({QStringLiteral("Naziv"), QStringLiteral("Vrednost")});
    dbgPodaci->verticalHeader()->hide();
    dbgPodaci->horizontalHeader()->setStretchLastSection(true);
    dbgPodaci->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl->addWidget(dbgPodaci);
    dbgStaroNovo = new QTableWidget(0, 1, podaci);
    dbgStaroNovo->setObjectName(QStringLiteral("RxStaroNovo"));
    dbgStaroNovo->setHorizontalHeaderLabels({QStringLiteral("Vrednost")});
    dbgStaroNovo->verticalHeader()->hide();
    dbgStaroNovo->horizontalHeader()->setStretchLastSection(true);
    dbgStaroNovo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl->addWidget(dbgStaroNovo);
    dockPodaci->setWidget(podaci);
    addDockWidget(Qt::TopDockWidgetArea, dockPodaci);

    // ---- Menus ----
    QMenu* akcije = menuBar()->addMenu(QStringLiteral("Akcije"));
    mnuPrikaziPodatke = akcije->addAction(QStringLiteral("Prikaži podatke"));
    mnuPrikaziPodatke->setObjectName(QStringLiteral("mnuPrikaziPodatke"));
    mnuPrikaziPodatke->setCheckable(true);
    mnuPrikaziPodatke->setChecked(true);
    connect(mnuPrikaziPodatke, &QAction::toggled, dockPodaci, &QDockWidget::setVisible);
    // visibilityChanged(false) also comes when the window hides or the dock is tabbed away; the
    // menu is unchecked only when the dock itself was hidden while the window is shown.
    connect(dockPodaci, &QDockWidget::visibilityChanged, this, [this](bool on) {
        if (!on && !dockPodaci->isVisible() && isVisible())
            mnuPrikaziPodatke->setChecked(false);
    });
    // Deleting history rows is not offered: "Brisanje istorije izmena ..." stays out.
    QMenu* stampa = menuBar()->addMenu(QStringLiteral("Štampa"));
    mnuPrint = stampa->addAction(QStringLiteral("Štampa"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPreview = stampa->addAction(QStringLiteral("Pregled štampe"));
    mnuPreview->setObjectName(QStringLiteral("mnuPreview"));
    connect(mnuPrint, &QAction::triggered, this, [this] { printReport(int(reports::ReportMode::Print)); });
    connect(mnuPreview, &QAction::triggered, this, [this] { printReport(int(reports::ReportMode::Preview)); });

    // Any change of the filter lets it run again.
    auto changed = [this] { btnFilter->setEnabled(true); };
    connect(FrameDatumi->dtpOdDana, &QDateEdit::dateChanged, this, changed);
    connect(FrameDatumi->dtpDoDana, &QDateEdit::dateChanged, this, changed);
    connect(cobKorisnik, &QComboBox::currentIndexChanged, this, changed);
    connect(clbSta, &QListWidget::itemChanged, this, changed);
    connect(dbgObjekat, &QTableWidget::itemChanged, this, changed);
    connect(btnFilter, &QPushButton::clicked, this, [this] {
        OpenData();
        btnFilter->setEnabled(false);
    });
    connect(rxIstorija, &db::Dataset::currentRowChanged, this, [this] { fillCurrentData(); });
}

TfrmIstIzm::~TfrmIstIzm() = default;

// A row without a number has no UserRole in column 2, so it filters by kind alone; a row with one
// filters by kind and number.
void TfrmIstIzm::addObject(int kind, std::optional<std::int64_t> number, bool checked)
{
    const QSignalBlocker block(dbgObjekat);
    const int row = dbgObjekat->rowCount();
    dbgObjekat->insertRow(row);
    auto* c = new QTableWidgetItem;
    c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    c->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    c->setData(Qt::UserRole, kind);
    dbgObjekat->setItem(row, 0, c);
    dbgObjekat->setItem(row, 1, new QTableWidgetItem(audit::objectName(kind)));
    auto* n = new QTableWidgetItem(number ? QString::number(*number) : QString());
    if (number)
        n->setData(Qt::UserRole, qlonglong(*number));
    dbgObjekat->setItem(row, 2, n);
}

void TfrmIstIzm::setObjectsChecked(int which, bool on)
{
    for (int r = 0; r < dbgObjekat->rowCount(); ++r) {
        const int kind = dbgObjekat->item(r, 0)->data(Qt::UserRole).toInt();
        const bool match = which == 0 || (which == 1 && kind >= 0) || (which == 2 && kind == -5);
        if (match)
            dbgObjekat->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

// The first entry of each combo has no data, so choosing it gives an empty user, which means every
// user. Only employees with a login and GRUPA 0 or null can be chosen as users, while every
// employee with a ZAPID is listed as an owner. The Owner is selected when found, else the
// placeholder.
void TfrmIstIzm::loadUsers()
{
    const QSignalBlocker block(cobKorisnik);
    cobKorisnik->clear();
    cobKorisnik->addItem(QStringLiteral("<svi korisnici>"));
    cobVlasnik->clear();
    cobVlasnik->addItem(QStringLiteral("<nema vlasnika>"));
    auto* cx = forms::formContext();
    // Without a configuration connection, only the placeholders are shown.
    if (!cx || !cx->db.config().connected())
        return;
    try {
        auto tr = cx->db.config().attachment().start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT ZAPID, NAZIV, KORISNIK, GRUPA FROM ZAPOSLENI ORDER BY NAZIV");
        st.open();
        while (st.fetch()) {
            const QString name = QString::fromStdString(st.getText("NAZIV").value_or("")).trimmed();
            const QString login = QString::fromStdString(st.getText("KORISNIK").value_or("")).trimmed();
            const auto zapid = st.getInt("ZAPID");
            if (st.getInt("GRUPA").value_or(0) == 0 && !login.isEmpty())
                cobKorisnik->addItem(name, login);
            if (zapid)
                cobVlasnik->addItem(name, qlonglong(*zapid));
        }
        st.close();
        tr.commit();
    } catch (const std::exception&) {
        // Without the list every user's changes show.
    }
    if (Owner) {
        const int i = cobVlasnik->findData(qlonglong(*Owner));
        cobVlasnik->setCurrentIndex(i < 0 ? 0 : i);
    }
}

HistoryFilter TfrmIstIzm::filter() const
{
    HistoryFilter f;
    f.from = FrameDatumi->odDana();
    f.to = FrameDatumi->doDana();
    // The placeholder has no data, so this is empty and historyStatement adds no user condition.
    f.user = cobKorisnik->currentData().toString();
    for (int r = 0; r < dbgObjekat->rowCount(); ++r) {
        HistoryObject o;
        o.checked = dbgObjekat->item(r, 0)->checkState() == Qt::Checked;
        o.kind = dbgObjekat->item(r, 0)->data(Qt::UserRole).toInt();
        const QVariant n = dbgObjekat->item(r, 2)->data(Qt::UserRole);
        if (n.isValid())
            o.number = n.toLongLong();
        f.objects.push_back(o);
    }
    return f;
}

ChangeKindFilter TfrmIstIzm::kinds() const
{
    ChangeKindFilter k;
    // Items past the seventh are ignored; if there are fewer, the remaining kinds stay admitted.
    for (int i = 0; i < 7 && i < clbSta->count(); ++i)
        k.items[i] = clbSta->item(i)->checkState() == Qt::Checked;
    return k;
}

// Returns the number of rows shown; 0 without a work connection or when no object is checked. The
// old rows are cleared first, so a failed run shows none of them.
int TfrmIstIzm::OpenData()
{
    auto* cx = forms::formContext();
    rxIstorija->emptyTable();
    dbgStaroNovo->setRowCount(0);
    if (!cx || !cx->db.work().connected())
        return 0;
    const auto statement = historyStatement(filter());
    // No object is checked: the list stays empty and the data dock is cleared.
    if (!statement) {
        fillCurrentData();
        return 0;
    }
    const ChangeKindFilter admitted = kinds();
    base::showProgress(QStringLiteral("Istorija izmena..."),
                     QStringLiteral("Formiranje pregleda istorije izmena je u toku..."), true, true);
    base::ProgressGuard guard;
    // The configuration attachment is passed only when connected; otherwise user names and config
    // lookups come out empty.
    HistoryDecorator words(cx->db.work().attachment(),
                           cx->db.config().connected() ? &cx->db.config().attachment() : nullptr);
    // Display updates stay off during the bulk append and are turned back on after the catch, so
    // an error does not leave them off.
    rxIstorija->disableControls();
    try {
        auto tr = cx->db.work().attachment().start(fb::TxMode::Read);
        {
            // The count only sets the progress maximum; change kinds are filtered afterwards, so
            // it can exceed the rows shown.
            const db::BoundSql count = db::makeCountSql(*statement);
            fb::Statement st(tr, count.sql.toStdString());
            db::bindParams(st, count.params);
            st.open();
            const int rows = st.fetch() ? int(fb::toInt(st.value(std::size_t{0})).value_or(0)) : 0;
            st.close();
            base::showProgress(QStringLiteral("Istorija izmena..."),
                             QStringLiteral("Formiranje pregleda istorije izmena je u toku..."), true, true, 0, rows);
        }
        fb::Statement st(tr, statement->sql.toStdString());
        db::bindParams(st, statement->params);
        st.open();
        while (st.fetch()) {
            const QDateTime when = toDateTime(st.value("VREME"));
            base::stepProgress(QStringLiteral("Promena od:") + when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
            // Stopping keeps the rows already appended.
            if (base::progressStopped())
                break;
            const int kind = int(st.getInt("VRDOK").value_or(0));
            const std::int64_t number = st.getInt("BRDOK").value_or(0);
            const int change = int(st.getInt("PROMENAID").value_or(0));
            // The change kind is filtered here because the statement has no PROMENAID condition.
            if (!admitted.admits(classifyChange(kind, change)))
                continue;
            const QString oldValue = text(st.value("OLD_VREDNOST"));
            const QString newValue = text(st.value("NEW_VREDNOST"));
            const QString login = text(st.value("ZAP_USER")).trimmed();
            // One value per field in constructor order. BrDok is stored as text, and the
            // description is taken from the old value, which is where printed rows keep their
            // words.
            rxIstorija->appendRecord({fb::Value{std::int64_t{kind}}, fb::Value{QString::number(number).toStdString()},
                                      fb::Value{std::int64_t{change}},
                                      fb::Value{words.value(kind, number, change, oldValue).toStdString()},
                                      fb::Value{words.value(kind, number, change, newValue).toStdString()},
                                      fb::Value{login.toStdString()},
                                      fb::Value{audit::objectName(kind).toStdString()},
                                      fb::Value{words.userName(login).toStdString()},
                                      fb::Value{words.description(kind, number, change, oldValue).toStdString()},
                                      fromDateTime(when), fb::Value{st.getInt("ISTORIJAID").value_or(0)}});
        }
        st.close();
        tr.commit();
    } catch (const std::exception& e) {
        cx->messages.error(e.what());
    }
    rxIstorija->enableControls();
    // The statement has no ORDER BY, so the rows are sorted by time here.
    rxIstorija->sort(QStringLiteral("Vreme"));
    if (rxIstorija->rowCount() > 0)
        rxIstorija->first();
    fillCurrentData();
    return rxIstorija->rowCount();
}

// Shows the ID and name of the current row's object and its old and new values. The decorator has
// no configuration attachment and lives for this one call, so nothing is cached between rows.
void TfrmIstIzm::fillCurrentData()
{
    dbgPodaci->setRowCount(0);
    dbgStaroNovo->setRowCount(0);
    auto* cx = forms::formContext();
    const int row = rxIstorija->currentRow();
    if (!cx || !cx->db.work().connected() || row < 0 || row >= rxIstorija->rowCount())
        return;
    auto field = [&](const char* name) { return rxIstorija->fieldByName(QString::fromLatin1(name)).value(); };
    const int kind = int(fb::toInt(field("VrDok")).value_or(0));
    const QString number = text(field("BrDok"));
    const int change = int(fb::toInt(field("PromenaID")).value_or(0));
    HistoryDecorator words(cx->db.work().attachment(), nullptr);
    // A deleted object has no current name: the one it had is shown.
    const QString name = classifyChange(kind, change) == ChangeKind::Deleted
                             ? text(field("OldValue"))
                             : words.currentName(kind, number.toLongLong());
    auto line = [](QTableWidget* t, const QStringList& cells) {
        const int r = t->rowCount();
        t->insertRow(r);
        for (int c = 0; c < cells.size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(cells[c]));
    };
    line(dbgPodaci, {QStringLiteral("ID"), number});
    line(dbgPodaci, {QStringLiteral("Naziv"), name});
    const QString oldValue = text(field("OldValue"));
    const QString newValue = text(field("NewValue"));
    // When both values are empty, the second table stays empty.
    if (!oldValue.isEmpty() || !newValue.isEmpty()) {
        line(dbgStaroNovo, {QStringLiteral("Stara vrednost: ") + oldValue});
        line(dbgStaroNovo, {QStringLiteral("Nova vrednost: ") + newValue});
    }
}

// The title gives the period, then in angle brackets the checked change kinds (only when one is
// unchecked), then the checked objects with their numbers (only when an object is unchecked). E.g.
// with only "Štampano" checked, " <Štampano> " is added.
QString TfrmIstIzm::reportTitle() const
{
    const auto date = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); };
    QString title = QStringLiteral("Istorija izmena u periodu od ") + date(FrameDatumi->odDana()) +
                    QStringLiteral(" do ") + date(FrameDatumi->doDana());
    QStringList checkedKinds;
    for (int i = 0; i < clbSta->count(); ++i)
        if (clbSta->item(i)->checkState() == Qt::Checked)
            checkedKinds << clbSta->item(i)->text();
    // With no kind checked, the list is empty but still differs from the count, so " <> " is
    // added.
    if (checkedKinds.size() != clbSta->count())
        title += QStringLiteral(" <") + checkedKinds.join(QStringLiteral(", ")) + QStringLiteral("> ");
    QStringList objects;
    bool anyUnchecked = false;
    for (int r = 0; r < dbgObjekat->rowCount(); ++r) {
        if (dbgObjekat->item(r, 0)->checkState() != Qt::Checked) {
            anyUnchecked = true;
            continue;
        }
        QString o = dbgObjekat->item(r, 1)->text();
        if (!dbgObjekat->item(r, 2)->text().isEmpty())
            o += QStringLiteral(": ") + dbgObjekat->item(r, 2)->text();
        objects << o;
    }
    if (anyUnchecked)
        title += QStringLiteral(" <") + objects.join(QStringLiteral(", ")) + QLatin1Char('>');
    return title;
}

// Returns -1 without a form context, else the runner's result. The report reads rxIstorija under
// the name "frmIstIzm.rxIstorija". An empty file means the person is asked for output.
int TfrmIstIzm::printReport(int mode, const QString& file)
{
    auto* cx = forms::formContext();
    if (!cx)
        return -1;
    reports::WindowReportRun runner(*cx, this);
    runner.context().externalDatasets[QStringLiteral("frmIstIzm.rxIstorija")] = rxIstorija;
    reports::ReportRunOptions o;
    o.reportNumber = kHistoryReport;
    o.mode = reports::ReportMode(mode);
    o.ask = file.isEmpty();
    o.outputFile = file;
    o.openDatasets = true;
    // The title the definition's label shows.
    const QString title = reportTitle();
    // The title is captured by value because fill runs later, inside run.
    o.fill = [title](reports::ReportDefinition& def) {
        if (reports::ControlDef* c = def.findControl(QStringLiteral("lblNaslov")))
            c->text = title;
    };
    // The current row is remembered and restored after the report, since running it can move the
    // dataset.
    const int row = rxIstorija->currentRow();
    const int rc = runner.run(o);
    if (row >= 0 && row < rxIstorija->rowCount())
        rxIstorija->moveTo(row);
    return rc;
}

void TfrmIstIzm::restoreSettings()
{
    const auto& s = platform::Settings::current();
    // Defaults: the dock is shown and docked.
    const bool shown = s.integer(platform::SettingsScope::User, kSettings, QStringLiteral("mnuPrikaziPodatke"), 1) == 1;
    mnuPrikaziPodatke->setChecked(shown);
    dockPodaci->setVisible(shown);
    const bool floating = s.integer(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciFloating"), 0) == 1;
    dockPodaci->setFloating(floating);
    if (floating) {
        const int x = s.integer(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciPosX"), -1);
        const int y = s.integer(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciPosY"), -1);
        const int w = s.integer(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciWidth"), -1);
        const int h = s.integer(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciHeight"), -1);
        // A stored geometry is used only when the dock floats and both sizes are positive, and it
        // is kept on screen.
        if (w > 0 && h > 0)
            dockPodaci->setGeometry(forms::clampedToScreen(QRect(x, y, w, h)));
    }
}

void TfrmIstIzm::storeSettings() const
{
    try {
        auto& s = platform::Settings::current();
        s.setValue(platform::SettingsScope::User, kSettings, QStringLiteral("mnuPrikaziPodatke"),
                   mnuPrikaziPodatke->isChecked() ? 1 : 0);
        s.setValue(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciFloating"), dockPodaci->isFloating() ? 1 : 0);
        // The dock name is always "DockGore"; position and size are stored even while the dock is
        // docked.
        s.setValue(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciDock"), QStringLiteral("DockGore"));
        s.setValue(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciPosX"), dockPodaci->x());
        s.setValue(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciPosY"), dockPodaci->y());
        s.setValue(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciHeight"), dockPodaci->height());
        s.setValue(platform::SettingsScope::User, kSettings, QStringLiteral("PodaciWidth"), dockPodaci->width());
    } catch (const std::exception&) {
        // Settings that cannot be written are not worth a message.
    }
}

// Runs its setup on the first show only, so later shows keep the list. The caller's object row is
// added only when no rows were added before the show; an ObjectNumber below 0 means no number.
void TfrmIstIzm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    loadUsers();
    if (dbgObjekat->rowCount() == 0)
        addObject(ObjectKind, ObjectNumber >= 0 ? std::optional<std::int64_t>(ObjectNumber) : std::nullopt);
    restoreSettings();
    OpenData();
}

void TfrmIstIzm::closeEvent(QCloseEvent* event)
{
    storeSettings();
    QMainWindow::closeEvent(event);
    // Ending the local loop lets exec return.
    if (loop_)
        loop_->quit();
}

// Shows the window application-modal and waits in a local loop until closeEvent ends it. If the
// window is not visible after show, it returns at once.
void TfrmIstIzm::exec()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    loop_ = &loop;
    if (isVisible())
        loop.exec();
    loop_ = nullptr;
}

// The window lives on the stack until exec returns. The owner only preselects the disabled owner
// combo.
void showHistory(QWidget* parent, int objectKind, std::int64_t number, std::optional<int> owner)
{
    TfrmIstIzm window(parent);
    window.ObjectKind = objectKind;
    window.ObjectNumber = number;
    window.Owner = owner;
    window.exec();
}

void registerAuditWindows()
{
    shell::WindowRegistry::registerHistoryViewer(&showHistory);
    // The menu entry opens with checked partner and document-kind rows and no numbers; since every
    // row is checked and none has a number, no object condition is added.
    shell::WindowRegistry::registerWindow(QStringLiteral("mnuIstorijaIzmena"), [](QWidget* parent) {
        TfrmIstIzm window(parent);
        window.addObject(kPartner, std::nullopt);
        window.addObject(kDocumentKind, std::nullopt);
        window.exec();
    });
}

}  // namespace os::audit
