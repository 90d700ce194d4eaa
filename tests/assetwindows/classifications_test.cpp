// The classification windows over a real installation: book depreciation
// groups with their yearly rates, groups moved, saved and deleted by their
// rules.

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "assets/amgedit.h"
#include "assets/amggrupe.h"
#include "assets/amgpwindow.h"
#include "assets/grupaedit.h"
#include "assets/grupe.h"
#include "assetwindows/clientfixture.h"
#include "db/datasetsql.h"

// Readable failures of text comparisons.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

namespace db = os::db;

namespace base = os::base;
namespace fb = os::fb;
using os::assets::TfrmAmortGrup;
using os::assets::TfrmAmortGrupEdit;
using os::assets::TfrmGrupaEdit;
using os::assets::TfrmGrupe;
using os::assets::TfrmPoreskeAG;

// Every test on a fresh installation: they change the classification
// tables as they come seeded.
class Classifications : public os::test::ClientFixture {
protected:
    // A QApplication must exist before any widget in these tests is built. The empty
    // TearDownTestSuite leaves it in place.
    static void SetUpTestSuite() { os::test::ensureApplication<QApplication>(); }
    static void TearDownTestSuite() {}

    // The save answer is set before the base setup runs, so every window the test closes with
    // pending edits saves them rather than asking.
    void SetUp() override
    {
        // A window closed with unsaved changes saves them.
        leaveAnswer = os::forms::SaveAnswer::Yes;
        ClientFixture::SetUp();
    }
    // No tables are emptied and no demo data is loaded. Each test starts from the classification
    // tables as the installation seeds them, plus what it inserts itself.
    std::vector<std::string> emptiedTables() const override { return {}; }
    void prepareWork() override {}

    // The rows of a statement, each as its values joined by "|".
    static QStringList rows(const std::string& sql)
    {
        // The rows are read through an attachment and read transaction of their own, apart from
        // the windows' datasets. The assertions therefore check what is stored, not what a grid
        // holds. A NULL shows as "-" and CHAR padding is trimmed. For example, asset 0002 with no
        // subgroup reads "0002|OPR|-".
        QStringList out;
        auto a = inst->attachWork();
        fb::Transaction tr(a, fb::TxMode::Read);
        fb::Statement st(tr, sql);
        st.open();
        while (st.fetch()) {
            QStringList values;
            for (std::size_t i = 0; i < st.columns().size(); ++i)
                values << QString::fromStdString(fb::toText(st.value(i)).value_or("-")).trimmed();
            out << values.join(u'|');
        }
        return out;
    }
};

