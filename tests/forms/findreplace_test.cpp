/*
 * Tests find-and-replace at two levels. The first is the pure text function plus its question and
 * progress texts. The second is the TFindReplaceDock working on a real list form against the test
 * database. The fixture fills T_LISTA with five names; openList builds a ReplaceList form and tags
 * NAZIV as replaceable. Each case toggles the form's menu action to show the dock, fills the
 * dock's edits and buttons, runs execute, and reads the table back on its own read transaction.
 * execute returns the number of changed rows, or -1 when the user declines or lacks rights, and
 * reports the count as an information message.
 */
#include "pratabela_fixture_test.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "db/datasetsql.h"
#include "forms/dbgrid.h"
#include "forms/findreplace.h"
#include "forms/findreplacedock.h"
#include "forms/pratabela.h"

namespace {

namespace db = os::db;

namespace base = os::base;
namespace forms = os::forms;
using forms::FindReplaceOperation;
using forms::FindReplaceOptions;
namespace fb = os::fb;
// Rights object id the test form registers; the rights test grants permissions on this id.
constexpr int kReplaceObject = 1500;

}  // namespace

TEST(FindReplaceText, Operations)
{
    struct Case {
        const char* text;
        FindReplaceOperation op;
        const char* find;
        const char* replacement;
        bool caseSensitive;
        bool wordOnly;
        const char* expected;  // nullptr: unchanged
    };
    using Op = FindReplaceOperation;
    // Case-insensitive matching still writes the replacement exactly as given. Whole-word matching
    // treats punctuation and both ends of the text as boundaries, and counts letters outside ASCII
    // as word characters. Find and replacement are both literal, so regex symbols and
    // backreference forms pass through. An empty find changes nothing. An operation that leaves
    // the text identical yields nullopt rather than an equal string.
    const std::vector<Case> cases = {
        {"Stari grad, stari most", Op::Replace, "stari", "Novi", false, false, "Novi grad, Novi most"},
        {"Stari grad, stari most", Op::Replace, "stari", "novi", true, false, "Stari grad, novi most"},
        {"Stari grad", Op::Replace, "stari", "novi", true, false, nullptr},
        {"sto stotina", Op::Replace, "sto", "100", false, true, "100 stotina"},   // a word at the start
        {"stotina sto", Op::Replace, "sto", "100", false, true, "stotina 100"},   // and at the end
        {"sto,sto.", Op::Replace, "sto", "100", false, true, "100,100."},
        {"stotina", Op::Replace, "sto", "100", false, true, nullptr},
        {"ŠUMA šuma", Op::Replace, "šuma", "gora", false, true, "gora gora"},
        {"šumadija", Op::Replace, "šuma", "gora", false, true, nullptr},          // letters beyond ASCII are letters
        {"a.b", Op::Replace, ".", "$1\\1", false, false, "a$1\\1b"},              // both texts are plain text
        {"a+b", Op::Replace, "+", "", false, false, "ab"},
        {"abc", Op::Replace, "", "x", false, false, nullptr},
        {"čaša ćup", Op::ToUpper, "", "", false, false, "ČAŠA ĆUP"},
        {"ČAŠA", Op::ToUpper, "", "", false, false, nullptr},
        {"ČAŠA Đak", Op::ToLower, "", "", false, false, "čaša đak"},
        {"a b  c", Op::RemoveSpaces, "", "", false, false, "abc"},
        {"abc", Op::RemoveSpaces, "", "", false, false, nullptr},
    };
    for (const Case& c : cases) {
        FindReplaceOptions o;
        o.operation = c.op;
        o.find = QString::fromUtf8(c.find);
        o.replacement = QString::fromUtf8(c.replacement);
        o.caseSensitive = c.caseSensitive;
        o.wordOnly = c.wordOnly;
        const auto got = forms::findReplaceText(QString::fromUtf8(c.text), o);
        // A missing value is the function's way of saying the text is unchanged.
        if (!c.expected)
            EXPECT_FALSE(got.has_value()) << c.text << " -> " << got.value_or("").toStdString();
        else
            EXPECT_EQ(got.value_or("<unchanged>"), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(FindReplaceText, QuestionAndProgressTexts)
{
    // The progress text is the question reworded, with its question mark turned into an
    // exclamation mark. With a 300-character find text, the progress text is cut to 255
    // characters.
    FindReplaceOptions o;
    o.find = "a";
    o.replacement = "b";
    const QString q = forms::findReplaceQuestion(o, "NAZIV");
    EXPECT_EQ(q, "Da li zelite zamenu teksta: \"a\" tekstom \"b\" u polju: NAZIV prikazanih podataka?");
    EXPECT_EQ(forms::findReplaceProgressText(q), "Zamena teksta: \"a\" tekstom \"b\" u polju: NAZIV prikazanih podataka!");
    o.operation = FindReplaceOperation::RemoveSpaces;
    EXPECT_EQ(forms::findReplaceQuestion(o, "X"), "Da li zelite uklanjanje razmaka u polju: X prikazanih podataka?");
    o.find = QString(300, u'x');
    o.operation = FindReplaceOperation::Replace;
    EXPECT_EQ(forms::findReplaceProgressText(forms::findReplaceQuestion(o, "X")).size(), 255);
}

namespace {

// Smallest list form the dock can work on. It has a settings section, a work dataset named
// qryTabela over T_LISTA, two grid columns and the rights object id, with settings loaded before
// the dataset is built.
class ReplaceList : public forms::TpraTabela {
public:
    ReplaceList()
    {
        setObjectName(QStringLiteral("frmReplaceList"));
        sectionName = QStringLiteral("ReplaceList");
        loadSettings();
        qry = forms::makeWorkDataset(this);
        qry->setObjectName(QStringLiteral("qryTabela"));
        qry->setSelectSql(QStringLiteral("SELECT L.ID, L.NAZIV, L.IZNOS FROM T_LISTA L"));
        dbgTabela->addColumn(QStringLiteral("ID"), QStringLiteral("Sifra"));
        dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"));
        setDataset(qry);
        RightsObjectId = kReplaceObject;
    }
    // Public so tests can reach the dataset's fields, for example to tag NAZIV as replaceable.
    db::SqlDataset* qry = nullptr;
};

class FindReplace : public os::test::FormsDb {
protected:
    void SetUp() override
    {
        FormsDb::SetUp();
        // The names separate different matches of "sto". Row 1 has "Sto" at the start and row 2
        // has lowercase "sto" as a word. Rows 1 and 2 also contain the longer words "stolica" and
        // "stolova", and row 3 has "Stoni". Row 4 has no match and row 5 is exactly "sto".
        for (const char* row : {"1, 'Sto stolica'", "2, 'sto stolova'", "3, 'Stoni sat'", "4, 'Nema'", "5, 'sto'"})
            exec(std::string("INSERT INTO T_LISTA (ID, NAZIV) VALUES (") + row + ")");
    }

    // Reads NAZIV in ID order through a separate read transaction, so it sees the stored rows
    // rather than the form's dataset. NULL reads as "<null>".
    QStringList names()
    {
        QStringList out;
        fb::Transaction tr(dm->connections().work().attachment(), fb::TxMode::Read);
        fb::Statement st(tr, "SELECT NAZIV FROM T_LISTA ORDER BY ID");
        st.open();
        while (st.fetch())
            out << QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or("<null>"));
        return out;
    }

    // The form is sorted on its first column and shown before NAZIV is tagged. The caller owns the
    // returned form.
    std::unique_ptr<ReplaceList> openList()
    {
        auto form = std::make_unique<ReplaceList>();
        form->SetSortIndex(0);
        form->show();
        form->qry->fieldByName("NAZIV").setTag(1);  // replaceable
        return form;
    }
};

}  // namespace

TEST_F(FindReplace, RewritesTheShownRowsOnly)
{
    struct Case {
        const char* filter;
        const char* find;
        const char* replacement;
        bool caseSensitive;
        bool wordOnly;
        int changes;
        QStringList expected;
    };
    // First case traced: the filter "stol" shows only rows 1 and 2. With whole words and either
    // case, "Sto" and "sto" at their starts become "100", giving 2 changes. Row 5's "sto" stays
    // because the filter hides it.
    const std::vector<Case> cases = {
        // Only the rows the filter shows; whole words only; both cases.
        {"stol", "sto", "100", false, true, 2, {"100 stolica", "100 stolova", "Stoni sat", "Nema", "sto"}},
        // The case-sensitive button holds for the replacement too.
        {"", "sto", "100", true, false, 3, {"Sto 100lica", "100 100lova", "Stoni sat", "Nema", "100"}},
        {"", "sto", "STO", false, true, 3, {"STO stolica", "STO stolova", "Stoni sat", "Nema", "STO"}},
    };
    for (const Case& c : cases) {
        // Resets all five names before each case, because each case's changes are stored and would
        // otherwise feed the next case.
        exec("UPDATE T_LISTA SET NAZIV = CASE ID WHEN 1 THEN 'Sto stolica' WHEN 2 THEN 'sto stolova' "
             "WHEN 3 THEN 'Stoni sat' WHEN 4 THEN 'Nema' ELSE 'sto' END");
        auto form = openList();
        if (*c.filter)
            form->ApplyTextFilter(c.filter);
        auto* dock = qobject_cast<forms::TFindReplaceDock*>(form->twFindReplace);
        ASSERT_TRUE(dock);
        // Unchecking first makes the check an actual change, so the toggle fires and shows the
        // dock even if the action was already checked.
        form->mnuFindReplace->setChecked(false);
        form->mnuFindReplace->setChecked(true);
        EXPECT_TRUE(dock->isVisible());
        EXPECT_EQ(dock->cboTxtPolja->currentText(), "NAZIV");
        EXPECT_TRUE(dock->btnFindReplace->isEnabled());
        dock->edtPronadji->setText(c.find);
        dock->edtZameni->setText(c.replacement);
        dock->btnCaseSensitive->setChecked(c.caseSensitive);
        dock->btnWordOnly->setChecked(c.wordOnly);
        // Clears earlier messages so the information check below sees only this run's count.
        user.messages.clear();
        EXPECT_EQ(dock->execute(), c.changes) << c.find;
        EXPECT_EQ(names(), c.expected) << c.find;
        EXPECT_EQ(user.texts(base::MessageKind::Information), QStringList{"Izmena: " + QString::number(c.changes)});
        EXPECT_TRUE(dock->btnFindReplace->isEnabled());
    }
    // Only the last case's question is checked; "No" changes nothing.
    auto form = openList();
    auto* dock = qobject_cast<forms::TFindReplaceDock*>(form->twFindReplace);
    form->mnuFindReplace->setChecked(false);
        form->mnuFindReplace->setChecked(true);
    // The operation combo's index follows the FindReplaceOperation values, so the cast selects
    // ToUpper.
    dock->cobStaRadim->setCurrentIndex(static_cast<int>(FindReplaceOperation::ToUpper));
    // The test user answers the confirmation with the queued value; answering no makes execute
    // return -1 and change nothing.
    user.answers = {false};
    EXPECT_EQ(dock->execute(), -1);
    EXPECT_EQ(user.questions.last(), "Da li zelite zamenu malih slova sa velikim u polju: NAZIV prikazanih podataka?");
    user.answers = {true};
    // Four rows change, because row 5 is already "STO" after the last case and unchanged rows are
    // not counted.
    EXPECT_EQ(dock->execute(), 4);
    EXPECT_EQ(names(), (QStringList{"STO STOLICA", "STO STOLOVA", "STONI SAT", "NEMA", "STO"}));
}

TEST_F(FindReplace, NeedsTheModifyRightAndAReplaceableField)
{
    // The rights string for kReplaceObject lacks the modify right. execute then returns -1,
    // reports an error, and leaves row 1 as it was.
    grant({{kReplaceObject, "11011"}});  // no "M"
    auto form = openList();
    auto* dock = qobject_cast<forms::TFindReplaceDock*>(form->twFindReplace);
    form->mnuFindReplace->setChecked(false);
        form->mnuFindReplace->setChecked(true);
    dock->edtPronadji->setText("sto");
    dock->edtZameni->setText("x");
    EXPECT_EQ(dock->execute(), -1);
    EXPECT_TRUE(user.errorsJoined().contains("Izmena podataka nije dozvoljena. Nedovoljna prava!"));
    EXPECT_EQ(names().first(), "Sto stolica");

    // Without a field marked replaceable there is nothing to choose.
    form->qry->fieldByName("NAZIV").setTag(0);
    // fillFields rebuilds the field combo from the dataset's tags. With NAZIV untagged the combo
    // is empty and the button is disabled.
    dock->fillFields();
    EXPECT_EQ(dock->cboTxtPolja->count(), 0);
    EXPECT_FALSE(dock->btnFindReplace->isEnabled());
}
