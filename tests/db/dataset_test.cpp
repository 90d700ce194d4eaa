/*
 * Exercises the dataset layer against a real database file. Each DbTest creates a fresh database
 * in a temporary directory, runs kSchema on it, and gives the test one attachment (att). Helpers
 * write and read in their own short transactions, often from a second attachment, so that what a
 * dataset posted can be checked on its own. The SqlDataset tests cover packet reading, field
 * metadata, generated and given write statements, failures and conflicts, typed numbers, refresh
 * narrowing, parameters, hooks, calculated fields and lookup fields. The Shared suite runs the
 * same cursor checks on SqlDataset and MemDataset over identical rows, and the last tests call the
 * text and format helpers with no database.
 */
#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "db/datasetscrollpause.h"
#include "db/datasetsql.h"
#include "db/datasetsqltext.h"
#include "db/memdataset.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "support/fbenv.h"
#include "support/testenv.h"

using namespace os::db;
namespace fb = os::fb;

namespace {

// Wraps a std::string into a text Value. num and dec below do the same for integers and scaled
// decimals, which keeps the case tables short.
fb::Value txt(const std::string& s)
{
    return fb::Value{s};
}

fb::Value num(std::int64_t v)
{
    return fb::Value{v};
}

// The integer is scaled down by ten to the power of scale, so dec(11, 1) is 1.1. The same rule
// turns Decimal{123456750, 2} into the 1,234,567.50 that is shown below.
fb::Value dec(std::int64_t v, int scale)
{
    return fb::Value{fb::Decimal{v, scale}};
}

// Gives plain strings for comparisons through fb::toText, and "<null>" when that returns no text.
std::string text(const fb::Value& v)
{
    return fb::toText(v).value_or("<null>");
}

// Runs in order on every fresh database, so the exception exists before the trigger that raises
// it. ART has a column of each type that the field tests check. ART_BU refuses any update whose
// new NAZIV is 'LOSE', and BIG holds the large list.
const char* kSchema[] = {
    "CREATE TABLE GRUPA (GRUPAID INTEGER NOT NULL PRIMARY KEY, NAZIV VARCHAR(60))",
    "CREATE TABLE ART (ID INTEGER NOT NULL PRIMARY KEY, NAZIV VARCHAR(80) NOT NULL, CENA NUMERIC(18,2), "
    "KOL NUMERIC(18,3), DATUM DATE, VREME TIME, TS TIMESTAMP, NAPOMENA BLOB SUB_TYPE TEXT, GRUPAID INTEGER, "
    "FLAG SMALLINT DEFAULT 0 NOT NULL)",
    "CREATE TABLE PARAM (NAZIV VARCHAR(30) NOT NULL PRIMARY KEY, VREDNOST VARCHAR(100))",
    "CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, NAZIV VARCHAR(30))",
    "CREATE EXCEPTION E_LOS 'Los naziv'",
    "CREATE TRIGGER ART_BU FOR ART BEFORE UPDATE AS BEGIN IF (NEW.NAZIV = 'LOSE') THEN EXCEPTION E_LOS; END",
};

// dir is declared before att, so the temporary directory already exists when create() runs as
// att's initializer.
class DbTest : public testing::Test {
protected:
    os::test::TempDir dir{"ostest-ds"};
    fb::Attachment att = create();

    // create() and second() both use these parameters, so they reach the same database file.
    fb::ConnectParams params() const
    {
        fb::ConnectParams p;
        p.database = dir.file("t.fdb");
        return p;
    }

    // Creates the database and then executes the schema statements one at a time.
    fb::Attachment create()
    {
        auto a = fb::Attachment::create(params());
        for (const char* sql : kSchema)
            a.executeImmediate(sql);
        return a;
    }

    // A separate attachment to the same database. Tests use it to see only what was committed and
    // to change rows behind a dataset's back.
    fb::Attachment second() { return fb::Attachment::attach(params()); }

    // Runs one statement with named parameters in its own write transaction and commits it, so
    // every attachment sees the change at once.
    void exec(fb::Attachment& a, const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& ps = {})
    {
        fb::Transaction tr(a, fb::TxMode::Write);
        fb::Statement st(tr, sql);
        for (const auto& [n, v] : ps)
            st.set(n, v);
        st.execute();
        tr.commit();
    }

    // Reads in a new read transaction, so it sees everything committed before the call. An empty
    // optional means the query returned no row, which the tests use to mean the row is gone.
    std::optional<fb::Value> scalar(fb::Attachment& a, const std::string& sql,
                                    const std::vector<std::pair<std::string, fb::Value>>& ps = {})
    {
        fb::Transaction tr(a, fb::TxMode::Read);
        return fb::selectValue(tr, sql, ps);
    }

    // A price or group that is not given is bound as a NULL Value.
    void addArt(std::int64_t id, const std::string& naziv, std::optional<fb::Decimal> cena = {},
                std::optional<std::int64_t> grupa = {})
    {
        exec(att, "INSERT INTO ART (ID, NAZIV, CENA, GRUPAID) VALUES (:ID, :NAZIV, :CENA, :G)",
             {{"ID", num(id)},
              {"NAZIV", txt(naziv)},
              {"CENA", cena ? fb::Value{*cena} : fb::Value{}},
              {"G", grupa ? num(*grupa) : fb::Value{}}});
    }

    // The usual list over all of ART, ordered by ID, returned unopened so that tests can configure
    // it first.
    std::unique_ptr<SqlDataset> artList(fb::Attachment& a)
    {
        auto ds = std::make_unique<SqlDataset>(a);
        ds->setObjectName("qryTabela");
        ds->setSelectSql("SELECT * FROM ART ORDER BY ID");
        return ds;
    }
};

}  // namespace

// ---- opening, fetching, fields ----------------------------------------------

TEST_F(DbTest, ALargeListOpensWithoutReadingEveryRow)
{
    att.executeImmediate(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN I = I + 1; "
        "INSERT INTO BIG (ID, NAZIV) VALUES (:I, 'Red ' || :I); END END");
    SqlDataset ds(att);
    ds.setSelectSql("SELECT ID, NAZIV FROM BIG ORDER BY ID");
    // Counts the rows announced through rowsInserted. Rows that arrive with open() come as a
    // reset, so only later packets add to this count.
    int announced = 0;
    QObject listener;
    QObject::connect(&ds, &Dataset::rowsInserted, &listener, [&](int first, int last) { announced += last - first + 1; });
    ds.open();
    // Exactly one packet is in memory after open(), far fewer than the 100000 rows in the table.
    EXPECT_EQ(ds.rowCount(), ds.packetSize());
    EXPECT_TRUE(ds.canFetchMore());
    EXPECT_EQ(announced, 0) << "the first packet is part of the reset";

    // Moving past the rows known reads the next packet, announced to models.
    ds.moveTo(ds.packetSize() - 1);
    // From the last known row at index packetSize-1, next() needs row packetSize and forces one
    // more packet. IDs start at 1, so that row has ID packetSize+1.
    ds.next();
    EXPECT_EQ(ds.currentRow(), ds.packetSize());
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), ds.packetSize() + 1);
    EXPECT_EQ(announced, ds.packetSize());

    // last() reads every remaining packet, and the dataset then reports nothing more to fetch.
    ds.last();
    EXPECT_EQ(ds.rowCount(), 100000);
    EXPECT_FALSE(ds.canFetchMore());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.fieldByName("NAZIV").asString(), "Red 100000");
}

