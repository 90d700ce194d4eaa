/*
 * Checks the partner register's rules against a small seeded database. It covers the issues
 * partnerPostIssues reports before a save, the refusals partnerDeleteRefusal gives before a
 * delete, the category bitmask and person-kind helpers, and the next place id. SetUp seeds a
 * four-partner hierarchy that the checks search for duplicate numbers and parent cycles. rules()
 * writes the PIB and MB rule parameters, and issues() turns the returned list into one string.
 * Each table-driven test runs its cases in order on one database, so rows a test inserts before
 * its table stay visible to every case.
 */
#include "registers/core/partners.h"

#include <gtest/gtest.h>

#include "registers/registersfixture.h"

namespace {

using namespace os::registers;
namespace fb = os::fb;

class PartnerTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        // This must run first, because the exec calls below need the connections the base SetUp
        // opens.
        RegistersFixture::SetUp();
        // 1 a head firm, 2 a unit of 1, 3 a unit of 2; 4 a natural person.
        exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, PIB, MBROJ, POL, KATEGORIJA) "
             "VALUES (1, 1, 'Tehnomarket', '100000001', '07654321', 0, 1)");
        // NPPID names the parent. Partner 2 sits under 1 and partner 3 under 2, giving the chain 3
        // -> 2 -> 1 that the recursion cases close into a loop.
        exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, POL, KATEGORIJA) VALUES (2, 1, 'Tehnomarket Nis', 0, 1)");
        exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, POL, KATEGORIJA) VALUES (3, 2, 'Tehnomarket Nis 2', 0, 1)");
        // Partner 4 is its own parent and holds a 13-digit number in PIB. The "duplicate JMBG" and
        // "changing the PIB asks" cases find it by that number.
        exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, PIB, POL, KATEGORIJA) "
             "VALUES (4, 4, 'Petar Petrovic', '0101990710018', 1, 1)");
    }
    // Each value is stored as text in its PARAMETRI row. issues() calls readPartnerRules on every
    // call, so values written here apply to the very next check.
    void rules(int pib, int mb)
    {
        exec("UPDATE PARAMETRI SET VREDNOST = '" + std::to_string(pib) + "' WHERE NAZIV = 'obavezan_pib'");
        exec("UPDATE PARAMETRI SET VREDNOST = '" + std::to_string(mb) + "' WHERE NAZIV = 'obavezan_mb'");
    }
    // The issues as "E:text", "W:text", "I:text" or "Q:text", joined by " | ".
    std::string issues(const PartnerRecord& p)
    {
        std::string out;
        for (const auto& i : partnerPostIssues(cx_, p, readPartnerRules(cx_))) {
            // Error, Warning and Question each get their own prefix, and any other kind falls
            // through to "I:".
            const char* k = i.kind == PartnerIssueKind::Error     ? "E:"
                            : i.kind == PartnerIssueKind::Warning ? "W:"
                            : i.kind == PartnerIssueKind::Question ? "Q:"
                                                                   : "I:";
            // The separator goes only before the second and later issues. For example, two
            // questions give "Q:a | Q:b" with nothing in front of the first.
            out += (out.empty() ? "" : " | ") + std::string(k) + i.text.toStdString();
        }
        return out;
    }
    // Builds a record for a new partner. kategorija 2 lets the category check pass unless a case
    // clears it, and empty pib and mbroj are the defaults.
    static PartnerRecord fresh(const char* naziv, const char* pib = "", const char* mbroj = "", int pol = 0)
    {
        PartnerRecord p;
        p.inserting = true;
        p.naziv = QString::fromUtf8(naziv);
        p.pib = QString::fromUtf8(pib);
        p.mbroj = QString::fromUtf8(mbroj);
        p.pol = pol;
        p.kategorija = 2;
        return p;
    }
};

