/*
 * Report subcommands, entered from main with the raw argv before any other parsing.
 * runReportCommand sets up a Qt GUI application, offscreen when no display is set, parses the
 * words after "report SUB" into ReportArgs and dispatches. import and export move stored report
 * definitions in and out of the configuration database without a login. run and idcard log in
 * through BatchSession and run a stored report via runStored. state and turnover log in and fill a
 * memory table with filtered data. They then print it through its stored report or write it as CSV
 * or a workbook through writeTable. Usage errors exit 2, other failures 1.
 */
#include "cli/reportcommands.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "cli/batchcommands.h"
#include "cli/batchlogin.h"
#include "admin/installation.h"
#include "cli/optionnames.h"
#include "platform/settings.h"
#include "fb/error.h"
#include "db/field.h"
#include "db/memdataset.h"
#include "reports/core/assetreports.h"
#include "reports/core/idcard.h"
#include "reports/engine/reportrunner.h"
#include "reports/engine/reportsource.h"
#include "reports/export/exportcolumns.h"
#include "reports/export/xlsxexport.h"

namespace os::cli {

const char* kReportUsage =
    "  os-admin report import DIR FAJL...          definicije izvestaja iz fajlova u konfiguracionu bazu\n"
    "  os-admin report export DIR BROJ [--out FAJL] definicija izvestaja kao tekst\n"
    "  os-admin report run DIR BROJ [--param KOMPONENTA:NAZIV:TIP:VREDNOST]... (--pdf FAJL | --text FAJL)\n"
    "                    [--caller NAZIV] [--storno]  (prijava kao kod ostalih komandi)\n"
    "  os-admin report idcard DIR ZAPID --pdf FAJL  ID kartica osobe (izvestaj 624)\n"
    "  os-admin report state DIR --date DD.MM.GGGG [filteri] [--group 0-5] [--sort 0-2] [--without-zero]\n"
    "                    (--pdf FAJL | --text FAJL | --csv FAJL | --xlsx FAJL)\n"
    "  os-admin report turnover DIR --from DD.MM.GGGG --to DD.MM.GGGG [filteri]\n"
    "                    (--pdf FAJL | --text FAJL | --csv FAJL | --xlsx FAJL)\n"
    "                    filteri: [--oj ID] [--amg ID] [--amgp ID] [--grupa ID] [--podgrupa N] [--lokacija N] [--zap N]\n";

namespace {

// options is a multimap so --param can repeat; one() refuses a repeat of any option meant to be
// given once.
struct ReportArgs {
    std::vector<std::string> positional;
    std::multimap<std::string, std::string> options;
    bool storno = false;
    bool withoutZero = false;