TEST_F(DbTest, FieldsDescribeTheirColumns)
{
    // One group and one article priced 1234567.50 in that group, so the LEFT JOIN fills GRUPA.
    exec(att, "INSERT INTO GRUPA (GRUPAID, NAZIV) VALUES (1, 'Alat')");
    addArt(1, "Čekić", fb::Decimal{123456750, 2}, 1);
    SqlDataset ds(att);
    ds.setSelectSql(
        "SELECT A.*, G.NAZIV AS GRUPA, A.CENA * 2 AS DVOSTRUKO FROM ART A LEFT JOIN GRUPA G ON G.GRUPAID = A.GRUPAID");
    ds.open();

    // origin is the source written as alias.column. It is empty for a computed expression such as
    // DVOSTRUKO.
    struct Case {
        const char* name;
        FieldType type;
        int scale;
        const char* origin;
    } cases[] = {
        {"ID", FieldType::Integer, 0, "A.ID"},
        {"NAZIV", FieldType::String, 0, "A.NAZIV"},
        {"CENA", FieldType::Decimal, 2, "A.CENA"},
        {"KOL", FieldType::Decimal, 3, "A.KOL"},
        {"DATUM", FieldType::Date, 0, "A.DATUM"},
        {"VREME", FieldType::Time, 0, "A.VREME"},
        {"TS", FieldType::Timestamp, 0, "A.TS"},
        {"NAPOMENA", FieldType::Memo, 0, "A.NAPOMENA"},
        {"FLAG", FieldType::Integer, 0, "A.FLAG"},
        {"GRUPA", FieldType::String, 0, "G.NAZIV"},
        {"DVOSTRUKO", FieldType::Decimal, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field& f = ds.fieldByName(c.name);
        EXPECT_EQ(f.type(), c.type);
        EXPECT_EQ(f.kind(), FieldKind::Data);
        EXPECT_EQ(f.scale(), c.scale);
        EXPECT_EQ(f.origin(), c.origin);
    }
    // The size is the declared VARCHAR length of NAZIV.
    EXPECT_EQ(ds.fieldByName("NAZIV").size(), 80);
    EXPECT_EQ(ds.fieldByName("CENA").asDecimal(), (fb::Decimal{123456750, 2}));
    // 2 × 1234567.50 gives 2469135.00, and the product keeps scale 2.
    EXPECT_EQ(ds.fieldByName("DVOSTRUKO").asString(), "2469135.00");
    EXPECT_TRUE(ds.fieldByName("DATUM").isNull());
    EXPECT_FALSE(ds.fieldByName("DATUM").asDate().has_value());

    // Settings of the windows survive a new statement text.
    Field& cena = ds.fieldByName("CENA");
    // Label and display format are set on the Field object. The next statement text must keep that
    // object and its settings.
    cena.setLabel("Cena");
    cena.setDisplayFormat("###,###,##0.00");
    // The pattern groups thousands with a comma, so 1234567.50 shows as 1,234,567.50.
    EXPECT_EQ(cena.displayText(), "1,234,567.50");
    ds.setSelectSql("SELECT A.ID, A.CENA FROM ART A ORDER BY A.ID DESC");
    ds.open();
    // The same Field object is reused for a column that stays. NAZIV is not selected any more, so
    // it has no field at all.
    EXPECT_EQ(&ds.fieldByName("CENA"), &cena);
    EXPECT_EQ(cena.label(), "Cena");
    EXPECT_EQ(cena.displayText(), "1,234,567.50");
    EXPECT_EQ(ds.findField("NAZIV"), nullptr);
}

TEST_F(DbTest, DefinedFieldsMustComeFromTheStatement)
{
    SqlDataset ds(att);
    // A field defined before open() holds settings under a name. open() matches it with the
    // statement column of that name and gives it the column's type.
    ds.defineField("NAZIV").setLabel("Naziv artikla");
    ds.setSelectSql("SELECT ID, NAZIV FROM ART");
    ds.open();
    EXPECT_EQ(ds.fieldByName("NAZIV").label(), "Naziv artikla");
    EXPECT_EQ(ds.fieldByName("NAZIV").type(), FieldType::String);
    // The defined NAZIV is missing from this statement, so open() throws and the dataset stays
    // closed.
    ds.setSelectSql("SELECT ID FROM ART");
    EXPECT_THROW(ds.open(), DatasetError);
    EXPECT_FALSE(ds.isActive());
}

// ---- writing ----------------------------------------------------------------

TEST_F(DbTest, GeneratedStatementsRoundTripTypedValues)
{
    // other sees only committed data, so its reads prove that each post was committed.
    auto other = second();
    auto ds = artList(att);
    ds->open();
    ASSERT_TRUE(ds->isEmpty());

    // The text has both kinds of quote, a percent sign and letters outside ASCII, and all of them
    // must come back unchanged from the database.
    const QString typed = QString::fromUtf8("O'Brien \"Čačak\" 100% ćšđž ČĆŠĐŽ");
    ds->append();
    EXPECT_EQ(ds->state(), DatasetState::Insert);
    ds->fieldByName("ID").setInteger(7);
    ds->fieldByName("NAZIV").setString(typed);
    // Typed strings follow the field input rules: the comma in "1,234.5" groups thousands, and
    // dates are written day.month.year.
    ds->fieldByName("CENA").setString("1,234.5");
    // {15, 1} is 1.5, and the NUMERIC(18,3) column stores it as 1.500.
    ds->fieldByName("KOL").setDecimal({15, 1});
    ds->fieldByName("DATUM").setString("31.12.2025");
    ds->fieldByName("VREME").setString("23:59:58");
    ds->fieldByName("TS").setString("01.02.2026 08:30:00");
    ds->fieldByName("NAPOMENA").setString(typed + "\nduga napomena");
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    // FLAG was left NULL: the column's default applies and the re-read shows it.
    EXPECT_EQ(text(ds->fieldByName("FLAG").value()), "0");

    EXPECT_EQ(text(*scalar(other, "SELECT NAZIV FROM ART WHERE ID = 7")), typed.toStdString());
    EXPECT_EQ(text(*scalar(other, "SELECT CENA FROM ART WHERE ID = 7")), "1234.50");
    EXPECT_EQ(text(*scalar(other, "SELECT KOL FROM ART WHERE ID = 7")), "1.500");
    EXPECT_EQ(text(*scalar(other, "SELECT DATUM FROM ART WHERE ID = 7")), "2025-12-31");

    // refreshRecord reads the row again. Dates and times come back in the field's day.month.year
    // and 24-hour forms.
    ASSERT_TRUE(ds->refreshRecord());
    EXPECT_EQ(ds->fieldByName("NAZIV").asString(), typed);
    EXPECT_EQ(ds->fieldByName("NAPOMENA").asString(), typed + "\nduga napomena");
    EXPECT_EQ(ds->fieldByName("DATUM").asString(), "31.12.2025");
    EXPECT_EQ(ds->fieldByName("VREME").asString(), "23:59:58");
    EXPECT_EQ(ds->fieldByName("TS").asString(), "01.02.2026 08:30:00");
    // 1234.5 stored at scale 2 is Decimal{123450, 2}.
    EXPECT_EQ(ds->fieldByName("CENA").asDecimal(), (fb::Decimal{123450, 2}));

    // An update writes by the old key, so the key itself may change.
    ds->edit();
    // ID changes from 7 to 8. The WHERE clause matches the old 7, so row 7 disappears and row 8
    // appears.
    ds->fieldByName("ID").setInteger(8);
    ds->fieldByName("NAZIV").setString("Novi % naziv");
    ds->fieldByName("NAPOMENA").setString("");
    ASSERT_TRUE(ds->post());
    EXPECT_FALSE(scalar(other, "SELECT NAZIV FROM ART WHERE ID = 7").has_value());
    EXPECT_EQ(text(*scalar(other, "SELECT NAZIV FROM ART WHERE ID = 8")), "Novi % naziv");
    EXPECT_TRUE(fb::isNull(*scalar(other, "SELECT NAPOMENA FROM ART WHERE ID = 8"))) << "empty text is stored as NULL";

    // That was the only row, so removing it in the database also leaves the dataset empty.
    ASSERT_TRUE(ds->remove());
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_FALSE(scalar(other, "SELECT ID FROM ART WHERE ID = 8").has_value());
}

TEST_F(DbTest, GivenStatementsUseOldAndNewValues)
{
    exec(att, "INSERT INTO PARAM (NAZIV, VREDNOST) VALUES ('godina', '2025')");
    SqlDataset ds(att);
    // The statements are given by hand. A bare parameter name or one with NEW_ takes the edited
    // value, and OLD_ takes the value as it was read.
    ds.setSelectSql("select naziv, vrednost from param order by naziv");
    ds.setUpdateSql("update param set\n  naziv = :NAZIV,\n  vrednost = :VREDNOST\nwhere naziv = :OLD_NAZIV");
    ds.setInsertSql("insert into param (naziv, vrednost) values (:NAZIV, :NEW_VREDNOST)");
    ds.setDeleteSql("delete from param where naziv = :OLD_NAZIV");
    ds.setRefreshSql("select naziv, vrednost from param where naziv = :NAZIV");
    ds.open();

    // Renames the key from 'godina' to 'poslovna_godina'. The update finds the row by OLD_NAZIV,
    // the name as read.
    ds.edit();
    ds.fieldByName("NAZIV").setString("poslovna_godina");
    ds.fieldByName("VREDNOST").setString("2026");
    ASSERT_TRUE(ds.post());
    EXPECT_FALSE(scalar(att, "SELECT 1 FROM PARAM WHERE NAZIV = 'godina'").has_value());
    EXPECT_EQ(text(*scalar(att, "SELECT VREDNOST FROM PARAM WHERE NAZIV = 'poslovna_godina'")), "2026");

    exec(att, "UPDATE PARAM SET VREDNOST = '2027' WHERE NAZIV = 'poslovna_godina'");
    // The refresh statement looks the row up by :NAZIV, which is now the new name, so it finds the
    // row and reads 2027.
    ASSERT_TRUE(ds.refreshRecord());
    EXPECT_EQ(ds.fieldByName("VREDNOST").asString(), "2027");

    ds.append();
    ds.fieldByName("NAZIV").setString("mesec_dan");
    ds.fieldByName("VREDNOST").setString("0");
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(text(*scalar(att, "SELECT VREDNOST FROM PARAM WHERE NAZIV = 'mesec_dan'")), "0");
    ASSERT_TRUE(ds.remove());
    EXPECT_FALSE(scalar(att, "SELECT 1 FROM PARAM WHERE NAZIV = 'mesec_dan'").has_value());

    // A name that is neither a field nor a parameter is an error, not a NULL.
    ds.setUpdateSql("update param set vrednost = :VREDNOSTT where naziv = :OLD_NAZIV");
    ds.edit();
    ds.fieldByName("VREDNOST").setString("x");
    // setUpdateSql accepted the misspelled name, and the post is what throws when it binds
    // parameters.
    EXPECT_THROW(ds.post(), DatasetError);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
}

TEST_F(DbTest, OnlyTheGivenChangesAreAllowed)
{
    exec(att, "INSERT INTO PARAM (NAZIV, VREDNOST) VALUES ('firma', 'Stara')");
    SqlDataset ds(att);
    ds.setSelectSql("SELECT NAZIV, VREDNOST FROM PARAM");
    // Only an update statement is given here, so editing is allowed and inserting and deleting are
    // not.
    ds.setUpdateSql("UPDATE PARAM SET VREDNOST = :VREDNOST WHERE NAZIV = :OLD_NAZIV");
    ds.open();
    EXPECT_TRUE(ds.canUpdate());
    EXPECT_FALSE(ds.canInsert());
    EXPECT_FALSE(ds.canDelete());
    // The refused append and remove throw and leave the state unchanged.
    EXPECT_THROW(ds.append(), DatasetError);
    EXPECT_THROW(ds.remove(), DatasetError);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    ds.edit();
    ds.fieldByName("VREDNOST").setString("Nova");
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(text(*scalar(att, "SELECT VREDNOST FROM PARAM")), "Nova");
}

TEST_F(DbTest, AFailedWriteRollsBackAndKeepsTheEdit)
{
    addArt(1, "Prvi");
    addArt(2, "Drugi");
    auto other = second();
    auto ds = artList(att);
    ds->open();

    // Each case puts the dataset in Insert or Edit with a value the database refuses. inserting
    // names the state that must remain after the failure.
    struct Case {
        const char* what;
        std::function<void(Dataset&)> change;
        bool inserting;
    } cases[] = {
        {"duplicate key on insert",
         [](Dataset& d) {
             d.append();
             d.fieldByName("ID").setInteger(1);
             d.fieldByName("NAZIV").setString("Treći");
         },
         true},
        {"duplicate key on update",
         [](Dataset& d) {
             d.first();
             d.edit();
             // ID 1 changed to 2 collides with the row that already has ID 2.
             d.fieldByName("ID").setInteger(2);
         },
         false},
        {"trigger refuses",
         [](Dataset& d) {
             d.first();
             d.edit();
             // ART_BU raises E_LOS for this name.
             d.fieldByName("NAZIV").setString("LOSE");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*ds);
        // A copy of the edit buffer, taken before the failing post and compared after it.
        const auto buffer = ds->fieldByName("NAZIV").value();
        // The database refusal comes through as fb::Error, not DatasetError.
        EXPECT_THROW(ds->post(), fb::Error);
        EXPECT_EQ(ds->state(), c.inserting ? DatasetState::Insert : DatasetState::Edit);
        EXPECT_EQ(ds->fieldByName("NAZIV").value(), buffer);
        // Nothing is left locked or half written: another attachment can
        // change the same row at once (no wait).
        exec(other, "UPDATE ART SET CENA = 1 WHERE ID = 1");
        EXPECT_EQ(text(*scalar(other, "SELECT COUNT(*) FROM ART")), "2");
        EXPECT_EQ(text(*scalar(other, "SELECT NAZIV FROM ART WHERE ID = 1")), "Prvi");
        // cancel drops the buffer, so the next case starts in Browse on unchanged data.
        ds->cancel();
    }
    // None of the failed writes added or lost a row in the dataset.
    EXPECT_EQ(ds->rowCount(), 2);

    // After the user mends the value the same row posts.
    ds->append();
    ds->fieldByName("ID").setInteger(2);
    ds->fieldByName("NAZIV").setString("Treći");
    // ID 2 collides. The dataset stays in Insert, so changing only the ID is enough for the retry.
    EXPECT_THROW(ds->post(), fb::Error);
    ds->fieldByName("ID").setInteger(3);
    EXPECT_TRUE(ds->post());
    EXPECT_EQ(text(*scalar(other, "SELECT NAZIV FROM ART WHERE ID = 3")), "Treći");
}

TEST_F(DbTest, RequiredAndReadOnlyAreEnforcedBeforeWriting)
{
    auto ds = artList(att);
    ds->open();
    // Required is set after open() and is checked when post runs.
    ds->fieldByName("NAZIV").setRequired(true);
    ds->append();
    ds->fieldByName("ID").setInteger(1);
    try {
        ds->post();
        FAIL() << "posted without a required value";
    } catch (const DatasetError& e) {
        // kind tells a missing required value apart from conversion and row-changed errors.
        EXPECT_EQ(e.kind(), DatasetError::Kind::Required);
    }
    EXPECT_EQ(ds->state(), DatasetState::Insert);
    ds->fieldByName("ID").setReadOnly(true);
    // A read-only field refuses a new value even while inserting.
    EXPECT_THROW(ds->fieldByName("ID").setInteger(2), DatasetError);
    // A trailing letter makes the number invalid. The refusal comes at setString, before any post.
    EXPECT_THROW(ds->fieldByName("CENA").setString("12,5x"), DatasetError);
    ds->cancel();
    EXPECT_THROW(ds->fieldByName("NAZIV").setString("x"), DatasetError) << "not in edit";

    // A read-only dataset refuses to start an insert.
    ds->setReadOnly(true);
    EXPECT_THROW(ds->append(), DatasetError);
}

TEST_F(DbTest, ARowChangedMeanwhileIsReported)
{
    addArt(1, "Prvi");
    auto other = second();
    auto ds = artList(att);
    ds->open();
    // The other attachment deletes the row and commits after ds has read it.
    exec(other, "DELETE FROM ART WHERE ID = 1");
    ds->edit();
    ds->fieldByName("NAZIV").setString("Izmenjen");
    try {
        // The update finds no row with the old key, which is reported as RowChanged.
        ds->post();
        FAIL() << "an update of a deleted row went through";
    } catch (const DatasetError& e) {
        EXPECT_EQ(e.kind(), DatasetError::Kind::RowChanged);
    }
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    ds->cancel();
    // Re-reading a row that is gone drops it.
    EXPECT_FALSE(ds->refreshRecord());
    EXPECT_TRUE(ds->isEmpty());
}

// Two users read the same row; the first saves. The second's save goes
// through only when it changes columns the first left alone; otherwise it is
// refused and stays in edit with what was typed.
TEST_F(DbTest, ConcurrentEditsLoseNothing)
{
    // With handWritten, both datasets use an update that writes NAZIV and CENA together.
    // secondColumn is the column the later user changes, and refused is the expected outcome.
    struct Case {
        const char* name;
        bool handWritten;
        const char* secondColumn;
        bool refused;
    };
    const Case cases[] = {
        {"generated, same column", false, "NAZIV", true},
        {"generated, another column", false, "CENA", false},
        {"hand-written, same column", true, "NAZIV", true},
        // The statement writes NAZIV as it was read: it would undo the first save.
        {"hand-written, another column", true, "CENA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from one row (ID 1, 'Prvi', price 100) and new datasets on two
        // attachments.
        exec(att, "DELETE FROM ART");
        addArt(1, "Prvi", fb::Decimal{100, 0});
        auto other = second();
        auto first = artList(att);
        auto later = artList(other);
        for (auto* ds : {first.get(), later.get()}) {
            if (c.handWritten) {
                // setUpdateTable names ART as the table the hand-written update writes.
                ds->setUpdateTable("ART");
                ds->setUpdateSql("UPDATE ART SET NAZIV = :NAZIV, CENA = :CENA WHERE ID = :OLD_ID");
            }
            ds->open();
        }
        first->edit();
        first->fieldByName("NAZIV").setString("Od prvog");
        // The first dataset commits 'Od prvog' while later still holds 'Prvi' as it was read.
        ASSERT_TRUE(first->post());

        later->edit();
        if (std::string(c.secondColumn) == "NAZIV")
            later->fieldByName("NAZIV").setString("Od drugog");
        else
            later->fieldByName("CENA").setString("250");
        if (c.refused) {
            try {
                later->post();
                FAIL() << "the second save overwrote the first";
            } catch (const DatasetError& e) {
                EXPECT_EQ(e.kind(), DatasetError::Kind::RowChanged);
                // The whole message text is checked, not only its kind.
                EXPECT_EQ(e.text(), QStringLiteral("Slog je u medjuvremenu izmenjen ili obrisan!"));
            }
            EXPECT_EQ(later->state(), DatasetState::Edit);
            EXPECT_TRUE(later->fieldByName(c.secondColumn).isChanged()) << "what was typed stays";
            // After the refusal, the first save is still in the database.
            EXPECT_EQ(text(*scalar(att, "SELECT NAZIV FROM ART WHERE ID = 1")), "Od prvog");
            later->cancel();
        } else {
            ASSERT_TRUE(later->post());
            // NAZIV comes from the first save and CENA 250 from the second, both kept in one row.
            EXPECT_EQ(text(*scalar(att, "SELECT NAZIV || ' ' || CENA FROM ART WHERE ID = 1")), "Od prvog 250.00");
        }
    }
}

// What users type into number fields: "." is the decimal separator, ","
// groups thousands, and a comma that groups nothing is a decimal comma.
TEST_F(DbTest, TypedNumbersAreReadAsMeantOrRefused)
{
    addArt(1, "Prvi");
    auto ds = artList(att);
    ds->open();
    ds->edit();
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;  // nullptr: refused with `why`
        const char* why = "";
    };
    // CENA is NUMERIC(18,2) and FLAG is SMALLINT, so 40000 is past FLAG's range. ID is INTEGER, so
    // 2147483648 is one past its largest value. A comma that groups nothing is decimal ("12,5" is
    // 12.50), while "1,234" groups thousands. Groups that are not three digits wide, or two dots,
    // make a number ambiguous.
    const Case cases[] = {
        {"CENA", "12,5", "12.50"},
        {"CENA", "-12,5", "-12.50"},
        {"CENA", "1,234.5", "1234.50"},
        {"CENA", "1,234", "1234.00"},
        {"CENA", "1,234,567", "1234567.00"},
        {"CENA", "1.234,56", "1234.56"},
        {"CENA", "1.5", "1.50"},
        {"CENA", "12,34,5", nullptr, "nije jednoznacan broj"},
        {"CENA", "1.234.567", nullptr, "nije jednoznacan broj"},
        {"CENA", "1,23.4", nullptr, "nije jednoznacan broj"},
        {"CENA", "99999999999999999999", nullptr, "je prevelik broj"},
        {"CENA", "999999999999999999", nullptr, "je prevelik broj"},
        {"CENA", "12a", nullptr, "nije ispravna vrednost"},
        {"FLAG", "40000", nullptr, "je prevelik broj"},
        {"FLAG", "1,5", nullptr, "nije ispravna vrednost"},
        {"ID", "1,000", "1000"},
        {"ID", "2147483648", nullptr, "je prevelik broj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        Field& f = ds->fieldByName(c.field);
        // Starts every case from 0, so a refused input can be seen to leave the value as it was.
        f.setInteger(0);
        const std::string before = text(f.value());
        if (c.stored) {
            f.setString(QString::fromUtf8(c.typed));
            EXPECT_EQ(text(f.value()), c.stored);
            continue;
        }
        try {
            f.setString(QString::fromUtf8(c.typed));
            FAIL() << "taken as " << text(f.value());
        } catch (const DatasetError& e) {
            EXPECT_EQ(e.kind(), DatasetError::Kind::Conversion);
            // Only the fragment in why is matched, not the whole message.
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.why))) << e.what();
        }
        EXPECT_EQ(text(f.value()), before) << "the value before stays";
    }
    ds->cancel();
}