// A group typed into the edit window keeps the defaults it was not given;
// its rates by year are added, changed and deleted in the lower grid.
TEST_F(Classifications, BookGroupWithItsYearlyRatesIsSaved)
{
    // The sort entry is chosen before the window is shown and its data opened, so the list opens
    // in that order.
    TfrmAmortGrup form;
    form.SetSortIndex(1);
    form.show();
    form.OpenData();

    // The zero-delay timer fires only once the event loop turns, which is while newGroup below
    // shows its modal edit window. The lambda fills in the id, name and account, saves, and closes
    // the window so newGroup can return. An ASSERT inside the lambda ends only the lambda, not the
    // test.
    QTimer::singleShot(0, &form, [&form] {
        QWidget* w = QApplication::activeModalWidget();
        auto* edit = qobject_cast<TfrmAmortGrupEdit*>(w);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit->edtAmgId, QStringLiteral("RAC"));
        QTest::keyClicks(edit->edtNaziv, QStringLiteral("Racunari"));
        QTest::keyClicks(edit->edtKonto, QStringLiteral("0230"));
        edit->btnSave->trigger();
        edit->close();
    });
    form.newGroup();
    // Rate and the fixed flag were never typed, so 0.00 and 1 are the values the group keeps when
    // nothing is given. The text comes from rows, so 0.00 is the database's own rendering of the
    // rate.
    ASSERT_EQ(rows("SELECT AMGID, NAZIV, STOPA, FIKSNA, KONTO FROM AMG WHERE AMGID = 'RAC'"),
              QStringList{"RAC|Racunari|0.00|1|0230"})
        << user.all().toStdString();
    // The new group must be found in the upper list, so the list was refreshed after the edit
    // window saved.
    ASSERT_TRUE(form.qryTabela->locate(QStringLiteral("AMGID"), {fb::Value{std::string("RAC")}}))
        << "the list shows the new group";

    // Steps in the lower grid, each followed by what AMGGOD holds.
    struct Step {
        const char* name;
        std::function<void(db::Dataset&)> act;
        QStringList stored;
    };
    // setRate only fills in and posts. The caller must first append for a new row, or edit for an
    // existing one.
    auto setRate = [](db::Dataset& ds, int year, const char* rate) {
        ds.fieldByName(QStringLiteral("GODINA")).setInteger(year);
        ds.fieldByName(QStringLiteral("STOPA")).setString(QString::fromLatin1(rate));
        ds.post();
    };
    // The steps run in order and build on one another. The change and the deletion locate years
    // added by the earlier steps. A rate typed as 25.5 is stored as 25.50.
    const Step steps[] = {
        {"a first year", [&](db::Dataset& ds) { ds.append(); setRate(ds, 2025, "20"); }, {"RAC|2025|20.00"}},
        {"a second year",
         [&](db::Dataset& ds) { ds.append(); setRate(ds, 2026, "25.5"); },
         {"RAC|2025|20.00", "RAC|2026|25.50"}},
        {"a rate changed",
         [&](db::Dataset& ds) {
             ASSERT_TRUE(ds.locate(QStringLiteral("GODINA"), {fb::Value{std::int64_t{2025}}}));
             ds.edit();
             ds.fieldByName(QStringLiteral("STOPA")).setString(QStringLiteral("22.25"));
             ds.post();
         },
         {"RAC|2025|22.25", "RAC|2026|25.50"}},
        {"a year deleted",
         [&](db::Dataset& ds) {
             ASSERT_TRUE(ds.locate(QStringLiteral("GODINA"), {fb::Value{std::int64_t{2026}}}));
             ds.remove();
         },
         {"RAC|2025|22.25"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // qryTabela2 holds the yearly rates of the group that is current in qryTabela.
        s.act(*form.qryTabela2);
        EXPECT_EQ(rows("SELECT AMGID, GODINA, STOPA FROM AMGGOD ORDER BY AMGID, GODINA"), s.stored);
        EXPECT_EQ(form.qryTabela->fieldByName(QStringLiteral("AMGID")).asString(), QStringLiteral("RAC"))
            << "the group stays current";
    }

    // Another group shows its own rates only; coming back shows them again.
    exec("INSERT INTO AMG (AMGID, NAZIV, STOPA, FIKSNA) VALUES ('NAM', 'Namestaj', 12.5, 1)");
    // The group NAM is inserted behind the window's back, so OpenData reloads the list before it
    // can be located. NAM has no rates, and RAC keeps only 2025 after the deletion step.
    form.OpenData();
    ASSERT_TRUE(form.qryTabela->locate(QStringLiteral("AMGID"), {fb::Value{std::string("NAM")}}));
    EXPECT_EQ(form.qryTabela2->rowCount(), 0);
    ASSERT_TRUE(form.qryTabela->locate(QStringLiteral("AMGID"), {fb::Value{std::string("RAC")}}));
    EXPECT_EQ(form.qryTabela2->rowCount(), 1);
    EXPECT_TRUE(user.all().isEmpty()) << user.all().toStdString();
    form.close();
}

// GroupRules adds fixed data for each test. It has the book group RAC and the tax groups III and
// IV. It has the asset groups OPR (its own parent, tax group III) and VOZ, and subgroup 41 under
// OPR. Assets 0001 and 0002 are in OPR, 0001 with subgroup 41, and 0003 is in VOZ. One good sits
// in OPR/41.
class GroupRules : public Classifications {
protected:
    void SetUp() override
    {
        Classifications::SetUp();
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA, FIKSNA) VALUES ('RAC', 'Racunari', 20, 1)");
        exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('III', 'Grupa III', 15)");
        exec("INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES ('IV', 'Grupa IV', 20)");
        exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, NGRUPAID, AMGPID, EKSPID) "
             "VALUES ('OPR', 'Oprema', 7, 'OPR', 'III', 0)");
        exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, NGRUPAID, EKSPID) VALUES ('VOZ', 'Vozila', 7, 'VOZ', 0)");
        exec("INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES ('OPR', 41, 'Laptopovi')");
        exec("INSERT INTO OS (IB, NAZIV, AMG, AMGPID, GRUPAID, PODGRUPA) "
             "VALUES ('0001', 'Laptop', 'RAC', 'III', 'OPR', 41)");
        exec("INSERT INTO OS (IB, NAZIV, AMG, AMGPID, GRUPAID, PODGRUPA) "
             "VALUES ('0002', 'Server', 'RAC', 'III', 'OPR', NULL)");
        exec("INSERT INTO OS (IB, NAZIV, AMG, GRUPAID) VALUES ('0003', 'Kamion', 'RAC', 'VOZ')");
        exec("INSERT INTO ROBA (ROBAID, NAZIV, GRUPAID, PODGRUPA, MARZA) VALUES (1, 'Kabl', 'OPR', 41, 0)");
    }

    // The group edit window on one group, opened without a list.
    std::unique_ptr<TfrmGrupaEdit> openGroup(const char* id)
    {
        // The returned pointer owns the window, so it is destroyed when the caller's variable goes
        // out of scope.
        auto form = std::make_unique<TfrmGrupaEdit>();
        form->ShowSingleRecord(QStringLiteral("GRUPAID"), {fb::Value{std::string(id)}}, 0);
        return form;
    }
};

