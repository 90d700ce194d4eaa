// The export window's paths to real files, read back by other programs
// (openpyxl for workbooks, Python's own Windows-1250 codec for text).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "db/datasetsql.h"
#include "db/field.h"
#include "platform/settings.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/caller.h"
#include "reports/export/textexport.h"
#include "reports/export/xlsxexport.h"
#include "reports/setupexpuxls.h"
#include "support/fbenv.h"
#include "support/qtapp.h"
#include "support/schemadb.h"
#include "support/scripteduser.h"
#include "support/testenv.h"

using namespace os;
using os::reports::TfrmSetupExpUXls;

namespace {

// Runs an inline Python 3 script with the given arguments and returns its standard output decoded
// as UTF-8. A nonzero exit code adds a non-fatal failure carrying the script's stderr, but the
// output is still returned, so the caller's own check on the parsed result fails next and shows
// what came back.
QString python(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(120000);
    // Standard error is read before the exit code is checked so it can go into the failure
    // message.
    const QByteArray err = p.readAllStandardError();
    if (p.exitCode() != 0)
        ADD_FAILURE() << err.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets a fresh temporary folder holding the settings and the schema databases, five
// inserted assets, and an open dataset over them with display labels set. Tests then build the
// export window over that dataset with window().
class ExportTest : public testing::Test {
protected:
    // One QApplication per suite is enough for the widgets the export window creates.
    static void SetUpTestSuite() { test::ensureApplication<QApplication>(); }

    void SetUp() override
    {
        // Settings live in the per-test temporary folder, so column lists stored by one test never
        // reach another test or the real user settings.
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(dir.file("settings"))));
        // The scripted user answers the window's questions from its answers list and records every
        // question and message for the assertions; TearDown uninstalls it.
        base::Interaction::install(&user);
        // No external program is launched: both the file opener and the text viewer only append
        // the path to opened, so a test can check which file would have been shown.
        TfrmSetupExpUXls::setFileOpener([this](const QString& f) { opened << f; });
        TfrmSetupExpUXls::setTextViewer([this](QWidget*, const QString& f) { opened << f; });
        std::string config, work;
        test::makeSchemaDatabases(dir.path(), &config, &work);
        fb::ConnectParams p;
        p.database = work;
        att.emplace(fb::Attachment::attach(p));
        fb::Transaction tr(*att, fb::TxMode::Write);
        // The rows cover the cases the exports must handle: Serbian letters for the Windows-1250
        // text, a value containing a semicolon for the separator refusal, a leap day, a NULL date,
        // a zero count and a whole amount (1500000) that must come back as an integer.
        const char* rows[] = {
            "('A-001', 'Računar Đorđević', 'OJ1', DATE '2023-01-15', 1234.56, 2)",
            "('A-002', 'Sto; radni', 'OJ1', DATE '2023-03-01', 100.10, 1)",
            "('B-001', 'Štampač', 'OJ2', DATE '2024-02-29', 99999.99, 3)",
            "('B-002', 'Ćup žuti', 'OJ2', NULL, 0.05, 0)",
            "('C-001', 'Viljuškar', 'OJ3', DATE '2020-12-31', 1500000, 1)",
        };
        for (const char* r : rows)
            fb::Statement(tr, std::string("INSERT INTO OS (IB, NAZIV, OJID, DATNAB, NABVRED, KOM) VALUES ") + r)
                .execute();
        // The insert is committed before the dataset is opened on the same attachment, so the
        // select sees the five rows.
        tr.commit();
        ds.emplace(*att);
        // Ordering by OJID first keeps equal group values adjacent; the workbook blanks the group
        // column only while it repeats from the row above.
        ds->setSelectSql(QStringLiteral(
            "SELECT O.OJID, O.IB, O.NAZIV, O.DATNAB, O.NABVRED, O.KOM FROM OS O ORDER BY O.OJID, O.IB"));
        ds->open();
        // The labels become the column titles in both the workbook and the text file. The six
        // entries follow the six selected columns in order.
        const char* labels[] = {"Org. jedinica", "Inv. broj", "Naziv", "Datum nabavke", "Nabavna vrednost", "Kom."};
        for (int i = 0; i < 6; ++i)
            ds->field(i).setLabel(QString::fromUtf8(labels[i]));
    }

    // The opener and viewer hooks are static and their lambdas capture this, so they must be
    // cleared before the fixture object is destroyed.
    void TearDown() override
    {
        base::Interaction::install(nullptr);
        TfrmSetupExpUXls::setFileOpener({});
        TfrmSetupExpUXls::setTextViewer({});
    }

