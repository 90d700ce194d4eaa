// The asset register windows over a whole installation: the list and its
// filter bar, the inventory numbering of a new asset, the change of an
// inventory number, the delete rules and "Sredi sve kartice".

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <string>
#include <vector>

#include "assets/assetwindows.h"
#include "assets/core/inventorynumber.h"
#include "assets/frameos.h"
#include "assets/frameoslookup.h"
#include "assets/osedit.h"
#include "assets/osnovsred.h"
#include "assetwindows/clientfixture.h"
#include "db/datasetsql.h"
#include "shell/windowregistry.h"

namespace {

namespace base = os::base;
namespace fb = os::fb;
using os::assets::TfrmOsEdit;
using os::assets::TfrmOsnovSred;

class AssetRegister : public os::test::ClientFixture {
protected:
    std::vector<std::string> emptiedTables() const override
    {
        // The GRUPA entry carries a condition on VRSTA 7, the only kind of group these tests
        // insert.
        return {"OSKART", "OSDOK", "OS", "PODGRUPA", "GRUPA WHERE VRSTA = 7", "OJ_LOKACIJA", "ORGJEDIN", "AMG"};
    }
    void prepareWork() override
    {
        // With newib 0 a new asset gets no automatic number. The numbering test sets its own
        // values per case.
        setParameter("newib", "0");
        setParameter("newib_brojnula", "0");
    }

    static void asset(const std::string& ib, const std::string& extra = {}, const std::string& values = {})
    {
        // extra and values must each begin with a comma. Every asset is named "Sredstvo" plus its
        // IB, which the delete question relies on.
        exec("INSERT INTO OS (IB, NAZIV" + extra + ") VALUES ('" + ib + "', 'Sredstvo " + ib + "'" + values + ")");
    }
    static QStringList listed(TfrmOsnovSred& list)
    {
        QStringList out;
        // fetchAll comes before rowCount so that every asset is listed. The IB text is trimmed so
        // padding in the shown text does not matter.
        list.qryOS->fetchAll();
        for (int r = 0; r < list.qryOS->rowCount(); ++r)
            out << list.qryOS->text(r, list.qryOS->fieldByName(QStringLiteral("IB")).index()).trimmed();
        return out;
    }
    // Chooses a value in a lookup box as the user would (a close-up).
    static void pick(QComboBox* box, const QVariant& value)
    {
        ASSERT_TRUE(os::assets::chooseLookupValue(box, value)) << box->objectName().toStdString();
        // activated is emitted by hand because Qt emits it only for a user's choice, not for a
        // change made in code. The window's close-up handling runs only on that signal.
        emit box->activated(box->currentIndex());
    }
};

TEST_F(AssetRegister, TheMenuItemOpensTheList)
{
    // The registry is cleared before and after, so windows registered elsewhere cannot satisfy the
    // check and none are left behind.
    os::shell::WindowRegistry::clear();
    os::assets::registerAssetWindows();
    EXPECT_NE(os::shell::WindowRegistry::window(QStringLiteral("mnuOsnovnaSredstva")), nullptr);
    os::shell::WindowRegistry::clear();
}

TEST_F(AssetRegister, ListShowsDerivedValuesAndFiltersByTheChosenBoxes)
{
    exec("INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES ('OJ1', 'Prva')");
    // A quote in a key value: the condition carries it as a bound value.
    exec("INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES ('O''J2', 'Druga')");
    exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A1', 'Racunari', 20)");
    exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A2', 'Namestaj', 10)");
    asset("1", ", OJID, AMG, KOM, KOMRASHOD, NABVRED, OTPVRED, DATNAB", ", 'OJ1', 'A1', 3, 1, 100, 50, '2026-03-05'");
    asset("2", ", OJID, AMG", ", 'OJ1', 'A2'");
    asset("3", ", OJID, AMG", ", 'O''J2', 'A1'");
    asset("4");

    TfrmOsnovSred list;
    EXPECT_EQ(listed(list), (QStringList{"1", "2", "3", "4"}));
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("1")}}));
    // Asset 1 has 3 pieces with 1 written off. The 200 matches NABVRED 100 for each of the 2
    // pieces still held, and the 150 is that total less OTPVRED 50.
    EXPECT_EQ(list.qryOS->fieldByName(QStringLiteral("UKUPNABVRED")).asString().toDouble(), 200.0);
    EXPECT_EQ(list.qryOS->fieldByName(QStringLiteral("SADVRED")).asString().toDouble(), 150.0);
    EXPECT_EQ(list.qryOS->fieldByName(QStringLiteral("AMGNAZIV")).asString(), QStringLiteral("Racunari"));
    EXPECT_EQ(list.qryOS->fieldByName(QStringLiteral("DATNAB")).displayText(), QStringLiteral("05.03.2026"));
    EXPECT_EQ(list.qryOS->fieldByName(QStringLiteral("SADVRED")).displayText(), QStringLiteral("150.00"));

    struct Case {
        const char* name;
        QVariant unit;
        QVariant group;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"unit", QStringLiteral("OJ1"), {}, {"1", "2"}},
        {"unit and book group", QStringLiteral("OJ1"), QStringLiteral("A1"), {"1"}},
        {"book group", {}, QStringLiteral("A1"), {"1", "3"}},
        {"quoted unit", QStringLiteral("O'J2"), {}, {"3"}},
        {"nothing chosen", {}, {}, {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pick(list.FrameOS->cobOrgJed, c.unit);
        pick(list.FrameOS->cobAMG, c.group);
        // Each case changes at least one box from the case before, so the filter button is enabled
        // until it is applied and then disabled again.
        EXPECT_TRUE(list.btnFilter->isEnabled());
        list.btnFilter->trigger();
        EXPECT_FALSE(list.btnFilter->isEnabled());
        EXPECT_EQ(listed(list), c.expected);
    }
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
}