    // Returns nullopt when the option is absent and throws when it appears twice or more.
    std::optional<std::string> one(const std::string& name) const
    {
        auto [b, e] = options.equal_range(name);
        if (b == e)
            return std::nullopt;
        if (std::next(b) != e)
            throw BatchUsageError("Opcija --" + name + " je zadata vise puta.");
        return b->second;
    }
};

// Only --storno and --without-zero are flags. Every other --word takes the next argument as its
// value, even one starting with --.
ReportArgs parseArgs(int argc, char** argv, int from)
{
    ReportArgs a;
    for (int i = from; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--storno") {
            a.storno = true;
        } else if (s == "--without-zero") {
            a.withoutZero = true;
        } else if (s.rfind("--", 0) == 0) {
            if (i + 1 >= argc)
                throw BatchUsageError("Opcija " + s + " trazi vrednost.");
            a.options.emplace(s.substr(2), argv[++i]);
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// No common options here, so import and export refuse the login options.
void allowOnly(const ReportArgs& a, std::initializer_list<const char*> names)
{
    if (auto refusal = unknownOptionMessage(a.options, names))
        throw BatchUsageError(*refusal);
}

// The whole text must be an int. For "12a", pos is 2 and control falls through to the throw; an
// out-of-range value also ends there.
int number(const std::string& text, const std::string& what)
{
    try {
        std::size_t pos = 0;
        const int v = std::stoi(text, &pos);
        if (pos == text.size())
            return v;
    } catch (...) {
        // Not a number: refused just below.
    }
    throw BatchUsageError(what + " nije ceo broj: " + text);
}

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

// The file's bytes are decoded as UTF-8.
QString readTextFile(const std::string& file)
{
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly))
        throw admin::AdminError("Ne mogu da procitam fajl " + file);
    return QString::fromUtf8(f.readAll());
}

// Files are parsed and written one at a time, so a bad later file stops with AdminError after the
// earlier ones are already stored.
int cmdImport(const ReportArgs& a)
{
    allowOnly(a, {});
    if (a.positional.size() < 2)
        throw BatchUsageError("report import trazi folder instalacije i bar jedan fajl.");
    auto inst = admin::Installation::open(a.positional[0]);
    auto config = inst.attachConfig();
    for (std::size_t i = 1; i < a.positional.size(); ++i) {
        const std::string& file = a.positional[i];
        reports::StoredReport r;
        try {
            r = reports::parseReportSource(readTextFile(file));
        } catch (const reports::ReportSourceError& e) {
            throw admin::AdminError(file + ": " + e.what());
        }
        reports::writeStoredReport(config, r);
        say("Izvestaj " + std::to_string(r.reportId) + " je ucitan iz " + file + " (" +
            std::to_string(r.components.size()) + " zapisa, " + std::to_string(r.sql.size()) + " upita).");
    }
    return 0;
}

int cmdExport(const ReportArgs& a)
{
    allowOnly(a, {"out"});
    if (a.positional.size() != 2)
        throw BatchUsageError("report export trazi folder instalacije i broj izvestaja.");
    const int id = number(a.positional[1], "Broj izvestaja");
    auto inst = admin::Installation::open(a.positional[0]);
    auto config = inst.attachConfig();
    const auto r = reports::readStoredReport(config, id, true);
    if (!r)
        throw admin::AdminError("Izvestaj " + std::to_string(id) + " ne postoji.");
    const QByteArray text = reports::writeReportSource(*r).toUtf8();
    // With --out the file is truncated and must take every byte. Otherwise the text goes to stdout
    // as raw bytes.
    if (auto out = a.one("out")) {
        QFile f(QString::fromStdString(*out));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
            throw admin::AdminError("Ne mogu da upisem fajl " + *out);
    } else {
        std::cout.write(text.constData(), text.size());
        std::cout.flush();
    }
    return 0;
}

// Copies the four login options, each given at most once, into the plain map that loginOptionsFrom
// reads.
BatchLoginOptions loginOptions(const ReportArgs& a)
{
    std::map<std::string, std::string> options;
    for (const char* name : {"user", "password", "password-file", "alias"})
        if (auto v = a.one(name))
            options[name] = *v;
    return loginOptionsFrom(options);
}

// COMPONENT:NAME:TYPE:VALUE; the value may hold ":" itself, an empty value
// is null (clears the parameter).
reports::ReportParameter parameter(const std::string& text)
{
    // Only the first three colons split. "C:N:S:a:b" gives parts C, N, S, a, b, and mid(3) joined
    // back gives the value "a:b". The type is upper-cased, so "s" is accepted.
    const QString t = QString::fromStdString(text);
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() < 4)
        throw BatchUsageError("--param trazi KOMPONENTA:NAZIV:TIP:VREDNOST: " + text);
    reports::ReportParameter p;
    p.component = parts[0];
    p.name = parts[1];
    p.type = parts[2].toUpper();
    const QString value = parts.mid(3).join(QLatin1Char(':'));
    if (p.type != QLatin1String("I") && p.type != QLatin1String("S") && p.type != QLatin1String("D"))
        throw BatchUsageError("Tip parametra mora biti I, S ili D: " + text);
    // An empty value is a null QVariant, whatever the type.
    if (value.isEmpty()) {
        p.value = QVariant();
    } else if (p.type == QLatin1String("I")) {
        bool ok = false;
        p.value = value.toLongLong(&ok);
        if (!ok)
            throw BatchUsageError("Vrednost nije ceo broj: " + text);
    } else if (p.type == QLatin1String("D")) {
        // Dates are tried with time, then as a bare day at midnight, then as ISO; the first valid
        // one wins.
        QDateTime dt = QDateTime::fromString(value, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(value, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
        if (!dt.isValid())
            dt = QDateTime::fromString(value, Qt::ISODate);
        if (!dt.isValid())
            throw BatchUsageError("Datum nije u obliku dd.MM.yyyy: " + text);
        p.value = dt;
    } else {
        p.value = value;
    }
    return p;
}

// Unlike StderrMessages, information goes to stdout here.
class CliMessages : public db::MessageSink {
public:
    void error(const std::string& text) override { std::cerr << "Greska: " << text << "\n"; }
    void warning(const std::string& text) override { std::cerr << "Upozorenje: " << text << "\n"; }
    void information(const std::string& text) override { std::cout << text << "\n"; }
};

// Runs a stored report under the login the options name, into the file of
// the options. With needPages a report without pages is a failure.
int runStored(const ReportArgs& a, const reports::ReportRunOptions& o, bool needPages = false)
{
    const int id = o.reportNumber;
    auto inst = admin::Installation::open(a.positional[0]);
    BatchSession session(inst, loginOptions(a));
    CliMessages messages;
    reports::ReportRunContext cx;
    // The context points into the session and into messages, which both outlive the runner in this
    // scope.
    cx.config = &session.context().db.config().attachment();
    cx.work = &session.work();
    cx.messages = &messages;
    cx.reportFolder = QString::fromStdString((inst.dir() / "reports").string());
    cx.warningLog = QString::fromStdString((inst.dir() / "reports.log").string());
    reports::ReportRunner runner(cx);
    reports::ReportRunInfo info;
    const int rc = runner.run(o, &info);
    for (const QString& w : info.warnings)
        std::cerr << w.toStdString() << "\n";
    if (rc != 0)
        throw admin::AdminError("Izvestaj " + std::to_string(id) + " nije napravljen.");
    if (info.pages == 0 && info.definition >= 0 && (needPages || !QFile::exists(o.outputFile))) {
        if (needPages)
            QFile::remove(o.outputFile);
        throw admin::AdminError("Izvestaj " + std::to_string(id) + " ne postoji ili nema stranica.");
    }
    say("Izvestaj " + std::to_string(info.definition) + ": " + std::to_string(info.pages) + " str., " +
        std::to_string(info.copies) + " prim. -> " + o.outputFile.toStdString());
    return 0;
}

int cmdRun(const ReportArgs& a)
{
    allowOnly(a, {"user", "password", "password-file", "alias", "param", "pdf", "text", "caller"});
    if (a.positional.size() != 2)
        throw BatchUsageError("report run trazi folder instalacije i broj izvestaja.");
    const int id = number(a.positional[1], "Broj izvestaja");
    const auto pdf = a.one("pdf");
    const auto text = a.one("text");
    // Equal presence means both or neither were given; either way it refuses.
    if (pdf.has_value() == text.has_value())
        throw BatchUsageError("report run trazi tacno jedno od --pdf i --text.");
    reports::ReportRunOptions o;
    o.reportNumber = id;
    o.mode = pdf ? reports::ReportMode::Pdf : reports::ReportMode::Text;
    o.outputFile = QString::fromStdString(pdf ? *pdf : *text);
    o.cancelled = a.storno;
    o.callerName = QString::fromStdString(a.one("caller").value_or(""));
    // Parameters are passed in the order given on the command line.
    auto [b, e] = a.options.equal_range("param");
    for (auto it = b; it != e; ++it)
        o.params.push_back(parameter(it->second));

    return runStored(a, o);
}

// "report idcard": a person's ID card as a PDF file.
int cmdIdCard(const ReportArgs& a)
{
    allowOnly(a, {"user", "password", "password-file", "alias", "pdf"});
    if (a.positional.size() != 2)
        throw BatchUsageError("report idcard trazi folder instalacije i ID osobe.");
    const auto pdf = a.one("pdf");
    if (!pdf)
        throw BatchUsageError("report idcard trazi --pdf FAJL.");
    // idCardRun supplies the report options; only the output file is set here.
    reports::ReportRunOptions o = reports::idCardRun(number(a.positional[1], "ID osobe"), reports::ReportMode::Pdf);
    o.outputFile = QString::fromStdString(*pdf);
    // No row: no such person.
    return runStored(a, o, true);
}


// An empty value refuses like a missing one, and so does text that parseReportDate cannot read.
QDate dateArg(const ReportArgs& a, const std::string& name)
{
    const auto v = a.one(name);
    if (!v || v->empty())
        throw BatchUsageError("Opcija --" + name + " je obavezna.");
    const QDate d = reports::parseReportDate(QString::fromStdString(*v));
    if (!d.isValid())
        throw BatchUsageError("Neispravan datum (DD.MM.GGGG): " + *v);
    return d;
}

// The filters of the report windows' filter frame, named as document add-all
// names them.
reports::AssetReportFilter filterArgs(const ReportArgs& a)
{
    reports::AssetReportFilter f;
    // A key longer than its column can name nothing.
    auto text = [&a](const char* name, int longest) -> std::optional<QString> {
        const auto v = a.one(name);
        if (!v)
            return std::nullopt;
        if (v->empty())
            throw BatchUsageError(std::string("Opcija --") + name + " trazi vrednost.");
        const QString key = QString::fromStdString(*v);
        if (key.size() > longest)
            throw BatchUsageError(std::string("Opcija --") + name + " ima najvise " + std::to_string(longest) +
                                  " znakova: " + *v);
        return key;
    };
    auto integer = [&a](const char* name) -> std::optional<int> {
        const auto v = a.one(name);
        if (!v)
            return std::nullopt;
        return number(*v, std::string("Opcija --") + name);
    };
    f.ojid = text("oj", 10);
    f.amg = text("amg", 6);
    f.amgpid = text("amgp", 6);
    f.grupaid = text("grupa", 6);
    f.podgrupa = integer("podgrupa");
    f.lokacijaid = integer("lokacija");
    f.zapid = integer("zap");
    return f;
}

struct TableOutput {
    enum class Kind { Report, Csv, Xlsx };
    Kind kind = Kind::Report;
    reports::ReportMode mode = reports::ReportMode::Pdf;
    QString file;
};

// Exactly one of the four must be given. Report kind covers both --pdf and --text, which differ
// only in mode; for CSV and XLSX the mode stays Pdf and is not used.
TableOutput outputArg(const ReportArgs& a, const std::string& command)
{
    const auto pdf = a.one("pdf");
    const auto text = a.one("text");
    const auto csv = a.one("csv");
    const auto xlsx = a.one("xlsx");
    if (int(pdf.has_value()) + int(text.has_value()) + int(csv.has_value()) + int(xlsx.has_value()) != 1)
        throw BatchUsageError(command + " trazi tacno jedno od --pdf, --text, --csv i --xlsx.");
    TableOutput o;
    o.kind = csv ? TableOutput::Kind::Csv : xlsx ? TableOutput::Kind::Xlsx : TableOutput::Kind::Report;
    o.mode = text ? reports::ReportMode::Text : reports::ReportMode::Pdf;
    o.file = QString::fromStdString(pdf ? *pdf : text ? *text : csv ? *csv : *xlsx);
    return o;
}

// -1 means absent and the caller keeps its default; --group 6 with last 5 refuses.
int choice(const ReportArgs& a, const std::string& name, int last)
{
    const auto v = a.one(name);
    if (!v)
        return -1;
    const int n = number(*v, "Opcija --" + name);
    if (n < 0 || n > last)
        throw BatchUsageError("Opcija --" + name + " je od 0 do " + std::to_string(last) + ".");
    return n;
}

// The table as the export window writes it: every column under its field's
// name, amounts and dates as real cells, the amounts totalled in the sum row.
void writeTableXlsx(db::MemDataset& data, const QString& file, const QString& sheet)
{
    reports::exporting::ExportColumnList columns;
    columns.fill(data, {}, true);
    for (reports::exporting::ExportColumnRow& c : columns.rows) {
        const db::Field& f = data.field(c.ColumnID);
        c.Sumiraj = f.type() == db::FieldType::Decimal && !f.displayFormat().isEmpty();
    }
    const auto reader = columns.reader(data);
    reports::exporting::XlsxLayout layout;
    layout.sheetName = sheet;
    layout.groups = false;
    QString error;
    if (!reports::exporting::writeXlsx(
            reader->columns(), [&reader](reports::exporting::ExportRow& row) { return reader->next(row); }, layout,
            file, &error))
        throw admin::AdminError(error.toStdString());
}

// Prints the filled table through its stored report, or writes it as CSV or
// as a workbook.
void writeTable(admin::Installation& inst, BatchSession& session, const TableOutput& out, int report, const char* table,
                db::MemDataset& data, std::function<void(reports::ReportDefinition&)> fill)
{
    if (out.kind != TableOutput::Kind::Report) {
        if (out.kind == TableOutput::Kind::Csv)
            reports::writeTableCsv(data, out.file);
        else
            writeTableXlsx(data, out.file, QString::fromLatin1(table).section(u'.', 0, 0));
        say("Redova: " + std::to_string(data.rowCount()) + " -> " + out.file.toStdString());
        return;
    }
    CliMessages messages;
    reports::ReportRunContext cx;
    cx.config = &session.context().db.config().attachment();
    cx.work = &session.work();
    cx.messages = &messages;
    cx.reportFolder = QString::fromStdString((inst.dir() / "reports").string());
    cx.warningLog = QString::fromStdString((inst.dir() / "reports.log").string());
    // The filled table is registered under its table name so the stored report reads it in place
    // of a query. fill then adjusts the definition before printing.
    cx.externalDatasets[QString::fromLatin1(table)] = &data;
    reports::ReportRunOptions o;
    o.reportNumber = report;
    o.mode = out.mode;
    o.outputFile = out.file;
    o.fill = std::move(fill);
    reports::ReportRunner runner(cx);
    reports::ReportRunInfo info;
    const int rc = runner.run(o, &info);
    for (const QString& w : info.warnings)
        std::cerr << w.toStdString() << "\n";
    // A missing output file counts as a failure even when the runner returns 0.
    if (rc != 0 || !QFile::exists(out.file))
        throw admin::AdminError("Izvestaj " + std::to_string(report) + " nije napravljen.");
    say("Redova: " + std::to_string(data.rowCount()) + ", izvestaj " + std::to_string(info.definition) + ": " +
        std::to_string(info.pages) + " str. -> " + out.file.toStdString());
}


// The login, output and filter options are accepted by both table reports on top of their own.
void allowReportOptions(const ReportArgs& a, std::initializer_list<const char*> own)
{
    if (auto refusal = unknownOptionMessage(a.options, own, {"user", "password", "password-file", "alias", "pdf",
                                                             "text", "csv", "xlsx", "oj", "amg", "amgp", "grupa",
                                                             "podgrupa", "lokacija", "zap"}))
        throw BatchUsageError(*refusal);
}

// Logs in, names the filter's keys for the title, fills the report's memory
// table and writes it.
void runTableReport(const ReportArgs& a, const TableOutput& out, reports::AssetReportFilter& filter, int report,
                    const char* table, void (*define)(db::MemDataset&),
                    const std::function<void(fb::Attachment&, db::MemDataset&)>& fill,
                    std::function<void(reports::ReportDefinition&)> adjust)
{
    // The order matters: describeFilter writes the keys' names into filter before the table is
    // filled. The columns are defined before open. The session lives until writing ends.
    auto inst = admin::Installation::open(a.positional[0]);
    BatchSession session(inst, loginOptions(a));
    reports::describeFilter(session.work(), filter);
    db::MemDataset data;
    define(data);
    data.open();
    fill(session.work(), data);
    writeTable(inst, session, out, report, table, data, std::move(adjust));
}

int cmdState(const ReportArgs& a)
{
    allowReportOptions(a, {"date", "group", "sort"});
    if (a.positional.size() != 1)
        throw BatchUsageError("report state trazi folder instalacije.");
    reports::StateOptions so;
    so.day = dateArg(a, "date");
    so.filter = filterArgs(a);
    // Values already checked to lie within 0..5 and 0..2 are cast to the grouping and sorting
    // enums.
    if (const int g = choice(a, "group", 5); g >= 0)
        so.grouping = static_cast<reports::StateGrouping>(g);
    if (const int s = choice(a, "sort", 2); s >= 0)
        so.sorting = static_cast<reports::StateSorting>(s);
    so.withoutZero = a.withoutZero;
    runTableReport(a, outputArg(a, "report state"), so.filter, reports::kStateReport, reports::kStateTable,
                   reports::defineStateTable,
                   [&so](fb::Attachment& work, db::MemDataset& data) { reports::fillStateTable(work, so, data); },
                   [&so](reports::ReportDefinition& d) { reports::adjustStateReport(d, so); });
    return 0;
}

int cmdTurnover(const ReportArgs& a)
{
    allowReportOptions(a, {"from", "to"});
    if (a.positional.size() != 1)
        throw BatchUsageError("report turnover trazi folder instalacije.");
    reports::TurnoverOptions to;
    to.from = dateArg(a, "from");
    to.to = dateArg(a, "to");
    // An equal --from and --to is allowed; only --to before --from refuses.
    if (to.to < to.from)
        throw BatchUsageError("Datum --to je pre datuma --from.");
    to.filter = filterArgs(a);
    runTableReport(a, outputArg(a, "report turnover"), to.filter, reports::kTurnoverReport, reports::kTurnoverTable,
                   reports::defineTurnoverTable,
                   [&to](fb::Attachment& work, db::MemDataset& data) { reports::fillTurnoverTable(work, to, data); },
                   [&to](reports::ReportDefinition& d) { reports::adjustTurnoverReport(d, to); });
    return 0;
}

}  // namespace

int runReportCommand(int argc, char** argv)
{
    // Pages are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        if (argc < 3)
            throw BatchUsageError("report trazi import, export, run, idcard, state ili turnover.");
        const std::string sub = argv[2];
        // Options are parsed from argv[3] on, after "report" and the subcommand.
        const ReportArgs a = parseArgs(argc, argv, 3);
        if (sub == "import")
            return cmdImport(a);
        if (sub == "export")
            return cmdExport(a);
        if (sub == "run")
            return cmdRun(a);
        if (sub == "idcard")
            return cmdIdCard(a);
        if (sub == "state")
            return cmdState(a);
        if (sub == "turnover")
            return cmdTurnover(a);
        throw BatchUsageError("Nepoznata komanda report " + sub + ".");
    } catch (const BatchUsageError& e) {
        std::cerr << "os-admin: " << e.what() << "\nUpotreba:\n" << kReportUsage;
        return 2;
    } catch (const admin::AdminError& e) {
        std::cerr << "os-admin: " << e.what() << "\n";
        return 1;
    } catch (const reports::AssetReportError& e) {
        std::cerr << "os-admin: " << e.what() << "\n";
        return 1;
    } catch (const fb::Error& e) {
        std::cerr << "os-admin: Greska baze podataka: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "os-admin: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace os::cli
