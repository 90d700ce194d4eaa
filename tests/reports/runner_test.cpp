// Running stored reports against real databases: the choice of definition and
// copies, parameters, the caller's step, handlers and the files a definition
// may read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include "db/connections.h"
#include "db/dbcontext.h"
#include "fb/statement.h"
#include "reports/engine/reportrunner.h"
#include "reports/engine/reportsource.h"
#include "support/schemadb.h"
#include "support/testenv.h"

using namespace os;
using namespace os::reports;

namespace {

// Returns the running application, making a QGuiApplication only if none exists; argc and argv are
// static because Qt keeps referring to them while the application lives.
QGuiApplication& guiApp()
{
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    // Initialized once, so a later call reuses the same application and never makes a second one.
    static QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        app = new QGuiApplication(argc, argv);
    return *app;
}

// Message sink that records each message with a prefix, E, W or I, so a test can compare all
// messages as one joined string.
struct Recorded : db::MessageSink {
    QStringList lines;
    void error(const std::string& t) override { lines << "E:" + QString::fromStdString(t); }
    void warning(const std::string& t) override { lines << "W:" + QString::fromStdString(t); }
    void information(const std::string& t) override { lines << "I:" + QString::fromStdString(t); }
};

// The page record placed first in every stored report built below.
const char* kPage = "rpt(TQuickRep)=&poPortrait@A4[2100x2970,100x100,100x100]Arial\u00bb0@10[]238#1{1}T!";

// A one-band report printing a caption and, optionally, fields of `q`.
StoredReport listReport(int id, const QString& caption, const QString& sqlSource = {}, const QStringList& fields = {},
                        const QStringList& extra = {})
{
    StoredReport r;
    r.reportId = id;
    // Components are {compType, createOrder, data}; here type 0 holds the page, 1 the datasets, 2
    // the bands and 3 the controls.
    r.components.push_back({0, 1, QString::fromUtf8(kPage)});
    int order = 0;
    // Dataset q is added only for a non-empty source; a caller that passes fields without a source
    // adds q itself, as the warnings test does.
    if (!sqlSource.isEmpty())
        r.components.push_back({1, ++order, "q(TpFIBDataSet)=" + sqlSource + "[IBMastData.FIBDatabase]{100}"});
    r.components.push_back({2, 1, "ttl(TQRBand)=rbTitle[30]{000010}"});
    r.components.push_back({2, 2, "det(TQRBand)=rbDetail[20]{000010}"});
    r.components.push_back({3, 1, "cap(TQRLabel)=ttl@0,0[300x17]${10011}" + caption + "!"});
    int left = 0;
    int n = 1;
    // Each field becomes a text control named f2, f3 and so on, placed 200 units right of the one
    // before: fields N, T, D land at left 0, 200 and 400.
    for (const QString& f : fields) {
        r.components.push_back(
            {3, ++n, QStringLiteral("f%1(TQRDBText)=det@%2,0[150x17]${10011}").arg(n).arg(left) + "q%" + f + "!"});
        left += 200;
    }
    // Extra raw control records follow the fields and continue the same create-order count.
    for (const QString& e : extra)
        r.components.push_back({3, ++n, e});
    return r;
}

// Fixture giving each test fresh schema databases in a temporary folder, plus a run context that
// points at them, the recording sink, an empty handler set and a reports folder.
class ReportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        // The databases must be connected before cx takes their attachments below.
        test::connectSchemaDatabases(tmp.path(), conns);
        QDir().mkpath(folder());
        cx.config = &conns.config().attachment();
        cx.work = &conns.work().attachment();
        cx.messages = &messages;
        cx.reportFolder = folder();
        cx.handlers = &handlers;
    }

    QString folder() const { return QString::fromStdString(tmp.file("reports")); }

    // Runs one statement with named parameters in its own write transaction and commits it, so the
    // runner's later reads see the data.
    void exec(const std::string& sql, std::vector<std::pair<std::string, fb::Value>> params = {})
    {
        auto tr = conns.work().attachment().start(fb::TxMode::Write);
        fb::Statement st(tr, sql);
        for (auto& [k, v] : params)
            st.set(k, v);
        st.execute();
        tr.commit();
    }

    QString runText(ReportRunOptions o, ReportRunInfo* info = nullptr, int* rc = nullptr)
    {
        o.mode = ReportMode::Text;
        o.outputFile = QString::fromStdString(tmp.file("out.txt"));
        // Any old file is removed first, so a run that writes nothing yields an empty string
        // rather than an earlier run's output.
        QFile::remove(o.outputFile);
        ReportRunner runner(cx);
        const int result = runner.run(o, info);
        if (rc)
            *rc = result;
        QFile f(o.outputFile);
        // A file that is missing or cannot be opened reads as empty text.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Declared before conns, so it is built before and destroyed after the connections whose files
    // live inside it.
    test::TempDir tmp{"ostest-rep"};
    db::Connections conns;
    Recorded messages;
    ReportHandlers handlers;
    ReportRunContext cx;
};

