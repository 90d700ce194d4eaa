// Definition source files and the stored rows they load into.
#include <gtest/gtest.h>

#include "db/connections.h"
#include "fb/statement.h"
#include "reports/engine/reportsource.h"
#include "support/schemadb.h"
#include "support/testenv.h"

using namespace os;
using namespace os::reports;

namespace {

// One source text that uses every directive: a comment line, REPORT, LINKREPID and TITLE, COMPTYPE
// blocks given out of order, a switched-off record, and an SQL block closed by END.
const char* kSource =
    "-- a comment\n"
    "@@REPORT 700\n"
    "@@LINKREPID 70\n"
    "@@TITLE Probni izveštaj\n"
    "@@COMPTYPE 0\n"
    "rpt(TQuickRep)=&poPortrait@A4[2100x2970,100x100]Arial\u00bb0@9[]238#1{1}T!\n"
    "\n"
    "@@COMPTYPE 2\n"
    "b(TQRBand)=rbDetail[18]{000010}\n"
    "#off(TQRLabel)=b@0,0[10x10]${11111}x!\n"
    "@@COMPTYPE 1\n"
    "q(TpFIBDataSet)=71[IBMastData.FIBDatabase]{100}\n"
    "q2(TQuery)=72[FIBDatabase]\n"
    "@@SQL 71\n"
    "SELECT IB,\n"
    "       NAZIV -- a column\n"
    "FROM OS\n"
    "@@END\n";

}  // namespace

TEST(ReportSourceText, ReadsDirectivesRecordsAndStatements)
{
    const StoredReport r = parseReportSource(QString::fromUtf8(kSource));
    EXPECT_EQ(r.reportId, 700);
    EXPECT_EQ(r.linkRepId, 70);
    EXPECT_EQ(r.title, QString::fromUtf8("Probni izveštaj"));
    // The blank line, the comment and the directives are not records, so only five components
    // remain.
    ASSERT_EQ(r.components.size(), 5u);
    // Read order: by type, then by order within the type.
    const std::pair<int, int> keys[] = {{0, 1}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(std::pair(r.components[i].compType, r.components[i].createOrder), keys[i]) << i;
    EXPECT_EQ(r.components[4].data, "#off(TQRLabel)=b@0,0[10x10]${11111}x!");  // kept switched off
    // The statement keeps its inner line breaks and its inline comment but not the final newline
    // before END.
    EXPECT_EQ(r.sql.at(71), "SELECT IB,\n       NAZIV -- a column\nFROM OS");
    // Both datasets' statement numbers are listed, 72 even though the source has no SQL block for
    // it.
    EXPECT_EQ(referencedSqlIds(r), (std::vector<int>{71, 72}));
    // Written out and read again, nothing changes.
    const StoredReport again = parseReportSource(writeReportSource(r));
    EXPECT_EQ(writeReportSource(again), writeReportSource(r));
    EXPECT_EQ(again.records(), r.records());
}

TEST(ReportSourceText, FaultsNameTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Errors name a line counted from 1; for an unclosed SQL block that is the line after the
    // text, 4 for a three-line text.
    const Case cases[] = {
        {"@@COMPTYPE 0\nr(TQuickRep)=\n", "red 2: zapis pre @@REPORT"},
        {"@@REPORT 1\nr(TQuickRep)=\n", "red 2: zapis pre @@COMPTYPE"},
        {"@@REPORT x\n", "red 1: REPORTID nije ceo broj: x"},
        {"@@REPORT 1\n@@REPORT 2\n", "red 2: @@REPORT je vec zadat"},
        {"@@REPORT 1\n@@SQL 3\nSELECT 1\n", "red 4: @@SQL 3 nije zatvoren sa @@END"},
        {"@@REPORT 1\n@@SQL 3\nA\n@@END\n@@SQL 3\nB\n@@END\n", "red 7: SQL 3 je vec zadat"},
        {"@@REPORT 1\n@@FOO 3\n", "red 2: nepoznata direktiva @@FOO"},
        {"-- nothing\n", "red 1: nedostaje @@REPORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case must throw ReportSourceError; returning normally is a failure.
        try {
            parseReportSource(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error";
        } catch (const ReportSourceError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(ReportSourceText, RecordsThatCannotBeLinesAreRefused)
{
    // A record is refused when it has a line break, would read back as a directive or a comment,
    // or is empty.
    for (const char* data : {"a(TQRLabel)=x\ny", "@@REPORT 5", "-- x", ""}) {
        SCOPED_TRACE(data);
        StoredReport r;
        r.reportId = 1;
        r.components.push_back({0, 1, QString::fromUtf8(data)});
        EXPECT_THROW(writeReportSource(r), ReportSourceError);
    }
}

// Stored and read back through the configuration database; a second import
// replaces the first one's records and keeps other statements.
TEST(ReportSourceDatabase, ImportExportRoundTrip)
{
    test::TempDir tmp{"ostest-repsrc"};
    db::Connections conns;
    test::connectSchemaDatabases(tmp.path(), conns);
    fb::Attachment& config = conns.config().attachment();

    StoredReport other;
    other.reportId = 701;
    other.components.push_back({0, 1, "x(TQuickRep)="});
    other.sql[99] = "SELECT 99 FROM RDB$DATABASE";
    // Report 701 with statement 99 shows that a later import leaves other reports' statements
    // alone.
    writeStoredReport(config, other);

    const StoredReport r = parseReportSource(QString::fromUtf8(kSource));
    writeStoredReport(config, r);
    auto back = readStoredReport(config, 700, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(writeReportSource(*back), writeReportSource(r));
    EXPECT_EQ(back->sql.count(72), 0u);  // named but not stored: nothing to export

    // Importing a trimmed copy must drop the first import's extra records, title and link rather
    // than merge with them.
    StoredReport smaller = r;
    smaller.components.resize(1);
    smaller.sql.clear();
    smaller.title.clear();
    smaller.linkRepId.reset();
    writeStoredReport(config, smaller);
    back = readStoredReport(config, 700, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->components.size(), 1u);
    EXPECT_FALSE(back->linkRepId);
    EXPECT_EQ(back->sql.size(), 0u);
    EXPECT_EQ(readSqlText(config, 71), r.sql.at(71));  // statements stay
    EXPECT_EQ(readSqlText(config, 99), other.sql.at(99));
    // A report that was never written reads back as empty.
    EXPECT_FALSE(readStoredReport(config, 702));
}
