/*
 * Drives the os-admin command-line tool as a separate process against demo installations made by
 * its own demo command, then reads the databases directly to judge the result. Demo owns a
 * temporary folder and reaches aliases and work databases by index. Index 0 is the demo's year,
 * and the new-year command adds index 1. The new-year tests check that a carry-over only reads the
 * old database, copies the open assets, runs once per year and leaves nothing behind when stopped.
 * The import tests check that all bad rows are reported before anything is written, for CSV and
 * xlsx.
 */
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "admin/installation.h"
#include "provision/nextyear.h"
#include "db/memdataset.h"
#include "fb/statement.h"
#include "reports/core/assetreports.h"
#include "support/command.h"
#include "support/testenv.h"

namespace fs = std::filesystem;
using namespace os;
using os::test::CmdResult;
using os::test::quote;
using os::test::run;

namespace {

// Login prefixes for the tool. The first names a user who is not an administrator, whom the
// new-year command refuses.
const char* kMarko = "OS_USER=MARKO OS_PASSWORD=marko123 ";
const char* kAdmin = "OS_USER=ADMIN OS_PASSWORD=admin123 ";

CmdResult osAdmin(const std::string& args, const std::string& env = kAdmin)
{
    // env -u drops any login inherited from the test's environment, so only the given prefix
    // counts; an empty prefix runs with no login, as the demo command does. Stderr is merged so
    // error texts land in output.
    return run("env -u OS_USER -u OS_PASSWORD " + env + quote((test::binaryDir() / "src/cli/os-admin").string()) +
               " " + args + " 2>&1");
}

struct Demo {
    // Declaration order matters: dir and q are built from tmp, and dir from tmp's path.
    test::TempDir tmp{"ostest-newyear"};
    std::string dir = tmp.file("demo");
    std::string q = quote(dir);

    explicit Demo(int assets)
    {
        const CmdResult r = osAdmin("demo " + q + " --assets " + std::to_string(assets) + " --year 2026", "");
        if (r.status != 0)
            throw std::runtime_error("demo failed: " + r.output);
    }

    // The installation is reopened on every call, so an alias added by a command in between is
    // seen.
    admin::AliasInfo alias(std::size_t i) const { return admin::Installation::open(dir).aliases().at(i); }
    fb::Attachment work(std::size_t i = 0) const { return admin::Installation::open(dir).attachWork(alias(i)); }

    std::vector<std::vector<std::string>> rows(std::size_t db, const std::string& sql) const
    {
        auto att = work(db);
        auto tr = att.start(fb::TxMode::Read);
        fb::Statement st(tr, sql);
        st.open();
        std::vector<std::vector<std::string>> out;
        while (st.fetch()) {
            std::vector<std::string> r;
            for (std::size_t i = 0; i < st.columnCount(); ++i)
                r.push_back(fb::toText(st.value(i)).value_or("NULL"));
            out.push_back(std::move(r));
        }
        return out;
    }
    // The first cell of the first row. at() throws when the query returns nothing.
    std::string one(std::size_t db, const std::string& sql) const { return rows(db, sql).at(0).at(0); }
};

// Everything of the old database a carry-over could touch.
std::string fingerprint(const Demo& d)
{
    // Joins the first row of each aggregate. A change in counts, sums, the year parameter or the
    // document counters changes the string.
    std::string s;
    for (const char* sql : {"SELECT COUNT(*), SUM(NABVRED), SUM(OTPVRED), SUM(KOM) FROM OS",
                            "SELECT COUNT(*), SUM(SADOTPIS), SUM(OTPVRED) FROM OSKART",
                            "SELECT COUNT(*), SUM(BRDOK) FROM OSDOK", "SELECT COUNT(*) FROM PARTNER",
                            "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'godina'",
                            "SELECT SUM(POSLEDNJI) FROM VRSTADOK"})
    {
        const auto rows = d.rows(0, sql);
        for (const auto& v : rows.at(0))
            s += v + ";";
    }
    return s;
}

}  // namespace

