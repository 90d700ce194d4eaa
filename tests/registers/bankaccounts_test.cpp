/*
 * Checks bank-account rules. The available balance is computed without the database; checking,
 * saving and renumbering accounts run against a fixture that seeds two warehouses in different
 * branches, one account and two statement documents that name it. edited builds the changed
 * account record with an opening debit of 1500.00. The failing-trigger case shows that when the
 * documents cannot be renumbered, the account row is left as it was too.
 */
#include "registers/core/bankaccounts.h"

#include <gtest/gtest.h>

#include "registers/registersfixture.h"

namespace {

using namespace os::registers;
namespace base = os::base;
namespace fb = os::fb;
using namespace std::chrono;

TEST(BankAccounts, AvailableBalance)
{
    const fb::Date today{year{2024}, May, day{10}};
    struct Case {
        const char* what;
        std::optional<fb::Date> until;
        std::int64_t expected;  // cents
    };
    // The 500.00 overdraft is added to the 100.00 balance only when its end date lies after today:
    // on the 11th the result is 60000 cents. On the end day itself, after it, or with no end date
    // the result is 10000.
    const Case cases[] = {
        {"no end date", std::nullopt, 10000},
        {"overdraft still valid", fb::Date{year{2024}, May, day{11}}, 60000},
        {"ends today", today, 10000},
        {"ended", fb::Date{year{2024}, May, day{1}}, 10000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(availableBalance(base::Money::fromCents(10000), base::Money::fromCents(50000), c.until, today),
                  base::Money::fromCents(c.expected))
            << c.what;
}

class BankAccountTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        RegistersFixture::SetUp();
        // Warehouse 1 is in branch 0 and warehouse 2 in branch 5; both statements start in
        // warehouse 1.
        exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, EKSPID) VALUES (1, 'Centrala', 0)");
        exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, EKSPID) VALUES (2, 'Ekspozitura Nis', 5)");
        exec("INSERT INTO TEKUCIRACUN (RACUN, PPID, BANKAID, STANJE, VALUTA) VALUES ('160-12345-67', 7, 160, 0, 'DIN')");
        // The statements carry the account number in OPISUPL and the bank in MAGID, which is what
        // the key pair of number and bank 160 matches.
        exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, OPISUPL, MAGID, MAGACINID) VALUES (90, 1, '160-12345-67', 160, 1)");
        exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, OPISUPL, MAGID, MAGACINID) VALUES (90, 2, '160-12345-67', 160, 1)");
    }
    BankAccount edited(const char* racun)
    {
        BankAccount a;
        a.ppid = 7;
        a.racun = QString::fromLatin1(racun);
        a.bankaId = 160;
        a.valuta = QStringLiteral("DIN");
        a.openingDebit = base::Money::fromCents(150000);
        return a;
    }
};

TEST_F(BankAccountTest, StatementsAndBalanceFollowTheNewNumber)
{
    const AccountKey old{QStringLiteral("160-12345-67"), 160};
    EXPECT_EQ(checkStatements(cx_, old), StatementCheck::Follow);
    // After the save, both statements carry the new number, STANJE_RACUNA shows the opening debit
    // as 1500.00, and the old row does not stay beside the new one.
    EXPECT_EQ(saveAccount(cx_, edited("160-99999-11"), old, true), QString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOKUMENT WHERE OPISUPL = '160-99999-11'"), 2);
    EXPECT_EQ(text("SELECT POC_DUGUJE FROM STANJE_RACUNA WHERE RACUN = '160-99999-11'"), "1500.00");
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEKUCIRACUN"), 1);
}

TEST_F(BankAccountTest, AFailedStepLeavesTheAccountAsItWas)
{
    exec("CREATE EXCEPTION E_IZVOD_TEST 'izvod zakljucan'");
    // Every update of DOKUMENT now raises an exception, so the step that renumbers the statements
    // fails.
    exec("CREATE TRIGGER DOKUMENT_BU_TEST FOR DOKUMENT BEFORE UPDATE AS BEGIN EXCEPTION E_IZVOD_TEST; END");
    const AccountKey old{QStringLiteral("160-12345-67"), 160};
    EXPECT_EQ(saveAccount(cx_, edited("160-99999-11"), old, true), QStringLiteral("Nije uspela izmena dokumenata izvoda"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEKUCIRACUN WHERE RACUN = '160-12345-67'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOKUMENT WHERE OPISUPL = '160-12345-67'"), 2);
}

TEST_F(BankAccountTest, StatementsOfOtherBranchesForbidTheChange)
{
    // Moving statement 2 to warehouse 2 puts it in branch 5. checkStatements then reports other
    // branches, and an account with no statements gives None, while hasStatements ignores the
    // branch.
    exec("UPDATE DOKUMENT SET MAGACINID = 2 WHERE BRDOK = 2");
    EXPECT_EQ(checkStatements(cx_, {QStringLiteral("160-12345-67"), 160}), StatementCheck::OtherBranches);
    EXPECT_EQ(checkStatements(cx_, {QStringLiteral("160-00000-00"), 160}), StatementCheck::None);
    EXPECT_TRUE(hasStatements(cx_, {QStringLiteral("160-12345-67"), 160}));
}

}  // namespace
