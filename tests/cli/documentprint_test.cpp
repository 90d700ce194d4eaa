// Every asset document kind printed to PDF through its stored report, read
// back: the company, the document, every item and the totals; and a
// customised copy chosen for a report prints in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "admin/installation.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "support/command.h"
#include "support/testenv.h"

using namespace os;
using os::test::CmdResult;
using os::test::quote;
using os::test::run;

namespace {

// Every command in this suite runs as ADMIN.
const char* kAdmin = "OS_USER=ADMIN OS_PASSWORD=admin123 ";

// The same env -u pattern as in the batch tests: only kAdmin's variables reach the child.
CmdResult osAdmin(const std::string& args)
{
    return run("env -u OS_USER -u OS_PASSWORD " + std::string(kAdmin) +
               quote((test::binaryDir() / "src/cli/os-admin").string()) + " " + args + " 2>&1");
}

std::string pdfText(const std::string& pdf)
{
    // pdftotext -layout keeps each printed line's layout in the text; any pdftotext error message
    // ends up in the returned string too.
    return run("pdftotext -layout " + quote(pdf) + " - 2>&1").output;
}

// "###,###,##0.00" of an amount in hundredths.
std::string amount(std::int64_t cents)
{
    const bool negative = cents < 0;
    if (negative)
        cents = -cents;
    std::string whole = std::to_string(cents / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(std::size_t(i), ",");
    const int c = int(cents % 100);
    return (negative ? "-" : "") + whole + "." + (c < 10 ? "0" : "") + std::to_string(c);
}

// One demo installation with 40 assets is built once in SetUpTestSuite and shared by every test.
// tmp, dir and lastOutput are static members so the static helpers can reach them.
class DocumentPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Allocated with new so it outlives each test until TearDownTestSuite deletes it.
        tmp = new test::TempDir("ostest-docprint");
        dir = tmp->file("demo");
        const CmdResult r = run("env -u OS_USER -u OS_PASSWORD " +
                                quote((test::binaryDir() / "src/cli/os-admin").string()) + " demo " + quote(dir) +
                                " --assets 40 --year 2026 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite()
    {
        delete tmp;
        tmp = nullptr;
    }

    // Rows of one statement on the working database, every column as text.
    static std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        // Opens the installation and a read transaction on every call; null values become empty
        // strings.
        auto inst = admin::Installation::open(dir);
        auto att = inst.attachWork(inst.aliases().front());
        auto tr = att.start(fb::TxMode::Read);
        fb::Statement st(tr, sql);
        st.open();
        std::vector<std::vector<std::string>> out;
        while (st.fetch()) {
            std::vector<std::string> row;
            for (std::size_t i = 0; i < st.columnCount(); ++i)
                row.push_back(fb::toText(st.value(i)).value_or(""));
            out.push_back(row);
        }
        return out;
    }
    // Runs one statement in its own write transaction and commits it.
    static void execute(const std::string& sql)
    {
        auto inst = admin::Installation::open(dir);
        auto att = inst.attachWork(inst.aliases().front());
        auto tr = att.start(fb::TxMode::Write);
        fb::Statement st(tr, sql);
        st.execute();
        tr.commit();
    }

    // Runs the stored report with qryStav's VRDOK and BRDOK bound as integers and writes the PDF
    // as name.pdf in the suite's temp folder. The command output is kept in lastOutput for checks
    // on which report ran, and the PDF's text is returned.
    static std::string print(int report, int kind, const std::string& number, const std::string& name)
    {
        const std::string pdf = tmp->file(name + ".pdf");
        const CmdResult r = osAdmin("report run " + quote(dir) + " " + std::to_string(report) +
                                    " --param qryStav:VRDOK:I:" + std::to_string(kind) +
                                    " --param qryStav:BRDOK:I:" + number + " --pdf " + quote(pdf));
        EXPECT_EQ(r.status, 0) << r.output;
        lastOutput = r.output;
        return pdfText(pdf);
    }

    static inline test::TempDir* tmp = nullptr;
    static inline std::string dir;
    static inline std::string lastOutput;
};

}  // namespace