TEST_F(DbTest, TwoAttachmentsSeeEachOthersCommittedPosts)
{
    addArt(1, "Prvi");
    auto other = second();
    auto a = artList(att);
    auto b = artList(other);
    a->open();
    b->open();

    a->edit();
    a->fieldByName("NAZIV").setString("Izmenio A");
    ASSERT_TRUE(a->post());
    // b keeps the row it buffered, even after a committed change, until it is read again.
    EXPECT_EQ(b->fieldByName("NAZIV").asString(), "Prvi");
    ASSERT_TRUE(b->refreshRecord());
    EXPECT_EQ(b->fieldByName("NAZIV").asString(), "Izmenio A");

    b->append();
    // ID 0 sorts before 1 in ORDER BY ID, so after a reopens, the row with ID 1 sits at index 1.
    b->fieldByName("ID").setInteger(0);
    b->fieldByName("NAZIV").setString("Dodao B");
    ASSERT_TRUE(b->post());
    a->reopen();
    EXPECT_EQ(a->rowCount(), 2);
    EXPECT_EQ(a->currentRow(), 1) << "reopening stays on the same row, found by its key";
    EXPECT_EQ(a->fieldByName("ID").asInteger(), 1);
    EXPECT_TRUE(a->locate("ID", {num(0)}));
    EXPECT_EQ(a->fieldByName("NAZIV").asString(), "Dodao B");
}

