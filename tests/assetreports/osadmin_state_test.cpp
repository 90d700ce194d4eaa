// os-admin report state / turnover on a demo installation: the CSV of the
// memory table, the same table as a workbook read back by openpyxl, the PDF
// read back, and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "admin/installation.h"
#include "fb/statement.h"
#include "support/command.h"
#include "support/testenv.h"

namespace {

using namespace os;
using test::CmdResult;
using test::quote;

const char* kMarko = "OS_USER=MARKO OS_PASSWORD=marko123 ";

// Runs the built os-admin binary through env, first unsetting any inherited OS_USER and
// OS_PASSWORD so that only the credentials in env apply; an empty env therefore runs with none at
// all. The 2>&1 merges stderr into the output, which is where the refusal texts in
// RefusesBadCommandLines are searched for.
CmdResult osAdmin(const std::string& args, const std::string& env = kMarko)
{
    return test::run("env -u OS_USER -u OS_PASSWORD " + env +
                     quote((test::binaryDir() / "src/cli/os-admin").string()) + " " + args + " 2>&1");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::vector<std::string>> csv(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string f;
        std::istringstream ls(line);
        while (std::getline(ls, f, ';'))
            fields.push_back(f);
        if (!line.empty() && line.back() == ';')
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

// One demo installation is built for the whole suite and shared by every test. The tests only run
// reports against it and read it back through one(), and each writes its output files into the
// same temporary directory.
class OsAdminAssetReports : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // tmp is heap-allocated because it is a static that must live across all tests;
        // TearDownTestSuite deletes it and resets it to null.
        tmp = new test::TempDir("ostest-stanje");
        dir = tmp->file("demo");
        // The empty env runs demo creation without credentials. The 30 assets created here are why
        // StateAsCsvHoldsTheMemoryTable expects 31 rows.
        const CmdResult r = osAdmin("demo " + quote(dir) + " --assets 30 --year 2026", "");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite()
    {
        delete tmp;
        tmp = nullptr;
    }

    // Opens the installation afresh and reads the first column of the first row through the work
    // database of its first alias. It returns "" both when no row comes back and when the value
    // has no text form, so callers cannot tell those cases apart.
    static std::string one(const std::string& sql)
    {
        auto inst = admin::Installation::open(dir);
        auto att = inst.attachWork(inst.aliases().front());
        auto tr = att.start(fb::TxMode::Read);
        fb::Statement st(tr, sql);
        st.open();
        return st.fetch() ? fb::toText(st.value(std::size_t{0})).value_or("") : "";
    }

    static inline test::TempDir* tmp = nullptr;
    static inline std::string dir;
};

TEST_F(OsAdminAssetReports, StateAsCsvHoldsTheMemoryTable)
{
    const std::string file = tmp->file("stanje.csv");
    const CmdResult r = osAdmin("report state " + quote(dir) + " --date 31.12.2025 --csv " + quote(file));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto rows = csv(file);
    // 31 rows: the header plus one row for each of the 30 demo assets, all of which are expected
    // to be on the books at 31.12.2025.
    ASSERT_EQ(rows.size(), 31u);
    ASSERT_EQ(rows[0].size(), 33u);
    EXPECT_EQ(rows[0][0], "IB");
    EXPECT_EQ(rows[0][25], "NABAVNAVREDNOST");
    EXPECT_EQ(rows[0][32], "PODGRUPA_NAZIV");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 33u) << i;
        // Columns 25 to 27 are amounts written with an optional minus and exactly two decimals, so
        // "12.5" or "1,00" would fail.
        for (int col : {25, 26, 27})
            EXPECT_TRUE(std::regex_match(rows[i][std::size_t(col)], std::regex("-?[0-9]+\\.[0-9]{2}")))
                << rows[i][std::size_t(col)];
        // Column 5 may be blank; when filled, it must be a dd.mm.yyyy date.
        if (!rows[i][5].empty()) {
            EXPECT_TRUE(std::regex_match(rows[i][5], std::regex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}"))) << rows[i][5];
        }
    }
    // Sorted by inventory number.
    for (std::size_t i = 2; i < rows.size(); ++i)
        EXPECT_LE(rows[i - 1][0], rows[i][0]);
}

// A workbook's cells as "S:text", "N:number" or "D:dd.mm.yyyy" (empty for a
// blank), one line a row, as openpyxl reads them.
std::vector<std::vector<std::string>> workbook(const std::string& path)
{
    const char* script =
        "import sys, datetime, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
        "def cell(v):\n"
        "    if v is None: return ''\n"
        "    if isinstance(v, datetime.datetime): return 'D:' + v.strftime('%d.%m.%Y')\n"
        "    if isinstance(v, (int, float)): return 'N:' + repr(v)\n"
        "    return 'S:' + str(v)\n"
        "sys.stdout.reconfigure(encoding='utf-8')\n"
        "for r in ws.iter_rows(): print('\\x1f'.join(cell(c.value) for c in r))\n";
    const CmdResult r = test::run("/usr/bin/python3 -c " + quote(script) + " " + quote(path) + " 2>&1");
    // This is EXPECT rather than ASSERT because gtest's fatal assertions need a void function, and
    // this one returns the rows.
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::size_t from = 0;
        // A row of n cells holds n-1 separators. The push after the loop adds the last cell, so
        // "S:IB\x1f\x1fN:1" becomes "S:IB", "" and "N:1".
        for (std::size_t at; (at = line.find('\x1f', from)) != std::string::npos; from = at + 1)
            cells.push_back(line.substr(from, at - from));
        cells.push_back(line.substr(from));
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(OsAdminAssetReports, XlsxHoldsTheCsvRowsAsRealCellsWithTheSums)
{
    struct Case {
        std::string args;
        std::vector<std::size_t> sums;   // the amount columns
        std::vector<std::size_t> dates;
    };
    const Case cases[] = {
        {"report state " + quote(dir) + " --date 31.12.2026", {6, 7, 25, 26, 27}, {5, 17}},
        {"report turnover " + quote(dir) + " --from 01.01.2024 --to 31.12.2026", {4, 5, 6, 7}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string csvFile = tmp->file("tabela.csv");
        const std::string xlsxFile = tmp->file("tabela.xlsx");
        CmdResult r = osAdmin(c.args + " --csv " + quote(csvFile));
        ASSERT_EQ(r.status, 0) << r.output;
        r = osAdmin(c.args + " --xlsx " + quote(xlsxFile));
        ASSERT_EQ(r.status, 0) << r.output;
        const auto expected = csv(csvFile);
        const auto got = workbook(xlsxFile);
        ASSERT_GT(expected.size(), 2u);
        // The header row, the rows of the CSV, then the sum row.
        ASSERT_EQ(got.size(), expected.size() + 1);
        std::vector<double> totals(expected[0].size(), 0);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(got[i].size(), expected[0].size()) << "row " << i;
            for (std::size_t col = 0; col < expected[0].size(); ++col) {
                const std::string want = col < expected[i].size() ? expected[i][col] : std::string();
                const std::string& cell = got[i][col];
                SCOPED_TRACE("row " + std::to_string(i) + " column " + expected[0][col]);
                // Header cells must be text, and a blank CSV field must be a blank cell, whatever
                // its column.
                if (i == 0 || want.empty()) {
                    EXPECT_EQ(cell, want.empty() ? "" : "S:" + want);
                } else if (std::count(c.dates.begin(), c.dates.end(), col)) {
                    EXPECT_EQ(cell, "D:" + want);
                } else if (cell.rfind("N:", 0) == 0) {
                    EXPECT_NEAR(std::stod(cell.substr(2)), std::stod(want), 0.001);
                    totals[col] += std::stod(want);
                } else {
                    // Amounts are never text.
                    EXPECT_EQ(std::count(c.sums.begin(), c.sums.end(), col), 0) << cell;
                    // A text cell must not sit in an amount column. Its ';' are mapped to ','
                    // before the comparison, so the CSV must carry ',' wherever the workbook text
                    // has ';'. A date-typed value outside the date columns keeps its "D:" prefix
                    // and so cannot match.
                    std::string text = cell.rfind("S:", 0) == 0 ? cell.substr(2) : cell;
                    std::replace(text.begin(), text.end(), ';', ',');
                    EXPECT_EQ(text, want);
                }
            }
        }
        // The last row must have a number in each sum column, equal to that column's total within
        // 0.005, and must be blank everywhere else, first column included.
        const auto& sum = got.back();
        for (std::size_t col = 0; col < sum.size(); ++col) {
            if (std::count(c.sums.begin(), c.sums.end(), col)) {
                ASSERT_EQ(sum[col].rfind("N:", 0), 0u) << expected[0][col] << ": " << sum[col];
                EXPECT_NEAR(std::stod(sum[col].substr(2)), totals[col], 0.005) << expected[0][col];
            } else {
                EXPECT_EQ(sum[col], "") << expected[0][col];
            }
        }
    }
}

TEST_F(OsAdminAssetReports, FiltersNarrowTheState)
{
    // Picks the OJID shared by the most assets, so that the filter selects a non-empty subset. The
    // count below runs over all of OS, so the report at 31.12.2026 must include every one of those
    // assets.
    const std::string oj = one("SELECT FIRST 1 OJID FROM OS WHERE OJID IS NOT NULL GROUP BY OJID ORDER BY COUNT(*) DESC");
    const std::string count = one("SELECT COUNT(*) FROM OS WHERE OJID = '" + oj + "'");
    ASSERT_FALSE(oj.empty());
    const std::string file = tmp->file("oj.csv");
    const CmdResult r =
        osAdmin("report state " + quote(dir) + " --date 31.12.2026 --oj " + quote(oj) + " --csv " + quote(file));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto rows = csv(file);
    // The row count is compared as text with the count returned by one(); the header row is left
    // out.
    EXPECT_EQ(std::to_string(rows.size() - 1), count);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][13], oj);
}

