// The rights window and the object chooser over a real installation: which
// cells may change, a tick written at once, another branch's row refused,
// the defaults of an empty list added without a question.

#include "assetwindows/clientfixture.h"

#include <QAbstractItemModel>
#include <QCheckBox>

#include "db/datasetsql.h"
#include "db/field.h"
#include "forms/datasetmodel.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "people/pravaform.h"
#include "people/searchprava.h"

namespace {

using namespace os;
using people::RightsHolder;
using people::TfrmSearchPrava;
using people::TPravaForm;

// Every insert, query and cleanup below is filtered on MODULID 9, matching this constant, so rows
// of other modules are neither cleared nor counted.
constexpr int kModule = 9;  // a program of its own: the installation's catalogue stays out

class RightsWindowTest : public test::ClientFixture {
protected:
    // Each entry is a table name followed by its condition, so only the module-9 rows of both
    // rights tables are cleared between cases.
    std::vector<std::string> emptiedTables() const override
    {
        return {"PRAVAZAP WHERE MODULID = 9", "PRAVA WHERE MODULID = 9"};
    }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        setParameter("godina", "2026");
        // The letters between slashes in an object's name decide which boxes can be edited, and
        // the five numbers are the defaults addDefaults writes: object 10 gives 11101 and object
        // 20 gives 10001.
        exec("INSERT INTO PRAVA VALUES (9, 10, 'Dokumenti /V/ /I/ /M/ /D/ /P/', 1, 1, 1, 0, 1)");
        exec("INSERT INTO PRAVA VALUES (9, 20, 'Izvestaji /V/ /P/', 1, 0, 0, 0, 1)");
        exec("INSERT INTO PRAVA VALUES (9, 30, 'Parametri /V/ /M/', 0, 0, 0, 0, 0)");
    }
    // The flags argument is a comma-separated list of the five V, I, M, D, P values and is pasted
    // into the SQL as it stands; branch goes into EKSPID.
    void grant(int object, const char* flags, int branch)
    {
        exec("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V, I, M, D, P, EKSPID) VALUES (9, " +
             std::to_string(object) + ", 5, " + flags + ", " + std::to_string(branch) + ")");
    }
    // The five flags are concatenated into one string, e.g. "11011" after D is ticked on object
    // 10.
    std::string flags(int object)
    {
        return value("SELECT V || I || M || D || P FROM PRAVAZAP WHERE MODULID = 9 AND ZAPID = 5 AND OBJEKATID = " +
                     std::to_string(object));
    }
    std::unique_ptr<TPravaForm> open()
    {
        // The user's branch is set to 1 before opening, so rows with EKSPID 0 or 1 can be changed
        // while the row written with branch 3 belongs to another branch.
        dm->login().userBranch = 1;
        auto w = std::make_unique<TPravaForm>(RightsHolder{5, QStringLiteral("Ana Anic"), 0}, kModule);
        w->SetSortIndex(0);
        w->OpenData();
        return w;
    }
    bool moveTo(TPravaForm& w, int object)
    {
        // Moves the form's dataset to the row with this OBJEKATID; returns false when the object
        // is not listed.
        return w.qryTabela->locate(QStringLiteral("OBJEKATID"), {fb::Value{std::int64_t{object}}});
    }
    // Ticks or clears a letter's box in the current row, as a click does.
    bool tick(TPravaForm& w, const QString& letter, bool on)
    {
        // The cell is taken from the dataset's current row, so moveTo must come first; setData
        // returns whether the model accepted the check state.
        auto* model = w.dbgTabela->datasetModel();
        const QModelIndex cell = model->index(w.qryTabela->currentRow(), w.dbgTabela->findColumn(letter));
        return model->setData(cell, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
};

TEST_F(RightsWindowTest, CellsFollowTheObjectsLettersAndTicksAreWrittenAtOnce)
{
    grant(10, "1, 1, 0, 0, 1", 0);
    grant(20, "1, 0, 0, 0, 0", 1);
    grant(30, "0, 0, 0, 0, 0", 3);  // made by another branch
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Prava i ogranicenja korisnika: [5] - Ana Anic /2026"));

    struct Case {
        int object;
        const char* letter;
        bool editable;
    };
    const std::vector<Case> cases = {
        {20, "V", true}, {20, "D", false}, {20, "P", true}, {10, "D", true}, {30, "M", true}, {30, "I", false},
    };
    // A letter's column is read-only exactly when the object's name lacks that letter, and such a
    // cell is painted grey; branch plays no part here, since object 30's M is editable.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + c.letter);
        ASSERT_TRUE(moveTo(*w, c.object));
        const int column = w->dbgTabela->findColumn(QLatin1String(c.letter));
        EXPECT_EQ(w->dbgTabela->column(column).isReadOnly(), !c.editable);
        const QVariant bg = w->dbgTabela->datasetModel()->data(
            w->dbgTabela->datasetModel()->index(w->qryTabela->currentRow(), column), Qt::BackgroundRole);
        EXPECT_EQ(bg.value<QBrush>().color() == QColor(0xc0, 0xc0, 0xc0), !c.editable);
    }

    ASSERT_TRUE(moveTo(*w, 10));
    EXPECT_TRUE(tick(*w, "D", true));
    // The tick is posted immediately, so the dataset has already left edit mode and the stored row
    // changes from 11001 to 11011.
    EXPECT_FALSE(w->qryTabela->isEditing());
    EXPECT_EQ(flags(10), "11011");

    // Another branch's row stays as it was, with the reason.
    ASSERT_TRUE(moveTo(*w, 30));
    // The return value is not checked; what counts is the error shown and that the stored flags
    // stay 00000.
    tick(*w, "M", true);
    EXPECT_TRUE(user.saw(base::MessageKind::Error,
                         QStringLiteral("Prikazani podataka ne pripada Vasoj ekspozituri!\n\rIzmena podataka nije dozvoljena!")))
        << qPrintable(user.all());
    EXPECT_EQ(flags(30), "00000");
}

TEST_F(RightsWindowTest, DefaultsOfAnEmptyListNeedNoQuestion)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Korisnik: [5] - Ana Anic nema ogranicenja na opcije programa /2026"));
    // Holder 5 has no rows yet, so the catalogue defaults are copied without asking.
    w->addDefaults();
    EXPECT_TRUE(user.questions.isEmpty()) << qPrintable(user.questions.join('|'));
    EXPECT_EQ(flags(10), "11101");
    EXPECT_EQ(flags(20), "10001");
    // All three objects are listed, object 30 included, even though all its defaults are zero.
    EXPECT_EQ(w->qryTabela->rowCount(), 3);