TEST_F(AssetRegister, NewAssetGetsTheNextInventoryNumber)
{
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA) VALUES ('G1', 'Oprema', 7)");
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA) VALUES ('G2', 'Vozila', 7)");
    exec("INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES ('G1', 1, 'Prva')");
    exec("INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES ('G1', 2, 'Druga')");

    struct Existing {
        const char* ib;
        const char* group;  // nullptr: none
        int subgroup;       // 0: none
    };
    struct Case {
        const char* name;
        const char* newib;
        const char* padding;
        std::vector<Existing> existing;
        const char* group;  // chosen in the window
        int subgroup;
        const char* typed;  // typed by the user, nullptr: none
        const char* expected;
        bool failsToNumber;
    };
    const std::vector<Case> cases = {
        {"first asset, padded", "1", "6", {}, nullptr, 0, nullptr, "000001", false},
        {"numeric order, not text order", "1", "0", {{"7", nullptr, 0}, {"12", nullptr, 0}}, nullptr, 0, nullptr, "13",
         false},
        {"by group", "2", "0", {{"5", "G1", 0}, {"9", "G2", 0}}, "G1", 0, nullptr, "6", false},
        {"by subgroup, the number taken by another subgroup", "3", "0", {{"6", "G1", 1}, {"7", "G1", 2}}, "G1", 1,
         nullptr, "8", false},
        {"never: typed", "0", "0", {{"7", nullptr, 0}}, nullptr, 0, "X-1", "X-1", false},
        {"a number that is no number: typed", "1", "0", {{"ABC", nullptr, 0}}, nullptr, 0, "Z9", "Z9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty OS table, so only its own existing assets take part in
        // the numbering.
        exec("DELETE FROM OS");
        user.messages.clear();
        setParameter("newib", c.newib);
        setParameter("newib_brojnula", c.padding);
        for (const Existing& e : c.existing)
            asset(e.ib, ", GRUPAID, PODGRUPA",
                  std::string(", ") + (e.group ? "'" + std::string(e.group) + "'" : "NULL") + ", " +
                      (e.subgroup ? std::to_string(e.subgroup) : "NULL"));

        TfrmOsnovSred list;
        TfrmOsEdit edit(nullptr, new os::forms::TCaller(&list, nullptr, list.qryOS, nullptr, nullptr, 1));
        bool ibWasAuto = false;
        // ShowNewRecord does not return until the window closes. The timer, tied to edit, fills in
        // and saves from inside that loop, then closes the window.
        QTimer::singleShot(0, &edit, [&] {
            ibWasAuto = edit.edtIB->isReadOnly() && edit.edtIB->text() == QStringLiteral("<auto. dodela>");
            edit.edtNaziv->setText(QStringLiteral("Novo"));
            // textEdited is emitted by hand because setText does not emit it, and the window
            // reacts to edits through that signal.
            emit edit.edtNaziv->textEdited(QStringLiteral("Novo"));
            if (c.group)
                pick(edit.cobGrupa, QString::fromLatin1(c.group));
            if (c.subgroup)
                pick(edit.cobPodgrupa, QVariant::fromValue<qlonglong>(c.subgroup));
            // When the number cannot be derived, as with "ABC", the first save reports
            // kNextIbFailed and makes the IB field editable for a typed number.
            if (c.failsToNumber) {
                // The save finds no number: the user is told and types one.
                edit.btnSave->trigger();
                EXPECT_FALSE(edit.edtIB->isReadOnly());
            }
            if (c.typed) {
                edit.edtIB->setText(QString::fromLatin1(c.typed));
                emit edit.edtIB->textEdited(QString::fromLatin1(c.typed));
            }
            edit.btnSave->trigger();
            edit.close();
        });
        edit.ShowNewRecord(QStringLiteral("IB"), {QStringLiteral("IB")}, 0);
        // The read-only "<auto. dodela>" text appears for every newib value except "0".
        EXPECT_EQ(ibWasAuto, std::string(c.newib) != "0");
        const auto saved = column("SELECT IB FROM OS WHERE NAZIV = 'Novo'");
        ASSERT_EQ(saved.size(), 1u) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
        EXPECT_EQ(saved.front(), c.expected);
        EXPECT_EQ(user.texts(base::MessageKind::Error).contains(os::assets::kNextIbFailed), c.failsToNumber);
        // The list follows the save.
        EXPECT_EQ(list.qryOS->fieldByName(QStringLiteral("IB")).asString().trimmed(), QString::fromLatin1(c.expected));
    }
}

