/*
 * Table tests for three validators, isValidEmail, checkTaxNumber and checkPersonalNumber, each fed
 * inputs whose expected answer is fixed.
 */
#include "base/checks.h"

#include <gtest/gtest.h>

namespace {

using namespace os::base;

TEST(Checks, IsValidEmail)
{
    // Accepted forms include quoted local parts, escaped quotes inside them, quoted segments
    // between dots, letters beyond ASCII, all-digit labels and hyphens inside a label.
    const char* valid[] = {
        "ana@firma.rs",
        "ana.petrovic@firma.co.rs",
        "\"Ana Petrovic\"@firma.rs",
        "\"a\\\"b\"@x.rs",
        "a.\"b c\".d@x.rs",
        "a+b_c=d~e@x-y.rs",
        "jovan.čolić@firma.rs",
        "1@2.3",
        "ana@a--b.rs",
    };
    for (const char* s : valid)
        EXPECT_TRUE(isValidEmail(QString::fromUtf8(s))) << s;

    const char* invalid[] = {
        "ana@firma",       // no dot in the domain
        "ana@firma-.rs",   // label ends in "-"
        "ana@firma.rs-",
        "ana@-firma.rs",
        "ana..b@firma.rs", // two dots before the at sign
        "ana@firma.rs.",   // ends in a dot
        "ana@x..rs",
        ".ana@firma.rs",
        "ana.@firma.rs",
        "a/b@x.rs",
        "a b@x.rs",
        "\"a\nb\"@x.rs",
        "\"abc@x.rs",
        "\"a\"b@x.rs",
        "ana@fir ma.rs",
        "ana@@x.rs",
        "ana@",
        "@firma.rs",
        "ana",
        "",
    };
    for (const char* s : invalid)
        EXPECT_FALSE(isValidEmail(QString::fromUtf8(s))) << s;
}

TEST(Checks, CheckTaxNumber)
{
    // Surrounding spaces are trimmed and this ten-digit number passes. Changing only the last
    // digit of a valid number fails, so that digit is checked. Inner spaces, letters and eight
    // digits are refused.
    for (const char* s : {"104052135", "100002887", "103920327", " 101670560 ", "1040521350"})
        EXPECT_TRUE(checkTaxNumber(s)) << s;
    for (const char* s : {"100002888", "104052136", "10405213", "", "10405213a", "1040 2135", "abcdefghi"})
        EXPECT_FALSE(checkTaxNumber(s)) << s;
}

// The results show the order of the checks: length first, then the date parts, with the check
// digit last. So "01a1990710008" reports the date and "0101990-10008" the check digit. Digits
// outside ASCII fail as a date.
TEST(Checks, CheckPersonalNumber)
{
    struct Case {
        QString number;
        QString result;
    };
    const std::vector<Case> cases = {
        {"0101990710008", kPersonalNumberValid},
        {"2902000710009", kPersonalNumberValid},  // 2000: February has 29 days
        {"0101950710008", kPersonalNumberCheck},
        {"0101990710009", kPersonalNumberCheck},
        {"2902010710007", kPersonalNumberDate},   // 2010: no 29 February
        {"3104990710000", kPersonalNumberDate},
        {"3201990710000", kPersonalNumberDate},
        {"0001990710000", kPersonalNumberDate},
        {"0113990710000", kPersonalNumberMonth},
        {"0100990710000", kPersonalNumberMonth},
        {"0101300710000", kPersonalNumberYear},   // born in 2300
        {"010199071000", kPersonalNumberLength},
        {"01019907100080", kPersonalNumberLength},
        {"", kPersonalNumberLength},
        {"01a1990710008", kPersonalNumberDate},   // non-digits: no crash
        {"0101 90710008", kPersonalNumberDate},
        {"0101990-10008", kPersonalNumberCheck},
        {"010199071000x", kPersonalNumberCheck},
        {QString::fromUtf8("٠١٠١٩٩٠٧١٠٠٠٨"), kPersonalNumberDate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkPersonalNumber(c.number, 2025), c.result) << c.number.toStdString();

    // The year check depends on the current year's first three digits.
    EXPECT_EQ(checkPersonalNumber("0101300710000", 3050), kPersonalNumberValid);
    // Without a year argument the current year is used, and a number born in 1990 passes under it.
    EXPECT_EQ(checkPersonalNumber("0101990710008"), kPersonalNumberValid);
}

}  // namespace