// "Prenos na drugu grupu" takes the goods, the assets, the subgroups and the
// sale-price rows over, all or nothing.
TEST_F(GroupRules, MovingAGroupMovesItsAssetsToo)
{
    // priceClash puts a PPGRUPAVPC row with PPID 7 on the target too, so taking OPR's row over
    // collides. moved says whether the data ends in VOZ.
    struct Case {
        const char* name;
        bool answer;
        bool priceClash;  // the target already has the price row: the last step fails
        bool moved;
        const char* message;
    };
    const Case cases[] = {
        {"moved", true, false, true, "Izmena je uspesno zavrsena!"},
        {"answered no", false, false, false, nullptr},
        {"the last step fails", true, true, false, "Greska kod izmene grupe u tabeli ppgrupavpc!"},
    };
    // On a move, assets keep their subgroup numbers. Asset 0003 was already in VOZ and is the same
    // in both lists.
    const QStringList before{"0001|OPR|41", "0002|OPR|-", "0003|VOZ|-"};
    const QStringList after{"0001|VOZ|41", "0002|VOZ|-", "0003|VOZ|-"};
    // Each case first puts assets, subgroups, goods and price rows back under OPR, because an
    // earlier case may have moved them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM PPGRUPAVPC");
        exec("UPDATE OS SET GRUPAID = 'OPR' WHERE IB IN ('0001', '0002')");
        exec("UPDATE PODGRUPA SET GRUPAID = 'OPR'");
        exec("UPDATE ROBA SET GRUPAID = 'OPR', PODGRUPA = 41");
        exec("INSERT INTO PPGRUPAVPC (PPID, GRUPAID) VALUES (7, 'OPR')");
        // The clashing row makes the last step fail. The expectations below then require every
        // earlier step to be undone as well.
        if (c.priceClash)
            exec("INSERT INTO PPGRUPAVPC (PPID, GRUPAID) VALUES (7, 'VOZ')");
        user.messages.clear();
        // One queued answer replies to the move confirmation.
        user.answers = {c.answer};

        auto form = openGroup("OPR");
        form->PageControl->setCurrentWidget(form->tsPrenos);
        const int target = form->cobPrenos->findData(QStringLiteral("VOZ"));
        ASSERT_GE(target, 0);
        // The target list offers the other groups only.
        EXPECT_EQ(form->cobPrenos->findData(QStringLiteral("OPR")), -1) << "a group is not moved onto itself";
        form->cobPrenos->setCurrentIndex(target);
        form->btnIzmeni->click();

        EXPECT_EQ(rows("SELECT IB, GRUPAID, PODGRUPA FROM OS ORDER BY IB"), c.moved ? after : before)
            << user.all().toStdString();
        // After a move the good has no subgroup ("-"), while the subgroup row itself moves to VOZ
        // and keeps number 41.
        EXPECT_EQ(rows("SELECT GRUPAID, PODGRUPA FROM ROBA"), QStringList{c.moved ? "VOZ|-" : "OPR|41"});
        EXPECT_EQ(rows("SELECT GRUPAID, PODGRUPAID FROM PODGRUPA"), QStringList{c.moved ? "VOZ|41" : "OPR|41"});
        if (c.message)
            EXPECT_EQ(user.all(), QString::fromLatin1(c.message));
        else
            EXPECT_TRUE(user.messages.empty()) << user.all().toStdString();
        // The confirmation is asked in every case, including the one whose move later fails.
        ASSERT_FALSE(user.questions.isEmpty());
        EXPECT_TRUE(user.questions.last().contains(QStringLiteral("prebacite na grupu Vozila?")))
            << user.questions.last().toStdString();
        form->close();
    }
}

