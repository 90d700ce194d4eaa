/*
 * Checks how analytic account numbers are chosen and how an account's class, group and posting
 * flag are derived from its number, against a chart of accounts seeded in SetUp.
 * nextAnalyticNumber is tested without the database, while addAnalyticAccount and deriveAccount
 * run through the fixture's connection. The second read transaction in TheNumberDecidesPosting is
 * started only after the first one commits, so that it sees the child account inserted in between.
 */
#include "registers/core/accounts.h"

#include <gtest/gtest.h>

#include "registers/registersfixture.h"

namespace {

using namespace os::registers;
namespace fb = os::fb;

TEST(AnalyticNumber, FollowsTheLastChild)
{
    struct Case {
        const char* parent;
        const char* last;
        std::optional<QString> next;
    };
    // The next number is the parent plus one character. An empty last number gives 0 and digits
    // count up. After 9 comes A, and a lowercase last letter is read as uppercase, so 120a gives
    // 120B. After Z there is no next number.
    const Case cases[] = {
        {"120", "", QStringLiteral("1200")},
        {"120", "1203", QStringLiteral("1204")},
        {"120", "1209", QStringLiteral("120A")},
        {"120", "120a", QStringLiteral("120B")},
        {"120", "120Y", QStringLiteral("120Z")},
        {"120", "120Z", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextAnalyticNumber(QString::fromLatin1(c.parent), QString::fromLatin1(c.last)), c.next) << c.last;
}

class AccountTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        RegistersFixture::SetUp();
        // 120 allows partners and analytics and does not post; 0230 posts and has a change row in
        // PROMENE; 023 is a non-posting parent.
        exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV, PARTNER, ANALITIKA, KNJIZI) VALUES ('120', 'Oprema', 1, 1, 0)");
        exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV, KNJIZI) VALUES ('0230', 'Postrojenja', 1)");
        exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV, KNJIZI) VALUES ('023', 'Oprema i postrojenja', 0)");
        exec("INSERT INTO PROMENE (PROMENEID, KONTO) VALUES (1, '0230')");
    }
};

TEST_F(AccountTest, AnalyticAccountsUnderAnAccount)
{
    const AnalyticOutcome first = addAnalyticAccount(cx_, QStringLiteral("120"));
    ASSERT_TRUE(first.error.isEmpty()) << qPrintable(first.error);
    EXPECT_EQ(first.konto, QStringLiteral("1200"));
    // The new child copies the parent's name and its partner and analytics flags, takes class 1
    // and group 120, and posts.
    EXPECT_EQ(text("SELECT NAZIV || '/' || PARTNER || '/' || ANALITIKA || '/' || KLASA || '/' || GRUPA || '/' || KNJIZI "
                   "FROM KONTNIPLAN WHERE KONTO = '1200'"),
              "Oprema/1/1/1/120/1");
    exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV) VALUES ('1209', 'x')");
    EXPECT_EQ(addAnalyticAccount(cx_, QStringLiteral("120")).konto, QStringLiteral("120A"));
    exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV) VALUES ('120Z', 'x')");
    EXPECT_EQ(addAnalyticAccount(cx_, QStringLiteral("120")).error,
              QStringLiteral("Konto [120] nema slobodnih analitickih konta!"));
    // A parent number this long is refused with its own message, so no free number is searched
    // for.
    EXPECT_EQ(addAnalyticAccount(cx_, QStringLiteral("1234567890")).error,
              QStringLiteral("Konto [1234567890] ne moze imati analitiku!"));
    // Only 120, 1200, 1209, 120A and 120Z match, so the two refused calls wrote nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTNIPLAN WHERE KONTO STARTING WITH '120'"), 5);
}

TEST_F(AccountTest, TheNumberDecidesPosting)
{
    auto tr = conns_.work().attachment().start(fb::TxMode::Read);
    // The blanks around the number are trimmed; a three-character number is synthetic, does not
    // post and is its own group.
    const AccountDerived synthetic = deriveAccount(tr, QStringLiteral(" 024 "));
    EXPECT_TRUE(synthetic.synthetic);
    EXPECT_EQ(synthetic.knjizi, 0);
    EXPECT_EQ(synthetic.grupa, QStringLiteral("024"));

    // 02301 falls under 0230, which has postings, so that parent is reported; the new number posts
    // itself, and its class is its first digit.
    const AccountDerived underPosted = deriveAccount(tr, QStringLiteral("02301"));
    EXPECT_EQ(underPosted.parentWithPostings, QStringLiteral("0230"));
    EXPECT_EQ(underPosted.knjizi, 1);
    EXPECT_EQ(underPosted.klasa, QStringLiteral("0"));

    tr.commit();
    exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV) VALUES ('02305', 'Masine')");
    auto tr2 = conns_.work().attachment().start(fb::TxMode::Read);
    // Once 0230 has the child 02305 it no longer posts and is not reported as a parent with
    // postings; 0241 has no such parent and does not post.
    const AccountDerived withChildren = deriveAccount(tr2, QStringLiteral("0230"));
    EXPECT_EQ(withChildren.knjizi, 0);
    EXPECT_FALSE(withChildren.parentWithPostings);
    const AccountDerived plain = deriveAccount(tr2, QStringLiteral("0241"));
    EXPECT_FALSE(plain.knjizi);
    EXPECT_FALSE(plain.parentWithPostings);
}

}  // namespace
