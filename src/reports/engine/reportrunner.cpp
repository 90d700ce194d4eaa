/*
 * Turns a report number into printed, previewed or saved output. The number is first mapped to a
 * definition and a copy count from the work and config databases, then the stored definition is
 * read, parsed and completed by a Run: SQL text from files or rows, pictures checked against the
 * report folder, an optional cancelled-document image, the caller's fill step, parameters, and
 * opened datasets. Run owns everything opened for one call, and its steps must go in that order
 * because each one reads what the earlier ones set. A ReportEngine then lays out the pages for the
 * chosen mode. Warnings from every step are gathered into the run info, the runner, a process-wide
 * list and an optional log file.
 */
#include "reports/engine/reportrunner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTextStream>

#include <set>

#include "db/dataset.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "platform/settings.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "reports/engine/parser.h"
#include "reports/engine/reportengine.h"
#include "reports/engine/reportsource.h"

namespace os::reports {

namespace {

// User-scope settings path; run reads its "pamti_stampac" value (printer memory is on when it
// equals "1") and its "stampe_dir" value (the saved-prints folder).
const QString kUserParams = QStringLiteral("Software\\TARVO Computers\\VUZ\\Parametri\\1");
// Machine-scope key under which the printer last chosen for each report is stored, in a value
// named by the report number followed by "Name".
const QString kPrinterKey = QStringLiteral("SOFTWARE\\Tarvo Registry\\StampacIzvestaja");

// Runs a query with one :ID parameter in its own read transaction and returns the named column of
// the first row, or nothing when no row comes back. Nothing here catches errors, so callers that
// must go on wrap the call in a try.
std::optional<std::int64_t> queryInt(fb::Attachment& att, const char* sql, int id, const char* column)
{
    auto tr = att.start(fb::TxMode::Read);
    fb::Statement st(tr, sql);
    st.set("ID", std::int64_t{id});
    st.open();
    std::optional<std::int64_t> out;
    if (st.fetch())
        out = st.getInt(column);
    st.close();
    tr.commit();
    return out;
}

// Converts a caller value by its type letter: "I" gives a 64-bit integer, "S" gives text, and any
// other letter is treated as a date and time.
fb::Value toValue(const QString& type, const QVariant& v)
{
    if (type == QLatin1String("I"))
        return std::int64_t{v.toLongLong()};
    if (type == QLatin1String("S"))
        return v.toString().toStdString();
    // "D"
    QDateTime dt = v.toDateTime();
    // A value that only converts to a date becomes that date at midnight.
    if (!dt.isValid() && v.canConvert<QDate>())
        dt = QDateTime(v.toDate(), QTime(0, 0));
    const QDate d = dt.date();
    const QTime t = dt.time();
    fb::Timestamp ts;
    ts.date = std::chrono::year_month_day{std::chrono::year{d.year()}, std::chrono::month{unsigned(d.month())},
                                          std::chrono::day{unsigned(d.day())}};
    // The milliseconds are scaled by ten for the timestamp's fraction field.
    ts.time = {t.hour(), t.minute(), t.second(), t.msec() * 10};
    return ts;
}

// The letter of a value by its own type ("F" a floating-point number).
QString typeLetterOf(const QVariant& v)
{
    // Bool counts as "I", so true binds as 1. A null or unknown type, text included, falls to "S".
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return QStringLiteral("I");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("F");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QStringLiteral("D");
    default:
        return QStringLiteral("S");
    }
}

// Page size in screen pixels (96 dpi), for placing the cancelled-document image.
QSize pagePixels(const ReportPage& page)
{
    // Known paper sizes in tenths of a millimetre, keyed by the page record's paper size id.
    struct Paper {
        int id, w, h;  // tenths of a millimetre
    };
    static const Paper papers[] = {{1, 2159, 2794}, {5, 2159, 3556}, {8, 2970, 4200}, {9, 2100, 2970},
                                   {11, 1480, 2100}, {12, 2500, 3530}, {13, 1760, 2500}};
    // Any id missing from the table, and a custom size without both dimensions, keeps this default
    // size.
    int w = 2100, h = 2970;
    if (page.paperSize == paper::Custom && page.pageWidth > 0 && page.pageLength > 0) {
        w = page.pageWidth;
        h = page.pageLength;
    } else {
        for (const auto& p : papers)
            if (p.id == page.paperSize) {
                w = p.w;
                h = p.h;
            }
    }
    if (page.orientation == PageOrientation::Landscape)
        std::swap(w, h);
    // Tenths of a millimetre to 96-dpi pixels, truncated: 2100 gives 2100 / 254 * 96 = 793.7, so
    // 793, and 2970 gives 1122.
    const auto px = [](int tenths) { return int(tenths / 254.0 * 96.0); };
    return {px(w), px(h)};
}

}  // namespace