// Deleting a group follows its rules; an asset group becomes deletable once
// its assets have gone elsewhere.
TEST_F(GroupRules, DeletingAGroupFollowsItsRules)
{
    // These three groups trip one rule each: CAR by its kind 6, TUD by its EKSPID 9, and CEN by
    // the price row on it.
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, EKSPID) VALUES ('CAR', 'Carine', 6, 0)");
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, EKSPID) VALUES ('TUD', 'Tudja', 1, 9)");
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, EKSPID) VALUES ('CEN', 'Cene', 1, 0)");
    exec("INSERT INTO PPGRUPAVPC (PPID, GRUPAID) VALUES (3, 'CEN')");
    struct Case {
        const char* group;
        const char* before;  // statement run first
        base::MessageKind kind;
        const char* message;  // nullptr: deleted
    };
    const Case cases[] = {
        {"OPR", nullptr, base::MessageKind::Warning, "Grupa se koristi za osnovna sredstva. Brisanje nije dozvoljeno."},
        {"CAR", nullptr, base::MessageKind::Error, "Brisanje ove grupe nije dozvoljeno!"},
        {"TUD", nullptr, base::MessageKind::Error,
         "Prikazani podataka ne pripada Vasoj ekspozituri!\n\rBrisanje nije dozvoljeno!"},
        {"CEN", nullptr, base::MessageKind::Warning,
         "Grupa se koristi za formiranje prodajnih cena. Brisanje nije dozvoljeno."},
        {"OPR", "UPDATE OS SET GRUPAID = 'VOZ' WHERE GRUPAID = 'OPR'", base::MessageKind::Information, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        if (c.before) {
            exec(c.before);
            exec("UPDATE ROBA SET GRUPAID = 'VOZ', PODGRUPA = NULL WHERE GRUPAID = 'OPR'");
        }
        user.messages.clear();
        user.questions.clear();
        auto form = openGroup(c.group);
        form->btnDelete->trigger();
        // left holds the group's row if it survived the deletion attempt.
        const auto left = rows("SELECT GRUPAID FROM GRUPA WHERE GRUPAID = '" + std::string(c.group) + "'");
        if (c.message) {
            EXPECT_TRUE(user.saw(c.kind, QString::fromLatin1(c.message))) << user.all().toStdString();
            EXPECT_EQ(left.size(), 1);
            // A refused deletion asks nothing. An allowed one asks once, naming the id and the
            // name.
            EXPECT_TRUE(user.questions.isEmpty());
        } else {
            EXPECT_TRUE(left.isEmpty()) << user.all().toStdString();
            EXPECT_EQ(user.questions, QStringList{"Obrisati grupu: [OPR] Oprema"});
        }
        form->close();
    }
}