TEST(NewYearCommand, TheDemoGoesOnInTheNextYearWithItsClosingValues)
{
    Demo d(60);
    // The old year is depreciated to its end first, so the carried values are the closing ones.
    ASSERT_EQ(osAdmin("depreciation-run " + d.q + " --date 31.12.2026").status, 0);
    const std::string before = fingerprint(d);
    const std::string oldId = std::to_string(d.alias(0).id);

    // The non-administrator is refused with status 1 and the "samo administrator" text.
    const CmdResult marko = osAdmin("new-year " + d.q + " --alias " + oldId + " --year 2027", kMarko);
    EXPECT_EQ(marko.status, 1) << marko.output;
    EXPECT_NE(marko.output.find("samo administrator"), std::string::npos) << marko.output;

    const CmdResult r = osAdmin("new-year " + d.q + " --alias " + oldId + " --year 2027");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fingerprint(d), before) << "the old database is only read";

    // The asset list of the new year: the old closing values, the real
    // acquisition dates, the quantity on hand.
    const std::string list = "SELECT IB, NABVRED, OTPVRED, DATNAB, KOM - KOMRASHOD, AMG, AMGPID, OJID FROM OS "
                             "WHERE KOM - KOMRASHOD > 0 AND RASHODOVAN = 0 ORDER BY IB";
    // Only assets with a quantity on hand and not written off are carried. The new database must
    // hold exactly these rows with the same values.
    const auto oldList = d.rows(0, list);
    ASSERT_FALSE(oldList.empty());
    EXPECT_EQ(d.rows(1, list), oldList);
    EXPECT_EQ(d.one(1, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'godina'"), "2027");
    EXPECT_EQ(d.rows(1, "SELECT COUNT(*) FROM PARTNER"), d.rows(0, "SELECT COUNT(*) FROM PARTNER"));
    EXPECT_EQ(d.rows(1, "SELECT COUNT(*) FROM PRAVAZAP"), d.rows(0, "SELECT COUNT(*) FROM PRAVAZAP"));
    EXPECT_EQ(d.rows(1, "SELECT COUNT(*) FROM AMGGOD"), d.rows(0, "SELECT COUNT(*) FROM AMGGOD"));

    // The first depreciation of the new year posts a full year.
    const std::string newId = std::to_string(d.alias(1).id);
    const CmdResult dep = osAdmin("depreciation-run " + d.q + " --alias " + newId + " --date 31.12.2027");
    ASSERT_EQ(dep.status, 0) << dep.output;
    // A full year is 12 periods when the old database's mesec_dan parameter is "0", else 365.
    const auto periods = d.rows(1, "SELECT DISTINCT K.BROJMES FROM OSKART K JOIN OSDOK D ON D.VRDOK = K.VRDOK AND "
                                   "D.BRDOK = K.BRDOK WHERE K.VRDOK = 208 AND D.DATUM = '2027-12-31'");
    const std::string mode = d.one(0, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'mesec_dan'");
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0][0], mode == "0" ? "12" : "365");

    // Once a year: a second run refuses and changes nothing.
    const auto aliases = admin::Installation::open(d.dir).aliases().size();
    // The refused second run leaves the alias count unchanged.
    const CmdResult again = osAdmin("new-year " + d.q + " --alias " + oldId + " --year 2027");
    EXPECT_EQ(again.status, 1) << again.output;
    EXPECT_NE(again.output.find("vec postoji"), std::string::npos) << again.output;
    EXPECT_EQ(admin::Installation::open(d.dir).aliases().size(), aliases);
}

TEST(NewYearCommand, AStopRemovesTheNewDatabaseAndItsRegistration)
{
    Demo d(30);
    auto inst = admin::Installation::open(d.dir);
    const auto aliases = inst.aliases().size();
    const auto files = [&] {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(fs::path(d.dir) / "data"))
            out.insert(e.path().filename().string());
        return out;
    }();
    int calls = 0;
    // The callback allows the first nine calls and stops on the tenth. The carry-over must then
    // throw, remove the database it made and drop its alias.
    EXPECT_THROW(provision::carryIntoNextYear(inst.databases(), d.alias(0).id, 2027, [&](int, int) { return ++calls < 10; }),
                 admin::AdminError);
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(inst.aliases().size(), aliases);
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(fs::path(d.dir) / "data"))
        after.insert(e.path().filename().string());
    EXPECT_EQ(after, files);
    // Nothing stands in the way of the run that follows.
    EXPECT_NO_THROW(provision::carryIntoNextYear(inst.databases(), d.alias(0).id, 2027));
}

