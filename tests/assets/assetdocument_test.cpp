/*
 * Tests the asset-document functions against a fresh schema database that SetUp builds in a
 * temporary directory for each test. The fixture bundles connections, login, rights, number ranges
 * and a message-collecting sink into one DbContext, which is passed to every call. SetUp adds book
 * group A20 at rate 20, asset OS1 in that group and asset OS2 with no group. Tests usually insert
 * headers and items straight through SQL, then call newDocumentHeader, createDocument,
 * addDocumentItem, sumDocument or lockDocument. They check the returned DocumentStatus, the last
 * message in the sink, and row counts read back with scalar().
 */
#include "support/assetvalues.h"
#include "assets/core/assetdocument.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "db/numbering.h"
#include "db/rights.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

namespace {

using namespace os::assets;
using os::base::Money;
namespace db = os::db;
namespace fb = os::fb;

using os::test::dt;
using os::test::m;

// Records errors and warnings so tests can check the last one; information messages are dropped.
struct Sink : db::MessageSink {
    std::vector<std::string> errors, warnings;
    void error(const std::string& t) override { errors.push_back(t); }
    void warning(const std::string& t) override { warnings.push_back(t); }
    void information(const std::string&) override {}
};

// kUser is the logged-in user; kOther is written as ZAPID on headers that stand for another user's
// documents.
constexpr int kUser = 5;
constexpr int kOther = 6;

class AssetDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::test::connectSchemaDatabases(dir_.path(), conns_);
        login_.userId = kUser;
        // Fixes the workstation date at 10.05.2024, so default and lock-time dates can be
        // predicted.
        cx_.today = [] { return dt(2024, 5, 10); };
        // The user may do everything except what a test takes away.
        setRights({});
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A20', 'Oprema', 20)");
        exec("INSERT INTO OS (IB, AMG, DATNAB, KOM, NABVRED, OTPVRED) VALUES ('OS1', 'A20', '2024-01-10', 3, 100, 40)");
        exec("INSERT INTO OS (IB, DATNAB, KOM, NABVRED, OTPVRED) VALUES ('OS2', '2024-01-10', 1, 50, 0)");
    }

    void setRights(std::map<int, db::RightRow> rows) { rights_.setLoaded(kUser, std::move(rows)); }
    // Returns a row with every right set and one right cleared: 'I' clears i, and any other letter
    // clears m.
    static db::RightRow without(char letter)
    {
        db::RightRow r{1, 1, 1, 1, 1};
        (letter == 'I' ? r.i : r.m) = 0;
        return r;
    }

    void exec(const std::string& sql) { conns_.work().attachment().executeImmediate(sql, fb::TxMode::Write); }
    // UPDATE OR INSERT matching on NAZIV means a second call with the same name replaces the
    // value, which the loop in NewHeaderDefaults relies on.
    void setParameter(const std::string& name, const std::string& value, const std::string& type)
    {
        exec("UPDATE OR INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP) VALUES ('" + name + "', '" + value + "', '" +
             type + "') MATCHING (NAZIV)");
    }
    // Returns -1 when the value is not an integer. The result of selectValue is dereferenced, so
    // the query must return a row.
    std::int64_t scalar(const std::string& sql)
    {
        auto tr = conns_.work().attachment().start(fb::TxMode::Read);
        return fb::toInt(*fb::selectValue(tr, sql)).value_or(-1);
    }
    // Writes a header straight into OSDOK, bypassing createDocument. A flag of 1 is how the tests
    // below set up a locked document.
    void header(int kind, int number, const char* date, int zapid, int flag = 0)
    {
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG) VALUES (" + std::to_string(kind) + ", " +
             std::to_string(number) + ", '" + date + "', " + std::to_string(zapid) + ", " + std::to_string(flag) + ")");
    }

    os::test::TempDir dir_{"ostest-assetdoc"};
    db::Connections conns_;
    db::LoginState login_;
    db::Rights rights_;
    db::NumberRanges ranges_;
    Sink sink_;
    // cx_ is declared last because it binds references to the members above. Members are built in
    // declaration order, so moving it earlier would bind to objects not yet constructed.
    db::DbContext cx_{conns_, login_, rights_, ranges_, sink_};
};

