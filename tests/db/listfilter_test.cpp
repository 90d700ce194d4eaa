/*
 * Checks the list search filter against a real test database. buildSearchCondition turns typed
 * terms into an SQL condition with bound parameters over text columns of the list statement's
 * aliased tables. applySearchCondition or restoreBaseSelect then reopens the SqlDataset with or
 * without that condition. The fixture creates the schema databases in a temporary directory and
 * seeds places and partners whose names hold quotes, percent signs, underscores and Serbian
 * letters. It then opens the dataset on the joined list statement. Each test reads the result back
 * through ids() as a comma list of PPID values.
 */
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "db/connections.h"
#include "db/datasetsql.h"
#include "db/listfilter.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

using namespace os::db;
namespace fb = os::fb;

namespace {

// The statement joins PARTNER as P to MESTA as M, so a search can reach a column of the joined
// table through its alias, and the ORDER BY keeps the PPID lists in a fixed order.
const char* kList =
    "SELECT P.PPID, P.NAZIV, P.ADRESA, P.MESTOID, M.NAZIV AS MESTO, P.POPUST "
    "FROM PARTNER P LEFT JOIN MESTA M ON M.MESTOID = P.MESTOID ORDER BY P.PPID";

class ListFilterDb : public testing::Test {
protected:
    // Members are destroyed in reverse order: the dataset goes first, then the connections, and
    // only then the temporary directory that holds the database files.
    os::test::TempDir dir{"ostest-listfilter"};
    Connections conns;
    std::unique_ptr<SqlDataset> ds;

    void SetUp() override
    {
        os::test::connectSchemaDatabases(dir.path(), conns);
        exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('11000', 'Beograd')");
        exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('21000', 'Novi Sad')");
        exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('34000', 'Kragujevac')");
        // The names come in look-alike pairs: partner 2 has "50%" where partner 3 has "500", and
        // partner 6 has "_" where partner 7 has "X". A filter that passed % or _ on as LIKE
        // wildcards would match both rows of a pair.
        partner(1, "O'Brien d.o.o.", "Knez Mihailova 1", "11000");
        partner(2, "Popust 50% doo", "Bulevar 2", "21000");
        partner(3, "Popust 500 doo", "Bulevar 3", "21000");
        partner(4, "Šećerana Đurđevo", "Žička 4", "34000");
        partner(5, "ŠEĆERANA Crvenka", "Fabrička 5", "21000");
        partner(6, "Auto_Delovi", "Put 6", "11000");
        partner(7, "AutoXDelovi", "Put 7", "11000");
        // The dataset is opened on the unfiltered statement before any test runs, so its fields
        // exist when a test hands it to buildSearchCondition.
        ds = std::make_unique<SqlDataset>(conns.work().attachment());
        ds->setSelectSql(QString::fromLatin1(kList));
        ds->open();
    }

    // Each statement runs in its own write transaction and is committed, so seeded rows are
    // visible to the dataset's later reads; parameters are bound by name.
    void exec(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& ps = {})
    {
        fb::Transaction tr(conns.work().attachment(), fb::TxMode::Write);
        fb::Statement st(tr, sql);
        for (const auto& [n, v] : ps)
            st.set(n, v);
        st.execute();
        tr.commit();
    }

    // Every text goes in as a bound parameter, so the apostrophe in partner 1's name needs no SQL
    // quoting; POPUST is not set here.
    void partner(int id, const char* naziv, const char* adresa, const char* mesto)
    {
        exec("INSERT INTO PARTNER (PPID, NAZIV, ADRESA, MESTOID) VALUES (:ID, :N, :A, :M)",
             {{"ID", fb::Value{std::int64_t{id}}},
              {"N", fb::Value{std::string(naziv)}},
              {"A", fb::Value{std::string(adresa)}},
              {"M", fb::Value{std::string(mesto)}}});
    }

    // fetchAll is called before rowCount so the count takes in the whole result; an empty result
    // gives an empty string, which is how the "no rows" cases are written.
    QString ids()
    {
        QStringList out;
        ds->fetchAll();
        for (int r = 0; r < ds->rowCount(); ++r)
            out << ds->text(r, ds->fieldByName("PPID").index());
        return out.join(u',');
    }
};

}  // namespace