TEST_F(DocumentPrint, EveryKindPrintsItsItemsAndTotals)
{
    const std::string company = rows("SELECT FIRST 1 NAZIV FROM FIRMA").at(0).at(0);
    struct Case {
        int kind;
        int report;
        const char* heading;
    };
    // Pairs each document kind with the id of its stored report and the heading that report must
    // print.
    const Case cases[] = {{200, 269, "NABAVKA OSNOVNIH SREDSTAVA"},
                          {202, 272, "REVALORIZACIJA OSNOVNIH SREDSTAVA"},
                          {203, 268, "RASHOD OSNOVNIH SREDSTAVA"},
                          {204, 273, "DODATNO ULAGANJE U OSNOVNA SREDSTVA"},
                          {208, 267, "OBRACUN AMORTIZACIJE OSNOVNIH SREDSTAVA"},
                          {210, 613, "PROCENA VREDNOSTI OSNOVNIH SREDSTAVA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The kind's document with the fewest items, so that it fits on a page.
        const auto docs = rows("SELECT BRDOK, COUNT(*), CAST(SUM(OTPVRED) * 100 AS BIGINT) FROM OSKART WHERE VRDOK = " +
                               std::to_string(c.kind) + " GROUP BY BRDOK ORDER BY 2, 1");
        ASSERT_FALSE(docs.empty()) << "no document of kind " << c.kind << " in the demo";
        const std::string number = docs.front().at(0);
        const std::string text = print(c.report, c.kind, number, "doc" + std::to_string(c.kind));
        SCOPED_TRACE(text.substr(0, 1500));
        EXPECT_NE(text.find(company), std::string::npos);
        EXPECT_NE(text.find("PIB:"), std::string::npos);
        EXPECT_NE(text.find(c.heading), std::string::npos);
        EXPECT_NE(text.find("Broj dokumenta: " + number), std::string::npos);
        for (const auto& item : rows("SELECT IB FROM OSKART WHERE VRDOK = " + std::to_string(c.kind) +
                                     " AND BRDOK = " + number))
            EXPECT_NE(text.find(item.at(0)), std::string::npos) << item.at(0);
        // The total is looked for only after the first Ukupno:, so an equal amount earlier on the
        // page cannot satisfy the check.
        const std::size_t total = text.find("Ukupno:");
        ASSERT_NE(total, std::string::npos);
        const std::string sum = amount(std::stoll(docs.front().at(2)));
        EXPECT_NE(text.find(sum, total), std::string::npos) << sum;
        EXPECT_NE(text.find("Dokument sastavio:"), std::string::npos);
        EXPECT_TRUE(std::regex_search(text, std::regex("Strana 1 od [0-9]+")));
    }
}

TEST_F(DocumentPrint, TheTaxDocumentPrintsItsGroups)
{
    CmdResult r = osAdmin("document new " + quote(dir) + " --kind 209 --date 31.12.2026");
    ASSERT_EQ(r.status, 0) << r.output;
    // The document just created is taken to be the highest 209 BRDOK.
    const std::string number = rows("SELECT MAX(BRDOK) FROM OSDOK WHERE VRDOK = 209").at(0).at(0);
    r = osAdmin("tax-depreciation " + quote(dir) + " --document 209/" + number);
    ASSERT_EQ(r.status, 0) << r.output;
    // The per-group lines tax-depreciation wrote, with amounts in hundredths. Each AMGPID must
    // appear, and their sum must follow Ukupno:.
    const auto lines = rows("SELECT AMGPID, CAST(AMORTIZACIJA * 100 AS BIGINT) FROM OS_AMORT_P WHERE VRDOK = 209 "
                            "AND BRDOK = " + number);
    ASSERT_FALSE(lines.empty());
    std::int64_t sum = 0;
    for (const auto& l : lines)
        sum += std::stoll(l.at(1));
    const std::string text = print(274, 209, number, "doc209");
    SCOPED_TRACE(text.substr(0, 1500));
    EXPECT_NE(text.find("OBRACUN PORESKE AMORTIZACIJE"), std::string::npos);
    for (const auto& l : lines)
        EXPECT_NE(text.find(l.at(0)), std::string::npos) << l.at(0);
    const std::size_t total = text.find("Ukupno:");
    ASSERT_NE(total, std::string::npos);
    EXPECT_NE(text.find(amount(sum), total), std::string::npos) << amount(sum);
}

TEST_F(DocumentPrint, ACustomisedCopyPrintsInPlaceOfTheStandardOne)
{
    // The type-200 document with the fewest items.
    const auto docs = rows("SELECT FIRST 1 BRDOK FROM OSKART WHERE VRDOK = 200 GROUP BY BRDOK ORDER BY COUNT(*)");
    ASSERT_FALSE(docs.empty());
    const std::string number = docs.front().at(0);

    // Without a choice the standard report prints.
    std::string text = print(269, 200, number, "standard");
    EXPECT_NE(text.find("NABAVKA OSNOVNIH SREDSTAVA"), std::string::npos);

    // Makes a custom copy of the shipped 269 report file. The copy becomes 10269 linked to 269
    // through @@LINKREPID, its 269 and 2691 references and @@SQL sections are renumbered to 10269
    // and 102691, and its heading changes so the print shows which report ran.
    std::ifstream in(test::sourceDir() / "schema/reports/0269-nabavka.rep");
    std::stringstream s;
    s << in.rdbuf();
    std::string copy = s.str();
    copy = std::regex_replace(copy, std::regex("@@REPORT 269"), "@@REPORT 10269\n@@LINKREPID 269");
    copy = std::regex_replace(copy, std::regex("=269\\["), "=10269[");
    copy = std::regex_replace(copy, std::regex("=2691\\["), "=102691[");
    copy = std::regex_replace(copy, std::regex("@@SQL 269\\n"), "@@SQL 10269\n");
    copy = std::regex_replace(copy, std::regex("@@SQL 2691\\n"), "@@SQL 102691\n");
    copy = std::regex_replace(copy, std::regex("NABAVKA OSNOVNIH SREDSTAVA!"), "PRIJEMNI LIST OSNOVNIH SREDSTAVA!");
    const std::string file = tmp->file("10269.rep");
    std::ofstream(file) << copy;
    CmdResult r = osAdmin("report import " + quote(dir) + " " + quote(file));
    ASSERT_EQ(r.status, 0) << r.output;
    // Points report 269 at 10269 with BROJ_KOPIJA 2. The command's output is then expected to
    // mention Izvestaj 10269 and 2 prim.
    execute("UPDATE OR INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (269, 10269, 2) "
            "MATCHING (REPORTID)");

    text = print(269, 200, number, "custom");
    EXPECT_NE(text.find("PRIJEMNI LIST OSNOVNIH SREDSTAVA"), std::string::npos) << text.substr(0, 800);
    EXPECT_EQ(text.find("NABAVKA OSNOVNIH SREDSTAVA"), std::string::npos);
    EXPECT_NE(lastOutput.find("Izvestaj 10269"), std::string::npos) << lastOutput;
    EXPECT_NE(lastOutput.find("2 prim."), std::string::npos) << lastOutput;
    // Removes the mapping so later prints in the shared installation use the standard 269 again.
    execute("DELETE FROM CUST_REPORT WHERE REPORTID = 269");
}