    // With rows, the question comes; No keeps them and adds nothing new.
    exec("UPDATE PRAVAZAP SET V = 0 WHERE MODULID = 9 AND ZAPID = 5 AND OBJEKATID = 10");
    // The queued false answers the question that comes now that rows exist; the row stays at
    // 01101, so it is neither replaced nor reset to its default V=1.
    user.answers.push_back(false);
    w->addDefaults();
    EXPECT_EQ(flags(10), "01101");
}

TEST_F(RightsWindowTest, TheChooserAddsAnObjectOnce)
{
    grant(10, "1, 1, 1, 1, 1", 0);
    auto w = open();
    TfrmSearchPrava chooser(w.get(), kModule, 5);
    chooser.OpenData();
    // Object 10 is already held, so only objects 20 and 30 are offered.
    EXPECT_EQ(chooser.qryTabela->rowCount(), 2);
    ASSERT_TRUE(chooser.qryTabela->locate(QStringLiteral("OBJEKATID"), {fb::Value{std::int64_t{20}}}));
    // Object 20 names only V and P, so box 1 is hidden, and P's default of 1 leaves box 4 checked.
    chooser.ChooseRow();
    // Only the letters the object has are offered, with its defaults.
    EXPECT_FALSE(chooser.chkLetter[0]->isHidden());
    EXPECT_TRUE(chooser.chkLetter[1]->isHidden());
    EXPECT_TRUE(chooser.chkLetter[4]->isChecked());
    chooser.chkLetter[4]->setChecked(false);
    // Someone else added it meanwhile.
    grant(20, "0, 0, 0, 0, 0", 0);
    // addChosen checks the table again at save time, so the row written meanwhile makes it warn
    // and add nothing, with no duplicate.
    EXPECT_FALSE(chooser.addChosen());
    EXPECT_TRUE(user.saw(base::MessageKind::Warning, QStringLiteral("Korisnik već ima takvo ograničenje!")));
    exec("DELETE FROM PRAVAZAP WHERE MODULID = 9 AND OBJEKATID = 20");
    // Once that row is deleted the same choice goes through: V keeps its default 1 and P was
    // cleared, giving 10000, and EKSPID takes the user's branch 1.
    EXPECT_TRUE(chooser.addChosen());
    EXPECT_EQ(flags(20), "10000");
    EXPECT_EQ(value("SELECT EKSPID FROM PRAVAZAP WHERE MODULID = 9 AND ZAPID = 5 AND OBJEKATID = 20"), "1");
}

}  // namespace