TEST_F(DbTest, AGivenWriteTransactionIsLeftToItsOwner)
{
    addArt(1, "Prvi");
    auto other = second();
    auto ds = artList(att);
    ds->open();
    {
        fb::Transaction unit(att, fb::TxMode::Write);
        // The dataset writes into unit and leaves commit or rollback to whoever opened it.
        ds->setWriteTransaction(&unit);
        ds->edit();
        ds->fieldByName("CENA").setString("9.99");
        ASSERT_TRUE(ds->post());
        EXPECT_EQ(ds->fieldByName("CENA").asString(), "9.99") << "re-read inside the unit of work";
        // unit is not committed, so the other attachment still sees NULL.
        EXPECT_TRUE(fb::isNull(*scalar(other, "SELECT CENA FROM ART WHERE ID = 1")));
        // The rollback undoes the post, and after detaching, a refresh reads NULL again.
        unit.rollback();
        ds->setWriteTransaction(nullptr);
    }
    ASSERT_TRUE(ds->refreshRecord());
    EXPECT_TRUE(ds->fieldByName("CENA").isNull());

    // A runner decides how each change meets its transaction.
    int runs = 0;
    // The runner receives each change as a callback taking a transaction. This one gives each post
    // its own committed transaction, so a single post counts one run.
    ds->setWriteRunner([&](const std::function<void(fb::Transaction&)>& change) {
        ++runs;
        fb::Transaction tr(att, fb::TxMode::Write);
        change(tr);
        tr.commit();
    });
    ds->edit();
    ds->fieldByName("CENA").setString("5");
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(text(*scalar(other, "SELECT CENA FROM ART WHERE ID = 1")), "5.00");
}