// Extracts the text of a PDF by running pdftotext in layout mode and waiting up to 30 seconds; if
// the tool is missing or fails, the result is empty.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Which definition prints and how many copies, as CUST_REPORT and LINKREPID say.
TEST_F(ReportRun, CustomisedCopiesPrintInPlaceOfTheStandardReport)
{
    writeStoredReport(*cx.config, listReport(500, "STANDARD 500"));
    auto custom = listReport(10001, "KOPIJA 10001");
    custom.linkRepId = 500;
    writeStoredReport(*cx.config, custom);
    writeStoredReport(*cx.config, listReport(501, "STANDARD 501"));
    writeStoredReport(*cx.config, listReport(502, "STANDARD 502"));
    writeStoredReport(*cx.config, listReport(503, "STANDARD 503"));
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (500, 10001, 3)");
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (501, 77777, 2)");
    // Report 500 has copy 10001 linked back to it; 501 points at a copy that does not exist; 502
    // has no CUST_REPORT row; and 503's row names no copy.
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (503, NULL, 4)");

    struct Case {
        int number;
        int definition;
        int copies;
        const char* caption;
        const char* message;
    };
    // A missing or unnamed copy falls back to the standard definition with a warning. Only a row
    // that names a copy gives its count: 2 for 501, while 502 and 503 print once.
    const Case cases[] = {
        {500, 10001, 3, "KOPIJA 10001", ""},
        {10001, 10001, 3, "KOPIJA 10001", ""},  // a copy prints itself, with its standard report's copies
        {501, 501, 2, "STANDARD 501", "W:Ne postoji izabrani izvestaj (77777!\r\nBice odstampan podrazumevani (501"},
        {502, 502, 1, "STANDARD 502", "W:Ne postoji izabrani izvestaj!\r\nBice odstampan podrazumevani (502"},
        {503, 503, 1, "STANDARD 503", "W:Ne postoji izabrani izvestaj!\r\nBice odstampan podrazumevani (503"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        messages.lines.clear();
        ReportRunOptions o;
        o.reportNumber = c.number;
        o.mode = ReportMode::Pdf;
        o.outputFile = QString::fromStdString(tmp.file("copies.pdf"));
        ReportRunInfo info;
        ASSERT_EQ(ReportRunner(cx).run(o, &info), 0);
        EXPECT_EQ(info.definition, c.definition);
        EXPECT_EQ(info.copies, c.copies);
        const QString text = pdfText(o.outputFile);
        // Each copy prints the caption once, so the caption count in the extracted text equals the
        // copy count, for example three for 500.
        EXPECT_EQ(text.count(c.caption), c.copies) << text.toStdString();
        // Definitions numbered 10000 and above are the copies here, so the other kind's caption
        // must not appear at all.
        EXPECT_FALSE(text.contains(c.definition >= 10000 ? "STANDARD" : "KOPIJA"));
        EXPECT_EQ(messages.lines.join("|"), QString::fromUtf8(c.message));
    }
}

TEST_F(ReportRun, NegativeNumberSwitchedOffOrMissingReportPrintsNothing)
{
    auto off = listReport(510, "X");
    // A leading # switches the page record off, the same marker the source tests keep on a
    // switched-off control.
    off.components.front().data.prepend('#');
    writeStoredReport(*cx.config, off);
    struct Case {
        int number;
        int rc;  // a report that cannot be built is a failure, not an empty success
    };
    // Number -1 asks for no report and succeeds with empty output; a switched-off or absent report
    // fails with -1.
    for (const Case& c : {Case{-1, 0}, Case{510, -1}, Case{511, -1}}) {
        SCOPED_TRACE(c.number);
        ReportRunOptions o;
        o.reportNumber = c.number;
        int rc = -2;
        EXPECT_EQ(runText(o, nullptr, &rc), "");
        EXPECT_EQ(rc, c.rc);
    }
}

TEST_F(ReportRun, ParametersAFillStepSetsKeepTheirType)
{
    // The SQL source 521 names the statement stored under the same key in r.sql.
    StoredReport r = listReport(521, "PARAMETRI", "521", {"N", "T", "D"});
    r.sql[521] =
        "SELECT CAST(:P_INT AS INTEGER) + 1 AS N, COALESCE(CAST(:P_TXT AS VARCHAR(20)), 'prazno') AS T, "
        "CAST(:P_DAT AS DATE) AS D FROM RDB$DATABASE";
    writeStoredReport(*cx.config, r);
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (521, 521, 1)");
    ReportRunOptions o;
    o.reportNumber = 521;
    // The fill step gets the built definition and adds typed parameters straight to dataset q; 41
    // plus one in the query prints 42.
    o.fill = [](ReportDefinition& def) {
        DatasetDef* q = def.findDataset("q");
        ASSERT_TRUE(q);
        q->params.push_back({"P_INT", QVariant(41)});
        q->params.push_back({"P_TXT", QVariant(QStringLiteral("iz koraka"))});
        // As text this would be "2026-03-15T00:00:00.000", which no date column takes.
        q->params.push_back({"P_DAT", QVariant(QDateTime(QDate(2026, 3, 15), QTime(0, 0)))});
    };
    int rc = -2;
    const QString text = runText(o, nullptr, &rc);
    EXPECT_EQ(rc, 0) << text.toStdString();
    EXPECT_TRUE(text.contains("42")) << text.toStdString();
    EXPECT_TRUE(text.contains("iz koraka"));
    // The date prints as day.month.year, which shows it reached the query as a date and not as
    // text.
    EXPECT_TRUE(text.contains("15.03.2026"));
}

TEST_F(ReportRun, ParametersByTypeLetterAndNullClears)
{
    StoredReport r = listReport(520, "PARAMETRI", "520", {"N", "T", "D"});
    r.sql[520] =
        "SELECT CAST(:P_INT AS INTEGER) + 1 AS N, COALESCE(CAST(:P_TXT AS VARCHAR(20)), 'prazno') AS T, "
        "CAST(:P_DAT AS DATE) AS D FROM RDB$DATABASE";
    writeStoredReport(*cx.config, r);
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (520, 520, 1)");

    struct Case {
        QVariant txt;
        const char* expected;
    };
    const Case cases[] = {
        {QVariant(QStringLiteral("tekst")), "tekst"},
        {QVariant(QString("")), ""},
        {QVariant(), "prazno"},  // a null value clears, it does not set an empty text
    };
    for (const auto& c : cases) {
        ReportRunOptions o;
        o.reportNumber = 520;
        // Arguments are the dataset, the parameter name, a type letter and the value; I, S and D
        // are the letters used here.
        AddReportParameter(o.params, "q", "P_INT", "I", 41);
        AddReportParameter(o.params, "q", "P_TXT", "S", c.txt);
        AddReportParameter(o.params, "q", "P_DAT", "D", QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
        AddReportParameter(o.params, "q", "P_IGNORED", "X", 5);  // other letters are ignored
        const QString text = runText(o);
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.contains("42"));
        EXPECT_TRUE(text.contains("15.03.2026"));
        // An empty expected text cannot be searched for, so that case only checks that the NULL
        // default did not appear.
        if (*c.expected) {
            EXPECT_TRUE(text.contains(c.expected));
        } else {
            EXPECT_FALSE(text.contains("prazno"));
        }
    }
}

// The adjusting step sees the built report after the cancelled-document
// image was added, and what it changes prints.
TEST_F(ReportRun, FillStepAndCancelledDocumentImage)
{
    writeStoredReport(*cx.config, listReport(530, "PRE"));
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (530, 530, 1)");
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(folder() + "/storno.bmp"));
    exec("UPDATE OR INSERT INTO PARAMETRI (NAZIV, VREDNOST) VALUES ('img_storno', 'C:\\Slike\\storno.bmp') "
         "MATCHING (NAZIV)");

    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        ReportRunOptions o;
        o.reportNumber = 530;
        o.cancelled = cancelled;
        QString background;
        const ControlDef* storno = nullptr;
        ControlDef seen;
        // The step records the page background and any Storno_img control it finds, then changes
        // the caption so the output shows that its change printed.
        o.fill = [&](ReportDefinition& def) {
            background = def.page.backgroundImage;
            if ((storno = def.findControl("Storno_img")))
                seen = *storno;
            def.findControl("cap")->text = "POSLE";
        };
        const QString text = runText(o);
        EXPECT_TRUE(text.contains("POSLE"));
        // PRE is gone, so the caption was replaced rather than added to.
        EXPECT_FALSE(text.contains("PRE"));
        if (!cancelled) {
            EXPECT_EQ(background, "");
            continue;
        }
        EXPECT_EQ(background, "Storno_img");
        ASSERT_TRUE(storno);
        EXPECT_EQ(std::tuple(seen.width, seen.height, seen.stretch, seen.center, seen.autoSize, seen.transparent),
                  std::tuple(460, 250, true, true, false, true));
        // A4 portrait at 96 dpi is 793 x 1122 pixels.
        EXPECT_EQ(std::pair(seen.left, seen.top), std::pair((793 - 460) / 2, (1122 - 250) / 2));
        // The stored path points at another folder; only its file name is used, resolved inside
        // the report folder to the saved image's canonical path.
        EXPECT_EQ(seen.pictureFile, QFileInfo(folder() + "/storno.bmp").canonicalFilePath());
    }
}

