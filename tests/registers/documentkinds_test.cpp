/*
 * Exercises the document-kind register helpers against a seeded test database. It covers granting
 * and revoking warehouse rights for every staff member of a kind, and the change events other
 * clients receive. It also covers creating and dropping status privileges, putting a status on
 * every document of a kind, internal number length and invalid documents, and the per-kind control
 * settings. SetUp seeds kinds 11 and 12 and three warehouses, and each test reads its results back
 * with plain SQL through the fixture's exec, text and count helpers. The event test must confirm
 * that its listener on a second attachment is live before it runs the action under test.
 */
#include "registers/core/documentkinds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "db/dbfunctions.h"
#include "fb/events.h"
#include "registers/registersfixture.h"

namespace {

using namespace os::registers;
namespace fb = os::fb;
using namespace std::chrono_literals;

// Module id passed to every call; pairs() has MODULID = 2 written into its query, so the two must
// stay equal.
constexpr int kModule = 2;

class DocumentKindTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        // The base fixture must set up its connections before the inserts below can run.
        RegistersFixture::SetUp();
        // The expectations below pair kind 11 with warehouses 1 and 3, and kind 12 with warehouse
        // 2 only.
        exec("INSERT INTO VRSTADOK (VRDOK, NAZIVDOK, VRSTA) VALUES (11, 'Racun', 1)");
        exec("INSERT INTO VRSTADOK (VRDOK, NAZIVDOK, VRSTA) VALUES (12, 'Maloprodajni racun', 2)");
        exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (1, 'Centralni', 1)");
        exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (2, 'Prodavnica', 2)");
        exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (3, 'Magacin Nis', 1)");
    }
    // The user/warehouse pairs of a kind, "user:warehouse" in order.
    std::string pairs(int kind)
    {
        std::string out;
        // A separate read transaction sees only what the calls under test have committed through
        // cx_.
        auto tr = conns_.work().attachment().start(fb::TxMode::Read);
        // D = -1 and P = -1 select the warehouse pair rows; ordering by user then warehouse makes
        // the joined string deterministic.
        fb::Statement st(tr, "SELECT ZAPID, M, OBJEKATID FROM PRAVAZAP WHERE MODULID = 2 AND I = :I AND D = -1 AND P = -1 "
                             "ORDER BY ZAPID, M");
        st.set("I", std::int64_t{kind}).open();
        while (st.fetch()) {
            const auto m = *fb::toInt(st.value(1));
            // Each row's object must be the one warehouseRightObject gives for its kind and
            // warehouse, so a right filed under the wrong object fails even when the pair string
            // matches.
            EXPECT_EQ(*fb::toInt(st.value(2)), warehouseRightObject(kind, int(m)));
            // Rows are joined with single spaces, e.g. users 5 and 6 on warehouses 1 and 3 give
            // "5:1 5:3 6:1 6:3".
            out += (out.empty() ? "" : " ") + std::to_string(*fb::toInt(st.value(0))) + ":" + std::to_string(m);
        }
        return out;
    }
    // Staff ids 5 and 6 decide which PRAVAZAP_UPDATE_<id> events the bulk calls should raise.
    const std::vector<Employee> staff_{{5, QStringLiteral("Ana")}, {6, QStringLiteral("Marko")}};
};