TEST_F(DbTest, RefreshNarrowsAnyStatementToTheKey)
{
    exec(att, "INSERT INTO GRUPA (GRUPAID, NAZIV) VALUES (1, 'Alat')");
    exec(att, "INSERT INTO GRUPA (GRUPAID, NAZIV) VALUES (2, 'Roba')");
    addArt(1, "Čekić", {}, 1);
    SqlDataset ds(att);
    // GROUP BY at the top cannot take a condition: the statement is wrapped.
    ds.setSelectSql(
        "SELECT G.GRUPAID, G.NAZIV, COUNT(A.ID) AS BROJ FROM GRUPA G LEFT JOIN ART A ON A.GRUPAID = G.GRUPAID "
        "WHERE G.GRUPAID > :OD GROUP BY G.GRUPAID, G.NAZIV ORDER BY G.NAZIV");
    // OD = 0 keeps both groups. They are ordered by NAZIV, so the current row is group 1 ('Alat')
    // with one article.
    ds.setParam("OD", num(0));
    // GRUPAID is named as the key that the refresh condition uses for this grouped statement.
    ds.setKeyFields("GRUPAID");
    ds.setReadOnly(true);
    ds.open();
    ASSERT_EQ(ds.fieldByName("BROJ").asInteger(), 1);
    addArt(2, "Klešta", {}, 1);
    // A second article in group 1 is committed, and refreshRecord reads only that group's row
    // again, so BROJ becomes 2.
    ASSERT_TRUE(ds.refreshRecord());
    EXPECT_EQ(ds.fieldByName("BROJ").asInteger(), 2);
    EXPECT_EQ(ds.rowCount(), 2) << "only the current row was re-read";

    // Duplicate column names: the second one is renamed, the refresh goes
    // through the key's origin.
    SqlDataset dup(att);
    // Two columns are named NAZIV. The one from G is exposed as NAZIV_1.
    dup.setSelectSql("SELECT A.ID, A.NAZIV, G.NAZIV FROM ART A JOIN GRUPA G ON G.GRUPAID = A.GRUPAID ORDER BY A.ID");
    dup.open();
    ASSERT_NE(dup.findField("NAZIV_1"), nullptr);
    EXPECT_EQ(dup.fieldByName("NAZIV_1").asString(), "Alat");
    exec(att, "UPDATE GRUPA SET NAZIV = 'Alati' WHERE GRUPAID = 1");
    exec(att, "UPDATE ART SET NAZIV = 'Čekić 2' WHERE ID = 1");
    // The refresh is narrowed through A.ID, the key's origin, and it re-reads both names.
    ASSERT_TRUE(dup.refreshRecord());
    EXPECT_EQ(dup.fieldByName("NAZIV").asString(), "Čekić 2");
    EXPECT_EQ(dup.fieldByName("NAZIV_1").asString(), "Alati");
}

// ---- parameters, hooks, calculated and lookup fields ---------------------------

TEST_F(DbTest, ParametersSurviveANewStatementText)
{
    // Article i is priced i*100 at scale 2, which is 1.00 to 5.00.
    for (int i = 1; i <= 5; ++i)
        addArt(i, "Art " + std::to_string(i), fb::Decimal{i * 100, 2});
    SqlDataset ds(att);
    ds.setSelectSql("SELECT * FROM ART WHERE ID >= :OD AND ID <= :DO ORDER BY ID");
    // Parameter names are listed in the order they appear in the text.
    EXPECT_EQ(ds.paramNames(), QStringList({"OD", "DO"}));
    ds.setParam("OD", num(2));
    // Index 1 is DO, so this sets it by position.
    ds.setParamAt(1, num(4));
    ds.open();
    // IDs 2 to 4 make three rows.
    EXPECT_EQ(ds.rowCount(), 3);

    // The list form's sort: same parameters, another ORDER BY.
    ds.setSelectSql("SELECT * FROM ART WHERE ID >= :OD AND ID <= :DO ORDER BY CENA DESC");
    EXPECT_FALSE(ds.isActive());
    ds.open();
    EXPECT_EQ(ds.rowCount(), 3);
    // Sorted by CENA descending, ID 4 (4.00) comes first.
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 4);
    // A leading colon and lower case still find the DO parameter.
    EXPECT_EQ(text(ds.param(":do")), "4");
}

