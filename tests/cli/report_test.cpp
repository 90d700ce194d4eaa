// os-admin report: definitions in and out of an installation, and reports
// run to PDF and text, read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "admin/installation.h"
#include "fb/statement.h"
#include "support/command.h"
#include "support/testenv.h"

namespace fs = std::filesystem;
using namespace os;
using os::test::CmdResult;
using os::test::quote;
using os::test::run;

namespace {

// The default environment logs the command in as ADMIN. Passing an empty string runs it with no
// login at all.
const char* kAdmin = "OS_USER=ADMIN OS_PASSWORD=admin123 ";

CmdResult osAdmin(const std::string& args, const std::string& env = kAdmin)
{
    // env -u removes any inherited OS_USER and OS_PASSWORD, so only the given environment decides
    // the login.
    return run("env -u OS_USER -u OS_PASSWORD " + env + quote((test::binaryDir() / "src/cli/os-admin").string()) +
               " " + args + " 2>&1");
}

std::string readFile(const std::string& path)
{
    // The file is read in binary mode so that an export and its re-export compare byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string pdfText(const std::string& pdf)
{
    // -layout keeps the page's columns on one line, so each asset's number and value stay
    // together. The "-" argument writes the text to standard output.
    return run("pdftotext -layout " + quote(pdf) + " - 2>&1").output;
}

// "###,###,##0.00" of an amount in hundredths.
std::string amount(std::int64_t cents)
{
    // Commas go in every three digits from the right. For example, 123456789 gives whole
    // "1234567", then "1234,567", then "1,234,567"; the remainder 89 makes "1,234,567.89", and a
    // remainder of 5 is padded to ".05".
    std::string whole = std::to_string(cents / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(std::size_t(i), ",");
    const int c = int(cents % 100);
    return whole + "." + (c < 10 ? "0" : "") + std::to_string(c);
}

// One demo installation for the whole suite; tests that import use their
// own report numbers.
class OsAdminReport : public ::testing::Test {
protected:
    // Runs once before the suite. It builds a demo with 45 assets for 2026 without any login
    // variables, and every test then reads and changes this one installation.
    static void SetUpTestSuite()
    {
        tmp = new test::TempDir("ostest-report");
        dir = tmp->file("demo");
        const CmdResult r = osAdmin("demo " + quote(dir) + " --assets 45 --year 2026", "");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite()
    {
        delete tmp;
        tmp = nullptr;
    }

    // Reads each asset's IB and its NABVRED in hundredths, ordered by IB, to match the report's
    // order. A null value counts as 0.
    static std::vector<std::pair<std::string, std::int64_t>> assets()
    {
        auto inst = admin::Installation::open(dir);
        auto att = inst.attachWork(inst.aliases().front());
        auto tr = att.start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT IB, CAST(NABVRED * 100 AS BIGINT) AS C FROM OS ORDER BY IB");
        st.open();
        std::vector<std::pair<std::string, std::int64_t>> out;
        while (st.fetch())
            out.emplace_back(*st.getText("IB"), st.getInt("C").value_or(0));
        return out;
    }

    // Shared by every test in the suite through the static setup and teardown.
    static inline test::TempDir* tmp = nullptr;
    static inline std::string dir;
};

}  // namespace

TEST_F(OsAdminReport, RunsTheStandardListToPdfAndText)
{
    const std::string pdf = tmp->file("900.pdf");
    const std::string txt = tmp->file("900.txt");
    CmdResult r = osAdmin("report run " + quote(dir) + " 900 --pdf " + quote(pdf));
    ASSERT_EQ(r.status, 0) << r.output;
    r = osAdmin("report run " + quote(dir) + " 900 --text " + quote(txt));
    ASSERT_EQ(r.status, 0) << r.output;

    const auto rows = assets();
    ASSERT_EQ(rows.size(), 45u);
    std::int64_t sum = 0;
    for (const auto& [ib, c] : rows)
        sum += c;
    // The PDF (converted to text) and the text output must satisfy the same checks.
    for (const std::string& text : {pdfText(pdf), readFile(txt)}) {
        SCOPED_TRACE(text.substr(0, 400));
        // The title, the column header, every asset in order with its value,
        // the total, the page number.
        std::size_t at = text.find("Spisak osnovnih sredstava");
        ASSERT_NE(at, std::string::npos);
        at = text.find("Nabavna vrednost", at);
        ASSERT_NE(at, std::string::npos);
        for (const auto& [ib, c] : rows) {
            // Matches a line that starts with the asset's IB and ends with a space, its formatted
            // value with the dot escaped, and optional whitespace.
            const std::regex line(ib + "[^\\n]* " + std::regex_replace(amount(c), std::regex("[.]"), "\\.") + "\\s*\\n");
            std::smatch m;
            const std::string rest = text.substr(at);
            ASSERT_TRUE(std::regex_search(rest, m, line)) << ib << " " << amount(c);
            // Moving just past the start of the match means the next asset must be found later in
            // the text, which enforces the listing order.
            at += std::size_t(m.position(0)) + 1;
        }
        const std::size_t total = text.find("Ukupno", at);
        ASSERT_NE(total, std::string::npos);
        // The sum of all asset values must appear after the Ukupno label.
        EXPECT_NE(text.find(amount(sum), total), std::string::npos) << amount(sum);
        EXPECT_NE(text.find("Strana 1"), std::string::npos);
    }
}

TEST_F(OsAdminReport, ExportImportRoundTripAndParameters)
{
    const std::string exported = tmp->file("900.rep");
    CmdResult r = osAdmin("report export " + quote(dir) + " 900 --out " + quote(exported));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string text = readFile(exported);
    EXPECT_NE(text.find("@@REPORT 900"), std::string::npos);
    EXPECT_NE(text.find("@@SQL 900"), std::string::npos);

    // The same definition as 901, narrowed to one asset by a parameter.
    std::string changed = std::regex_replace(text, std::regex("@@REPORT 900"), "@@REPORT 901");
    changed = std::regex_replace(changed, std::regex("=900\\["), "=901[");
    changed = std::regex_replace(changed, std::regex("@@SQL 900"), "@@SQL 901");
    // With :IB null, the OR branch is true for every row, so a cleared parameter lists all assets.
    changed = std::regex_replace(changed, std::regex("FROM OS\\n"), "FROM OS WHERE IB = :IB OR CAST(:IB AS VARCHAR(15)) IS NULL\n");
    changed = std::regex_replace(changed, std::regex("Spisak osnovnih sredstava!"), "Jedno sredstvo!");
    const std::string source = tmp->file("901.rep");
    writeFile(source, changed);
    r = osAdmin("report import " + quote(dir) + " " + quote(source));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Izvestaj 901"), std::string::npos);
    const std::string again = tmp->file("901-again.rep");
    r = osAdmin("report export " + quote(dir) + " 901 --out " + quote(again));
    ASSERT_EQ(r.status, 0) << r.output;
    // A re-export must reproduce the imported text exactly.
    EXPECT_EQ(readFile(again), changed);

    const auto rows = assets();
    const std::string one = rows.at(2).first;
    struct Case {
        std::string param;
        bool onlyOne;
    };
    const Case cases[] = {
        {" --param qrySpisak:IB:S:" + one, true},
        {" --param qrySpisak:IB:S:", false},  // an empty value is null: the parameter is cleared
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        const std::string pdf = tmp->file("901.pdf");
        r = osAdmin("report run " + quote(dir) + " 901" + c.param + " --pdf " + quote(pdf));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string out = pdfText(pdf);
        EXPECT_NE(out.find("Jedno sredstvo"), std::string::npos) << out;
        EXPECT_NE(out.find(one), std::string::npos);
        // The trailing space keeps the first asset's IB from matching as a prefix of another
        // number. Its absence must hold exactly when the parameter narrows the report.
        EXPECT_EQ(out.find(rows.at(0).first + " ") == std::string::npos, c.onlyOne) << out;
    }
}

TEST_F(OsAdminReport, BadCommandLinesAndLogins)
{
    const std::string pdf = tmp->file("x.pdf");
    const std::string bad = tmp->file("bad.rep");
    // The second line is a record with no type before it, which the import must reject and report
    // with its line number.
    writeFile(bad, "@@REPORT 1\nrecord before type\n");
    struct Case {
        std::string args;
        std::string env;
        int status;
        std::string output;
    };
    // The wrong-password case expects an empty fragment, which every output contains, so only its
    // exit status is checked.
    const Case cases[] = {
        {"report run " + quote(dir) + " 900 --pdf " + quote(pdf) + " --text " + quote(pdf), kAdmin, 2,
         "tacno jedno od --pdf i --text"},
        {"report run " + quote(dir) + " 900", kAdmin, 2, "tacno jedno od --pdf i --text"},
        {"report run " + quote(dir) + " 900 --param a:b --pdf " + quote(pdf), kAdmin, 2, "KOMPONENTA:NAZIV:TIP"},
        {"report run " + quote(dir) + " 900 --param a:b:Q:1 --pdf " + quote(pdf), kAdmin, 2, "I, S ili D"},
        {"report run " + quote(dir) + " 900 --pdf " + quote(pdf), "OS_USER=ADMIN OS_PASSWORD=wrong ", 1, ""},
        {"report import " + quote(dir) + " " + quote(bad), kAdmin, 1, "red 2: zapis pre @@COMPTYPE"},
        {"report export " + quote(dir) + " 4242", kAdmin, 1, "Izvestaj 4242 ne postoji."},
        {"report frobnicate " + quote(dir), kAdmin, 2, "Nepoznata komanda report frobnicate."},
        {"report idcard " + quote(dir) + " 1", kAdmin, 2, "report idcard trazi --pdf FAJL."},
        {"report idcard " + quote(dir) + " Ana --pdf " + quote(pdf), kAdmin, 2, "ID osobe nije ceo broj: Ana"},
        {"report idcard " + quote(dir) + " 29999 --pdf " + quote(pdf), kAdmin, 1, "nema stranica"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CmdResult r = osAdmin(c.args, c.env);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
}

// The ID card of a person, with the code a scanner reads back.
TEST_F(OsAdminReport, PrintsAPersonsIdCard)
{
    {
        auto inst = admin::Installation::open(dir);
        // Inserts or updates person 7001 with the EL_POTPIS value that the barcode on the card
        // must carry.
        inst.attachConfig().executeImmediate(
            "UPDATE OR INSERT INTO ZAPOSLENI (ZAPID, NAZIV, ORGJED, EL_POTPIS, GRUPA, AKTIVAN) "
            "VALUES (7001, 'Mira Miric', 'OJ3', '309917462210', 0, 1) MATCHING (ZAPID)",
            fb::TxMode::Write);
    }
    const std::string pdf = tmp->file("card.pdf");
    CmdResult r = osAdmin("report idcard " + quote(dir) + " 7001 --pdf " + quote(pdf));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(pdfText(pdf).find("Mira Miric"), std::string::npos) << pdfText(pdf);
    const std::string png = tmp->file("card");
    // The card is rendered at 300 dpi into one file, and the tool adds ".png" to the given name.
    ASSERT_EQ(test::run("pdftoppm -png -r 300 -singlefile " + quote(pdf) + " " + quote(png)).status, 0);
    r = test::run("zbarimg --raw -q " + quote(png + ".png"));
    // The raw scanned code must equal the EL_POTPIS stored for the person, followed by a newline.
    EXPECT_EQ(r.output, "309917462210\n");
}

// An upgrade puts the shipped definitions back over changed ones.
TEST_F(OsAdminReport, UpgradeReloadsTheShippedDefinitions)
{
    // The shipped definition of report 900 is taken from the source tree, so the test follows
    // changes to it.
    const std::string shipped = readFile((test::sourceDir() / "schema/reports/0900-spisak-os.rep").string());
    const std::string changed = tmp->file("900-changed.rep");
    writeFile(changed, std::regex_replace(shipped, std::regex("Ukupno!"), "Zbir!"));
    ASSERT_EQ(osAdmin("report import " + quote(dir) + " " + quote(changed)).status, 0);
    const std::string out = tmp->file("900-now.rep");
    ASSERT_EQ(osAdmin("report export " + quote(dir) + " 900 --out " + quote(out)).status, 0);
    EXPECT_NE(readFile(out).find("Zbir!"), std::string::npos);

    // Upgrade runs without login variables and must replace the imported definition with the
    // shipped one.
    const CmdResult r = osAdmin("upgrade " + quote(dir), "");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(osAdmin("report export " + quote(dir) + " 900 --out " + quote(out)).status, 0);
    const std::string now = readFile(out);
    EXPECT_EQ(now.find("Zbir!"), std::string::npos);
    EXPECT_NE(now.find("Ukupno!"), std::string::npos);
}