TEST_F(OsAdminAssetReports, TurnoverTotalsPerDocumentAgreeWithAndWithoutAFilter)
{
    // A filter every asset passes: the book groups' sums equal the headers.
    const std::string all = tmp->file("promet.csv");
    CmdResult r = osAdmin("report turnover " + quote(dir) + " --from 01.01.2024 --to 31.12.2026 --csv " + quote(all));
    ASSERT_EQ(r.status, 0) << r.output;
    auto headers = csv(all);
    ASSERT_GT(headers.size(), 3u);
    ASSERT_EQ(headers[0].size(), 9u);
    // Unfiltered turnover rows, keyed by columns 0 and 2 joined with '/'. Two rows with the same
    // key would leave only the later one in the map.
    std::map<std::string, std::vector<std::string>> byDoc;
    for (std::size_t i = 1; i < headers.size(); ++i)
        byDoc[headers[i][0] + "/" + headers[i][2]] = headers[i];

    std::map<std::string, std::map<std::string, double>> sums;  // document -> column -> sum over the groups
    // A comma-joined list of the distinct book groups. Each group gets its own filtered run, whose
    // amount columns 4 to 7 are summed per document, with blank fields counted as 0.
    const std::string groups = one("SELECT LIST(AMGID, ',') FROM (SELECT DISTINCT AMG AS AMGID FROM OS)");
    std::istringstream gs(groups);
    std::string g;
    int files = 0;
    while (std::getline(gs, g, ',')) {
        const std::string f = tmp->file("promet-" + std::to_string(files++) + ".csv");
        r = osAdmin("report turnover " + quote(dir) + " --from 01.01.2024 --to 31.12.2026 --amg " + quote(g) +
                    " --csv " + quote(f));
        ASSERT_EQ(r.status, 0) << r.output;
        const auto rows = csv(f);
        for (std::size_t i = 1; i < rows.size(); ++i)
            for (int col : {4, 5, 6, 7})
                sums[rows[i][0] + "/" + rows[i][2]][std::to_string(col)] +=
                    rows[i][std::size_t(col)].empty() ? 0.0 : std::stod(rows[i][std::size_t(col)]);
    }
    // At least two groups are required, so that the sums really add up parts of each document.
    ASSERT_GT(files, 1);
    int compared = 0;
    for (const auto& [doc, cols] : sums) {
        ASSERT_TRUE(byDoc.count(doc)) << doc;
        for (const auto& [col, sum] : cols) {
            const std::string& h = byDoc[doc][std::size_t(std::stoi(col))];
            EXPECT_NEAR(h.empty() ? 0.0 : std::stod(h), sum, 0.001) << doc << " column " << col;
            ++compared;
        }
    }
    // Each document contributes four comparisons, so more than 8 means at least three documents
    // were matched.
    EXPECT_GT(compared, 8);
}

