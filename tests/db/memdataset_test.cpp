/*
 * Tests MemDataset, an in-memory dataset whose fields are defined at run time while it is closed.
 * The cases cover sorting text with letter case ignored and Serbian letters in alphabet order,
 * sorting numbers by value and by several fields, and editing with beforePost vetoes. They also
 * cover emptying and closing, and the rules for defining fields. The Ranges fixture defines a
 * table of kind, from and to, and column() reads one field of every row as text in the current row
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/memdataset.h"

using namespace os::db;
namespace fb = os::fb;

namespace {

fb::Value txt(const std::string& s)
{
    return fb::Value{s};
}

fb::Value num(std::int64_t v)
{
    return fb::Value{v};
}

// The numbering ranges table of the data module: Vrsta, Od, Do.
class Ranges : public testing::Test {
protected:
    MemDataset ds;

    void SetUp() override
    {
        ds.setObjectName("rxOpsezi");
        ds.addField("Vrsta", FieldType::String, 20);
        ds.addField("Od", FieldType::Integer);
        ds.addField("Do", FieldType::Integer);
        ds.open();
    }

    // Rows are read by index in their current order, so the vector shows the effect of the last
    // sort.
    std::vector<std::string> column(const char* name)
    {
        std::vector<std::string> out;
        const int f = ds.fieldByName(name).index();
        for (int r = 0; r < ds.rowCount(); ++r)
            out.push_back(ds.text(r, f).toStdString());
        return out;
    }
};

}  // namespace

TEST_F(Ranges, SortIgnoresLetterCaseAndKnowsSerbianLetters)
{
    for (const char* v : {"dan", "Čaša", "cvet", "ćup", "Cigla", "Đak", "Džep", "abc", "ABD", "Abe", "zec", "Žaba"})
        ds.appendRecord({txt(v), num(1), num(2)});
    // A row whose Vrsta is null; it reads as "" and sorts first ascending and last descending.
    ds.appendRecord({fb::Value{}, num(0), num(0)});
    ds.locate("Vrsta", {txt("Cigla")});
    // The bookmark taken on "Cigla" before sorting must still be current after the rows move.
    const Bookmark current = ds.bookmark();

    ds.sort("Vrsta");
    // Case is ignored, so "abc", "ABD" and "Abe" order by letters alone. C comes before Č and Ć,
    // Dž and Đ come after d, and Ž comes after z.
    EXPECT_EQ(column("Vrsta"), (std::vector<std::string>{"", "abc", "ABD", "Abe", "Cigla", "cvet", "Čaša", "ćup",
                                                         "dan", "Džep", "Đak", "zec", "Žaba"}));
    EXPECT_EQ(ds.bookmark(), current) << "the current row stays current";
    EXPECT_EQ(ds.fieldByName("Vrsta").asString(), "Cigla");

    ds.sort("Vrsta", true);
    EXPECT_EQ(column("Vrsta").front(), "Žaba");
    EXPECT_EQ(column("Vrsta").back(), "");
}

TEST_F(Ranges, SortsNumbersByValueAndBySeveralFields)
{
    ds.appendRecord({txt("b"), num(10), num(1)});
    ds.appendRecord({txt("a"), num(9), num(2)});
    ds.appendRecord({txt("B"), num(9), num(3)});
    ds.appendRecord({txt("a"), num(100), num(4)});
    ds.sort("Od");
    // "a" and "B" both have Od 9 and keep their append order, giving Do 2 before 3.
    EXPECT_EQ(column("Do"), (std::vector<std::string>{"2", "3", "1", "4"})) << "9 < 10 < 100, equal keys keep order";
    ds.sort("Vrsta;Od");
    // "a" rows come first, ordered by Od 9 then 100 (Do 2, 4). "b" and "B" tie on Vrsta because
    // case is ignored, so Od decides: 9 before 10 gives Do 3 then 1.
    EXPECT_EQ(column("Do"), (std::vector<std::string>{"2", "4", "3", "1"}));
}

TEST_F(Ranges, RowsAreEditedLikeAnyDataset)
{
    ds.appendRecord({txt("ppid"), num(1), num(999)});
    ds.appendRecord({txt("200"), num(1000), num(1999)});
    int vetoes = 0;
    // Returning false from the hook refuses the post; the counter records each refusal.
    ds.hooks.beforePost += [&](Dataset& d) {
        if (d.fieldByName("Od").asInteger() <= d.fieldByName("Do").asInteger())
            return true;
        ++vetoes;
        return false;
    };
    // With these options the search for "PPID" finds the row stored as "ppid".
    ASSERT_TRUE(ds.locate("Vrsta", {txt("PPID")}, {true, false}));
    ds.edit();
    // The text is stored as the integer 5000, which is above Do 999, so the hook refuses. The
    // record keeps its old value 1 and its changed mark until cancel.
    ds.fieldByName("Od").setString("5000");
    EXPECT_FALSE(ds.post());
    EXPECT_EQ(vetoes, 1);
    EXPECT_EQ(ds.fieldByName("Od").oldValue(), num(1));
    EXPECT_TRUE(ds.fieldByName("Od").isChanged());
    ds.cancel();
    EXPECT_EQ(ds.fieldByName("Od").asInteger(), 1);

    ds.edit();
    ds.fieldByName("Do").setInteger(1500);
    EXPECT_TRUE(ds.post());
    EXPECT_EQ(ds.fieldByName("Do").asInteger(), 1500);

    // emptyTable keeps the dataset open and leaves no current row, reported as -1.
    ds.emptyTable();
    EXPECT_TRUE(ds.isActive());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.currentRow(), -1);
    ds.close();
    ds.open();
    EXPECT_TRUE(ds.isEmpty()) << "closing drops the rows";
}

TEST_F(Ranges, FieldsAreDefinedOnlyWhileClosed)
{
    // The fixture left the dataset open, so defining a field throws.
    EXPECT_THROW(ds.addField("X", FieldType::Integer), DatasetError);
    ds.close();
    EXPECT_THROW(ds.addField("od", FieldType::Integer), DatasetError) << "names are case-insensitive";
    ds.clearFields();
    // A dataset with no fields cannot be opened.
    EXPECT_THROW(ds.open(), DatasetError);
    // The export table: text columns made at run time.
    for (int i = 0; i < 3; ++i)
        ds.addField(QStringLiteral("Kolona%1").arg(i), FieldType::String, 150);
    ds.open();
    // Only the first value is given; the other fields of the appended row stay null.
    ds.appendRecord({txt("Naslov")});
    EXPECT_EQ(ds.fieldCount(), 3);
    EXPECT_EQ(ds.fieldByName("Kolona0").asString(), "Naslov");
    EXPECT_TRUE(ds.fieldByName("Kolona1").isNull());
}