TEST_F(PartnerTest, ChecksBeforeStoring)
{
    // Duplicate messages name the partner found as "[ppid] - naziv" after a "\r\n" line break.
    const std::string dupPib = "Uneti PIB vec postoji u bazi partnera!\r\nPartner: [1] - Tehnomarket";
    const std::string dupMb = "Uneti maticni broj vec postoji u bazi partnera!\r\nPartner: [1] - Tehnomarket";
    // Only Question issues end with this prompt; the Warning cases for the same duplicate stop
    // after the partner's name.
    const std::string ask = "\r\nSnimiti ovog partnera?";
    struct Case {
        const char* what;
        int pibRule, mbRule;
        PartnerRecord p;
        std::string expected;
    };
    PartnerRecord noCategory = fresh("Novi d.o.o.");
    noCategory.kategorija = 0;
    // inserting is left unset here. pibWhenEditBegan keeps the partner's own number, so the PIB
    // counts as changed.
    PartnerRecord renamed;  // partner 1 edited, PIB changed to another's
    renamed.ppid = 1;
    renamed.nppid = 1;
    renamed.naziv = QStringLiteral("Tehnomarket");
    renamed.pib = QStringLiteral("0101990710018");
    renamed.pibWhenEditBegan = QStringLiteral("100000001");
    renamed.kategorija = 1;
    // The lower-case "ab123" matches partner 2 once its PIB is changed to "AB123" on the next
    // line, so the duplicate search ignores letter case.
    PartnerRecord upperCase = fresh("Drugi", "ab123");
    exec("UPDATE PARTNER SET PIB = 'AB123' WHERE PPID = 2");
    // Traced rules: PIB rule 1 still rejects the four-character "1234", and rule 2 rejects an
    // empty PIB. Rule 3 with an empty PIB reports nothing. For a duplicate PIB, rules 0 and 2 ask
    // with a Question, while 1 and 3 refuse with a Warning. In the last case both issues appear:
    // first the duplicate, then the confirmation of the changed PIB.
    const Case cases[] = {
        {"all well", 0, 0, fresh("Novi d.o.o.", "100000002", "07654322"), ""},
        {"no category", 0, 0, noCategory, "E:Partner mora biti neke kategorije!"},
        {"no name", 0, 0, fresh("  "), "E:Naziv partnera mora biti unet!!"},
        {"PIB required", 1, 0, fresh("Novi", "1234"), "E:PIB partnera mora biti unet!!"},
        {"PIB required (2)", 2, 0, fresh("Novi"), "E:PIB partnera mora biti unet!!"},
        {"only unique", 3, 0, fresh("Novi"), ""},
        {"a natural person needs no number", 1, 1, fresh("Ana", "", "", 2), ""},
        {"MB required", 0, 2, fresh("Novi", "100000002", "123"), "E:Maticni broj partnera mora biti unet!!"},
        {"duplicate PIB, rule 0 asks", 0, 0, fresh("Novi", "100000001"), "Q:" + dupPib + ask},
        {"duplicate PIB, rule 2 asks", 2, 0, fresh("Novi", "100000001"), "Q:" + dupPib + ask},
        {"duplicate PIB, rule 1 refuses", 1, 0, fresh("Novi", "100000001"), "W:" + dupPib},
        {"duplicate PIB, rule 3 refuses", 3, 0, fresh("Novi", "100000001"), "W:" + dupPib},
        {"duplicate in another case", 3, 0, upperCase,
         "W:Uneti PIB vec postoji u bazi partnera!\r\nPartner: [2] - Tehnomarket Nis"},
        {"duplicate MB, rule 3 refuses", 0, 3, fresh("Novi", "", "07654321"), "W:" + dupMb},
        {"duplicate MB, rule 0 asks", 0, 0, fresh("Novi", "", "07654321"), "Q:" + dupMb + ask},
        {"duplicate JMBG", 1, 0, fresh("Ana", "0101990710018", "", 2),
         "W:Uneti JMBG vec postoji u bazi partnera!\r\nPartner: [4] - Petar Petrovic"},
        {"changing the PIB asks", 0, 0, renamed,
         "Q:Uneti PIB vec postoji u bazi partnera!\r\nPartner: [4] - Petar Petrovic" + ask +
             " | Q:Jeste li sigurni da zelite da promenite PIB partnera?"},
    };
    for (const auto& c : cases) {
        // Both rules are rewritten before every case, so no case inherits the values of the one
        // before.
        rules(c.pibRule, c.mbRule);
        EXPECT_EQ(issues(c.p), c.expected) << c.what;
    }
}

TEST_F(PartnerTest, EditingChecksTheParentsAndTheDocuments)
{
    struct Case {
        const char* what;
        std::int64_t ppid, nppid;
        int pol;
        std::string expected;
    };
    // A warehouse of each kind; the firm has a wholesale document, the
    // natural person a retail one.
    exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (1, 'Veleprodaja', 1)");
    exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (2, 'Maloprodaja', 2)");
    // The first document ties warehouse 1 to partner 1; the second ties warehouse 2 to partner 4.
    // The pol cases below count these.
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, MAGACINID, PPID) VALUES (1, 1, 1, 1)");
    exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, MAGACINID, PPID) VALUES (1, 2, 2, 4)");
    // Partner 1 placed under 3 closes the loop 3 -> 2 -> 1. Partner 2 placed under 3 loops in one
    // step, because 3's parent is 2. A parent id with no row gives no issue. Partner 1 with pol 1
    // is refused and its one wholesale document is counted. Partner 4 with pol 2 passes, since its
    // only document is retail.
    const Case cases[] = {
        {"a unit under its head", 3, 1, 0, ""},
        {"a head becomes a unit of its own unit", 1, 3, 0, "E:Rekurzija u nadredjivanju partnera!"},
        {"a unit of itself through one step", 2, 3, 0, "E:Rekurzija u nadredjivanju partnera!"},
        {"under a missing partner", 2, 99, 0, ""},
        {"a firm with wholesale documents", 1, 1, 1,
         "E:Poslovni partner ne moze biti fizicko lice!\n\rNalazi se na 1 veleprodajnih dokumenata."},
        {"a person with retail documents", 4, 4, 2, ""},
    };
    for (const auto& c : cases) {
        PartnerRecord p;
        p.ppid = c.ppid;
        p.nppid = c.nppid;
        p.pol = c.pol;
        // The name and category 1 keep those checks quiet. PIB and MB stay empty under whatever
        // rule values the schema database holds.
        p.naziv = QStringLiteral("X");
        p.kategorija = 1;
        EXPECT_EQ(issues(p), c.expected) << c.what;
    }
}