TEST_F(OsAdminAssetReports, StatePdfReadsBackWithCompanyTitleGroupsAndPages)
{
    const std::string pdf = tmp->file("stanje.pdf");
    const CmdResult r =
        osAdmin("report state " + quote(dir) + " --date 30.06.2026 --group 4 --pdf " + quote(pdf));
    ASSERT_EQ(r.status, 0) << r.output;
    // pdftotext -layout turns the PDF into text, where the company name, title, totals and page
    // footer are searched for. The tax number is checked only when FIRMA holds one.
    const std::string text = test::run("pdftotext -layout " + quote(pdf) + " - 2>&1").output;
    const std::string company = one("SELECT FIRST 1 NAZIV FROM FIRMA");
    const std::string pib = one("SELECT FIRST 1 PIB FROM FIRMA");
    EXPECT_NE(text.find(company), std::string::npos) << text.substr(0, 600);
    if (!pib.empty()) {
        EXPECT_NE(text.find(pib), std::string::npos);
    }
    EXPECT_NE(text.find("Knjigovodstveno stanje osnovnih sredstava na dan 30.06.2026"), std::string::npos);
    EXPECT_NE(text.find("Nabavna vrednost"), std::string::npos);
    EXPECT_NE(text.find("Ukupno:"), std::string::npos);
    EXPECT_NE(text.find("Ukupno osnovna sredstva:"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("Strana 1 od [0-9]+"))) << text.substr(0, 600);

    // The same test also checks the plain-text turnover report for its period title and grand
    // total.
    const std::string txt = tmp->file("promet.txt");
    const CmdResult t =
        osAdmin("report turnover " + quote(dir) + " --from 01.01.2026 --to 31.12.2026 --text " + quote(txt));
    ASSERT_EQ(t.status, 0) << t.output;
    const std::string body = readFile(txt);
    EXPECT_NE(body.find("Pregled dokumenata u periodu od 01.01.2026 do 31.12.2026"), std::string::npos);
    EXPECT_NE(body.find("Ukupno promet:"), std::string::npos);
}