TEST_F(AssetRegister, NewAssetTakesTheGroupsTaxGroup)
{
    exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('P1', 'Prva', 10)");
    exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('P2', 'Druga', 20)");
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, AMGPID) VALUES ('G1', 'Oprema', 7, 'P2')");
    setParameter("newib", "1");
    TfrmOsnovSred list;
    TfrmOsEdit edit(nullptr, new os::forms::TCaller(&list, nullptr, list.qryOS, nullptr, nullptr, 1));
    QTimer::singleShot(0, &edit, [&] {
        // The tax group P1 is chosen before the group. The group's P2 then replaces it, and the
        // saved asset carries P2.
        pick(edit.cobAMGP, QStringLiteral("P1"));
        pick(edit.cobGrupa, QStringLiteral("G1"));
        EXPECT_EQ(edit.qryDetalj->fieldByName(QStringLiteral("AMGPID")).asString(), QStringLiteral("P2"));
        edit.btnSave->trigger();
        edit.close();
    });
    edit.ShowNewRecord(QStringLiteral("IB"), {}, 0);
    EXPECT_EQ(column("SELECT IB || ':' || AMGPID FROM OS"), std::vector<std::string>{"1:P2"});
}

TEST_F(AssetRegister, InventoryNumberChangeKeepsTheCard)
{
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA) VALUES ('G1', 'Oprema', 7)");
    exec("INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES ('G1', 2, 'Druga')");
    asset("1", ", GRUPAID, PODGRUPA", ", 'G1', 2");
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, '2026-01-10')");
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL) VALUES (1, 200, 1, '1', 1)");
    TfrmOsnovSred list;
    ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("1")}}));
    TfrmOsEdit edit(nullptr, new os::forms::TCaller(&list, nullptr, list.qryOS, nullptr, nullptr, 1));
    edit.ShowRecord(QStringLiteral("IB"), {}, 0, {});
    EXPECT_TRUE(edit.edtIB->isReadOnly());
    // The subgroups of the record's group are listed.
    EXPECT_EQ(edit.cobPodgrupa->currentText(), QStringLiteral("Druga"));
    // Checking mnuIzmenaIB is what makes the read-only IB editable.
    edit.mnuIzmenaIB->setChecked(true);
    EXPECT_FALSE(edit.edtIB->isReadOnly());
    edit.edtIB->setText(QStringLiteral("100"));
    emit edit.edtIB->textEdited(QStringLiteral("100"));
    edit.btnSave->trigger();
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.texts(base::MessageKind::Error).join(" | ").toStdString();
    EXPECT_TRUE(edit.edtIB->isReadOnly());
    EXPECT_FALSE(edit.mnuIzmenaIB->isChecked());
    // The save renames the asset in OS and its items in OSKART, then returns the IB to read-only
    // with the menu unchecked.
    EXPECT_EQ(column("SELECT IB FROM OS"), std::vector<std::string>{"100"});
    EXPECT_EQ(column("SELECT IB FROM OSKART"), std::vector<std::string>{"100"});
    edit.close();
}