// Saving a group: an empty parent becomes the group itself, "-1" is no id,
// and a changed tax group is handed to the group's assets only when asked.
TEST_F(GroupRules, SavingAGroup)
{
    {
        // The block scope destroys this window before the tax-group cases open OPR.
        auto form = openGroup("VOZ");
        form->qryDetalj->edit();
        // A NULL parent is saved as the group's own id, VOZ.
        form->qryDetalj->fieldByName(QStringLiteral("NGRUPAID")).setNull();
        form->btnSave->trigger();
        EXPECT_EQ(rows("SELECT NGRUPAID FROM GRUPA WHERE GRUPAID = 'VOZ'"), QStringList{"VOZ"});

        form->qryDetalj->edit();
        form->edtGrupaId->clear();
        // The id "-1" is refused with an error, and the dataset stays in edit mode. cancel
        // discards it before the next pass.
        QTest::keyClicks(form->edtGrupaId, QStringLiteral("-1"));
        form->btnSave->trigger();
        EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Nedozvoljen ID grupe!")));
        EXPECT_TRUE(form->qryDetalj->isEditing());
        form->qryDetalj->cancel();

        // A new id is confirmed first; the assets follow it.
        for (const bool answer : {false, true}) {
            SCOPED_TRACE(answer);
            user.questions.clear();
            user.answers = {answer};
            if (!form->qryDetalj->isEditing())
                form->qryDetalj->edit();
            form->edtGrupaId->clear();
            QTest::keyClicks(form->edtGrupaId, QStringLiteral("kam"));
            form->btnSave->trigger();
            ASSERT_FALSE(user.questions.isEmpty());
            EXPECT_TRUE(user.questions.first().startsWith(QStringLiteral("Jeste li sigurni da zelite da izmenite ID-a")));
            EXPECT_EQ(form->qryDetalj->isEditing(), !answer);
            EXPECT_EQ(rows("SELECT GRUPAID FROM OS WHERE IB = '0003'"), QStringList{answer ? "KAM" : "VOZ"});
        }
        form->close();
    }

    struct Case {
        const char* name;
        bool answer;
        const char* assetsTaxGroup;
    };
    // Assets 0001 and 0002 both belong to OPR. Answering no leaves them on III, answering yes
    // gives them IV. The group itself is saved with IV either way.
    const Case cases[] = {{"answered no", false, "III|III"}, {"answered yes", true, "IV|IV"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Group and assets go back to III before each case, since the yes case changed them.
        exec("UPDATE GRUPA SET AMGPID = 'III' WHERE GRUPAID = 'OPR'");
        exec("UPDATE OS SET AMGPID = 'III' WHERE GRUPAID = 'OPR'");
        user.questions.clear();
        user.answers = {c.answer};
        auto form = openGroup("OPR");
        form->PageControl->setCurrentWidget(form->tsPorAmort);
        const int iv = form->cobPorAmort->findData(QStringLiteral("IV"));
        ASSERT_GE(iv, 0);
        form->cobPorAmort->setCurrentIndex(iv);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices. The
        // signal is raised by hand so the window reacts as to a choice made in the combo box.
        emit form->cobPorAmort->activated(iv);
        ASSERT_TRUE(form->qryDetalj->isEditing());
        form->btnSave->trigger();
        EXPECT_EQ(rows("SELECT AMGPID FROM GRUPA WHERE GRUPAID = 'OPR'"), QStringList{"IV"});
        EXPECT_EQ(rows("SELECT AMGPID FROM OS WHERE GRUPAID = 'OPR' ORDER BY IB").join(u'|'),
                  QString::fromLatin1(c.assetsTaxGroup));
        ASSERT_FALSE(user.questions.isEmpty());
        EXPECT_TRUE(user.questions.last().startsWith(QStringLiteral("Poreska amortizaciona grupa je promenjena.")));
        form->close();
    }
}

// The pages show the group's rows when they are opened; rows added there
// belong to the group, a subgroup numbered from the counter.
TEST_F(GroupRules, PagesShowAndAddTheGroupsRows)
{
    // An account, an analytic row for OPR, and a subgroup counter set to 70 back up the page
    // checks and the later append.
    exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV) VALUES ('0230', 'Oprema u upotrebi')");
    exec("INSERT INTO ANALITIKA (SIFID, ID, KONTO) VALUES (2, 'OPR', '0230')");
    exec("UPDATE POSLEDNJI SET ID = 70 WHERE NAZIV = 'podgrupaid'");
    auto form = openGroup("OPR");
    struct Case {
        QWidget* page;
        db::SqlDataset* ds;
        const char* shown;  // first row, chosen columns
        const char* columns;
    };
    // Each page is expected to open its dataset only when it becomes current. fieldList takes the
    // column names separated by semicolons.
    const Case cases[] = {
        {form->tsPodgrupe, form->qryPodgrupe, "OPR|41|Laptopovi", "GRUPAID;PODGRUPAID;NAZIV"},
        {form->tsAnalitika, form->qryAnalitika, "2|OPR|0230|Oprema u upotrebi", "SIFID;ID;KONTO;OPIS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        form->PageControl->setCurrentWidget(c.page);
        ASSERT_TRUE(c.ds->isActive()) << user.all().toStdString();
        ASSERT_EQ(c.ds->rowCount(), 1);
        QStringList values;
        for (db::Field* f : c.ds->fieldList(QString::fromLatin1(c.columns)))
            values << f->asString().trimmed();
        EXPECT_EQ(values.join(u'|'), QString::fromLatin1(c.shown));
    }
    EXPECT_TRUE(user.messages.empty()) << user.all().toStdString();

    form->PageControl->setCurrentWidget(form->tsPodgrupe);
    form->qryPodgrupe->append();
    form->qryPodgrupe->fieldByName(QStringLiteral("NAZIV")).setString(QStringLiteral("Monitori"));
    form->qryPodgrupe->post();
    // The new subgroup was given only a name. It gets OPR as its group, and 71 from the counter
    // set to 70 above.
    EXPECT_EQ(rows("SELECT GRUPAID, PODGRUPAID FROM PODGRUPA WHERE NAZIV = 'Monitori'"), QStringList{"OPR|71"});
    form->close();
}

// The margin goes into the group's goods: all of them, or those without one.
TEST_F(GroupRules, MarginIsWrittenIntoTheGoods)
{
    // OPR's margin of 12.5 is the value written into its goods.
    exec("UPDATE GRUPA SET MARZA = 12.5 WHERE GRUPAID = 'OPR'");
    struct Case {
        const char* name;
        bool onlyZero;
        QStringList margins;  // ROBAID|MARZA after
    };
    // With only zero, goods 1 (margin 0) and 2 (NULL) get 12.50, while good 3 keeps 30. With all,
    // good 3 gets 12.50 too. Good 4 is in VOZ and keeps 5 in both cases.
    const Case cases[] = {
        {"only goods without a margin", true, {"1|12.50", "2|12.50", "3|30.00", "4|5.00"}},
        {"all goods", false, {"1|12.50", "2|12.50", "3|12.50", "4|5.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The goods are rebuilt each case, because the first case changes their margins.
        exec("DELETE FROM ROBA");
        exec("INSERT INTO ROBA (ROBAID, NAZIV, GRUPAID, MARZA) VALUES (1, 'Bez marze', 'OPR', 0)");
        exec("INSERT INTO ROBA (ROBAID, NAZIV, GRUPAID, MARZA) VALUES (2, 'Prazna', 'OPR', NULL)");
        exec("INSERT INTO ROBA (ROBAID, NAZIV, GRUPAID, MARZA) VALUES (3, 'Sa marzom', 'OPR', 30)");
        exec("INSERT INTO ROBA (ROBAID, NAZIV, GRUPAID, MARZA) VALUES (4, 'Druga grupa', 'VOZ', 5)");
        user.messages.clear();
        user.questions.clear();
        auto form = openGroup("OPR");
        (c.onlyZero ? form->mnuMarzaNula : form->mnuMarzaSvi)->trigger();
        EXPECT_EQ(rows("SELECT ROBAID, MARZA FROM ROBA ORDER BY ROBAID"), c.margins);
        EXPECT_TRUE(user.saw(base::MessageKind::Information, QStringLiteral("Upis marzi je zavrsen!")))
            << user.all().toStdString();
        // Exactly one question is asked, and it shows the margin as 12.5%.
        ASSERT_EQ(user.questions.size(), 1);
        EXPECT_TRUE(user.questions.first().startsWith(QStringLiteral("Da li zelite da upisete marzu: 12.5%\r\n")))
            << user.questions.first().toStdString();
        form->close();
    }
}

// The groups window shows one kind with the number of goods in each group;
// a subgroup added below takes its number from the counter.
TEST_F(GroupRules, GroupsOfAKindAndTheirSubgroups)
{
    // ROB has kind 1, unlike the kind-7 groups OPR and VOZ. The subgroup counter starts at 50.
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, EKSPID) VALUES ('ROB', 'Roba', 1, 0)");
    exec("UPDATE POSLEDNJI SET ID = 50 WHERE NAZIV = 'podgrupaid'");
    TfrmGrupe form;
    // With this kind entry chosen before the data opens, the list holds OPR and VOZ but not ROB.
    form.cobVrstaGrupe->setCurrentIndex(7);
    form.SetSortIndex(1);
    form.show();
    form.OpenData();
    QStringList shown;
    // Rows are read through the grid's display text. OPR counts its one good, Kabl, and VOZ has
    // none.
    for (int r = 0; r < form.qryTabela->rowCount(); ++r)
        shown << form.qryTabela->text(r, form.qryTabela->fieldByName(QStringLiteral("GRUPAID")).index()) +
                     QLatin1Char('|') +
                     form.qryTabela->text(r, form.qryTabela->fieldByName(QStringLiteral("BROJ_ARTIKALA")).index());
    EXPECT_EQ(shown, (QStringList{"OPR|1", "VOZ|0"}));

    // Changing the kind only enables the filter button. Clicking it applies the choice, disables
    // the button again, and shows all three groups.
    form.cobVrstaGrupe->setCurrentIndex(0);
    EXPECT_TRUE(form.btnFilter->isEnabled());
    form.btnFilter->click();
    EXPECT_FALSE(form.btnFilter->isEnabled());
    EXPECT_EQ(form.qryTabela->rowCount(), 3);

    ASSERT_TRUE(form.qryTabela->locate(QStringLiteral("GRUPAID"), {fb::Value{std::string("VOZ")}}));
    // "Detalji" shows the current group and follows the list.
    form.btnDetail->trigger();
    ASSERT_NE(form.detailWindow(), nullptr);
    EXPECT_EQ(form.detailWindow()->edtGrupaId->text(), QStringLiteral("VOZ"));
    EXPECT_EQ(form.detailWindow()->edtNaziv->text(), QStringLiteral("Vozila"));
    ASSERT_TRUE(form.qryTabela->locate(QStringLiteral("GRUPAID"), {fb::Value{std::string("OPR")}}));
    EXPECT_EQ(form.detailWindow()->edtGrupaId->text(), QStringLiteral("OPR"));
    form.detailWindow()->close();
    ASSERT_TRUE(form.qryTabela->locate(QStringLiteral("GRUPAID"), {fb::Value{std::string("VOZ")}}));
    // Focus is put on the lower grid, so New appends a subgroup there. The subgroup goes under VOZ
    // and takes 51 from the counter.
    form.enterGrid(form.dbgTabela2);
    form.btnNew->trigger();
    ASSERT_TRUE(form.qryTabela2->isEditing());
    form.qryTabela2->fieldByName(QStringLiteral("NAZIV")).setString(QStringLiteral("Teretna"));
    form.qryTabela2->post();
    EXPECT_EQ(rows("SELECT GRUPAID, PODGRUPAID, NAZIV FROM PODGRUPA WHERE NAZIV = 'Teretna'"),
              QStringList{"VOZ|51|Teretna"})
        << user.all().toStdString();
    form.close();
}

// The tax groups are edited in the grid: a new row, a renamed id (found by
// its old value) that takes its assets, groups and tax lines along, and a
// deletion refused while anything uses the group.
TEST_F(Classifications, TaxGroupsAreEditedInTheGrid)
{
    TfrmPoreskeAG form;
    form.SetSortIndex(0);
    form.show();
    form.OpenData();
    // dsTabela is the dataset behind the grid, which the steps edit directly.
    db::Dataset* ds = form.dsTabela();
    ASSERT_NE(ds, nullptr);
    // One row per table that uses the tax group. A cleared reference shows as "-", and a deleted
    // row drops out of the list.
    const auto references = [] {
        return rows("SELECT 'OS', AMGPID FROM OS WHERE IB = 'TV' UNION ALL "
                    "SELECT 'GRUPA', AMGPID FROM GRUPA WHERE GRUPAID = 'TV' UNION ALL "
                    "SELECT 'OS_AMORT_P', AMGPID FROM OS_AMORT_P WHERE VRDOK = 209 AND BRDOK = 99");
    };
    // The queued yes answers the delete confirmation, so any refusal comes from the usage checks.
    const auto deleteCurrent = [&](const char* id) {
        ASSERT_TRUE(ds->locate(QStringLiteral("AMGPID"), {fb::Value{std::string(id)}}));
        user.answers = {true};
        form.btnDelete->trigger();
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList stored;
        QStringList refs;
        QString warning;  // the refusal shown, if any
    };
    // The steps run in order on the same rows. Each refusal step clears one use, so the next check
    // in the chain is reached.
    const Step steps[] = {
        {"new row, then used by an asset, a group and a tax line",
         [&] {
             form.btnNew->trigger();
             ds->fieldByName(QStringLiteral("AMGPID")).setString(QStringLiteral("V"));
             ds->fieldByName(QStringLiteral("NAZIV")).setString(QStringLiteral("Grupa V"));
             ds->fieldByName(QStringLiteral("STOPA")).setString(QStringLiteral("30"));
             form.btnSave->trigger();
             exec("INSERT INTO OS (IB, NAZIV, AMGPID) VALUES ('TV', 'Sredstvo', 'V')");
             exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, AMGPID) VALUES ('TV', 'Grupa', 7, 'V')");
             // The document header is inserted before its tax line.
             exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (209, 99, '2026-12-31')");
             exec("INSERT INTO OS_AMORT_P (VRDOK, BRDOK, AMGPID, POCSTA) VALUES (209, 99, 'V', 100)");
         },
         {"V|Grupa V|30.00"},
         {"OS|V", "GRUPA|V", "OS_AMORT_P|V"},
         {}},
        {"id and rate changed: the references move along",
         [&] {
             ASSERT_TRUE(ds->locate(QStringLiteral("AMGPID"), {fb::Value{std::string("V")}}));
             ds->edit();
             // The id is renamed from V to V-A. Saving locates the row by its old value, and the
             // asset, group and tax line follow the new id.
             ds->fieldByName(QStringLiteral("AMGPID")).setString(QStringLiteral("V-A"));
             ds->fieldByName(QStringLiteral("STOPA")).setString(QStringLiteral("25"));
             form.btnSave->trigger();
         },
         {"V-A|Grupa V|25.00"},
         {"OS|V-A", "GRUPA|V-A", "OS_AMORT_P|V-A"},
         {}},
        {"deleting a group of assets is refused",
         [&] { deleteCurrent("V-A"); },
         {"V-A|Grupa V|25.00"},
         {"OS|V-A", "GRUPA|V-A", "OS_AMORT_P|V-A"},
         QStringLiteral("Poreska grupa se koristi za osnovna sredstva. Brisanje nije dozvoljeno.")},
        {"deleting a group of groups is refused",
         [&] {
             // The asset no longer uses the group, so the refusal now comes from the group that
             // still does.
             exec("UPDATE OS SET AMGPID = NULL WHERE IB = 'TV'");
             deleteCurrent("V-A");
         },
         {"V-A|Grupa V|25.00"},
         {"OS|-", "GRUPA|V-A", "OS_AMORT_P|V-A"},
         QStringLiteral("Poreska grupa se koristi u grupama osnovnih sredstava. Brisanje nije dozvoljeno.")},
        {"deleting a group of tax lines is refused",
         [&] {
             exec("UPDATE GRUPA SET AMGPID = NULL WHERE GRUPAID = 'TV'");
             deleteCurrent("V-A");
         },
         {"V-A|Grupa V|25.00"},
         {"OS|-", "GRUPA|-", "OS_AMORT_P|V-A"},
         QStringLiteral("Poreska grupa se koristi u dokumentima poreske amortizacije. Brisanje nije dozvoljeno.")},
        {"deleted once unused",
         [&] {
             exec("DELETE FROM OS_AMORT_P WHERE BRDOK = 99");
             deleteCurrent("V-A");
         },
         {},
         {"OS|-", "GRUPA|-"},
         {}},
    };
    // After each step no row may be left in edit mode. The stored rows and the references must
    // match, and the last warning shown is compared, or an empty text when there was none.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        user.messages.clear();
        s.act();
        EXPECT_FALSE(ds->isEditing()) << user.all().toStdString();
        EXPECT_EQ(rows("SELECT AMGPID, NAZIV, STOPA FROM AMGP WHERE AMGPID STARTING WITH 'V'"), s.stored);
        EXPECT_EQ(references(), s.refs);
        const QStringList warnings = user.texts(base::MessageKind::Warning);
        EXPECT_EQ(warnings.isEmpty() ? QString() : warnings.last(), s.warning) << user.all().toStdString();
    }
    form.close();
}

