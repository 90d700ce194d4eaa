/*
 * Tests the import helpers one by one: number and date parsing of typed text, CSV reading into a
 * Sheet, and the mapping of header columns to import fields along with its stored text form.
 * Numbers and dates are checked from tables of input and expected value, where an expected empty
 * value means the text must be refused. The CSV and mapping tests check whole results against
 * literal expectations. No state is shared between tests.
 */
#include "assets/core/assetimport.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include "support/assetvalues.h"

namespace {

using namespace os::assets;
using os::test::dt;

// Both conventions are accepted, comma-decimal with dot thousands and dot-decimal with comma
// thousands. Text whose separators fit neither grouping is refused: "1.23.4" has a two-digit group
// and "1.234,5.6" has a dot after the comma.
TEST(ImportNumber, SerbianAndIsoFormsAndNothingAmbiguous)
{
    const struct {
        const char* text;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"1234,56", "1234.56"},  {"1.234,56", "1234.56"},     {"1234.56", "1234.56"},
        {"1,234.56", "1234.56"}, {"1.234.567", "1234567"},    {"1,234,567.5", "1234567.5"},
        {"12", "12"},            {" 1 234,5 ", "1234.5"},     {"-3", "-3"},
        {"abc", nullptr},        {"1.23.4", nullptr},         {"1,2,3", nullptr},
        {"", nullptr},           {"12a", nullptr},            {"1.234,5.6", nullptr},
    };
    for (const auto& c : cases) {
        const auto d = parseImportNumber(QString::fromUtf8(c.text));
        if (!c.expected) {
            EXPECT_FALSE(d.has_value()) << c.text;
        } else {
            ASSERT_TRUE(d.has_value()) << c.text;
            // Compares decimal values, not text, so the expected form is written the ISO way and
            // parsed with Decimal::parse.
            EXPECT_EQ(*d, *os::fb::Decimal::parse(c.expected)) << c.text;
        }
    }
}

// The same text "45657" is a date only when the caller says the cell holds a stored serial;
// without that flag it is refused like any other unreadable text.
TEST(ImportDate, SerbianIsoAndStoredSerials)
{
    const struct {
        const char* text;
        bool serial;
        std::optional<os::fb::Date> expected;
    } cases[] = {
        {"31.12.2025", false, dt(2025, 12, 31)}, {"1.2.2020.", false, dt(2020, 2, 1)},
        {"2025-03-10", false, dt(2025, 3, 10)},  {"45657", true, dt(2024, 12, 31)},
        {"45657", false, std::nullopt},          {"31.02.2020", false, std::nullopt},
        {"2020/01/01", false, std::nullopt},     {"", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseImportDate(QString::fromUtf8(c.text), c.serial), c.expected) << c.text;
}

// Drops the row numbers so a whole sheet's text can be checked with one equality.
std::vector<std::vector<QString>> cells(const Sheet& s)
{
    std::vector<std::vector<QString>> out;
    for (const auto& r : s.rows)
        out.push_back(r.cells);
    return out;
}

TEST(ImportCsv, QuotesLineBreaksSeparatorsAndEncodings)
{
    // Quoted separators, doubled quotes and a line break inside a cell; the
    // record after it keeps its own number.
    const Sheet s = parseCsv("IB;NAZIV\r\n1;\"Sto; \"\"veliki\"\"\r\nradni\"\r\n\r\n2;Orman\n");
    // The blank line between the records yields no row, and the CRLF inside the quoted cell stays
    // part of the cell text.
    EXPECT_EQ(cells(s), (std::vector<std::vector<QString>>{
                            {"IB", "NAZIV"}, {"1", "Sto; \"veliki\"\r\nradni"}, {"2", "Orman"}}));
    EXPECT_EQ(s.rows.back().number, 4);

    const QString name = QStringLiteral("Računar Šef");
    // These bytes are not valid UTF-8, so the parser has to read them in the legacy single-byte
    // encoding to get the name back.
    QStringEncoder cp1250("windows-1250");
    const QByteArray legacy = "IB,NAZIV\n1," + QByteArray(cp1250(name)) + "\n";
    EXPECT_EQ(parseCsv(legacy).rows.at(1).cells.at(1), name);
    // With a UTF-8 byte order mark the same name is read as UTF-8, and the mark does not end up in
    // the first header cell.
    EXPECT_EQ(parseCsv("\xEF\xBB\xBFIB,NAZIV\n1," + name.toUtf8()).rows.at(1).cells.at(1), name);
    // A quote that never closes makes the parser throw instead of returning a partial row.
    EXPECT_THROW(parseCsv("IB\n\"open"), SheetError);
}

// Columns are matched by field name in any case ("naziv"), by caption, including one with a
// leading '&', or by column name ("DATNAB"). An unknown header maps to nothing, and a field with
// no column gets -1.
TEST(ImportMapping, HeadersByColumnNameOrCaptionAndTheStoredForm)
{
    const std::vector<QString> header = {"Inventarski broj", "naziv", "&Nabavna vred. - Jedinicno", "Nepoznato",
                                         "DATNAB", "Knjig. otpisana vred."};
    const ImportMapping m = mappingFromHeader(header);
    EXPECT_EQ(m[static_cast<int>(ImportField::IB)], 0);
    EXPECT_EQ(m[static_cast<int>(ImportField::NAZIV)], 1);
    EXPECT_EQ(m[static_cast<int>(ImportField::NABVRED)], 2);
    EXPECT_EQ(m[static_cast<int>(ImportField::DATNAB)], 4);
    EXPECT_EQ(m[static_cast<int>(ImportField::OTPVRED)], 5);
    EXPECT_EQ(m[static_cast<int>(ImportField::KOL)], -1);
    // The stored text has one entry per header column and an empty entry for an unmapped column
    // ("Nepoznato"), so it only fits a header of the same width.
    const QString stored = mappingToText(m, header);
    EXPECT_EQ(stored, "IB,NAZIV,NABVRED,,DATNAB,OTPVRED");
    EXPECT_EQ(mappingFromText(stored, header), m);
    EXPECT_FALSE(mappingFromText(stored, {"IB"}).has_value());             // another file
    EXPECT_FALSE(mappingFromText("IB,IB,,,,", header).has_value());       // a field twice
    EXPECT_FALSE(mappingFromText("IB,DROP,,,,", header).has_value());     // no such field
}

}  // namespace