// Function-local static that collects the warnings of every run in the process; nothing in this
// file clears it.
static QStringList& allWarnings()
{
    static QStringList list;
    return list;
}

const QStringList& ReportWarnings()
{
    return allWarnings();
}

// Adds a 460 by 250 image control centred on the page and makes it the page background. For a 793
// by 1122 page, left is (793 - 460) / 2 = 166 and top is (1122 - 250) / 2 = 436.
void StornoImage(ReportDefinition& def, const QString& picture)
{
    ControlDef img;
    img.name = QStringLiteral("Storno_img");
    img.cls = ControlClass::Image;
    img.className = QStringLiteral("TQRImage");
    img.autoSize = false;
    img.stretch = true;
    img.center = true;
    img.width = 460;
    img.height = 250;
    const QSize page = pagePixels(def.page);
    img.left = (page.width() - 460) / 2;
    img.top = (page.height() - 250) / 2;
    img.pictureFile = picture;
    const QString suffix = QFileInfo(picture).suffix().toLower();
    // Only bmp and wmf files are drawn transparent, and the comparison ignores case because the
    // suffix is lowered first.
    img.transparent = suffix == QLatin1String("bmp") || suffix == QLatin1String("wmf");
    // A control already named "Storno_img" is overwritten, so a second call never adds a
    // duplicate.
    if (ControlDef* existing = def.findControl(img.name))
        *existing = img;
    else
        def.controls.push_back(img);
    def.page.backgroundImage = img.name;
}

// Appends without checking for duplicates and always returns 0.
int AddReportParameter(ReportParameters& list, const QString& component, const QString& name, const QString& type,
                       const QVariant& value)
{
    list.push_back({component, name, type, value});
    return 0;
}

// Returns the canonical path of a regular file directly inside folder, or an empty string. Names
// holding a separator, "..", or a colon are refused before the disk is touched.
QString ReportRunner::fileInsideFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return {};
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1Char(':')))
        return {};
    // An empty root means the folder does not exist, and every name is then refused.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QFileInfo fi(QDir(root).filePath(name));
    if (!fi.exists() || !fi.isFile())
        return {};
    const QString real = fi.canonicalFilePath();
    // Compared after canonicalisation, so a symbolic link that leads outside the folder is refused
    // too.
    if (!real.startsWith(root + QLatin1Char('/')))
        return {};
    return real;
}

// The state of one run; everything it opens is freed with it.
struct ReportRunner::Run {
    // The runner whose context (databases, report folder, handlers) the steps read.
    ReportRunner& r;
    const ReportRunOptions& o;
    ReportDefinition def;
    // Datasets this run opened itself. The map below also holds the caller's external datasets,
    // which are not owned here.
    std::vector<std::unique_ptr<db::SqlDataset>> owned;
    std::map<QString, db::Dataset*> datasets;  // by ComponentRef text
    QStringList warnings;

    void warn(const QString& text) { warnings << text; }

    // Returns a dataset by name only when this run owns it; an external dataset with that name
    // gives null.
    db::SqlDataset* own(const QString& name)
    {
        auto it = datasets.find(name);
        if (it == datasets.end())
            return nullptr;
        for (auto& d : owned)
            if (d.get() == it->second)
                return d.get();
        return nullptr;
    }