TEST_F(AssetDocumentTest, NewHeaderDefaults)
{
    struct Case {
        const char* name;
        const char* tkdanas;
        fb::Date expected;
    };
    setParameter("danas", "01.03.2024", "D");
    // tkdanas 0 and 2 both take the workstation date from cx_.today; 1 takes the date stored in
    // the danas parameter.
    const std::vector<Case> cases{
        {"workstation date", "0", dt(2024, 5, 10)},
        {"the parameter's date", "1", dt(2024, 3, 1)},
        {"server date mode still takes the workstation's", "2", dt(2024, 5, 10)},
    };
    exec("UPDATE VRSTADOK SET POSLEDNJI = 41 WHERE VRDOK = 208");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setParameter("tkdanas", c.tkdanas, "I");
        const auto h = newDocumentHeader(cx_, 208);
        EXPECT_EQ(h.vrdok, 208);
        // POSLEDNJI is set to 41 only once, yet every round expects 42, so newDocumentHeader
        // proposes the next number without consuming it.
        EXPECT_EQ(h.brdok, 42);
        EXPECT_EQ(h.datum, c.expected);
        EXPECT_EQ(h.zapid, kUser);
        EXPECT_EQ(h.flag, 0);
        EXPECT_TRUE(h.duguje.isZero() && h.potrazuje.isZero() && h.pretdug.isZero() && h.pretpot.isZero());
    }
}

TEST_F(AssetDocumentTest, CreatedDocumentsTakeSuccessiveNumbers)
{
    auto first = newDocumentHeader(cx_, 208);
    ASSERT_TRUE(createDocument(cx_, first).ok());
    auto second = newDocumentHeader(cx_, 208);
    ASSERT_TRUE(createDocument(cx_, second).ok());
    EXPECT_EQ(first.brdok, 1);
    EXPECT_EQ(second.brdok, 2);

    // Another workstation saves number 3 while this one's header is open.
    auto third = newDocumentHeader(cx_, 208);
    EXPECT_EQ(third.brdok, 3);
    // Another user's header takes number 3 directly. createDocument then moves this header on to 4
    // rather than failing, and POSLEDNJI ends at 4.
    header(208, 3, "2024-05-01", kOther);
    ASSERT_TRUE(createDocument(cx_, third).ok());
    EXPECT_EQ(third.brdok, 4);

    const auto stored = readDocumentHeader(cx_, 208, 4);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->datum, dt(2024, 5, 10));
    EXPECT_EQ(stored->zapid, kUser);
    EXPECT_EQ(stored->flag, 0);
    EXPECT_EQ(stored->konacni, 0);
    EXPECT_TRUE(stored->duguje.isZero() && stored->pretpot.isZero());
    EXPECT_EQ(scalar("SELECT POSLEDNJI FROM VRSTADOK WHERE VRDOK = 208"), 4);
}

TEST_F(AssetDocumentTest, CreationRefusals)
{
    // With i cleared in the rights row keyed 80000 + 208, creation is refused.
    setRights({{80000 + 208, without('I')}});
    auto h = newDocumentHeader(cx_, 208);
    EXPECT_EQ(createDocument(cx_, h).status, DocumentStatus::Refused);

    setRights({});
    setParameter("zabranapodatumu", "1", "I");
    setParameter("maxdatumuilibrojdana", "31.03.2024", "T");
    // With the lock limit at 31.03.2024, a header dated on the limit itself is refused, while
    // 01.04.2024 passes. The count of 1 shows that neither refusal wrote a row.
    h.datum = dt(2024, 3, 31);
    const auto r = createDocument(cx_, h);
    EXPECT_EQ(r.status, DocumentStatus::DateLocked);
    EXPECT_EQ(sink_.errors.back(), "Datum objekta je van opsega dozvoljenog za izmenu!");
    h.datum = dt(2024, 4, 1);
    EXPECT_TRUE(createDocument(cx_, h).ok());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSDOK"), 1);
}