TEST_F(DbTest, HooksSeeAndStopChanges)
{
    addArt(1, "Prvi", fb::Decimal{250, 2});
    auto ds = artList(att);
    ds->addCalculatedField("UKUPNO", FieldType::Decimal, 0, 2);
    std::vector<std::string> calls;
    bool allowPost = true, allowDelete = true;
    // onNewRecord fills starting values for a row that is being added.
    ds->hooks.onNewRecord += [&](Dataset& d) {
        calls.push_back("new");
        d.fieldByName("KOL").setDecimal({1000, 3});
        d.fieldByName("FLAG").setInteger(0);
    };
    ds->hooks.beforePost += [&](Dataset&) {
        calls.push_back("beforePost");
        return allowPost;
    };
    ds->hooks.afterPost += [&](Dataset&) { calls.push_back("afterPost"); };
    ds->hooks.beforeDelete += [&](Dataset&) {
        calls.push_back("beforeDelete");
        return allowDelete;
    };
    ds->hooks.afterDelete += [&](Dataset&) { calls.push_back("afterDelete"); };
    // Multiplies the two decimals, so the scales add, then rescales to 2. For example, KOL 3 (3000
    // at scale 3) × CENA 2.50 (250 at scale 2) gives 750000 at scale 5, which is 7.50.
    ds->hooks.onCalcFields += [](Dataset& d) {
        const auto kol = d.fieldByName("KOL").asDecimal();
        const auto cena = d.fieldByName("CENA").asDecimal();
        d.fieldByName("UKUPNO").setDecimal(fb::Decimal{kol.value * cena.value, kol.scale + cena.scale}.rescaled(2));
    };
    ds->open();
    // KOL is NULL in the stored row, and the total shows 0.00.
    EXPECT_EQ(ds->fieldByName("UKUPNO").asString(), "0.00");

    ds->edit();
    ds->fieldByName("KOL").setString("3");
    EXPECT_EQ(ds->fieldByName("UKUPNO").asString(), "7.50") << "follows the edit buffer";
    // A calculated field cannot be set by hand.
    EXPECT_THROW(ds->fieldByName("UKUPNO").setString("1"), DatasetError);
    allowPost = false;
    // A vetoing hook makes post return false without throwing, and the edit stays.
    EXPECT_FALSE(ds->post());
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_TRUE(fb::isNull(*scalar(att, "SELECT KOL FROM ART WHERE ID = 1")));
    allowPost = true;
    EXPECT_TRUE(ds->post());
    EXPECT_EQ(text(*scalar(att, "SELECT KOL FROM ART WHERE ID = 1")), "3.000");

    ds->append();
    // onNewRecord ran for the append and set KOL to 1.000.
    EXPECT_EQ(ds->fieldByName("KOL").asString(), "1.000");
    ds->fieldByName("ID").setInteger(2);
    ds->fieldByName("NAZIV").setString("Drugi");
    ds->fieldByName("CENA").setString("4");
    // 1 × 4 gives 4.00.
    EXPECT_EQ(ds->fieldByName("UKUPNO").asString(), "4.00");
    ASSERT_TRUE(ds->post());

    allowDelete = false;
    EXPECT_FALSE(ds->remove());
    EXPECT_EQ(ds->rowCount(), 2);
    allowDelete = true;
    EXPECT_TRUE(ds->remove());
    EXPECT_EQ(ds->rowCount(), 1);
    // The first beforePost refused, so no afterPost followed it. "new" appears only for the
    // append, and the first beforeDelete refused as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"beforePost", "beforePost", "afterPost", "new", "beforePost",
                                               "afterPost", "beforeDelete", "beforeDelete", "afterDelete"}));
}

TEST_F(DbTest, LookupFieldsShowTheOtherDatasetsValue)
{
    exec(att, "INSERT INTO GRUPA (GRUPAID, NAZIV) VALUES (1, 'Alat')");
    exec(att, "INSERT INTO GRUPA (GRUPAID, NAZIV) VALUES (2, 'Roba')");
    addArt(1, "Čekić", {}, 2);
    SqlDataset grupe(att);
    grupe.setSelectSql("SELECT * FROM GRUPA ORDER BY GRUPAID");
    grupe.open();
    auto ds = artList(att);
    // Matches ART's GRUPAID against GRUPAID in grupe and shows that row's NAZIV.
    ds->addLookupField("GRUPA", FieldType::String, &grupe, "GRUPAID", "GRUPAID", "NAZIV");
    ds->open();
    EXPECT_EQ(ds->fieldByName("GRUPA").asString(), "Roba");
    EXPECT_TRUE(ds->fieldByName("GRUPA").isReadOnly());
    ds->edit();
    ds->fieldByName("GRUPAID").setInteger(1);
    EXPECT_EQ(ds->fieldByName("GRUPA").asString(), "Alat");
    ds->fieldByName("GRUPAID").setNull();
    // A NULL key gives a NULL lookup value.
    EXPECT_TRUE(ds->fieldByName("GRUPA").isNull());
    ds->cancel();
    // cancel restores group 2, and the lookup follows it.
    EXPECT_EQ(ds->fieldByName("GRUPA").asString(), "Roba");
}

// ---- behaviour shared by both kinds of datasets --------------------------------

namespace {

enum class Kind { Sql, Mem };

struct Item {
    std::int64_t id;
    const char* naziv;
    std::optional<fb::Decimal> cena;
};

// Upper- and lower-case letters, some outside ASCII, plus one NULL price (ID 4). The ID order is
// the list order.
const Item kItems[] = {
    {1, "Čaša", fb::Decimal{1050, 2}}, {2, "cvet", fb::Decimal{300, 2}}, {3, "Ćup", fb::Decimal{725, 2}},
    {4, "dan", std::nullopt},           {5, "Đak", fb::Decimal{110, 2}},
};

// Builds either kind of dataset with the same rows. ds is open and, for both kinds, starts on ID
// 1.
class Shared : public DbTest, public testing::WithParamInterface<Kind> {
protected:
    std::unique_ptr<Dataset> ds;

    void SetUp() override
    {
        if (GetParam() == Kind::Sql) {
            for (const auto& it : kItems)
                addArt(it.id, it.naziv, it.cena);
            auto sql = std::make_unique<SqlDataset>(att);
            sql->setSelectSql("SELECT ID, NAZIV, CENA FROM ART ORDER BY ID");
            sql->setPacketSize(2);  // so that searches have to read on
            ds = std::move(sql);
            ds->open();
        } else {
            auto mem = std::make_unique<MemDataset>();
            mem->addField("ID", FieldType::Integer);
            mem->addField("NAZIV", FieldType::String, 80);
            mem->addField("CENA", FieldType::Decimal, 0, 2);
            mem->open();
            for (const auto& it : kItems)
                mem->appendRecord({num(it.id), txt(it.naziv), it.cena ? fb::Value{*it.cena} : fb::Value{}});
            // first() puts the in-memory dataset on ID 1, as the SQL one is after open().
            mem->first();
            ds = std::move(mem);
        }
    }

    // Releases the dataset before the fixture's attachment and directory go.
    void TearDown() override { ds.reset(); }

    std::int64_t id() const { return ds->fieldByName("ID").asInteger(); }
};

// Gives the instantiations readable suffixes, Sql and Mem.
std::string kindName(const testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Sql ? "Sql" : "Mem";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, Shared, testing::Values(Kind::Sql, Kind::Mem), kindName);

TEST_P(Shared, LocateBySeveralFieldsAndOptions)
{
    // The cases show the two LocateOptions flags in this order: ignore case, then match a leading
    // part. Values are compared after conversion, so txt("7.25") finds CENA 7.25, dec(11, 1)
    // matches 1.10 but dec(111, 2) does not, and an empty Value finds the NULL price.
    struct Case {
        const char* fields;
        std::vector<fb::Value> values;
        LocateOptions options;
        std::int64_t found;  // 0 = not found
    } cases[] = {
        {"NAZIV", {txt("čaša")}, {true, false}, 1},
        {"NAZIV", {txt("čaša")}, {false, false}, 0},
        {"NAZIV", {txt("ĆU")}, {true, true}, 3},
        {"NAZIV", {txt("ĆU")}, {true, false}, 0},
        {"NAZIV", {txt("đa")}, {true, true}, 5},
        {"NAZIV;CENA", {txt("Đak"), dec(11, 1)}, {}, 5},
        {"NAZIV;CENA", {txt("Đak"), dec(111, 2)}, {}, 0},
        {"CENA", {txt("7.25")}, {}, 3},
        {"ID", {txt("4")}, {}, 4},
        {"CENA", {fb::Value{}}, {}, 4},
        {"ID;NAZIV", {num(2), txt("CVET")}, {true, false}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields + std::string(" ") + text(c.values[0]));
        ds->first();
        const bool found = ds->locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != 0);
        // A search starts from first(), whose row has ID 1.
        EXPECT_EQ(id(), found ? c.found : 1) << "a failed locate does not move";
    }
    EXPECT_THROW(ds->locate("NEMA", {num(1)}), DatasetError);
    // lookup gives the named field of the matching row, or a NULL Value when no row matches.
    EXPECT_EQ(ds->lookup("ID", {num(3)}, "NAZIV"), txt("Ćup"));
    EXPECT_TRUE(fb::isNull(ds->lookup("ID", {num(9)}, "NAZIV")));
}