    // SQL of the report's datasets: a file inside the report folder, or a
    // SQLTEXT row; nothing else.
    void readStatements()
    {
        // A file reference wins over a statement id. The definition's file name is replaced by the
        // resolved path, and an unreadable file leaves the SQL as it was without a warning.
        for (DatasetDef& d : def.datasets) {
            if (!d.sqlFile.isEmpty()) {
                const QString path = fileInsideFolder(r.cx_.reportFolder, d.sqlFile);
                if (path.isEmpty()) {
                    warn(d.name + QStringLiteral(": warning - sql file '%1' not in the report folder").arg(d.sqlFile));
                    continue;
                }
                QFile f(path);
                if (f.open(QIODevice::ReadOnly))
                    d.sql = QString::fromUtf8(f.readAll());
                d.sqlFile = path;
            } else if (d.sqlId >= 0) {
                if (!r.cx_.config) {
                    warn(QStringLiteral("IBMastData.FIBConfig: warning - database not found"));
                    continue;
                }
                if (auto sql = readSqlText(*r.cx_.config, d.sqlId))
                    d.sql = *sql;
                else
                    warn(d.name + QStringLiteral(": warning - sql statement not found"));
            }
        }
    }

    // Each image's file name is replaced by its resolved path, or emptied when the file does not
    // resolve.
    void checkPictures()
    {
        for (ControlDef& c : def.controls) {
            if (c.cls != ControlClass::Image || c.pictureFile.isEmpty())
                continue;
            const QString path = fileInsideFolder(r.cx_.reportFolder, c.pictureFile);
            // A picture loads only when its file exists; one named outside the
            // report folder is never read.
            if (path.isEmpty() && (c.pictureFile.contains(QLatin1Char('/')) ||
                                   c.pictureFile.contains(QLatin1Char('\\')) ||
                                   c.pictureFile.contains(QLatin1String(".."))))
                warn(c.name + QStringLiteral(": warning - picture '%1' not in the report folder").arg(c.pictureFile));
            c.pictureFile = path;
        }
    }