TEST_F(PartnerTest, DeleteGuards)
{
    // This FIRMA row links partner 4, which gives the first refusal below, even though partner 4
    // has no child partners.
    exec("INSERT INTO FIRMA (NAZIV, PPID) VALUES ('Petrovic i sin', 4)");
    exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, KATEGORIJA) VALUES (5, 5, 'Dobavljac robe', 1)");
    exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, KATEGORIJA) VALUES (6, 6, 'Vlasnik vozila', 1)");
    exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, KATEGORIJA) VALUES (7, 7, 'Slobodan', 1)");
    // The goods row points at partner 5 and the vehicle row at partner 6. Partner 7 is referenced
    // by nothing and may be deleted.
    exec("INSERT INTO ROBA (ROBAID, NAZIV, PPID) VALUES (1, 'Toner', 5)");
    exec("INSERT INTO VOZILA (VOZILOID, PPID) VALUES (1, 6)");
    struct Case {
        std::int64_t ppid;
        const char* naziv;
        std::optional<std::string> refusal;
    };
    // Partner 1 is refused because partner 2 names it as its parent. Partner 3 has no children, so
    // std::nullopt, meaning the delete is allowed, is expected.
    const Case cases[] = {
        {4, "Petar Petrovic",
         "Za partnera: [4] - Petar Petrovic\r\nsu vezani tekuci racuni fime.\r\nNije dozvoljeno brisanje!"},
        {1, "Tehnomarket", "Nije dozvoljeno brisanje! Partner ima podredjene partnere!"},
        {3, "Tehnomarket Nis 2", std::nullopt},
        {5, "Dobavljac robe", "Nije dozvoljeno brisanje! Partner ima vezane artikle!"},
        {6, "Vlasnik vozila", "Nije dozvoljeno brisanje! Partner je vlasnik objekata na servisu!"},
        {7, "Slobodan", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto why = partnerDeleteRefusal(cx_, c.ppid, QString::fromUtf8(c.naziv));
        // The QString optional is mapped to a std::string optional, so "allowed" and the refusal
        // text compare in a single EXPECT_EQ.
        EXPECT_EQ(why ? std::optional<std::string>(why->toStdString()) : std::nullopt, c.refusal) << c.ppid;
    }
}

TEST(PartnerKinds, CategoriesAndPersonKinds)
{
    // Tick i sets bit i, so {true, false, true} gives 1 + 4 = 5, and no ticks give 0.
    EXPECT_EQ(categorySet({true, false, true}), 5);
    EXPECT_EQ(categorySet({}), 0);
    // Only bit 63 is set, and the round trip through categorySet and categoryTicks with 64 ticks
    // must give it back.
    std::vector<bool> all(64, false);
    all[63] = true;
    EXPECT_EQ(categoryTicks(categorySet(all), 64), all);  // the top bit survives the signed column
    // 6 is binary 110, so three ticks read bit 0 as false and bits 1 and 2 as true.
    EXPECT_EQ(categoryTicks(6, 3), (std::vector<bool>{false, true, true}));
    int pol = 0;
    std::string walk;
    // Seven steps from 0 show nextPersonKind counting up to 5 and then wrapping back to 0.
    for (int i = 0; i < 7; ++i) {
        walk += std::to_string(pol);
        pol = nextPersonKind(pol);
    }
    EXPECT_EQ(walk, "0123450");
    EXPECT_EQ(partnerNumberLabel(2), QStringLiteral("MB/PIB"));
    EXPECT_EQ(partnerNumberWord(3), QStringLiteral("PIB"));
}

TEST_F(PartnerTest, NewPlaceIdsFollowTheHighestNumber)
{
    auto tr = conns_.work().attachment().start(fb::TxMode::Read);
    // With no MESTA rows yet, the first id is "1".
    EXPECT_EQ(nextPlaceId(tr), QStringLiteral("1"));
    tr.commit();
    // The expected "11001" shows the ids are compared as numbers, since as text '9' would sort
    // above '11000'. It also shows that the non-numeric 'BG-1' does not affect the result.
    exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('11000', 'Beograd')");
    exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('9', 'Novi Sad')");
    exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('BG-1', 'Zemun')");
    // A new read transaction is started after the inserts, so its view includes them.
    auto tr2 = conns_.work().attachment().start(fb::TxMode::Read);
    EXPECT_EQ(nextPlaceId(tr2), QStringLiteral("11001"));
}

}  // namespace