TEST_F(AssetRegister, DeleteIsRefusedForAnAssetWithACard)
{
    asset("1");
    asset("2");
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, '2026-01-10')");
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL) VALUES (1, 200, 1, '1', 1)");
    struct Case {
        const char* ib;
        bool answer;
        bool refused;  // the card message
        std::vector<std::string> left;
    };
    const std::vector<Case> cases = {
        {"1", true, true, {"1", "2"}},
        {"2", false, false, {"1", "2"}},
        {"2", true, false, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ib) + (c.answer ? " yes" : " no"));
        user.messages.clear();
        user.questions.clear();
        // The queued answer is what the fixture's user gives to the delete question.
        user.answers = {c.answer};
        TfrmOsnovSred list;
        ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string(c.ib)}}));
        TfrmOsEdit edit(nullptr, new os::forms::TCaller(&list, nullptr, list.qryOS, nullptr, nullptr, 1));
        edit.ShowRecord(QStringLiteral("IB"), {}, 0, {});
        edit.btnDelete->trigger();
        // The question comes before the card check, so the asset with a card is refused only after
        // a yes.
        ASSERT_EQ(user.questions.size(), 1);
        EXPECT_EQ(user.questions.front(),
                  QStringLiteral("Sigruno zelite brisanje osnovnog sredstva [%1] - Sredstvo %1?").arg(QLatin1String(c.ib)));
        EXPECT_EQ(user.texts(base::MessageKind::Error).contains(
                      QStringLiteral("Osnovno sredstvo ima karticu! Brisanje nije dozvoljeno.")),
                  c.refused);
        EXPECT_EQ(column("SELECT IB FROM OS ORDER BY IB"), c.left);
        edit.close();
    }
}

TEST_F(AssetRegister, SrediSveKarticeRecomputesTheAssetsFromTheirCards)
{
    exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A1', 'Racunari', 20)");
    asset("1", ", AMG", ", 'A1'");
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, '2026-01-10')");
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, NABVRED, KOEF) "
         "VALUES (1, 200, 1, '1', 'A1', 2, 500, 20)");
    struct Case {
        bool answer;
        const char* kom;
    };
    // The "no" case runs first, so the asset still holds its unset KOM. The "yes" case then shows
    // KOM recomputed as 2 from the item's KOL.
    for (const Case& c : {Case{false, "0"}, Case{true, "2"}}) {
        SCOPED_TRACE(c.answer);
        user.answers = {c.answer};
        // A new list is opened each case, so the KOM read back shows the database after the
        // command.
        TfrmOsnovSred list;
        list.mnuSrediSveKartice->trigger();
        EXPECT_EQ(column("SELECT KOM FROM OS"), std::vector<std::string>{c.kom});
        ASSERT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value{std::string("1")}}));
        EXPECT_EQ(list.qryOS->fieldByName(QStringLiteral("KOM")).asString(), QString::fromLatin1(c.kom));
    }
}

}  // namespace