    // Builds the export window over the fixture dataset through a TCaller, passing the given group
    // columns, the title "Spisak sredstava", the target file and the save flag to prepare.
    // Balances are allowed before prepare, so they take effect when the column list is built.
    std::unique_ptr<TfrmSetupExpUXls> window(const QString& file, bool save, const QStringList& groups = {})
    {
        auto w = std::make_unique<TfrmSetupExpUXls>(nullptr, new forms::TCaller(nullptr, nullptr, &*ds, nullptr,
                                                                                 nullptr, 0));
        w->setSectionName(QStringLiteral("frmTest_XLSExport"));
        // No one is logged in here, so every right would deny: the balances are allowed as for a clerk with 10017.
        w->setMayExportBalances(true);
        w->prepare(true, groups, QStringLiteral("Spisak sredstava"), file, save);
        return w;
    }

    // dir is declared first, so it is destroyed last, after the dataset and the attachment have
    // closed the database files it holds.
    test::TempDir dir{"ostest-export"};
    test::ScriptedUser user;
    QStringList opened;
    // Both are optional so SetUp can create them once the databases exist; ds is declared after
    // att and is therefore destroyed before the attachment it reads through.
    std::optional<fb::Attachment> att;
    std::optional<db::SqlDataset> ds;
};

// The sheet layout checked here is: row 1 the company line, row 2 the title, row 3 the column
// titles, rows 4 to 8 the five assets, and row 9 the sums. The grouping on "Org. jedinica" blanks
// repeated OJ values.
TEST_F(ExportTest, AssetListWorkbookReadsBackWithNumbersDatesGroupsAndSums)
{
    const QString file = QString::fromStdString(dir.file("spisak.xlsx"));
    auto w = window(file, true, {QStringLiteral("Org. jedinica")});
    ASSERT_EQ(w->exportAsked(TfrmSetupExpUXls::Excel), file) << user.all().toStdString();
    EXPECT_EQ(user.questions, QStringList{QStringLiteral("Exportovati podatke u Excel format?")});
    EXPECT_EQ(opened, QStringList{file});

    // The workbook is loaded twice: with data_only for the cached cell values, and plainly to read
    // the formula text in the sum row. Each cell is tagged with its Python type, and bool is
    // tested before int because bool is a subclass of int.
    const QString json = python(QStringLiteral(R"PY(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
ws = wb.active
def cell(v):
    if isinstance(v, datetime.datetime): return ['date', v.strftime('%Y-%m-%d %H:%M:%S')]
    if isinstance(v, bool): return ['bool', v]
    if isinstance(v, int): return ['int', v]
    if isinstance(v, float): return ['float', v]
    if v is None: return None
    return ['str', v]
rows = [[cell(c.value) for c in r] for r in ws.iter_rows()]
fmts = [ws.cell(row=4, column=i).number_format for i in range(1, 7)]
formulas = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps({'rows': rows, 'freeze': ws.freeze_panes, 'merged': sorted(str(m) for m in ws.merged_cells.ranges),
                  'fmts': fmts, 'sum': formulas.cell(row=9, column=5).value,
                  'widths': [ws.column_dimensions[c].width for c in 'ABCDEF']}))
)PY"), {file});
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    ASSERT_FALSE(o.isEmpty()) << json.toStdString();
    // row(i) is 0-based over the sheet rows, so row(1) is sheet row 2 (the title) and row(3) is
    // the first data row.
    auto row = [&](int i) { return QString::fromUtf8(QJsonDocument(o["rows"].toArray()[i].toArray()).toJson(QJsonDocument::Compact)); };
    EXPECT_EQ(o["merged"].toArray().size(), 2);  // company and title lines across the columns
    EXPECT_TRUE(row(1).startsWith(QStringLiteral(R"([["str","Spisak sredstava"])"))) << row(1).toStdString();
    EXPECT_EQ(row(2), QStringLiteral(R"([["str","Org. jedinica"],["str","Inv. broj"],["str","Naziv"],["str","Datum nabavke"],["str","Nabavna vrednost"],["str","Kom."]])"));
    EXPECT_EQ(o["freeze"].toString(), QStringLiteral("A4"));
    // The group column is blank while it repeats; numbers are numbers, dates dates.
    EXPECT_EQ(row(3), QString::fromUtf8(R"([["str","OJ1"],["str","A-001"],["str","Računar Đorđević"],["date","2023-01-15 00:00:00"],["float",1234.56],["int",2]])"));
    // A blank group cell reads back as null, not as an empty string.
    EXPECT_EQ(row(4), QString::fromUtf8(R"([null,["str","A-002"],["str","Sto; radni"],["date","2023-03-01 00:00:00"],["float",100.1],["int",1]])"));
    EXPECT_EQ(row(5), QString::fromUtf8(R"([["str","OJ2"],["str","B-001"],["str","Štampač"],["date","2024-02-29 00:00:00"],["float",99999.99],["int",3]])"));
    EXPECT_EQ(row(6), QString::fromUtf8(R"([null,["str","B-002"],["str","Ćup žuti"],null,["float",0.05],["int",0]])"));
    // 1500000 has no fraction, so openpyxl reads it back as an int while the other amounts are
    // floats.
    EXPECT_EQ(row(7), QString::fromUtf8(R"([["str","OJ3"],["str","C-001"],["str","Viljuškar"],["date","2020-12-31 00:00:00"],["int",1500000],["int",1]])"));
    // The sum row totals the number columns with a formula.
    EXPECT_EQ(row(8), QStringLiteral(R"([null,null,null,null,["float",1601334.7],["int",7]])"));
    // The cached sum is 1234.56 + 100.10 + 99999.99 + 0.05 + 1500000 = 1601334.70, and the counts
    // give 2 + 1 + 3 + 0 + 1 = 7. The formula spans exactly the five data rows E4:E8.
    EXPECT_EQ(o["sum"].toString(), QStringLiteral("=SUM(E4:E8)"));
    EXPECT_EQ(o["fmts"].toArray()[3].toString(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(o["fmts"].toArray()[4].toString(), QStringLiteral("#,##0.00#"));
    // Column C holds the longest name, so its width must be at least the name's length in
    // characters.
    EXPECT_GE(o["widths"].toArray()[2].toDouble(), 16.0);  // "Računar Đorđević" fits
}

// Exports tab-separated text and reads it back with Python's cp1250 codec. newline='' keeps the
// CRLF line ends, and repr makes the tabs and line ends visible. Dates come out as dd.mm.yyyy, the
// NULL date as an empty field, and amounts without trailing zeros (100.1).
TEST_F(ExportTest, DelimitedTextReadsBackAsWindows1250)
{
    const QString file = QString::fromStdString(dir.file("spisak.txt"));
    auto w = window(file, true);
    // With the end-of-line character unticked, the question names "bez znaka na kraju reda" and
    // each line ends with CRLF alone.
    w->mnuEndCharacter->setChecked(false);
    ASSERT_EQ(w->exportAsked(TfrmSetupExpUXls::Text), file) << user.all().toStdString();
    EXPECT_EQ(user.questions.value(0),
              QStringLiteral("Exportovati podatke u TXT format sa separatorom: Tab bez znaka na kraju reda?"));
    EXPECT_EQ(opened, QStringList{file});
    // repr keeps the Serbian letters as they are, so stdout is switched to UTF-8 to match how
    // python() decodes it.
    const QString text = python(QStringLiteral("import sys; sys.stdout.reconfigure(encoding='utf-8'); "
                                               "print(repr(open(sys.argv[1], encoding='cp1250', newline='').read()))"),
                                {file});
    // trimmed drops the newline that print adds after the repr.
    EXPECT_EQ(text.trimmed(),
              QString::fromUtf8("'Org. jedinica\\tInv. broj\\tNaziv\\tDatum nabavke\\tNabavna vrednost\\tKom.\\r\\n"
                                "OJ1\\tA-001\\tRačunar Đorđević\\t15.01.2023\\t1234.56\\t2\\r\\n"
                                "OJ1\\tA-002\\tSto; radni\\t01.03.2023\\t100.1\\t1\\r\\n"
                                "OJ2\\tB-001\\tŠtampač\\t29.02.2024\\t99999.99\\t3\\r\\n"
                                "OJ2\\tB-002\\tĆup žuti\\t\\t0.05\\t0\\r\\n"
                                "OJ3\\tC-001\\tViljuškar\\t31.12.2020\\t1500000\\t1\\r\\n'"));
}

// What stops an export before anything is written.
TEST_F(ExportTest, RefusedTextExportsWriteNothing)
{
    // separator selects which checkbox is ticked: 0 is Tab, 1 is semicolon, and -1 leaves all of
    // them unticked. answer is the reply to the confirmation question. error is the message that
    // must be shown, or null when no message is checked.
    struct Case {
        const char* name;
        int separator;  // -1 none ticked
        bool answer;
        const char* error;
    } cases[] = {
        {"separator inside a value", 1, true, "Nedozvoljen karakter: ; polju: Sto; radni"},
        {"no separator", -1, true, "Morate izabrati separator!"},
        {"question answered No", 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages from the previous case are cleared so user.saw only matches this case's error.
        user.messages.clear();
        user.answers = {c.answer};
        // Every case targets the same file name, so the existence check also shows that no earlier
        // case created it.
        const QString file = QString::fromStdString(dir.file("odbijen.txt"));
        auto w = window(file, true);
        w->chkTab->setChecked(c.separator == 0);
        w->chkTackaZarez->setChecked(c.separator == 1);
        // Comma is unticked in every case, so the -1 case really has no separator.
        w->chkZarez->setChecked(false);
        // An empty return means the export did not run. No file may exist and nothing may have
        // been opened.
        EXPECT_TRUE(w->exportAsked(TfrmSetupExpUXls::Text).isEmpty());
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(opened.isEmpty());
        if (c.error) {
            EXPECT_TRUE(user.saw(base::MessageKind::Error, QString::fromUtf8(c.error))) << user.all().toStdString();
        }
    }
}

// Gives column 2 the same title as column 1. runExport reports the duplicate, unticks that column
// (ExportujeSe becomes 0) and still writes the workbook without it. ws[3] is the title row in the
// same layout as the grouped workbook.
TEST_F(ExportTest, DuplicateTitleIsReportedUntickedAndTheRestExported)
{
    const QString file = QString::fromStdString(dir.file("dupli.xlsx"));
    auto w = window(file, true);
    w->columns().rows[2].Naslov = QStringLiteral("Inv. broj");  // "Naziv" renamed like the column before it
    w->refreshGrid();
    ASSERT_EQ(w->runExport(TfrmSetupExpUXls::XlsFile), file);
    EXPECT_TRUE(user.texts(base::MessageKind::Error).value(0).startsWith(
        QStringLiteral("Polje: Inv. broj ne moze da se eksportuje!")));
    EXPECT_EQ(w->columns().rows[2].ExportujeSe, 0);
    const QString titles = python(QStringLiteral("import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1]).active; "
                                                 "print([c.value for c in ws[3]])"),
                                  {file});
    EXPECT_EQ(titles.trimmed(),
              QStringLiteral("['Org. jedinica', 'Inv. broj', 'Datum nabavke', 'Nabavna vrednost', 'Kom.']"));
}

// A column labelled "Stanje kom." is a balance column. While balances are allowed it is listed and
// stored. Once they are disallowed, neither a fresh prepare nor loading the stored settings may
// bring it back, which leaves 5 of the 6 columns.
TEST_F(ExportTest, BalanceColumnsNeedTheRightInTheListAndInStoredSettings)
{
    ds->field(5).setLabel(QStringLiteral("Stanje kom."));
    auto w = window({}, false);
    const auto titles = [&] {
        QStringList t;
        for (const auto& r : w->columns().rows)
            t << r.Naslov;
        return t;
    };
    EXPECT_TRUE(titles().contains(QStringLiteral("Stanje kom.")));
    w->storeSettings();
    w->setMayExportBalances(false);
    w->prepare(true, {}, {}, {}, false);
    EXPECT_FALSE(titles().contains(QStringLiteral("Stanje kom.")));
    w->loadSettings();
    EXPECT_EQ(titles().size(), 5);
    EXPECT_FALSE(titles().contains(QStringLiteral("Stanje kom.")));
}

// Stores the full six-column list, then a two-column list. Loading must give two rows, so the
// second store removed the entries for columns 3 to 6 instead of leaving them to be read back.
TEST_F(ExportTest, StoringAShorterListRemovesTheStaleNumbers)
{
    auto w = window({}, false);
    w->storeSettings();
    w->columns().rows.resize(2);
    w->storeSettings();
    w->prepare(true, {}, {}, {}, false);
    w->loadSettings();
    EXPECT_EQ(w->columns().rows.size(), 2u);
}

}  // namespace

// A row source that stops the export must leave the existing file untouched. writeXlsx returns
// false with no error text, "earlier" is still the content, and no ".part" file remains.
TEST(ExportStream, AStoppedWorkbookLeavesTheFileThatWasThere)
{
    namespace ex = reports::exporting;
    test::TempDir dir{"ostest-exportstop"};
    const QString path = QString::fromStdString(dir.file("spisak.xlsx"));
    {
        // The existing content is written in its own scope so the file is closed before writeXlsx
        // runs.
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("earlier");
    }
    const std::vector<ex::ExportColumn> columns = {{QStringLiteral("Naziv"), ex::CellType::Text, {}, false, false}};
    struct Case {
        int rowsBeforeStop;
    };
    // Case 0 stops before any row is given; case 3 stops after three rows, so partly written
    // output must be discarded too.
    for (const Case c : {Case{0}, Case{3}}) {
        SCOPED_TRACE(c.rowsBeforeStop);
        int given = 0;
        QString error;
        const bool written = ex::writeXlsx(
            columns,
            [&](ex::ExportRow& row) {
                if (given == c.rowsBeforeStop)
                    return ex::RowStep::Stop;
                row = {QStringLiteral("red %1").arg(++given)};
                return ex::RowStep::Row;
            },
            ex::XlsxLayout{}, path, &error);
        EXPECT_FALSE(written);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), QByteArray("earlier"));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    }
}