TEST_F(AssetDocumentTest, PickerValuesByKind)
{
    PickedAsset a{"OS1", "A20", 3, m("100"), m("40"), fb::Decimal{2000, 2}};
    ItemEntry typed;
    typed.kol = 2;
    typed.rashkol = 1;
    typed.koef = fb::Decimal{1150, 3};
    typed.ulaganje = m("7.5");
    typed.nabvred = m("90");
    typed.otpvred = m("30");
    typed.pOtpvred = m("25");
    struct Case {
        int kind;
        ItemEntry entry;
        int kol, rashkol;
        const char* koef;
        const char *ulaganje, *nabvred, *otpvred, *pOtpvred;
    };
    // Reading the table: kind 200 takes the quantity and values from the entry, with quantity 1
    // when blank. Kinds 202 and 208 take the rate from the entry, 202 using 0 when blank and 208
    // falling back to the asset's 20.000. Kind 204 takes only the investment. Kind 210 takes the
    // entry's values and, when blank, the asset's 100 and 40.
    const std::vector<Case> cases{
        {200, typed, 2, 0, "20.000", "0.00", "90.00", "30.00", "25.00"},
        {200, {}, 1, 0, "20.000", "0.00", "0.00", "0.00", "0.00"},
        {202, typed, 3, 0, "1.150", "0.00", "0.00", "0.00", "0.00"},
        {202, {}, 3, 0, "0.000", "0.00", "0.00", "0.00", "0.00"},
        {203, {}, 3, 1, "20.000", "0.00", "0.00", "0.00", "0.00"},
        {204, typed, 3, 0, "20.000", "7.50", "0.00", "0.00", "0.00"},
        {208, {}, 3, 0, "20.000", "0.00", "0.00", "0.00", "0.00"},
        {208, typed, 3, 0, "1.150", "0.00", "0.00", "0.00", "0.00"},
        {210, {}, 3, 0, "20.000", "0.00", "100.00", "40.00", "0.00"},
        {210, typed, 3, 0, "20.000", "0.00", "90.00", "30.00", "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto v = pickerItemValues(c.kind, a, c.entry);
        EXPECT_EQ(v.kol, c.kol);
        EXPECT_EQ(v.rashkol, c.rashkol);
        EXPECT_EQ(v.koef.rescaled(3).toString(), c.koef);
        EXPECT_EQ(v.ulaganje.toDecimal().toString(), c.ulaganje);
        EXPECT_EQ(v.nabvred.toDecimal().toString(), c.nabvred);
        EXPECT_EQ(v.otpvred.toDecimal().toString(), c.otpvred);
        EXPECT_EQ(v.pOtpvred.toDecimal().toString(), c.pOtpvred);
    }
}

TEST_F(AssetDocumentTest, AddingItemsAndTheDuplicateRefusal)
{
    header(203, 1, "2024-05-01", kUser);
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (208, 9, '2024-01-01')");
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (12, 208, 9, 'OS2')");

    std::int64_t key = 0;
    ASSERT_TRUE(addDocumentItem(cx_, 203, 1, "OS1", {}, &key).ok());
    // The new item gets key 13, one past the existing item's key 12.
    EXPECT_EQ(key, 13);
    auto tr = conns_.work().attachment().start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT * FROM OSKART WHERE OSKARTID = 13");
    st.open();
    ASSERT_TRUE(st.fetch());
    // Group, quantity and rate are filled from OS1 and its group A20, although no entry was given.
    EXPECT_EQ(*st.getText("AMG"), "A20");
    EXPECT_EQ(*st.getInt("KOL"), 3);
    EXPECT_EQ(*st.getInt("RASHKOL"), 1);
    EXPECT_EQ(st.getDecimal("KOEF", 3)->toString(), "20.000");
    EXPECT_EQ(st.getDecimal("UKSADOTPIS", 2)->toString(), "0.00");
    st.close();
    tr.commit();

    const auto again = addDocumentItem(cx_, 203, 1, "OS1");
    EXPECT_EQ(again.status, DocumentStatus::Duplicate);
    EXPECT_EQ(sink_.warnings.back(), "Osnovno sredstvo je vec uneto u dokument!!!");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 203"), 1);

    // An unknown asset gives NoAsset; document number 0 gives NoDocument along with an error
    // message.
    EXPECT_EQ(addDocumentItem(cx_, 203, 1, "NEMA").status, DocumentStatus::NoAsset);
    EXPECT_EQ(addDocumentItem(cx_, 203, 0, "OS2").status, DocumentStatus::NoDocument);
    EXPECT_EQ(sink_.errors.back(), "Stavke se ne mogu dodavati u dokument bez broja!");
}

// Another user's save, still open, holds the key the generator gives next:
// the insert fails on it and the next round of the same save passes it over.
TEST_F(AssetDocumentTest, AKeyHeldByAnotherOpenSaveIsPassedOver)
{
    header(203, 1, "2024-05-01", kUser);
    header(208, 9, "2024-01-01", kOther);
    auto other = fb::Attachment::attach(conns_.work().attachment().params());
    auto otherTr = other.start(fb::TxMode::Write);
    // GEN_ID with step 0 reads the generator without advancing it, so the other, uncommitted
    // transaction holds exactly the key the generator hands out next. It stays open until
    // addDocumentItem has returned.
    fb::Statement(otherTr, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) "
                           "VALUES (GEN_ID(GEN_OSKARTID, 0) + 1, 208, 9, 'OS2')")
        .execute();

    std::int64_t key = 0;
    ASSERT_TRUE(addDocumentItem(cx_, 203, 1, "OS1", {}, &key).ok());
    // Key 1 is held by the other transaction, so the save ends up on 2 without reporting any
    // error.
    EXPECT_EQ(key, 2);
    EXPECT_TRUE(sink_.errors.empty());
    otherTr.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 203 AND BRDOK = 1"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART"), 2);
}

