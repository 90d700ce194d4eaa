// The custom-report administration on a logged-in client: the choices and
// copies it stores (also for a standard report without a CUST_REPORT row),
// its filters, the size check of customised definitions and the export of
// the choices into another working database, which only the database
// administrator may run.

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assetwindows/clientfixture.h"
#include "db/datasetsql.h"
#include "forms/dbgrid.h"
#include "reports/windows/custreport.h"

namespace {

using namespace os;
using reports::TfrmCustReport;

// REPORT rows go into the configuration database in prepareWork, while the choices in CUST_REPORT
// are kept per working database; every case reads or writes the CUST_REPORT row keyed by one of
// these ids.
constexpr std::int64_t kStandard = 777;     // typed "Osnovna sredstva"
constexpr std::int64_t kUntyped = 778;      // no type
constexpr std::int64_t kCustomised = 10777;  // linked to 777

class CustReports : public test::ClientFixture {
protected:
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        // UPDATE OR INSERT ... MATCHING lets a rerun against the same configuration database
        // overwrite these rows instead of failing on an existing key; 10266 is the customised
        // report of 266 that the export test chooses.
        auto config = inst->attachConfig();
        for (const char* sql : {
                 "UPDATE OR INSERT INTO REPORT (REPORTID, TITLE, DESCRIPTION, TIPEID) "
                 "VALUES (777, 'Probni izvestaj', 'Standardni', 2) MATCHING (REPORTID)",
                 "UPDATE OR INSERT INTO REPORT (REPORTID, TITLE, DESCRIPTION, TIPEID) "
                 "VALUES (778, 'Bez tipa', NULL, NULL) MATCHING (REPORTID)",
                 "UPDATE OR INSERT INTO REPORT (REPORTID, LINKREPID, TITLE, DESCRIPTION, BROJ_REDOVA, BROJ_KOLONA) "
                 "VALUES (10777, 777, 'Nas izvestaj', 'Prilagodjen', 0, 0) MATCHING (REPORTID)",
                 "UPDATE OR INSERT INTO REPORT (REPORTID, LINKREPID, TITLE) "
                 "VALUES (10266, 266, 'Nase stanje') MATCHING (REPORTID)",
             })
            config.executeImmediate(sql, fb::TxMode::Write);
        // No choice row for 777 or 778 before a test starts, so every case begins from the "no row
        // yet" state that the window must handle.
        exec("DELETE FROM CUST_REPORT WHERE REPORTID IN (777, 778)");
        // Report 266 goes back to its standard with one copy, so the export test can tell "266/1"
        // from the "10266/1" it writes.
        exec("UPDATE CUST_REPORT SET CUST_REPID = 266, BROJ_KOPIJA = 1 WHERE REPORTID = 266");
        // Kinds 200 and 204 start with no report columns set; the filter test fills only those of
        // 200, and 204 stays empty.
        exec("UPDATE VRSTADOK SET STAMPA = NULL, IZVESTAJ_DOK = NULL, IZVESTAJ_STAV = NULL WHERE VRDOK IN (200, 204)");
    }

    // The window on every report, standing on a standard report and, when
    // given, on a customised one below it.
    static void standOn(TfrmCustReport& w, std::int64_t standard, std::optional<std::int64_t> customised = {})
    {
        ASSERT_TRUE(w.qryCustReport->locate(QStringLiteral("REPORTID"), {fb::Value{standard}}));
        // OpenDetail runs after the upper locate, so the lower query qryTabela2 is opened for the
        // located standard report, and only there is the customised id searched.
        w.OpenDetail();
        if (customised) {
            ASSERT_TRUE(w.qryTabela2->locate(QStringLiteral("REPORTID"), {fb::Value{*customised}}));
        }
    }

    // A NULL CUST_REPID reads as 0, so a row (777, NULL, 1) gives "0/1"; a stored choice 10777
    // with 3 copies gives "10777/3".
    static std::string stored(std::int64_t report)
    {
        return value("SELECT COALESCE(CUST_REPID, 0) || '/' || BROJ_KOPIJA FROM CUST_REPORT WHERE REPORTID = " +
                     std::to_string(report));
    }

    static std::vector<std::int64_t> listed(TfrmCustReport& w)
    {
        std::vector<std::int64_t> ids;
        // Fetching every row first makes rowCount cover the whole result rather than just the rows
        // fetched so far; a REPORTID that is not an integer is listed as 0.
        w.qryCustReport->fetchAll();
        const int f = w.qryCustReport->fieldByName(QStringLiteral("REPORTID")).index();
        for (int r = 0; r < w.qryCustReport->rowCount(); ++r)
            ids.push_back(fb::toInt(w.qryCustReport->value(r, f)).value_or(0));
        return ids;
    }
};