TEST_F(DocumentKindTest, AddingAllPairsCreatesTheRightsObjectsAndTellsTheUsers)
{
    // Ana already has the central warehouse.
    exec("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P) VALUES (2, 270001, 5, 1, 11, 1, -1, -1)");

    // A second attachment stands for the users' running clients.
    auto other = fb::Attachment::attach(conns_.work().attachment().params());
    // The listener callback runs on another thread, so the counts it fills are guarded by this
    // mutex and signalled through the condition variable.
    std::mutex m;
    std::condition_variable cv;
    std::map<std::string, unsigned> seen;
    // Events 5 and 6 belong to the staff, 7 belongs to nobody in the list and must stay silent,
    // and 99 is only the readiness probe.
    fb::EventListener listener(other, {"PRAVAZAP_UPDATE_5", "PRAVAZAP_UPDATE_6", "PRAVAZAP_UPDATE_7", "PRAVAZAP_UPDATE_99"},
                               [&](const fb::EventListener::Counts& counts) {
                                   std::lock_guard lock(m);
                                   // Counts are added up because one callback may carry several
                                   // events, and the same event may arrive over several callbacks.
                                   for (const auto& [name, n] : counts)
                                       seen[name] += n;
                                   cv.notify_all();
                               });
    // Events raised before the listener took its baseline are not
    // delivered: wait until a probe gets through.
    bool listening = false;
    // Up to ten probes with a one-second wait each, so a slow listener start costs at most about
    // ten seconds.
    for (int attempt = 0; attempt < 10 && !listening; ++attempt) {
        os::db::postEvent(cx_, "PRAVAZAP_UPDATE_99");
        std::unique_lock lock(m);
        listening = cv.wait_for(lock, 1s, [&] { return seen["PRAVAZAP_UPDATE_99"] > 0; });
    }
    ASSERT_TRUE(listening);

    std::vector<std::string> steps;
    // The callback is called once per employee in list order; returning true lets the loop go on.
    const BulkOutcome out = addAllWarehouseRights(cx_, kModule, 11, staff_, [&](const Employee& e) {
        steps.push_back(e.name.toStdString());
        return true;
    });
    EXPECT_TRUE(out.error.isEmpty()) << qPrintable(out.error);
    // Three, not four: user 5 already had warehouse 1, so only 5:3, 6:1 and 6:3 are new.
    EXPECT_EQ(out.added, 3);
    EXPECT_EQ(steps, (std::vector<std::string>{"Ana", "Marko"}));
    EXPECT_EQ(pairs(11), "5:1 5:3 6:1 6:3");  // never the shop
    EXPECT_EQ(text("SELECT NAZIV FROM PRAVA WHERE MODULID = 2 AND OBJEKATID = 270003"),
              "dp| Dokument [11] - Racun, rad as magacinom [3] - Magacin Nis /V/");
    // Two rights objects, one for each warehouse 1 and 3, shared by both users.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRAVA WHERE MODULID = 2 AND I = 11 AND D = -1 AND P = -1"), 2);

    {
        std::unique_lock lock(m);
        // Both users' events must arrive within five seconds; event 7 stays at zero because user 7
        // is not in the staff list.
        EXPECT_TRUE(cv.wait_for(lock, 5s, [&] { return seen["PRAVAZAP_UPDATE_5"] > 0 && seen["PRAVAZAP_UPDATE_6"] > 0; }));
        EXPECT_EQ(seen["PRAVAZAP_UPDATE_7"], 0U);
    }
    // The listener is stopped before the later calls, so their events are not counted.
    listener.cancel();

    // A retail kind pairs with the shop only; a stop ends the loop.
    const BulkOutcome retail = addAllWarehouseRights(cx_, kModule, 12, staff_, [](const Employee& e) { return e.id == 5; });
    EXPECT_EQ(retail.added, 1);
    EXPECT_EQ(pairs(12), "5:2");

    // Deleting for kind 11 removes both users' pairs and the kind's rights objects; the kind 12
    // pair is checked to survive.
    EXPECT_TRUE(deleteAllWarehouseRights(cx_, kModule, 11, staff_).isEmpty());
    EXPECT_EQ(pairs(11), "");
    // This count has no D and P filter, so it catches any PRAVA row of kind 11 that is left over.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRAVA WHERE I = 11"), 0);
    EXPECT_EQ(pairs(12), "5:2");
}

TEST_F(DocumentKindTest, StatusPrivilegesFollowTheStatus)
{
    // Each call runs in its own write scope and commits, so the next call sees the state the
    // previous one left.
    auto privilege = [&](bool on) {
        os::db::WriteScope scope(conns_.work());
        auto& tr = scope.transaction();
        // The sequence below traces the decision: off with no privilege gives Keep, on with none
        // gives Create, on with one gives Keep, and off with one gives Remove.
        const StatusPrivilege change = statusPrivilegeChange(tr, kModule, 11, 4, on);
        // The kind and status names given here end up in the NAZIV text checked below.
        applyStatusPrivilege(tr, kModule, 11, 4, change, QStringLiteral("Racun"), QStringLiteral("Isporuceno"));
        scope.commit();
        return change;
    };
    EXPECT_EQ(privilege(false), StatusPrivilege::Keep);
    EXPECT_EQ(privilege(true), StatusPrivilege::Create);
    EXPECT_EQ(text("SELECT NAZIV FROM PRAVA WHERE OBJEKATID = 211004"), "Status dokumenta: Racun: Isporuceno /I/M/D/)");
    EXPECT_EQ(privilege(true), StatusPrivilege::Keep);
    // User 5 is granted the privilege, so Remove must also delete that user's row, as the last
    // check shows.
    exec("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V) VALUES (2, 211004, 5, 1)");
    EXPECT_EQ(privilege(false), StatusPrivilege::Remove);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRAVA WHERE OBJEKATID = 211004"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRAVAZAP WHERE OBJEKATID = 211004"), 0);
}