TEST_F(AssetDocumentTest, WhoMayAddItemsWhere)
{
    header(208, 1, "2024-05-01", kUser);
    header(208, 2, "2024-05-01", kOther);
    header(208, 3, "2024-05-01", kUser, 1);
    header(208, 4, "2024-02-01", kUser);
    setParameter("zabranapodatumu", "1", "I");
    setParameter("maxdatumuilibrojdana", "29.02.2024", "T");

    struct Case {
        const char* name;
        std::map<int, db::RightRow> rights;
        int number;
        DocumentStatus expected;
    };
    // The rights row keyed 80200 + 208 matters only for another user's document; 80000 + 208
    // applies to the whole kind. Document 3 is locked by its flag, and document 4 is dated
    // 01.02.2024, before the lock limit of 29.02.2024.
    const std::vector<Case> cases{
        {"own document", {{80200 + 208, without('M')}}, 1, DocumentStatus::Ok},
        {"another user's with the right", {}, 2, DocumentStatus::Ok},
        {"another user's without it", {{80200 + 208, without('M')}}, 2, DocumentStatus::Refused},
        {"no change right on the kind", {{80000 + 208, without('M')}}, 1, DocumentStatus::Refused},
        {"locked document", {}, 3, DocumentStatus::Locked},
        {"dated in the locked period", {}, 4, DocumentStatus::DateLocked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRights(c.rights);
        // Items are cleared each round, so the count is 1 exactly when the add succeeded.
        exec("DELETE FROM OSKART");
        EXPECT_EQ(addDocumentItem(cx_, 208, c.number, "OS2").status, c.expected);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART"), c.expected == DocumentStatus::Ok ? 1 : 0);
    }
    setRights({{80200 + 208, without('M')}});
    addDocumentItem(cx_, 208, 2, "OS2");
    // Only the start of the message is checked, since rfind at position 0 tests for a prefix.
    EXPECT_EQ(sink_.errors.back().rfind("Izmena tudjeg dokumenta nije dozvoljena!", 0), 0u);
}

TEST_F(AssetDocumentTest, SumThenLock)
{
    header(200, 1, "2024-05-01", kUser);
    ItemEntry e;
    e.kol = 2;
    e.nabvred = m("100.25");
    e.otpvred = m("10");
    ASSERT_TRUE(addDocumentItem(cx_, 200, 1, "OS1", e).ok());
    e.kol = 1;
    e.nabvred = m("50");
    e.otpvred = m("0");
    ASSERT_TRUE(addDocumentItem(cx_, 200, 1, "OS2", e).ok());

    ASSERT_TRUE(sumDocument(cx_, 200, 1).ok());
    auto h = readDocumentHeader(cx_, 200, 1);
    ASSERT_TRUE(h);
    // The expected debit of 250.50 matches 2 × 100.25 + 1 × 50, while the credit of 10 matches 10
    // + 0.
    EXPECT_EQ(h->duguje, m("250.50"));
    EXPECT_EQ(h->potrazuje, m("10"));

    // With m cleared in the rights row keyed 80500 + 200, locking is refused and the flag stays 0.
    setRights({{80500 + 200, without('M')}});
    EXPECT_EQ(lockDocument(cx_, 200, 1).status, DocumentStatus::Refused);
    EXPECT_EQ(readDocumentHeader(cx_, 200, 1)->flag, 0);

    setRights({});
    // With KLJUCMENJADATUM set on kind 200, locking moves the header's date from 01.05.2024 to the
    // workstation date.
    exec("UPDATE VRSTADOK SET KLJUCMENJADATUM = 1 WHERE VRDOK = 200");
    ASSERT_TRUE(lockDocument(cx_, 200, 1).ok());
    h = readDocumentHeader(cx_, 200, 1);
    EXPECT_EQ(h->flag, 1);
    EXPECT_EQ(h->datum, dt(2024, 5, 10));
    exec("INSERT INTO OS (IB, DATNAB, KOM) VALUES ('OS3', '2024-01-10', 1)");
    EXPECT_EQ(addDocumentItem(cx_, 200, 1, "OS3").status, DocumentStatus::Locked);
    // A locked document keeps the totals it was locked with.
    exec("UPDATE OSKART SET NABVRED = 1 WHERE VRDOK = 200 AND BRDOK = 1");
    EXPECT_EQ(sumDocument(cx_, 200, 1).status, DocumentStatus::Locked);
    EXPECT_EQ(readDocumentHeader(cx_, 200, 1)->duguje, m("250.50"));
}

// An item may not go in before (or on the date of) a locked document's item
// of the same asset: its recomputation would rewrite the locked item.
TEST_F(AssetDocumentTest, AnAssetHeldByALockedDocumentTakesNoEarlierItem)
{
    header(208, 1, "2024-05-01", kUser);
    header(208, 2, "2024-07-01", kUser);
    // Document 210/4 is locked, dated 01.06.2024, and holds OS2. Adding OS2 to 208/1, dated 01.05,
    // is Held. Adding it to 208/2, dated 01.07, passes, and so does OS1, which no locked document
    // holds.
    header(210, 4, "2024-06-01", kUser, 1);
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB) VALUES (40, 210, 4, 'OS2')");
    struct Case {
        int number;
        const char* ib;
        DocumentStatus expected;
    };
    for (const Case c : {Case{1, "OS2", DocumentStatus::Held}, Case{2, "OS2", DocumentStatus::Ok},
                         Case{1, "OS1", DocumentStatus::Ok}}) {
        SCOPED_TRACE(std::to_string(c.number) + " " + c.ib);
        EXPECT_EQ(addDocumentItem(cx_, 208, c.number, c.ib).status, c.expected);
    }
    EXPECT_EQ(sink_.errors.back(),
              "Osnovno sredstvo OS2 ima stavku zakljucanog dokumenta 210/4: otkljucajte dokument 210/4 pre izmene.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208"), 2);
}