namespace {

struct ImportFile {
    std::vector<std::string> lines;
    // Every line ends with CRLF.
    std::string write(const test::TempDir& tmp, const std::string& name) const
    {
        const std::string f = tmp.file(name);
        std::ofstream out(f);
        for (const auto& l : lines)
            out << l << "\r\n";
        return f;
    }
};

// 1,000 assets in the register's column names, amounts and dates in Serbian
// and ISO forms by turns.
ImportFile thousandAssets(const std::string& group, const std::string& amg, const std::string& amgp,
                          const std::string& oj)
{
    // For i = 1: quantity 2, 100137 cents written "1001,37", written off "1,50", date
    // "02.02.2016". For i = 2: "1002.74", "2.50", "2017-03-03". Odd rows use Serbian forms, even
    // rows ISO. Acquisition years run 2015 to 2024.
    ImportFile f;
    f.lines.push_back("IB;NAZIV;GRUPAID;AMG;AMGPID;OJID;KOL;DATNAB;NABVRED;OTPVRED");
    for (int i = 1; i <= 1000; ++i) {
        const int kol = 1 + i % 3;
        const int cents = 100000 + i * 137;
        const std::string unit = std::to_string(cents / 100) + (i % 2 ? "," : ".") +
                                 (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
        const std::string off = std::to_string(i % 50) + (i % 2 ? ",50" : ".50");
        const int day = 1 + i % 28, month = 1 + i % 12, year = 2015 + i % 10;
        char date[16];
        if (i % 2)
            std::snprintf(date, sizeof date, "%02d.%02d.%d", day, month, year);
        else
            std::snprintf(date, sizeof date, "%d-%02d-%02d", year, month, day);
        f.lines.push_back("U" + std::to_string(10000 + i) + ";\"Uvezeno; sredstvo " + std::to_string(i) + "\";" + group +
                          ";" + amg + ";" + amgp + ";" + oj + ";" + std::to_string(kol) + ";" + date + ";" + unit +
                          ";" + off);
    }
    return f;
}

// Replaces column `col` of data row `i` (file line i + 1).
void plant(ImportFile& f, int i, int col, const std::string& value)
{
    // lines[0] is the header, so index i is file line i + 1. Cells: 0 IB, 1 the quoted name, then
    // GRUPAID, AMG, AMGPID, OJID, KOL, DATNAB, NABVRED, OTPVRED.
    std::string& line = f.lines.at(static_cast<std::size_t>(i));
    // The name column holds a quoted ';': split after it.
    const auto nameEnd = line.find("\";");
    std::vector<std::string> cells;
    std::string head = line.substr(0, nameEnd + 1);
    std::stringstream rest(line.substr(nameEnd + 2));
    cells.push_back(head.substr(0, head.find(';')));
    cells.push_back(head.substr(head.find(';') + 1));
    for (std::string c; std::getline(rest, c, ';');)
        cells.push_back(c);
    cells.at(static_cast<std::size_t>(col)) = value;
    line.clear();
    for (std::size_t k = 0; k < cells.size(); ++k)
        line += (k ? ";" : "") + cells[k];
}

}  // namespace

TEST(ImportAssetsCommand, EveryErrorIsReportedFirstThenAllRowsGoInTogether)
{
    Demo d(20);
    const std::string group = d.one(0, "SELECT FIRST 1 GRUPAID FROM GRUPA ORDER BY GRUPAID");
    const std::string amg = d.one(0, "SELECT FIRST 1 AMGID FROM AMG ORDER BY AMGID");
    const std::string amgp = d.one(0, "SELECT FIRST 1 AMGPID FROM AMGP ORDER BY AMGPID");
    const std::string oj = d.one(0, "SELECT FIRST 1 ORGJED FROM ORGJEDIN ORDER BY ORGJED");
    const ImportFile good = thousandAssets(group, amg, amgp, oj);
    ImportFile bad = good;
    plant(bad, 101, 2, "NEMA");         // unknown group
    plant(bad, 202, 7, "31.02.2020");   // no such day
    plant(bad, 303, 0, "U10002");       // the number of row 3
    plant(bad, 404, 8, "dvesta");       // text in an amount
    plant(bad, 505, 6, "-2");           // negative quantity
    const std::string count = "SELECT COUNT(*) FROM OS";
    const std::string assetsBefore = d.one(0, count);
    const std::string docsBefore = d.one(0, "SELECT COUNT(*) FROM OSDOK");

    const CmdResult refused = osAdmin("import-assets " + d.q + " --file " + quote(bad.write(d.tmp, "bad.csv")));
    EXPECT_EQ(refused.status, 1) << refused.output;
    std::vector<std::string> errors;
    // Collects the reported line and column pairs in output order.
    std::regex line("red (\\d+), kolona (\\w+): ");
    for (auto it = std::sregex_iterator(refused.output.begin(), refused.output.end(), line);
         it != std::sregex_iterator(); ++it)
        errors.push_back((*it)[1].str() + " " + (*it)[2].str());
    EXPECT_EQ(errors, (std::vector<std::string>{"102 GRUPAID", "203 DATNAB", "304 IB", "405 NABVRED", "506 KOL"}))
        << refused.output;
    // The refused file wrote neither assets nor documents.
    EXPECT_EQ(d.one(0, count), assetsBefore);
    EXPECT_EQ(d.one(0, "SELECT COUNT(*) FROM OSDOK"), docsBefore);

    const std::string goodFile = good.write(d.tmp, "good.csv");
    // A dry run of the good file succeeds but writes nothing.
    const CmdResult dry = osAdmin("import-assets " + d.q + " --file " + quote(goodFile) + " --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.output;
    EXPECT_EQ(d.one(0, count), assetsBefore);

    const CmdResult ok = osAdmin("import-assets " + d.q + " --file " + quote(goodFile));
    ASSERT_EQ(ok.status, 0) << ok.output;
    EXPECT_EQ(std::stoi(d.one(0, count)), std::stoi(assetsBefore) + 1000);

    // The state report on the opening date shows the file's values.
    auto att = d.work();
    db::MemDataset table;
    reports::defineStateTable(table);
    table.open();
    reports::StateOptions o;
    // Every imported acquisition falls in 2024 or earlier, so each asset shows on the last day of
    // 2025.
    o.day = QDate(2025, 12, 31);
    reports::fillStateTable(att, o, table);
    std::map<std::string, std::string> shown;
    const auto cell = [&](int r, const char* f) {
        return table.text(r, table.fieldByName(QString::fromLatin1(f)).index()).toStdString();
    };
    for (int r = 0; r < table.rowCount(); ++r)
        shown[cell(r, "IB")] = cell(r, "KOL") + " " + cell(r, "NABAVNAVREDNOST") + " " + cell(r, "OTPISANAVREDNOST") +
                               " " + cell(r, "NAZIV");
    // The purchase total is unit cents times quantity: i = 1 gives 100137 * 2 = "2002.74". The
    // written-off amount is taken whole: (1 % 50) * 100 + 50 = "1.50".
    for (const int i : {1, 2, 500, 999, 1000}) {
        const int kol = 1 + i % 3;
        const long long cents = 100000 + i * 137;
        const auto money = [](long long c) {
            QString s = QString::number(c / 100) + "." + QString::number(c % 100).rightJustified(2, '0');
            return s.toStdString();
        };
        const std::string expected = std::to_string(kol) + " " + money(cents * kol) + " " + money((i % 50) * 100 + 50) +
                                     " Uvezeno; sredstvo " + std::to_string(i);
        const std::string ib = "U" + std::to_string(10000 + i);
        ASSERT_TRUE(shown.count(ib)) << ib;
        // The report shows amounts with thousands separators.
        std::string got = shown[ib];
        got.erase(std::remove(got.begin(), got.end(), ','), got.end());
        EXPECT_EQ(got, expected) << ib;
    }

    // Imported once: the same file again is refused row by row.
    const CmdResult twice = osAdmin("import-assets " + d.q + " --file " + quote(goodFile));
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.output.find("red 2, kolona IB: inventarski broj U10001 vec postoji u registru."), std::string::npos)
        << twice.output.substr(0, 400);
}

TEST(ImportAssetsCommand, ReadsTheFirstSheetOfAnXlsxFileWithRealDatesAndNumbers)
{
    Demo d(5);
    const std::string group = d.one(0, "SELECT FIRST 1 GRUPAID FROM GRUPA ORDER BY GRUPAID");
    const std::string file = d.tmp.file("register.xlsx");
    // A spreadsheet as a user saves it: dates and amounts as stored values,
    // shared strings, an empty row, the captions of the asset windows.
    const std::string script =
        "import datetime, openpyxl, sys\n"
        "wb = openpyxl.Workbook(); ws = wb.active\n"
        "ws.append(['Inventarski broj', 'Naziv', 'Grupa', 'Kolicina', 'Dat.nabavke', 'Nabavna vred.', 'Knjig. otpisana vred.'])\n"
        "ws.append(['X1', 'Viljuskar', sys.argv[2], 2, datetime.date(2021, 5, 17), 1500.5, 600])\n"
        "ws.append([])\n"
        "ws.append(['X2', 'Regal', sys.argv[2], 1, '2020-01-31', '2.000,00', 0])\n"
        "ws.append(['X3', 'Sto', 'NEMA', 1, 'juce', 10, 0])\n"
        "wb.save(sys.argv[1])\n";
    const std::string py = d.tmp.file("make.py");
    std::ofstream(py) << script;
    ASSERT_EQ(run("/usr/bin/python3 " + quote(py) + " " + quote(file) + " " + quote(group)).status, 0);

    const CmdResult r = osAdmin("import-assets " + d.q + " --file " + quote(file) + " --dry-run");
    // Errors make even a dry run end with status 1.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("red 5, kolona Grupa: \"NEMA\" ne postoji u sifarniku."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("red 5, kolona Dat.nabavke: \"juce\" nije datum"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("red 2,"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("red 4,"), std::string::npos) << r.output;
}