TEST_F(CustReports, CommandsStoreChoicesAndCopiesWithOrWithoutARow)
{
    // Each case starts from a fresh window and the row of 777 given by before, runs one command,
    // and then checks the command's return value (whether it wrote) and the stored row.
    struct Case {
        const char* name;
        const char* before;  // CUST_REPORT row of 777 as "CUST_REPID, BROJ_KOPIJA"; none when null
        std::function<bool(TfrmCustReport&)> command;
        bool written;
        const char* after;   // "CUST_REPID/BROJ_KOPIJA"
    };
    // Stands on the customised 10777 below 777 and makes it the choice.
    const auto choose = [](TfrmCustReport& w) {
        standOn(w, kStandard, kCustomised);
        return w.izaberiDrugi();
    };
    const auto standard = [](TfrmCustReport& w) {
        standOn(w, kStandard);
        return w.izaberiStandardni();
    };
    // Builds a command for a given count n: the spin box is set to n before postaviBrojKopija
    // stores it.
    const auto copies = [](int n) {
        return [n](TfrmCustReport& w) {
            standOn(w, kStandard);
            w.seBrojKopija->setValue(n);
            return w.postaviBrojKopija();
        };
    };
    // Worked cases: with no row, choosing 10777 writes "10777/1"; over "10777, 3" the standard
    // choice keeps the copies and writes "777/3"; setting 2 copies over "10777, 2" returns false
    // and leaves "10777/2" untouched.
    const Case cases[] = {
        {"customised, no row yet", nullptr, choose, true, "10777/1"},
        {"customised over a row", "777, 2", choose, true, "10777/2"},
        {"standard, no row yet", nullptr, standard, true, "777/1"},
        {"standard over a customised choice", "10777, 3", standard, true, "777/3"},
        {"copies, no row yet", nullptr, copies(4), true, "777/4"},
        {"copies changed", "10777, 2", copies(5), true, "10777/5"},
        {"copies as stored", "10777, 2", copies(2), false, "10777/2"},
        {"the same choice again", "10777, 1", choose, false, "10777/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is deleted before every case, so a row written by the previous case cannot
        // become this case's starting state.
        exec("DELETE FROM CUST_REPORT WHERE REPORTID = 777");
        if (c.before)
            exec(std::string("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (777, ") + c.before +
                 ")");
        // A new window per case, so its grids are loaded only after the starting row has been set.
        TfrmCustReport w;
        w.OpenData();
        EXPECT_EQ(c.command(w), c.written);
        EXPECT_EQ(stored(kStandard), c.after);
        // The upper grid shows what is stored now, bold when it is not the standard one.
        standOn(w, kStandard);
        const std::string after = c.after;
        EXPECT_EQ(w.qryCustReport->fieldByName(QStringLiteral("CUST_REPID")).asString().toStdString() + "/" +
                      w.qryCustReport->fieldByName(QStringLiteral("BrojKopija")).asString().toStdString(),
                  after);
        // Customised exactly when the stored choice starts with "10777": "10777/2" gives true,
        // "777/3" gives false.
        EXPECT_EQ(w.rowIsCustomised(w.qryCustReport->currentRow()), after.rfind("10777", 0) == 0);
        // The spin box follows the copies after the '/': "10777/5" expects 5.
        EXPECT_EQ(w.seBrojKopija->value(), std::stoi(after.substr(after.find('/') + 1)));
    }
    // No case may show the user any message.
    EXPECT_TRUE(user.messages.empty()) << user.all().toStdString();
}

TEST_F(CustReports, TypeAndKindNarrowTheStandardReports)
{
    // Kind 200 names 777 as its print report and 269 as its document report, so choosing that kind
    // narrows the list to those two.
    exec("UPDATE VRSTADOK SET STAMPA = 777, IZVESTAJ_DOK = 269 WHERE VRDOK = 200");
    {
        // Shown as the menu shows it: the first sort opens the rows.
        TfrmCustReport w;
        // The sort index is set before show, as the menu does; the rows load only after the window
        // is shown, hence the wait below.
        w.SetSortIndex(0);
        w.show();
        EXPECT_TRUE(waitFor([&w] { return w.qryCustReport->isActive() && w.qryCustReport->rowCount() > 0; }));
        EXPECT_TRUE(w.qryTabela2->isActive());
        w.close();
    }
    struct Case {
        const char* type;
        int kind;  // -1: none
        bool has777, has778, has269;
    };
    // For example "[   2] - Osnovna sredstva" keeps only 777, the one report with type 2, and kind
    // 200 keeps 777 and 269 while dropping 778.
    const Case cases[] = {
        {"[  ] - Svi izvestaji", -1, true, true, true},
        {"[   2] - Osnovna sredstva", -1, true, false, false},
        {"[999] - Ostalo", -1, false, true, true},  // the shipped definitions carry no type
        {"[  ] - Svi izvestaji", 200, true, false, true},
        // A kind whose three report columns are empty adds no condition.
        {"[  ] - Svi izvestaji", 204, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + std::to_string(c.kind));
        TfrmCustReport w;
        // findText needs the exact padded text; a text that is not in the combo gives -1.
        w.cobTip->setCurrentIndex(w.cobTip->findText(QString::fromLatin1(c.type)));
        // -1 is the combo's "none" entry, so the assertion also covers the cases without a kind.
        ASSERT_GE(w.cobVrstaDok->findData(c.kind), 0);
        w.cobVrstaDok->setCurrentIndex(w.cobVrstaDok->findData(c.kind));
        // OpenData runs only after both combos are set, so the query it loads is narrowed by both.
        w.OpenData();
        const auto ids = listed(w);
        const auto has = [&ids](std::int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
        EXPECT_EQ(has(777), c.has777);
        EXPECT_EQ(has(778), c.has778);
        EXPECT_EQ(has(269), c.has269);
        EXPECT_FALSE(has(10777));  // customised ones are never standard rows
    }
    EXPECT_TRUE(user.messages.empty()) << user.all().toStdString();
}

TEST_F(CustReports, AChosenSortStaysThroughTheFilter)
{
    TfrmCustReport w;
    w.SetSortIndex(0);
    w.show();
    ASSERT_TRUE(waitFor([&w] { return w.qryCustReport->isActive() && w.qryCustReport->rowCount() > 0; }));
    // The combo index used for sorting is taken as TITLE's position in SortFields.
    const int byTitle = static_cast<int>(w.SortFields.indexOf(QStringLiteral("TITLE")));
    ASSERT_GE(byTitle, 0) << w.SortFields.join(u',').toStdString();
    w.cboSort->setCurrentIndex(byTitle);
    w.ApplySort();
    const auto sorted = listed(w);
    // By title, not by number: "Probni izvestaj" (777) comes after "Bez tipa" (778).
    const auto at = [&sorted](std::int64_t id) { return std::find(sorted.begin(), sorted.end(), id) - sorted.begin(); };
    // Proves the sort took effect before filtering, since 777 would come first in number order.
    ASSERT_LT(at(778), at(777));
    w.cobTip->setCurrentIndex(w.cobTip->findText(QStringLiteral("[  ] - Svi izvestaji")));
    // QAbstractButton::click does nothing on a disabled button, so the filter button is enabled
    // first.
    w.btnFilter->setEnabled(true);
    w.btnFilter->click();
    // After filtering, the same rows stay in the same title order and the sort index is unchanged.
    EXPECT_EQ(listed(w), sorted);
    EXPECT_EQ(w.sortIndex(), byTitle);
    w.close();
    EXPECT_TRUE(user.messages.empty()) << user.all().toStdString();
}

TEST_F(CustReports, SizesOfACustomisedReportAreBothZeroOrBothSet)
{
    // 10777 is stored as the choice for 777, so its row below is the chosen one.
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (777, 10777, 1)");
    TfrmCustReport w;
    w.OpenData();
    standOn(w, kStandard, kCustomised);
    EXPECT_TRUE(w.rowIsChosen(w.qryTabela2->currentRow()));
    w.qryTabela2->edit();
    // Rows 3 with columns still 0 is one set and one zero, which post refuses with the information
    // message.
    w.qryTabela2->fieldByName(QStringLiteral("BROJ_REDOVA")).setInteger(3);
    EXPECT_FALSE(w.qryTabela2->post());
    EXPECT_TRUE(user.saw(base::MessageKind::Information,
                         QStringLiteral("Broj redova i kolona mora biti ili veci od nule ili dve nule (nema redova i "
                                        "kolona)")));
    // With 3 and 2 both above zero the same edit posts.
    w.qryTabela2->fieldByName(QStringLiteral("BROJ_KOLONA")).setInteger(2);
    EXPECT_TRUE(w.qryTabela2->post());
    auto config = inst->attachConfig();
    // The definition's size is read from REPORT in the configuration database, where the
    // customised rows were inserted.
    fb::Transaction tr(config, fb::TxMode::Read);
    EXPECT_EQ(fb::toText(*fb::selectValue(tr, "SELECT BROJ_REDOVA || 'x' || BROJ_KOLONA FROM REPORT WHERE REPORTID = 10777")),
              "3x2");
    tr.commit();
    // The upper grid shows the chosen definition's size.
    EXPECT_TRUE(waitFor([&w] { return w.qryCustReport->fieldByName(QStringLiteral("BrojRedova")).asString() == "3"; }));
    EXPECT_EQ(w.qryCustReport->fieldByName(QStringLiteral("BrojKolona")).asString().toStdString(), "2");
}

TEST_F(CustReports, ExportWritesTheChoicesIntoOtherDatabasesOnlyForTheAdministrator)
{
    // A second company of the installation, fresh: no row for 777 there.
    const admin::AliasInfo other = inst->inst->addCompany("Druga firma", 2026);
    // The new company's working database, which keeps its own CUST_REPORT rows.
    auto otherDb = inst->inst->attachWork(other);
    const auto otherRow = [&otherDb](int report) {
        fb::Transaction tr(otherDb, fb::TxMode::Read);
        auto v = fb::selectValue(tr, "SELECT COALESCE(CUST_REPID, 0) || '/' || BROJ_KOPIJA FROM CUST_REPORT "
                                     "WHERE REPORTID = " + std::to_string(report));
        tr.commit();
        return v ? fb::toText(*v).value_or("") : std::string("<none>");
    };
    otherDb.executeImmediate("DELETE FROM CUST_REPORT WHERE REPORTID = 777", fb::TxMode::Write);
    // Here 777 is chosen as 10777 with 3 copies, so the export can be seen to carry the choice but
    // not the copies.
    exec("INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) VALUES (777, 10777, 3)");
    exec("UPDATE CUST_REPORT SET CUST_REPID = 10266 WHERE REPORTID = 266");
    const QString refused = QStringLiteral("Samo SYSDBA moze zadati ovu komandu!");

    // Anybody else: the command is hidden and refused when reached anyway.
    {
        TfrmCustReport w;
        w.OpenData();
        EXPECT_FALSE(w.mnuExportUOstaleAliase->isVisible());
        // Reaching the export panel anyway is refused: the dock stays hidden.
        w.showExport(true);
        EXPECT_TRUE(w.dockExport->isHidden());
        // A second refusal; 255 counts the refusal message from both calls.
        EXPECT_EQ(w.exportChoices(), -1);
        EXPECT_EQ(user.texts(base::MessageKind::Information).count(refused), 2);
        // A refused export asks no confirmation question.
        EXPECT_TRUE(user.questions.isEmpty());
        EXPECT_EQ(otherRow(777), "<none>");
        EXPECT_EQ(otherRow(266), "266/1");
    }

    // User id 0 is the login the window treats as the administrator in this test.
    dm->login().userId = 0;
    TfrmCustReport w;
    w.OpenData();
    EXPECT_TRUE(w.mnuExportUOstaleAliase->isVisible());
    w.mnuExportUOstaleAliase->trigger();
    EXPECT_FALSE(w.dockExport->isHidden());
    // Every alias but the one in use.
    QStringList entries;
    for (int i = 0; i < w.chkAliasi->count(); ++i)
        entries << w.chkAliasi->item(i)->text();
    const QString otherEntry = QStringLiteral("[%1] - %2").arg(other.id).arg(QString::fromStdString(other.name));
    EXPECT_TRUE(entries.contains(otherEntry)) << entries.join('|').toStdString();
    EXPECT_FALSE(entries.join('|').contains(QString::fromStdString(inst->work.name)));
    // Everything is ticked first, then every alias but the new company is unticked, so only that
    // database is written.
    w.mnuUkljuciSve->trigger();
    for (int i = 0; i < w.chkAliasi->count(); ++i)
        if (w.chkAliasi->item(i)->text() != otherEntry)
            w.chkAliasi->item(i)->setCheckState(Qt::Unchecked);

    // "No" writes nothing.
    user.answers = {false};
    // The queued "No" answers the confirmation, so the export returns -1 and writes nothing.
    EXPECT_EQ(w.exportChoices(), -1);
    EXPECT_EQ(otherRow(777), "<none>");

    // Called again with no queued answer, the export goes ahead.
    EXPECT_EQ(w.exportChoices(), 1) << user.all().toStdString();
    EXPECT_EQ(otherRow(777), "10777/1");  // made; the copies stay each database's own
    // 266 already had a row there, and only its choice is replaced.
    EXPECT_EQ(otherRow(266), "10266/1");
    // What was not a choice there before is not touched.
    EXPECT_EQ(otherRow(269), "269/1");
    // The export leaves the source database's own row as it was.
    EXPECT_EQ(stored(kStandard), "10777/3");
}

}  // namespace