TEST_F(OsAdminAssetReports, RefusesBadCommandLines)
{
    const std::string f = tmp->file("x.csv");
    const std::string d = quote(dir);
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Status 2 marks a bad command line, checked before any work is done; status 1 marks a failure
    // while running, such as an output folder that does not exist. Each message is matched as a
    // substring of the output.
    const Case cases[] = {
        {"report state " + d + " --csv " + quote(f), 2, "--date je obavezna"},
        {"report state " + d + " --date 32.13.2026 --csv " + quote(f), 2, "Neispravan datum"},
        {"report state " + d + " --date 01.01.2026", 2, "tacno jedno od --pdf, --text, --csv i --xlsx"},
        {"report state " + d + " --date 01.01.2026 --podgrupa x --csv " + quote(f), 2, "nije ceo broj"},
        {"report state " + d + " --date 01.01.2026 --group 9 --csv " + quote(f), 2, "od 0 do 5"},
        {"report state " + d + " --date 01.01.2026 --grupa ABCDEFGH --csv " + quote(f), 2, "najvise 6 znakova"},
        {"report state " + d + " --date 01.01.2026 --kind 1 --csv " + quote(f), 2, "Nepoznata opcija --kind"},
        {"report turnover " + d + " --from 02.01.2026 --to 01.01.2026 --csv " + quote(f), 2, "pre datuma"},
        {"report turnover " + d + " --from 01.01.2026 --csv " + quote(f), 2, "--to je obavezna"},
        {"report state " + d + " --date 01.01.2026 --csv /nema/takvog/foldera/x.csv", 1, "Ne mogu da upisem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CmdResult r = osAdmin(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // A wrong password must end with status 1; the message is not checked.
    const CmdResult wrong = osAdmin("report state " + d + " --date 01.01.2026 --csv " + quote(f),
                                    "OS_USER=MARKO OS_PASSWORD=wrong ");
    EXPECT_EQ(wrong.status, 1) << wrong.output;
}

}  // namespace