TEST_F(ListFilterDb, FiltersOnTheServerWithBoundTerms)
{
    // An empty fields value searches every text column; otherwise it names one field or a
    // semicolon list of alias-qualified origins.
    struct Case {
        const char* text;
        bool caseSensitive;
        const char* fields;
        const char* expected;
    };
    // Plain words are alternatives, a "+" word must also match in the same row, and a quoted
    // phrase is one term. Trace "novi sad": both words match M.NAZIV of partners 2, 3 and 5, so
    // the result is 2,3,5. With "bulevar +beograd", the Bulevar addresses lie in Novi Sad and the
    // Beograd partners have other addresses, so no row holds both words.
    const std::vector<Case> cases = {
        {"o'brien", false, "", "1"},                     // a quote is a character
        {"50%", false, "", "2"},                         // "%" is no wildcard
        {"o_d", false, "", "6"},                         // nor is "_" (not "AutoXDelovi")
        {"500", false, "", "3"},
        {"šećerana", false, "", "4,5"},                  // Serbian letters in either case
        {"ŠEĆERANA", true, "", "5"},
        {"đurđevo", false, "", "4"},
        {"žička", false, "", "4"},
        {"novi sad", false, "", "2,3,5"},                // either word, "novi" in M.NAZIV
        {"popust +500", false, "", "3"},                 // both words
        {"bulevar +beograd", false, "", ""},             // both in one row, any fields
        {"\"knez mihailova\"", false, "", "1"},
        {"beograd", false, "", "1,6,7"},                 // the joined table's column
        {"beograd", false, "NAZIV", ""},                 // one field only
        {"beograd", false, "P.NAZIV;M.NAZIV", "1,6,7"},  // a list of origins
        {"beograd", false, "P.NAZIV;X.NAZIV", ""},       // X is not in the statement
        {"  ", false, "", "1,2,3,4,5,6,7"},              // no terms, no condition
    };
    const QString base = QString::fromLatin1(kList);
    for (const Case& c : cases) {
        const SearchCondition cond =
            buildSearchCondition(*ds, base, QString::fromUtf8(c.text), c.caseSensitive, QString::fromUtf8(c.fields));
        ASSERT_TRUE(cond.error.isEmpty()) << c.text << ": " << cond.error.toStdString();
        // The built SQL may hold no single quote unless it contains a literal made of one
        // backslash, so a typed term can only reach the server as a parameter.
        EXPECT_FALSE(cond.condition.sql.contains(u'\'') && !cond.condition.sql.contains(QStringLiteral("'\\'")))
            << "a typed text reached the statement: " << cond.condition.sql.toStdString();
        // Both branches start from base, so each case filters the unfiltered list and not the
        // previous case's result.
        if (cond.condition.sql.isEmpty())
            restoreBaseSelect(*ds, base);
        else
            applySearchCondition(*ds, base, cond.condition);
        EXPECT_EQ(ids(), QString::fromUtf8(c.expected)) << c.text << " [" << c.fields << "]";
    }
}

TEST_F(ListFilterDb, FieldChoice)
{
    const QString base = QString::fromLatin1(kList);
    // Every text column of the two aliased tables; POPUST is a number.
    SearchCondition all = buildSearchCondition(*ds, base, "x", false);
    // Text columns are compared under UPPER for a case-insensitive search, and the set takes in
    // the join key P.MESTOID and the joined M.NAZIV.
    for (const char* col : {"UPPER(P.NAZIV)", "UPPER(P.ADRESA)", "UPPER(P.MESTOID)", "UPPER(M.NAZIV)"})
        EXPECT_TRUE(all.condition.sql.contains(QLatin1String(col))) << col;
    EXPECT_FALSE(all.condition.sql.contains(QLatin1String("POPUST")));

    // A single field must be a text column of a table.
    for (const char* field : {"POPUST", "NEMA"}) {
        const SearchCondition c = buildSearchCondition(*ds, base, "x", false, field);
        EXPECT_EQ(c.error, searchFieldErrorText()) << field;
        EXPECT_TRUE(c.condition.sql.isEmpty());
    }
    // Listed origins whose alias the statement lacks are reported.
    const SearchCondition listed = buildSearchCondition(*ds, base, "x", false, "P.NAZIV;Q.NAZIV;P.X;bad name");
    EXPECT_EQ(listed.missingFields, (QStringList{"Q.NAZIV", "bad name"}));
    EXPECT_TRUE(listed.condition.sql.contains(QLatin1String("P.X")));

    // An open quote is the grammar's error.
    const SearchCondition open = buildSearchCondition(*ds, base, "\"ana", false);
    EXPECT_TRUE(open.error.contains(QLatin1String("Nezatvoreni znaci navoda")));
    EXPECT_TRUE(open.condition.sql.isEmpty());

    // Aliases come from FROM and JOIN only: a word after them is no alias.
    EXPECT_EQ(statementAliases(base), (QStringList{"M", "P"}));
    // The text inside the quoted WHERE literal reads like a FROM clause, yet Q is not reported.
    EXPECT_EQ(statementAliases("SELECT A.X FROM ART A WHERE A.X = 'FROM MESTA Q'"), QStringList{"A"});
}

TEST_F(ListFilterDb, AFailedFilterKeepsThePreviousStatement)
{
    const QString base = QString::fromLatin1(kList);
    // "popust" matches only the names of partners 2 and 3.
    const SearchCondition ok = buildSearchCondition(*ds, base, "popust", false);
    applySearchCondition(*ds, base, ok.condition);
    EXPECT_EQ(ids(), "2,3");
    const QString filtered = ds->selectSql();

    // The condition names a column PARTNER lacks, so reopening with it must throw.
    BoundSql broken{QStringLiteral("P.NEMA_TAKVE = :TRAZI1"), {{"TRAZI1", fb::Value{std::string("x")}}}};
    EXPECT_ANY_THROW(applySearchCondition(*ds, base, broken));
    // After the failed reopen the dataset still carries the earlier filtered statement, stays open
    // and returns the same two rows.
    EXPECT_EQ(ds->selectSql(), filtered);
    EXPECT_TRUE(ds->isActive());
    EXPECT_EQ(ids(), "2,3");
}

TEST_F(ListFilterDb, ALongTermIsNoTruncationError)
{
    const QString base = QString::fromLatin1(kList);
    const QString longText = QString(200, u'x');
    // The 200-character term is bound as a parameter. The test expects the reopen not to throw and
    // to find no rows, as no seeded text holds such a run.
    const SearchCondition c = buildSearchCondition(*ds, base, longText, false);
    applySearchCondition(*ds, base, c.condition);
    EXPECT_EQ(ids(), "");
}