TEST_P(Shared, InsertAppendCancelAndDeleteKeepTheCursorWhereUsersExpect)
{
    // Index 2 is ID 3. insert opens a new row there and pushes ID 3 to index 3.
    ds->moveTo(2);
    ds->insert();
    EXPECT_EQ(ds->currentRow(), 2);
    EXPECT_TRUE(ds->isRowInserting(2));
    EXPECT_EQ(ds->value(3, 0), num(3)) << "the former current row moved down";
    // cancel removes the blank row and leaves ID 3 current again at index 2.
    ds->cancel();
    EXPECT_EQ(ds->currentRow(), 2);
    EXPECT_EQ(id(), 3);

    ds->append();
    const int appended = ds->currentRow();
    ds->fieldByName("ID").setInteger(6);
    ds->fieldByName("NAZIV").setString("Šešir");
    EXPECT_EQ(ds->displayText(appended, 1), "Šešir") << "models show the edit buffer";
    ASSERT_TRUE(ds->post());
    // For the SQL kind, with packets of two, this reads the rows still on the server. The posted
    // row must not also arrive among them.
    ds->fetchAll();
    EXPECT_EQ(ds->rowCount(), 6) << "a posted row is not read a second time";
    EXPECT_EQ(ds->findRow("ID", {num(6)}), appended);

    ds->last();
    // The row before the last holds ID 6 or 5 depending on the kind, and that row becomes current
    // after the delete.
    const std::int64_t beforeLast = text(ds->value(ds->rowCount() - 2, 0)) == "6" ? 6 : 5;
    ds->remove();
    EXPECT_EQ(ds->currentRow(), ds->rowCount() - 1) << "deleting the last row goes back one";
    EXPECT_EQ(id(), beforeLast);
    ds->first();
    // The first row (ID 1) is deleted, so ID 2 takes its place.
    ds->remove();
    EXPECT_EQ(id(), 2) << "otherwise the next row becomes current";
    // Six rows, minus the last and the first, leave four.
    EXPECT_EQ(ds->rowCount(), 4);

    // Moving while editing posts first.
    ds->edit();
    ds->fieldByName("NAZIV").setString("Cvet");
    // next() posts the edit before moving.
    ds->next();
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->value(0, 1), txt("Cvet"));
}

TEST_P(Shared, BofAndEofMarkTheEnds)
{
    ds->first();
    EXPECT_TRUE(ds->bof());
    EXPECT_FALSE(ds->eof());
    // prior() at the first row keeps the cursor there and bof set.
    ds->prior();
    EXPECT_TRUE(ds->bof());
    EXPECT_EQ(id(), 1);
    int seen = 0;
    // eof becomes true on the next() after the last row, and the cursor stays on ID 5.
    for (ds->first(); !ds->eof(); ds->next())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(id(), 5);
}

TEST_P(Shared, MarksKeepTheirOrderAndFollowDeletes)
{
    ds->fetchAll();
    // Marks are listed in the order they were made. toggleMark(0) removes the mark from row 0,
    // leaving 3, 2 and 4.
    ds->setMarked(3, true);
    ds->setMarked(0, true);
    ds->setMarked(2, true);
    ds->toggleMark(0);
    ds->setMarked(4, true);
    EXPECT_EQ(ds->markedRows(), (std::vector<int>{3, 2, 4}));
    EXPECT_TRUE(ds->isMarked(2));
    EXPECT_FALSE(ds->isMarked(0));

    // Deleting the marked rows one by one in marking order.
    std::vector<std::int64_t> deleted;
    // Bookmarks still find their rows after earlier deletes shift the indexes. Rows 3, 2 and 4 are
    // IDs 4, 3 and 5.
    for (Bookmark b : ds->markedBookmarks()) {
        ASSERT_TRUE(ds->gotoBookmark(b));
        deleted.push_back(id());
        ds->remove();
    }
    EXPECT_EQ(deleted, (std::vector<std::int64_t>{4, 3, 5}));
    // Deleting a marked row also drops its mark.
    EXPECT_EQ(ds->markCount(), 0);
    EXPECT_EQ(ds->rowCount(), 2);
}