// A book group's id change reaches its assets, items and yearly rates; a
// group in use is not deleted.
TEST_F(Classifications, BookGroupIdsFollowTheirUses)
{
    // BK is used by one asset, by one item of a document, and by one yearly rate.
    exec("INSERT INTO AMG (AMGID, NAZIV, STOPA, FIKSNA) VALUES ('BK', 'Knjige', 10, 1)");
    exec("INSERT INTO AMGGOD (AMGID, GODINA, STOPA) VALUES ('BK', 2026, 12)");
    exec("INSERT INTO OS (IB, NAZIV, AMG) VALUES ('TB', 'Sredstvo', 'BK')");
    exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 98, '2026-01-10')");
    exec("INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG) VALUES (980, 200, 98, 'TB', 'BK')");

    TfrmAmortGrupEdit edit;
    edit.ShowSingleRecord(QStringLiteral("AMGID"), {fb::Value{std::string("BK")}}, 0);
    ASSERT_TRUE(edit.qryDetalj->isActive());
    // The id is changed by posting the dataset directly, with no Save button. post returns whether
    // it succeeded.
    edit.qryDetalj->edit();
    edit.qryDetalj->fieldByName(QStringLiteral("AMGID")).setString(QStringLiteral("BK2"));
    ASSERT_TRUE(edit.qryDetalj->post()) << user.all().toStdString();
    EXPECT_EQ(rows("SELECT 'OS', AMG FROM OS WHERE IB = 'TB' UNION ALL SELECT 'OSKART', AMG FROM OSKART WHERE "
                   "OSKARTID = 980 UNION ALL SELECT 'AMGGOD', AMGID FROM AMGGOD WHERE GODINA = 2026 AND STOPA = 12"),
              (QStringList{"OS|BK2", "OSKART|BK2", "AMGGOD|BK2"}));

    struct Case {
        const char* before;
        const char* warning;
        int left;
    };
    // Each case clears one more use. Deletion is refused while the asset or the document item
    // refers to BK2, and succeeds with no warning once neither does.
    const Case cases[] = {
        {"", "Amortizaciona grupa se koristi za osnovna sredstva. Brisanje nije dozvoljeno.", 1},
        {"UPDATE OS SET AMG = NULL WHERE IB = 'TB'",
         "Amortizaciona grupa se koristi u stavkama dokumenata. Brisanje nije dozvoljeno.", 1},
        {"UPDATE OSKART SET AMG = NULL WHERE OSKARTID = 980", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // The first case has an empty statement and runs nothing.
        if (*c.before)
            exec(c.before);
        user.messages.clear();
        user.answers = {true};
        edit.btnDelete->trigger();
        const QStringList warnings = user.texts(base::MessageKind::Warning);
        EXPECT_EQ(warnings.isEmpty() ? QString() : warnings.last(), QString::fromLatin1(c.warning));
        EXPECT_EQ(rows("SELECT AMGID FROM AMG WHERE AMGID = 'BK2'").size(), c.left);
    }
}