// A new depreciation item takes the book group's rate of the document's year
// when the rate is not fixed.
TEST_F(AssetDocumentTest, ARateThatIsNotFixedFollowsTheDocumentsYear)
{
    // Group A20 has a 2024 rate of 15 and no row for 2025.
    exec("INSERT INTO AMGGOD (AMGID, GODINA, STOPA) VALUES ('A20', 2024, 15)");
    header(208, 1, "2024-05-01", kUser);
    header(208, 2, "2025-05-01", kUser);
    struct Case {
        const char* fiksna;
        int number;
        const char* koef;
    };
    // A FIKSNA of 1 or NULL keeps the group's own rate of 20. With 0, the 2024 document takes 15,
    // while the 2025 document, which has no yearly row, falls back to 20.
    for (const Case c : {Case{"1", 1, "20.000"}, Case{"0", 1, "15.000"}, Case{"0", 2, "20.000"},
                         Case{"NULL", 1, "20.000"}}) {
        SCOPED_TRACE(std::string(c.fiksna) + " " + std::to_string(c.number));
        exec(std::string("UPDATE AMG SET FIKSNA = ") + c.fiksna + " WHERE AMGID = 'A20'");
        exec("DELETE FROM OSKART");
        std::int64_t key = 0;
        ASSERT_TRUE(addDocumentItem(cx_, 208, c.number, "OS1", {}, &key).ok());
        auto tr = conns_.work().attachment().start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, "SELECT KOEF FROM OSKART WHERE OSKARTID = :K", {{"K", key}});
        EXPECT_EQ(fb::toDecimal(*v, 3)->toString(), c.koef);
    }
}

}  // namespace