    // Runs only for a cancelled document, a report without a background image of its own, and an
    // available work database.
    void stornoImage()
    {
        if (!def.page.backgroundImage.isEmpty() || !o.cancelled || !r.cx_.work)
            return;
        QString file;
        {
            auto tr = r.cx_.work->start(fb::TxMode::Read);
            fb::Statement st(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = :NAZIV");
            st.set("NAZIV", std::string("img_storno"));
            st.open();
            if (st.fetch())
                file = QString::fromStdString(st.getText("VREDNOST").value_or("")).trimmed();
            st.close();
            tr.commit();
        }
        QString picture;
        if (!file.isEmpty()) {
            // The setting may hold a Windows path: only its file name is
            // looked for, and only in the report folder.
            const QString name = file.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
            picture = fileInsideFolder(r.cx_.reportFolder, name);
            if (picture.isEmpty())
                warn(QStringLiteral("Storno_img: warning - picture '%1' not in the report folder").arg(file));
        }
        // Called even when no picture was found, so the control is still added with an empty file.
        StornoImage(def, picture);
    }

    // Copies the caller's parameters into the definition's datasets, converted by type letter. A
    // parameter with an unknown letter is skipped, but its dataset has already been recorded in
    // the list of those to open.
    void bindParameters()
    {
        QStringList components;
        for (const ReportParameter& p : o.params) {
            DatasetDef* d = def.findDataset(p.component);
            if (!d) {
                warn(p.component + QStringLiteral(": warning - dataset not found"));
                continue;
            }
            // Each dataset is listed once, in the order it was first named.
            if (!components.contains(d->name, Qt::CaseInsensitive))
                components << d->name;
            auto existing = std::find_if(d->params.begin(), d->params.end(),
                                         [&](const DatasetParam& x) { return x.name.compare(p.name, Qt::CaseInsensitive) == 0; });
            QVariant value;
            if (p.value.isNull())
                value = QVariant();
            else if (p.type == QLatin1String("I"))
                value = p.value.toLongLong();
            else if (p.type == QLatin1String("S"))
                value = p.value.toString();
            else if (p.type == QLatin1String("D"))
                value = p.value.toDateTime().isValid() ? p.value.toDateTime() : QDateTime(p.value.toDate(), QTime(0, 0));
            else
                continue;  // other letters are ignored
            // A parameter matching an existing one, ignoring case, replaces its value; otherwise
            // it is appended.
            if (existing != d->params.end())
                existing->value = value;
            else
                d->params.push_back({p.name, value});
            // Remembers the caller's letter under "dataset.param" in lower case, so that
            // openDataset binds with it.
            typeOf[d->name.toLower() + QLatin1Char('.') + p.name.toLower()] = p.type;
        }
        collected = components;
    }

    // Type letter by lower-case "dataset.param" key. Values added by the fill step have no entry
    // here.
    std::map<QString, QString> typeOf;
    // Datasets named by the caller's parameters, opened first when the options ask for it.
    QStringList collected;

    // A dataset whose database is named FIBConfig, ignoring case, reads the config database; all
    // others read the work database.
    fb::Attachment* databaseOf(const DatasetDef& d)
    {
        if (d.database.name.compare(QLatin1String("FIBConfig"), Qt::CaseInsensitive) == 0)
            return r.cx_.config;
        return r.cx_.work;
    }

    void openDataset(DatasetDef& d)
    {
        // A dataset this run already opened and that is still active is left as it is, so the two
        // opening passes in run never read it twice.
        if (own(d.name) && own(d.name)->isActive())
            return;
        // A dataset without SQL is never opened or registered.
        if (d.sql.trimmed().isEmpty())
            return;
        fb::Attachment* att = databaseOf(d);
        if (!att) {
            warn(d.name + QStringLiteral(": warning - database not found"));
            return;
        }
        auto ds = std::make_unique<db::SqlDataset>(*att);
        ds->setObjectName(d.name);
        ds->setSelectSql(d.sql);
        for (const DatasetParam& p : d.params) {
            const QString key = d.name.toLower() + QLatin1Char('.') + p.name.toLower();
            // A value a fill step set has no letter: it keeps its own type.
            const QString type = typeOf.count(key) ? typeOf[key] : typeLetterOf(p.value);
            // Null binds as an empty value, "F" binds as a double, and every other letter goes
            // through toValue.
            if (p.value.isNull())
                ds->setParam(p.name, fb::Value());
            else if (type == QLatin1String("F"))
                ds->setParam(p.name, p.value.toDouble());
            else
                ds->setParam(p.name, toValue(type, p.value));
        }
        // Opened read-only and fetched in full before layout starts.
        ds->setReadOnly(true);
        ds->open();
        ds->fetchAll();
        // Registration replaces any entry of the same name, an external dataset included.
        datasets[d.name] = ds.get();
        owned.push_back(std::move(ds));
    }

    // A sub-detail's query takes the master row's fields of the same names
    // as its parameters, and is read again for every master row.
    void narrowSubDetail(const BandDef&, db::Dataset& dataset)
    {
        // Only SQL datasets take parameters, so any other dataset is left unchanged.
        auto* sql = dynamic_cast<db::SqlDataset*>(&dataset);
        if (!sql)
            return;
        const QString masterName = def.masterDatasetName();
        auto it = datasets.find(masterName);
        // Nothing is narrowed without a registered master, nor when the sub-detail is the master
        // itself.
        if (it == datasets.end() || it->second == &dataset)
            return;
        db::Dataset* master = it->second;
        bool changed = false;
        const DatasetDef* d = def.findDataset(dataset.objectName());
        for (const QString& name : sql->paramNames()) {
            const bool fromCaller = d && std::any_of(d->params.begin(), d->params.end(), [&](const DatasetParam& p) {
                return p.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            // Parameters the caller supplied for this dataset keep their values.
            if (fromCaller)
                continue;
            // Each remaining parameter takes the current value of the master field with the same
            // name, if there is one.
            if (db::Field* f = master->findField(name)) {
                sql->setParam(name, f->value());
                changed = true;
            }
        }
        // The query is read again only when a parameter changed; otherwise the rows from the first
        // open stay.
        if (changed) {
            sql->reopen();
            sql->fetchAll();
        }
    }
};

ReportRunner::ReportRunner(ReportRunContext context) : cx_(std::move(context)) {}
ReportRunner::~ReportRunner() = default;

// Returns 0 on success, on a negative report number, when the save dialog is cancelled, or when a
// print lays out nothing. Returns -1 on a missing printer, output or definition, on a failed
// write, and on any exception.
int ReportRunner::run(const ReportRunOptions& o, ReportRunInfo* info)
{
    if (o.reportNumber < 0)
        return 0;
    ReportRunInfo local;
    // Without caller info the results go to a local that is then discarded.
    ReportRunInfo& out = info ? *info : local;
    out = {};

    auto say = [&](int kind, const QString& text) {
        if (!cx_.messages)
            return;
        if (kind == 0)
            cx_.messages->error(text.toStdString());
        else if (kind == 1)
            cx_.messages->warning(text.toStdString());
        else
            cx_.messages->information(text.toStdString());
    };

    // Only printing needs a printer: preview and files work without one.
    if (o.mode == ReportMode::Print && (!cx_.output || !cx_.output->defaultPrinterAvailable())) {
        say(0, QStringLiteral("Default stampac nije dostupan! Postavite ga pa restartujte program!"));
        return -1;
    }
    if (cx_.output)
        cx_.output->setWaitCursor(true);
    // Restores the cursor on every return path, including the one an exception takes.
    struct CursorBack {
        ReportOutput* o;
        ~CursorBack()
        {
            if (o)
                o->setWaitCursor(false);
        }
    } cursorBack{cx_.output};

    Run run{*this, o, {}, {}, {}, {}, {}, {}};
    // Copies the run's warnings to the info, to the runner and to the process-wide list, and
    // appends each one to the log with a timestamp and the report number.
    auto finish = [&](int rc) {
        out.warnings = run.warnings;
        warnings_ << run.warnings;
        allWarnings() << run.warnings;
        if (!cx_.warningLog.isEmpty() && !run.warnings.isEmpty()) {
            QFile log(cx_.warningLog);
            if (log.open(QIODevice::Append | QIODevice::Text)) {
                QTextStream ts(&log);
                const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
                for (const QString& w : run.warnings)
                    ts << stamp << " [" << o.reportNumber << "] " << w << "\n";
            }
        }
        return rc;
    };

    try {
        // The definition and the copies.
        int number = o.reportNumber;
        int copies = 1;
        const int n = o.reportNumber;
        // Numbers from 10000 on keep their own definition and take only the copy count of the
        // linked report's customer row. A failed read there keeps one copy.
        if (n >= 10000) {
            if (cx_.config && cx_.work) {
                if (auto link = queryInt(*cx_.config, "SELECT LINKREPID FROM REPORT WHERE REPORTID = :ID", n,
                                         "LINKREPID")) {
                    try {
                        if (auto c = queryInt(*cx_.work, "SELECT BROJ_KOPIJA FROM CUST_REPORT WHERE REPORTID = :ID",
                                              int(*link), "BROJ_KOPIJA"))
                            copies = int(*c);
                    } catch (const std::exception&) {
                        // A read: the report's own number of copies stands.
                    }
                }
            }
        } else if (cx_.work) {
            // Below 10000, a customer row may choose another definition. It is used only when the
            // config database is missing or holds that report; otherwise the user is warned and
            // the standard report runs.
            std::optional<std::int64_t> custId;
            bool read = false;
            try {
                auto tr = cx_.work->start(fb::TxMode::Read);
                fb::Statement st(tr, "SELECT CUST_REPID, BROJ_KOPIJA FROM CUST_REPORT WHERE REPORTID = :ID");
                st.set("ID", std::int64_t{n});
                st.open();
                if (st.fetch()) {
                    custId = st.getInt("CUST_REPID");
                    if (custId)
                        copies = int(st.getInt("BROJ_KOPIJA").value_or(1));
                }
                st.close();
                tr.commit();
                read = true;
            } catch (const std::exception&) {
                // An unreadable choice prints the standard report without a word.
            }
            if (read) {
                if (!custId) {
                    say(1, QStringLiteral("Ne postoji izabrani izvestaj!\r\nBice odstampan podrazumevani (%1").arg(n));
                } else if (cx_.config && !queryInt(*cx_.config, "SELECT REPORTID FROM REPORT WHERE REPORTID = :ID",
                                                   int(*custId), "REPORTID")) {
                    say(1, QStringLiteral("Ne postoji izabrani izvestaj (%1!\r\nBice odstampan podrazumevani (%2")
                               .arg(*custId)
                               .arg(n));
                } else {
                    number = int(*custId);
                }
            }
        }
        // A zero or negative stored count still prints one copy.
        copies = std::max(1, copies);
        out.definition = number;
        out.copies = copies;

        // Build.
        // A report that cannot be read or built is a failure, never an empty success.
        auto notBuilt = [&] {
            say(0, QStringLiteral("Izvestaj %1 nije pronadjen ili nije ispravan!").arg(number));
            return finish(-1);
        };
        if (!cx_.config)
            return notBuilt();
        const auto stored = readStoredReport(*cx_.config, number);
        if (!stored || stored->components.empty())
            return notBuilt();
        // The parser is told which handlers and which external datasets exist, so that references
        // to them are accepted.
        ParseContext pc;
        pc.callerName = o.callerName;
        if (cx_.handlers)
            pc.hasHandler = [h = cx_.handlers](const ComponentRef& ref) { return h->contains(ref); };
        pc.hasExternalDataset = [this](const ComponentRef& ref) {
            for (const auto& [name, ds] : cx_.externalDatasets)
                if (name.compare(ref.text(), Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        ReportParser parser(pc);
        auto parsed = parser.parse(stored->records());
        for (const auto& w : parsed.definition.warnings)
            run.warnings << w.text;
        if (!parsed.ok)
            return notBuilt();
        // The parse warnings were already copied into run.warnings, so clearing them here keeps
        // finish from reporting them twice.
        run.def = std::move(parsed.definition);
        run.def.reportId = number;
        run.def.warnings.clear();
        run.readStatements();
        run.checkPictures();
        run.stornoImage();

        // The caller's adjusting step, then the parameters and the data.
        if (o.fill)
            o.fill(run.def);
        run.bindParameters();
        // External datasets are registered after binding, and openDataset may later replace one
        // with the same name.
        for (const auto& [name, ds] : cx_.externalDatasets)
            run.datasets[name] = ds;
        if (o.openDatasets)
            for (const QString& name : run.collected)
                if (DatasetDef* d = run.def.findDataset(name))
                    run.openDataset(*d);
        // What the bands and controls read is opened too, as the engine of
        // the definitions did when it prepared a report.
        for (DatasetDef& d : run.def.datasets)
            run.openDataset(d);

        ReportEngine engine(run.def);
        for (const auto& [name, ds] : run.datasets)
            engine.setDataset(name, ds);
        engine.setHandlers(cx_.handlers);
        engine.setPictureFolder(cx_.reportFolder);
        // Captures run by reference; this is sound because the engine lives only inside this call.
        engine.setBeforeSubDetail([&run](const BandDef& b, db::Dataset& ds) { run.narrowSubDetail(b, ds); });

        // Printer memory and the saved-prints folder.
        bool remember = false;
        QString savedFolder;
        if (cx_.settings) {
            remember = cx_.settings->text(platform::SettingsScope::User, kUserParams, QStringLiteral("pamti_stampac")) ==
                       QLatin1String("1");
            savedFolder = cx_.settings->text(platform::SettingsScope::User, kUserParams, QStringLiteral("stampe_dir"));
        }
        const QString valueName = QString::number(o.reportNumber) + QStringLiteral("Name");
        QString printer;
        // The remembered printer is read only when printer memory is on and the user is asked.
        if (remember && o.ask)
            printer = cx_.settings->text(platform::SettingsScope::Machine, kPrinterKey, valueName);

        // A preview holds its pages; printing and files go out one page at a
        // time as they are laid out, so that a long report is never held whole.
        const bool laidOut = o.mode == ReportMode::Preview ? engine.prepare() : engine.countPages();
        out.pages = engine.pageCount();
        for (const QString& w : engine.warnings())
            run.warnings << w;
        const QString title = run.def.page.title;

        switch (o.mode) {
        case ReportMode::Preview: {
            if (!cx_.output)
                return finish(-1);
            // The preview returns the printer the user picked, which is stored for this report
            // when printer memory is on.
            const QString chosen = cx_.output->preview(engine, title, printer, copies);
            if (remember && !chosen.isEmpty())
                cx_.settings->setValue(platform::SettingsScope::Machine, kPrinterKey, valueName, chosen);
            break;
        }
        case ReportMode::Text:
        case ReportMode::Pdf: {
            const bool text = o.mode == ReportMode::Text;
            QString file = o.outputFile;
            // The user is asked for a file when the options ask for it or name none; an empty
            // answer counts as a cancel and returns 0.
            if (o.ask || file.isEmpty()) {
                if (!cx_.output)
                    return finish(-1);
                file = text ? cx_.output->askSaveFile(QStringLiteral("Sacuvaj kao..."), QStringLiteral("TXT"),
                                                      QStringLiteral("*.TXT"),
                                                      QStringLiteral("Tekst fajlovi (*.txt);;Svi fajlovi (*)"))
                            : cx_.output->askSaveFile(QStringLiteral("Sacuvaj kao..."), QStringLiteral("PDF"),
                                                      QStringLiteral("*.PDF"),
                                                      QStringLiteral("PDF fajlovi (*.pdf);;Svi fajlovi (*)"));
                if (file.isEmpty())
                    return finish(0);
            }
            if (text) {
                if (!engine.streamText(file))
                    return finish(-1);
            } else {
                QPdfWriter pdf(file);
                pdf.setTitle(title);
                pdf.setCreator(QStringLiteral("Osnovna sredstva"));
                if (laidOut && !engine.streamPrint(pdf, 1, 0, copies))
                    return finish(-1);
                if (!laidOut && !engine.streamPdf(file))
                    return finish(-1);
            }
            break;
        }
        case ReportMode::Print: {
            if (!laidOut)
                break;
            // With a saved-prints folder set, pages go to a PDF file instead of the printer. The
            // file is named by the next generator value, for example 42 gives "Stampa42.pdf", and
            // 0 is used when no row comes back.
            if (!savedFolder.isEmpty()) {
                std::int64_t id = 0;
                {
                    auto tr = cx_.work->start(fb::TxMode::Write);
                    fb::Statement st(tr, "SELECT GEN_ID(NEW_STAMPAID, 1) FROM RDB$DATABASE");
                    st.open();
                    if (st.fetch())
                        id = toInt(st.value(0)).value_or(0);
                    st.close();
                    tr.commit();
                }
                // The prepared pages are kept as PDF, the format this engine saves.
                const QString path = QDir(savedFolder).filePath(QStringLiteral("Stampa%1.pdf").arg(id));
                if (!engine.streamPdf(path))
                    return finish(-1);
                out.savedFile = path;
                say(2, QStringLiteral("Stampa je zapamcena u fajl:\r\n") + QDir::toNativeSeparators(path));
                break;
            }
            // The stored printer is passed only when asking; the printer actually used is
            // remembered under the same rules as in preview.
            const auto used = cx_.output->print(engine, o.ask ? printer : QString(), copies, o.ask);
            if (used && remember && o.ask && !used->isEmpty())
                cx_.settings->setValue(platform::SettingsScope::Machine, kPrinterKey, valueName, *used);
            break;
        }
        }
        // What only the full layout meets (the count skips most texts).
        for (const QString& w : engine.warnings())
            if (!run.warnings.contains(w))
                run.warnings << w;
        return finish(0);
    } catch (const std::exception& e) {
        // Any exception ends the run as a failure, with its message kept as a warning.
        run.warnings << QStringLiteral("error - ") + QString::fromStdString(e.what());
        return finish(-1);
    }
}

// A new runner for each call, so its warnings hold only this run.
int RunReport(ReportRunContext& context, const ReportRunOptions& options, ReportRunInfo* info)
{
    ReportRunner runner(context);
    return runner.run(options, info);
}

int PrintReport(ReportRunContext& context, ReportRunOptions options, ReportRunInfo* info)
{
    // Each wrapper forces its mode and ignores the mode in the options it is given.
    options.mode = ReportMode::Print;
    return RunReport(context, options, info);
}

int PreviewReport(ReportRunContext& context, ReportRunOptions options, ReportRunInfo* info)
{
    options.mode = ReportMode::Preview;
    return RunReport(context, options, info);
}

int ExportReportText(ReportRunContext& context, ReportRunOptions options, ReportRunInfo* info)
{
    options.mode = ReportMode::Text;
    return RunReport(context, options, info);
}

}  // namespace os::reports
