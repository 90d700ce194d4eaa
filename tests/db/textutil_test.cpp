#include "base/textutil.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>

namespace {

using namespace os::base;

TEST(TextUtil, Padding)
{
    struct Case {
        QString text, fill;
        int length;
        QString left, right;
    };
    const std::vector<Case> cases = {
        {"7", "0", 3, "007", "700"},
        {"1234", "0", 3, "1234", "1234"},
        {"7", "", 3, "7", "7"},
        {"", "ab", 3, "abab", "abab"},  // the whole fill, until at least the length
        {"x", " ", 0, "x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(padLeft(c.text, c.fill, c.length), c.left) << c.text.toStdString();
        EXPECT_EQ(padRight(c.text, c.fill, c.length), c.right) << c.text.toStdString();
    }
}

TEST(TextUtil, IsAllDigits)
{
    EXPECT_TRUE(isAllDigits("0123456789"));
    for (const char* s : {"", " 1", "1 ", "12a", "-1", "1.5", "١٢"})
        EXPECT_FALSE(isAllDigits(QString::fromUtf8(s))) << s;
}

TEST(TextUtil, NormalizeAccountNumber)
{
    struct Case {
        QString in, out;
    };
    const std::vector<Case> cases = {
        {"160-0000000012345-67", "160-12345-67"},
        {"000-00-1", "1"},
        {"0160000000001234567", "0160000000001234567"},  // no "-": unchanged
        {"160-0012345-007", "160-12345-007"},            // the third part keeps its zeros
        {"160-0012345", "160-12345"},
        {"160-00-00-1", "160-00-1"},                     // split at the first two "-" only
        {"-", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeAccountNumber(c.in), c.out) << c.in.toStdString();
}

TEST(TextUtil, IsoDateToLocal)
{
    EXPECT_EQ(isoDateToLocal("2024-03-15"), "15.03.2024");
    EXPECT_EQ(isoDateToLocal("2024/12/01T10:00"), "01.12.2024");
    EXPECT_EQ(isoDateToLocal("2024-3-5"), "2024-3-5");
}

TEST(TextUtil, CleaningAndSearching)
{
    EXPECT_EQ(cleanFileName("Stanje OS: 31/12/2024?", ":/?", true), "Stanje_OS_31122024");
    EXPECT_EQ(cleanFileName("a b", "", false), "a b");
    EXPECT_EQ(removeChars("1.234,56", ".,"), "123456");

    EXPECT_TRUE(textContains("čaša", "Velika ČAŠA vode"));
    EXPECT_TRUE(textContains("", "x"));
    EXPECT_FALSE(textContains("casa", "Velika ČAŠA vode"));
}

TEST(TextUtil, ListSearch)
{
    const QStringList list = {"btnNew", "btnEdit", "", "Edit"};
    struct Case {
        QString text;
        bool exact;
        int index;
    };
    const std::vector<Case> cases = {
        {"btnEdit", true, 1},
        {"btnedit", true, -1},
        {"", true, 2},
        {"mnuEditItem", false, 3},  // "Edit" occurs inside
        {"btnNewItem", false, 0},
        {"xyz", false, -1},        // an empty item matches nothing inside a text
        {"", false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listIndexOf(c.text, list, c.exact), c.index) << c.text.toStdString() << c.exact;
        EXPECT_EQ(listContains(c.text, list, c.exact), c.index >= 0);
    }
}

TEST(TextUtil, SplitAddressList)
{
    EXPECT_EQ(splitAddressList(" ana@firma.rs; pera@firma.rs ;;"), QStringList({"ana@firma.rs", "pera@firma.rs"}));
    EXPECT_EQ(splitAddressList("a@x.rs, b@y.rs; c@z.rs"), QStringList({"a@x.rs", "b@y.rs", "c@z.rs"}));
    EXPECT_TRUE(splitAddressList("  ").isEmpty());
}

// A check list: one row per state, the last row without a check box.
class CheckList : public QAbstractListModel {
public:
    explicit CheckList(std::vector<QVariant> states) : states_(std::move(states)) {}
    int rowCount(const QModelIndex& = {}) const override { return int(states_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::CheckStateRole ? states_.at(std::size_t(index.row())) : QVariant();
    }

private:
    std::vector<QVariant> states_;
};

TEST(TextUtil, CountMarkedItems)
{
    CheckList list({Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked, QVariant()});
    EXPECT_EQ(countMarkedItems(list), 2);
    EXPECT_EQ(countMarkedItems(CheckList({})), 0);
}

}  // namespace