// What the main menu opens: each window modal, with its caption, its first
// sort entry and, for the groups, the asset groups only.
TEST_F(Classifications, MenuOpenersShowTheirWindows)
{
    // OPR is an asset group (kind 7) and ROB a goods group (kind 1). The groups window must list
    // only OPR.
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, EKSPID) VALUES ('OPR', 'Oprema', 7, 0)");
    exec("INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, EKSPID) VALUES ('ROB', 'Roba', 1, 0)");
    struct Case {
        const char* caption;
        // The opener takes a parent widget. The test passes none.
        void (*open)(QWidget*);
        int sortEntry;
        int rows;  // -1: not checked
    };
    const Case cases[] = {
        {"Amortizacione grupe", &TfrmAmortGrup::open, 1, -1},
        {"Poreske amortizacione grupe", &TfrmPoreskeAG::open, 0, -1},
        {"Grupe i podgrupe", &TfrmGrupe::open, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        bool seen = false;
        // open shows its window modally and blocks. The queued lambda runs inside that modal loop,
        // checks the window and closes it, and then open returns. seen proves the lambda ran.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<os::forms::TpraTabela*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            seen = true;
            EXPECT_EQ(form->windowTitle(), QString::fromLatin1(c.caption));
            EXPECT_EQ(form->cboSort->currentIndex(), c.sortEntry);
            if (c.rows >= 0) {
                ASSERT_NE(form->dsTabela(), nullptr);
                EXPECT_EQ(form->dsTabela()->rowCount(), c.rows);
                EXPECT_EQ(form->dsTabela()->fieldByName(QStringLiteral("GRUPAID")).asString(), QStringLiteral("OPR"));
            }
            form->close();
        });
        c.open(nullptr);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