TEST_P(Shared, AfterScrollCanBeDetachedAndRunOnce)
{
    int runs = 0;
    std::vector<int> rowsSeen;
    ds->hooks.afterScroll += [&](Dataset& d) {
        ++runs;
        rowsSeen.push_back(d.currentRow());
    };
    // Moving to row 1 runs the handler for the first time.
    ds->next();
    EXPECT_EQ(runs, 1);
    {
        // While pause lives, moves run no handler. Its end runs it once for the row reached: the
        // case-insensitive locate finds 'Ćup' at index 2.
        AfterScrollPause pause(*ds);
        ds->first();
        while (!ds->eof())
            ds->next();
        ASSERT_TRUE(ds->locate("NAZIV", {txt("ćup")}, {true, false}));
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(rowsSeen.back(), 2) << "run once, on the row reached";
    // The handler stays attached after the pause.
    EXPECT_TRUE(static_cast<bool>(ds->hooks.afterScroll));
}

TEST_P(Shared, ASecondHandlerIsAddedNotPutInPlaceOfTheFirst)
{
    // Assigning a handler would drop the one a base window attached first.
    static_assert(!std::is_assignable_v<Dataset::HookList&, Dataset::Hook>);
    static_assert(!std::is_assignable_v<Dataset::VetoHookList&, Dataset::VetoHook>);
    std::vector<std::string> calls;
    bool baseAllows = true;
    ds->hooks.beforePost += [&](Dataset&) {
        calls.push_back("base veto");
        return baseAllows;
    };
    ds->hooks.beforePost += [&](Dataset&) {
        calls.push_back("window veto");
        return true;
    };
    ds->hooks.afterPost += [&](Dataset&) { calls.push_back("base after"); };
    ds->hooks.afterPost += [&](Dataset&) { calls.push_back("window after"); };
    ds->hooks.afterPost += Dataset::Hook{};  // an empty handler is not kept
    EXPECT_EQ(ds->hooks.afterPost.size(), 2);

    ds->edit();
    ds->fieldByName("NAZIV").setString("Posuda");
    baseAllows = false;
    EXPECT_FALSE(ds->post()) << "the first refusal stops the post";
    baseAllows = true;
    EXPECT_TRUE(ds->post());
    // In the refused post, the window veto never ran because the base veto refused first.
    EXPECT_EQ(calls, (std::vector<std::string>{"base veto", "base veto", "window veto", "base after", "window after"}));
}

TEST_P(Shared, FilterHidesRowsUntilSwitchedOff)
{
    // Keeps prices above 2: 10.50, 3.00 and 7.25 pass, while ID 4 (NULL) and ID 5 (1.10) are
    // hidden.
    ds->setFilter([](Dataset& d) { return !d.fieldByName("CENA").isNull() && d.fieldByName("CENA").asDouble() > 2; });
    ds->setFiltered(true);
    ds->fetchAll();
    std::vector<std::int64_t> ids;
    for (ds->first(); !ds->eof(); ds->next())
        ids.push_back(id());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    ds->setFiltered(false);
    // With the filter off, all five rows count again.
    EXPECT_EQ(ds->rowCount(), 5);
}

TEST_P(Shared, SignalsLetAModelFollow)
{
    std::vector<std::string> events;
    QObject listener;  // ends the connections with the test
    QObject::connect(ds.get(), &Dataset::stateChanged, &listener, [&](DatasetState s) {
        events.push_back(s == DatasetState::Edit     ? "edit"
                         : s == DatasetState::Insert ? "insert"
                         : s == DatasetState::Browse ? "browse"
                                                     : "other");
    });
    QObject::connect(ds.get(), &Dataset::rowsAboutToBeInserted, &listener,
                     [&](int f, int l) { events.push_back("+?" + std::to_string(f) + "-" + std::to_string(l)); });
    QObject::connect(ds.get(), &Dataset::rowsRemoved, &listener,
                     [&](int f, int) { events.push_back("-" + std::to_string(f)); });
    QObject::connect(ds.get(), &Dataset::fieldChanged, &listener, [&](Field* f) { events.push_back("f:" + f->name().toStdString()); });
    ds->first();
    ds->edit();
    ds->fieldByName("NAZIV").setString("Čaša 2");
    ds->post();
    ds->insert();
    ds->cancel();
    ds->remove();
    // Inserting at row 0 announces row 0 before the state becomes Insert. cancel removes that row,
    // and remove then deletes the current row 0.
    EXPECT_EQ(events, (std::vector<std::string>{"edit", "f:NAZIV", "browse", "+?0-0", "insert", "-0", "browse", "-0"}));

    // A frozen display hears nothing while the cursor runs, then one notice.
    std::vector<int> moves;
    QObject::connect(ds.get(), &Dataset::currentRowChanged, &listener, [&](int row) { moves.push_back(row); });
    // Row changes are held while controls are disabled. After the delete the cursor is on row 0,
    // so two next() calls reach row 2, and enableControls reports only that row.
    ds->disableControls();
    ds->next();
    ds->next();
    EXPECT_TRUE(moves.empty());
    ds->enableControls();
    EXPECT_EQ(moves, (std::vector<int>{2}));
}

// ---- pure helpers ------------------------------------------------------------

TEST(DatasetSqlText, StatementsAreCutAndNarrowedAtTheTopLevelOnly)
{
    using namespace os::db::sqltext;
    struct Case {
        const char* sql;
        const char* stripped;
        const char* narrowed;  // with condition "K = 1"; "" = cannot
    } cases[] = {
        {"SELECT * FROM OS ORDER BY IB", "SELECT * FROM OS", "SELECT * FROM OS\nWHERE K = 1"},
        {"select * from os where ib = :IB order by naziv desc", "select * from os where ib = :IB",
         "select * from os where (ib = :IB)\n  AND K = 1"},
        {"SELECT A.* FROM A WHERE A.X IN (SELECT Y FROM B ORDER BY Y) AND A.T = 'ORDER BY'",
         "SELECT A.* FROM A WHERE A.X IN (SELECT Y FROM B ORDER BY Y) AND A.T = 'ORDER BY'",
         "SELECT A.* FROM A WHERE (A.X IN (SELECT Y FROM B ORDER BY Y) AND A.T = 'ORDER BY')\n  AND K = 1"},
        {"SELECT X FROM T -- ORDER BY X\nWHERE Y = 1", "SELECT X FROM T -- ORDER BY X\nWHERE Y = 1",
         "SELECT X FROM T -- ORDER BY X\nWHERE (Y = 1)\n  AND K = 1"},
        {"SELECT G, COUNT(*) FROM T GROUP BY G", "SELECT G, COUNT(*) FROM T GROUP BY G", ""},
        {"SELECT X FROM A UNION SELECT X FROM B", "SELECT X FROM A UNION SELECT X FROM B", ""},
        {"SELECT X FROM T WHERE A = 1 OR B = 2 ROWS 10", "SELECT X FROM T WHERE A = 1 OR B = 2 ROWS 10",
         "SELECT X FROM T WHERE (A = 1 OR B = 2)\n  AND K = 1\nROWS 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(stripOrderBy(c.sql), c.stripped);
        EXPECT_EQ(withCondition(c.sql, "K = 1"), c.narrowed);
    }
}

TEST(DatasetSqlText, TableAliasesOfTheFromClause)
{
    using namespace os::db::sqltext;
    // Aliases are read from the top-level FROM and joins only, so Z from the subquery is absent.
    // OS has no alias and maps to itself.
    const auto a = tableAliases(
        "SELECT F.*, E.NAZIV as EKSPOZITURA, (SELECT MAX(X) FROM Z ZZ) FROM FIRMA F left join EKSPOZITURA E on "
        "F.EKSPID = E.EKSPID, OS join GRUPE AS G1 on G1.ID = OS.G join GRUPE G2 on G2.ID = G1.P WHERE 1 = 1");
    EXPECT_EQ(a.value("FIRMA"), "F");
    EXPECT_EQ(a.value("EKSPOZITURA"), "E");
    EXPECT_EQ(a.value("OS"), "OS");
    EXPECT_TRUE(a.contains("GRUPE"));
    EXPECT_EQ(a.value("GRUPE"), "") << "a table used twice has no single alias";
    EXPECT_FALSE(a.contains("Z"));
}

TEST(DatasetSqlText, OneQuotingRuleForNames)
{
    using namespace os::db::sqltext;
    // Only upper-case ASCII names that are not reserved words stay bare. Other names are quoted
    // with inner quotes doubled, and unquotedName reverses that.
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"NAZIV", "NAZIV"},
        {"Naziv", "\"Naziv\""},
        {"DATE", "\"DATE\""},  // a reserved word is no plain name
        {"USER", "\"USER\""},
        {"A\"B", "\"A\"\"B\""},
        {"ŠIFRA", "\"ŠIFRA\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.written)) << c.name;
        EXPECT_EQ(unquotedName(QString::fromUtf8(c.written)), QString::fromUtf8(c.name)) << c.written;
    }
    // A bare name is upper-cased, and a dotted name is not one name, so it gives "".
    EXPECT_EQ(unquotedName("naziv"), "NAZIV");
    EXPECT_EQ(unquotedName("A.B"), "") << "not one name";
}

TEST(FieldFormat, NumbersFollowTheirPattern)
{
    // Rounding goes to the pattern's decimals: 0.005 shows as 0.01, and -0.004 becomes 0.00 with
    // no sign. "#" drops zeros that "0" would keep, and three sections separated by ';' format
    // positive, negative and zero values. Quoted text is copied unchanged.
    struct Case {
        fb::Decimal value;
        const char* pattern;
        const char* shown;
    } cases[] = {
        {{123456789, 2}, "###,###,##0.00", "1,234,567.89"},
        {{-123456789, 2}, "###,###,##0.00", "-1,234,567.89"},
        {{-4, 3}, "###,###,##0.00", "0.00"},
        {{5, 3}, "###,###,##0.00", "0.01"},
        {{0, 0}, "###,###,##0.00", "0.00"},
        {{1550, 2}, "##0.00%", "15.50%"},
        {{12345, 3}, "0.##", "12.35"},
        {{12000, 3}, "0.##", "12"},
        {{5, 1}, "#.##", ".5"},
        {{42, 0}, "000", "042"},
        {{-5, 0}, "0;(0);'nula'", "(5)"},
        {{0, 0}, "0;(0);'nula'", "nula"},
        {{9999, 2}, "#,##0.00 'din'", "99.99 din"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatNumber(c.value, c.pattern), c.shown);
    }
    // The double overloads follow the same rules, so -0.001 shows with no minus sign.
    EXPECT_EQ(formatNumber(-0.001, "0.00"), "0.00");
    EXPECT_EQ(formatNumber(1234.5, "#,##0.00"), "1,234.50");
}