TEST_F(DocumentKindTest, AStatusGoesToTheDocumentsWithoutItAndComesOffAgain)
{
    // Status 4 of kind 11 has DEFVALUE 1.
    exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, DEFVALUE) VALUES (11, 4, 'Isporuceno', 1)");
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK) VALUES (11, 1)");
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK) VALUES (11, 2)");
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK) VALUES (12, 1)");
    // Document 1 already carries the status, set by user 9 with value 0.
    exec("INSERT INTO DOKSTATUS (VRDOK, BRDOK, STATUSID, ZAPID, STATUS) VALUES (11, 1, 4, 9, 0)");
    // User 5 is passed as the one who adds the status.
    ASSERT_TRUE(addStatusToAllDocuments(cx_, 11, 4, 5));
    // The document that had it keeps its own row; the other kind gets nothing.
    EXPECT_EQ(text("SELECT LIST(BRDOK || ':' || ZAPID || ':' || STATUS, ' ') FROM "
                   "(SELECT * FROM DOKSTATUS WHERE STATUSID = 4 ORDER BY VRDOK, BRDOK)"),
              "1:9:0 2:5:1");
    // Both kind 11 documents now have the status, while the kind 12 document does not count.
    EXPECT_EQ(documentsWithStatus(conns_.work().current(), 11, 4), 2);
    // Delete removes every row of the status, including the one document 1 had before the add.
    ASSERT_TRUE(deleteStatusFromAllDocuments(cx_, 11, 4));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOKSTATUS"), 0);
}

TEST_F(DocumentKindTest, InternalNumberLengthAndInvalidDocuments)
{
    // "Ostaje prazan" parts do not count.
    exec("INSERT INTO VRDOKINTBROJ (ID, VRDOK, INBRID, DUZINA) VALUES (1, 11, 0, 9)");
    exec("INSERT INTO VRDOKINTBROJ (ID, VRDOK, INBRID, DUZINA) VALUES (2, 11, 6, 10)");
    exec("INSERT INTO VRDOKINTBROJ (ID, VRDOK, INBRID, DUZINA) VALUES (3, 11, 4, 1)");
    exec("INSERT INTO VRDOKINTBROJ (ID, VRDOK, INBRID, DUZINA) VALUES (4, 12, 6, 20)");
    EXPECT_EQ(internalNumberLength(conns_.work().current(), 11), 11);
    // A kind 11 document with this LINKED value leaves the kind with no invalid documents.
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, LINKED) VALUES (11, 1, '0000000001')");
    EXPECT_FALSE(kindHasInvalidDocuments(conns_.work().current(), 11));
    // This kind 12 document must not affect kind 11's result, only its own kind's.
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, LINKED) VALUES (12, 1, '9999999999')");
    EXPECT_FALSE(kindHasInvalidDocuments(conns_.work().current(), 11));
    EXPECT_TRUE(kindHasInvalidDocuments(conns_.work().current(), 12));
}

TEST(KindControls, ByKind)
{
    // One row per kind: the kind number followed by the expected state of each control flag.
    struct Case {
        int kind;
        bool vazi, dates, datumVuz, svimagacini, konto, period, duplicates;
    };
    const Case cases[] = {
        {1, true, true, true, false, false, false, true},
        {4, false, true, false, true, true, false, true},
        {18, true, false, false, false, false, false, true},
        {45, false, true, false, false, false, false, false},
        {165, false, true, false, false, false, true, true},
        // The asset kinds keep only the date checks and the duplicate items.
        {200, false, true, false, false, false, false, true},
        {208, false, true, false, false, false, false, true},
    };
    // Each failure message carries the kind number, so a bad row in the table can be identified.
    for (const auto& c : cases) {
        const KindControls k = kindControls(c.kind);
        EXPECT_EQ(k.vaziEnabled, c.vazi) << c.kind;
        EXPECT_EQ(k.dateChecksEnabled, c.dates) << c.kind;
        EXPECT_EQ(k.datumVuzEnabled, c.datumVuz) << c.kind;
        EXPECT_EQ(k.svimagaciniEnabled, c.svimagacini) << c.kind;
        EXPECT_EQ(k.obavezanKontoVisible, c.konto) << c.kind;
        EXPECT_EQ(k.periodVisible, c.period) << c.kind;
        EXPECT_EQ(k.duplicateItemsEnabled, c.duplicates) << c.kind;
        // No kind from 200 up may have the lock-only caption.
        EXPECT_FALSE(c.kind >= 200 && k.lockOnlyCaption) << c.kind;
    }
    // Single captions and the period list are checked for particular kinds outside the table.
    EXPECT_EQ(kindControls(13).obavezanKontoCaption, QStringLiteral("Unos referentnih cena"));
    EXPECT_EQ(kindControls(165).periodItems.size(), 4);
    EXPECT_EQ(kindControls(90).bezNuleCaption, QStringLiteral("Obavezan unos konta"));
    EXPECT_FALSE(kindControls(10).dupliranjeIntBrCaption);
}

}  // namespace