// Problems inside a definition never stop the run: the report prints and
// each problem is a warning.
TEST_F(ReportRun, UnresolvedHandlersFilesAndMarkersGiveWarnings)
{
    QFile inside(folder() + "/unutra.sql");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("SELECT 'IZ FAJLA' AS X FROM RDB$DATABASE");
    inside.close();
    const QString outsideFile = QString::fromStdString(tmp.file("tajno.sql"));
    QFile outside(outsideFile);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("SELECT 'TAJNO' AS X FROM RDB$DATABASE");
    outside.close();
    // Three sources: a file in the reports folder, a file outside it, and a link inside the folder
    // that points outside.
    ASSERT_TRUE(QFile::link(outsideFile, folder() + "/veza.sql"));

    int calls = 0;
    // The handler is keyed by caller name and method, so a control naming Caller.capPrint reaches
    // it when the run's callerName is frmTest.
    handlers.add("frmTest.capPrint", [&](ReportEvent& e) {
        ++calls;
        e.value = "IZ HANDLERA";
    });

    struct Case {
        const char* sqlSource;
        const char* extra;
        const char* expectText;
        const char* warning;
    };
    // The parent reference and the link are both refused as outside the folder. The empty-source
    // case adds an absolute path to the outside file, which must print nothing from it, though no
    // warning text is checked.
    const Case cases[] = {
        {"unutra.sql", "", "IZ FAJLA", ""},
        {"../tajno.sql", "", "", "q: warning - sql file '../tajno.sql' not in the report folder"},
        {"veza.sql", "", "", "q: warning - sql file 'veza.sql' not in the report folder"},
        {"", "", "", ""},
        {"unutra.sql", "h(TQRLabel)=det@0,30[100x17]${10011}x!Caller.nemaTakvog^", "IZ FAJLA",
         "h: warning - event 'OnPrint' not found"},
        {"unutra.sql", "h(TQRLabel)=det@0,30[100x17]${10011}x!Caller.capPrint^", "IZ HANDLERA", ""},
        {"unutra.sql", "m(TQRLabel)=det@0,30]100x17[${10011}x!", "IZ FAJLA", "m: warning - marker ']' before '['"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sqlSource + std::string(" ") + c.extra);
        StoredReport r = listReport(540, "NASLOV", QString::fromUtf8(c.sqlSource), {"X"},
                                    *c.extra ? QStringList{QString::fromUtf8(c.extra)} : QStringList{});
        // listReport added no dataset for an empty source, so q is added here with the outside
        // file's absolute path.
        if (!*c.sqlSource)
            r.components.push_back({1, 1, QStringLiteral("q(TpFIBDataSet)=%1[IBMastData.FIBDatabase]{100}")
                                              .arg(outsideFile)});
        writeStoredReport(*cx.config, r);
        // MATCHING on REPORTID keeps a single CUST_REPORT row, so each loop pass can run the same
        // statement again.
        exec("UPDATE OR INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (540, 540, 1) "
             "MATCHING (REPORTID)");
        ReportRunOptions o;
        o.reportNumber = 540;
        o.callerName = "frmTest";
        ReportRunInfo info;
        int rc = -2;
        const QString text = runText(o, &info, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(text.contains("NASLOV"));
        // The outside file's text never prints, whichever way it was named.
        EXPECT_FALSE(text.contains("TAJNO"));
        if (*c.expectText) {
            EXPECT_TRUE(text.contains(c.expectText)) << text.toStdString();
        }
        if (*c.warning) {
            EXPECT_TRUE(info.warnings.contains(c.warning)) << info.warnings.join("\n").toStdString();
        }
    }
    // At least one case must actually have reached the handler.
    EXPECT_GT(calls, 0);
}

TEST_F(ReportRun, PrintingWithoutAPrinterIsRefusedAndTextStillWorks)
{
    writeStoredReport(*cx.config, listReport(550, "BEZ STAMPACA"));
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (550, 550, 1)");
    ReportRunOptions o;
    o.reportNumber = 550;
    o.mode = ReportMode::Print;
    EXPECT_EQ(ReportRunner(cx).run(o), -1);  // no output at all: no printer
    EXPECT_EQ(messages.lines, QStringList{"E:Default stampac nije dostupan! Postavite ga pa restartujte program!"});
    // runText reuses the same options but switches to text mode, so only printing was refused.
    EXPECT_TRUE(runText(o).contains("BEZ STAMPACA"));
}

TEST_F(ReportRun, WarningsOfEveryRunAreKeptAndLogged)
{
    // The extra control names a handler that cannot be resolved, and no callerName is set, so each
    // run gives one warning.
    auto r = listReport(560, "LOG", {}, {}, {"x(TQRLabel)=det@0,0[5x5]${11111}x!nema^"});
    writeStoredReport(*cx.config, r);
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (560, 560, 1)");
    cx.warningLog = QString::fromStdString(tmp.file("reports.log"));
    ReportRunner runner(cx);
    ReportRunOptions o;
    o.reportNumber = 560;
    o.mode = ReportMode::Text;
    o.outputFile = QString::fromStdString(tmp.file("log.txt"));
    ASSERT_EQ(runner.run(o), 0);
    ASSERT_EQ(runner.run(o), 0);
    const QString w = "x: warning - event 'OnPrint' not found";
    // warnings() collects across both runs on the same runner, so the one warning appears twice.
    EXPECT_EQ(runner.warnings(), (QStringList{w, w}));
    EXPECT_GE(ReportWarnings().count(w), 2);  // the program's list keeps them too
    QFile log(cx.warningLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log file is new in this test, so it holds exactly one line of the warning per run.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(w), 2);
}

// fileInsideFolder returns a path for an existing plain name directly in the folder and an empty
// string otherwise. Subfolders, parent references, folders, missing files, empty names,
// drive-style paths and an absolute path to an outside file are all refused.
TEST(ReportFolder, OnlyPlainNamesOfFilesInsideIt)
{
    test::TempDir tmp{"ostest-repdir"};
    const QString dir = QString::fromStdString(tmp.file("reports"));
    QDir().mkpath(dir + "/sub");
    // c.sql sits beside the folder, so ../c.sql names a real file and is refused only for being
    // outside.
    for (const QString& f : {dir + "/a.sql", dir + "/sub/b.sql", QString::fromStdString(tmp.file("c.sql"))}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {"a.sql", true},       {"sub/b.sql", false}, {"../c.sql", false}, {"sub", false},
        {"missing.sql", false}, {"", false},          {"..", false},      {"C:\\x\\a.sql", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!ReportRunner::fileInsideFolder(dir, c.name).isEmpty(), c.accepted);
    }
    EXPECT_TRUE(ReportRunner::fileInsideFolder(dir, QString::fromStdString(tmp.file("c.sql"))).isEmpty());
}

// A sub-detail's statement takes the master row's fields of the same names
// as parameters, row by row.
TEST_F(ReportRun, SubDetailFollowsTheMasterRow)
{
    StoredReport r;
    r.reportId = 570;
    r.components = {
        {0, 1, QString::fromUtf8(kPage)},
        {1, 1, "q(TpFIBDataSet)=571[IBMastData.FIBDatabase]{100}"},
        {1, 2, "s(TpFIBDataSet)=572[IBMastData.FIBDatabase]{000}"},
        {2, 1, "det(TQRBand)=rbDetail[20]{000010}"},
        {2, 2, "sub(TQRSubDetail)=,&det@s[20]${00000010}"},
        {3, 1, "naz(TQRDBText)=det@0,0[200x17]${10011}q%NAZ!"},
        {3, 2, "st(TQRDBText)=sub@40,0[200x17]${10011}s%STAVKA!"},
    };
    r.sql[571] = "SELECT 1 AS G, 'PRVI' AS NAZ FROM RDB$DATABASE UNION ALL SELECT 2, 'DRUGI' FROM RDB$DATABASE";
    // G from the master row feeds :G, so master 1 yields S11 and S12 and master 2 yields S21 and
    // S22.
    r.sql[572] = "SELECT 'S' || (CAST(:G AS INTEGER) * 10 + 1) AS STAVKA FROM RDB$DATABASE UNION ALL "
                 "SELECT 'S' || (CAST(:G AS INTEGER) * 10 + 2) FROM RDB$DATABASE";
    writeStoredReport(*cx.config, r);
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (570, 570, 1)");
    ReportRunOptions o;
    o.reportNumber = 570;
    const QString text = runText(o);
    QStringList words;
    // Splitting on whitespace drops layout spacing, so only the order of the words is compared.
    for (const QString& w : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        words << w;
    EXPECT_EQ(words, (QStringList{"PRVI", "S11", "S12", "DRUGI", "S21", "S22"})) << text.toStdString();
}
