/*
 * Exercises DatasetModel, DbGrid and GridDelegate against a Firebird database built in a temporary
 * directory. The fixture fills one lookup table and 1050 article rows, and articles() returns a
 * dataset that reads them in packets of 100. The tests follow the data from the database through
 * the dataset and model into the grid's cells and editors. They check lazy fetching, display
 * formats, pick lists, lookups, calculated fields, editability flags, check boxes and background
 * colours. Edits made through delegates are checked as they return to the database on post. A
 * separate test covers the arithmetic evaluator behind calculator cells.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

#include "db/datasetsql.h"
#include "db/field.h"
#include "db/memdataset.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/datasetmodel.h"
#include "forms/dbgrid.h"
#include "forms/griddelegate.h"
#include "support/fbenv.h"
#include "support/qtapp.h"
#include "support/testenv.h"

using namespace os;
using namespace os::forms;

namespace {

// GRUPA supplies the names shown by the GRUPA lookup field that ART rows reach through GRUPAID.
const char* kSchema[] = {
    "CREATE TABLE GRUPA (GRUPAID INTEGER NOT NULL PRIMARY KEY, NAZIV VARCHAR(60))",
    "CREATE TABLE ART (ID INTEGER NOT NULL PRIMARY KEY, NAZIV VARCHAR(80), CENA NUMERIC(18,2), DATUM DATE, "
    "AKTIVAN VARCHAR(2), FLAG SMALLINT, GRUPAID INTEGER)",
};

// A small database of articles: rowCount rows with IDs 1..rowCount.
class ModelTest : public testing::Test {
protected:
    // Several packets of 100 are needed to hold all rows, so scrolling reads only part of them.
    static constexpr int kRows = 1050;

    // dir is declared before att, so the directory exists when create() runs and outlives the
    // attachment on destruction.
    test::TempDir dir{"ostest-model"};
    fb::Attachment att = create();

    // One QApplication is created for the whole suite before any widget is built.
    static void SetUpTestSuite() { test::ensureApplication<QApplication>(); }

    fb::Attachment create()
    {
        fb::ConnectParams p;
        p.database = dir.file("m.fdb");
        auto a = fb::Attachment::create(p);
        for (const char* sql : kSchema)
            a.executeImmediate(sql);
        exec(a, "INSERT INTO GRUPA VALUES (1, 'Alat')");
        exec(a, "INSERT INTO GRUPA VALUES (2, 'Roba')");
        // Statements run through executeImmediate keep PSQL's own ":I".
        a.executeImmediate("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kRows) +
                           ") DO BEGIN INSERT INTO ART VALUES (:I, 'Artikal ' || :I, :I * 1234.5, "
                           "DATEADD(:I DAY TO DATE '2024-01-01'), "
                           "IIF(MOD(:I, 3) = 0, 'D', IIF(MOD(:I, 3) = 1, 'N', 'X')), MOD(:I, 2), 1 + MOD(:I, 2)); "
                           "I = I + 1; END END");
        return a;
    }

    // Each statement commits in its own write transaction, so a dataset opened afterwards sees the
    // change.
    static void exec(fb::Attachment& a, const std::string& sql)
    {
        fb::Transaction tr(a, fb::TxMode::Write);
        fb::Statement st(tr, sql);
        st.execute();
        tr.commit();
    }

    std::string scalar(const std::string& sql)
    {
        fb::Transaction tr(att, fb::TxMode::Read);
        const auto v = fb::selectValue(tr, sql);
        tr.commit();
        return v ? fb::toText(*v).value_or("<null>") : "<none>";
    }

    std::unique_ptr<db::SqlDataset> articles()
    {
        auto ds = std::make_unique<db::SqlDataset>(att);
        // ORDER BY ID makes model row r hold ID r+1, which the expected cell values below rely on.
        ds->setSelectSql("SELECT ID, NAZIV, CENA, DATUM, AKTIVAN, FLAG, GRUPAID FROM ART ORDER BY ID");
        ds->setPacketSize(100);
        return ds;
    }
};

// Columns are found by field name because a grid's column order can differ from the dataset's
// fields.
QModelIndex cell(const DbGrid& g, int row, const QString& field)
{
    return g.datasetModel()->index(row, g.findColumn(field));
}

}  // namespace

TEST_F(ModelTest, OpensWithOnePacketAndReadsMoreAsTheViewScrolls)
{
    auto ds = articles();
    DbGrid grid;
    grid.resize(400, 300);
    grid.setDataset(ds.get());
    ds->open();
    grid.show();
    QApplication::processEvents();

    DatasetModel* m = grid.datasetModel();
    EXPECT_EQ(m->rowCount(), 100) << "opening reads the first packet only";
    EXPECT_TRUE(m->canFetchMore({}));
    EXPECT_EQ(m->columnCount(), 7) << "one column per field when none were defined";

    // Scrolling to the end makes the view ask the model to fetch more, which reads one more packet
    // but not all of them.
    grid.scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(m->rowCount(), 100) << "scrolling to the end reads the next packet";
    EXPECT_LT(m->rowCount(), kRows);

    // Moving the dataset past the rows known reads on and the grid follows.
    const int known = m->rowCount();
    // Stepping the dataset past the last known row reads on, and the grid's current index moves
    // with it.
    ds->moveTo(known - 1);
    ds->next();
    EXPECT_EQ(ds->currentRow(), known);
    EXPECT_EQ(grid.currentIndex().row(), known);

    ds->fetchAll();
    EXPECT_EQ(m->rowCount(), kRows);
    EXPECT_FALSE(m->canFetchMore({}));

    // Checks every answer of the model over all its rows and every signal while it closes. (Made
    // once nothing is left to read: the tester of Qt 6.4 asks for more rows inside its own change
    // handlers and then takes the rows that arrive for a second change in flight.)
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Closing the dataset empties the model and leaves nothing more to fetch.
    ds->close();
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_FALSE(m->canFetchMore({}));
}

TEST_F(ModelTest, CellsShowFormatsPickListsLookupsAndCalculatedFields)
{
    db::SqlDataset grupe(att);
    grupe.setSelectSql("SELECT GRUPAID, NAZIV FROM GRUPA ORDER BY GRUPAID");
    grupe.open();
    auto ds = articles();
    ds->defineField("CENA").setDisplayFormat("###,###,##0.00");
    ds->defineField("DATUM").setDisplayFormat("dd.MM.yyyy");
    // The lookup maps GRUPAID to GRUPA.NAZIV, so ID 1 with group 2 shows "Roba".
    ds->addLookupField("GRUPA", db::FieldType::String, &grupe, "GRUPAID", "GRUPAID", "NAZIV", 60);
    ds->addCalculatedField("DUPLO", db::FieldType::Integer);
    ds->hooks.onCalcFields += [](db::Dataset& d) {
        d.fieldByName("DUPLO").setInteger(2 * d.fieldByName("ID").asInteger());
    };

    DbGrid grid;
    grid.addColumn("ID");
    grid.addColumn("CENA", "Cena");
    grid.addColumn("DATUM");
    auto& flag = grid.addColumn("FLAG", "Flag");
    flag.setButtonStyle(ButtonStyle::Combo);
    flag.setPickList({"Ne", "Da"});
    flag.setPickValues({"0", "1"});
    grid.addColumn("GRUPA", "Grupa").setButtonStyle(ButtonStyle::Lookup);
    grid.addColumn("DUPLO");
    grid.setDataset(ds.get());
    ds->open();

    const auto shown = [&](int row, const char* field) { return cell(grid, row, field).data().toString(); };
    // Worked values: row 0 is ID 1, so CENA 1234.5 shows as "1,234.50", DATUM shows 02.01.2024 and
    // FLAG 1 is picked as "Da". Row 999 is ID 1000, so CENA shows "1,234,500.00", and row 4 is ID
    // 5, so DUPLO shows 10.
    struct Case {
        int row;
        const char* field;
        const char* text;
    } cases[] = {
        {0, "CENA", "1,234.50"},   {1, "CENA", "2,469.00"},    {999, "CENA", "1,234,500.00"},
        {0, "DATUM", "02.01.2024"}, {0, "FLAG", "Da"},          {1, "FLAG", "Ne"},
        {0, "GRUPA", "Roba"},       {1, "GRUPA", "Alat"},       {4, "DUPLO", "10"},
        {0, "ID", "1"},
    };
    for (const Case& c : cases) {
        // Row 999 lies beyond the first packet, so all rows are read first.
        if (c.row >= ds->rowCount())
            ds->fetchAll();
        EXPECT_EQ(shown(c.row, c.field), QString::fromUtf8(c.text)) << c.field << " row " << c.row;
    }
    EXPECT_EQ(grid.datasetModel()->headerData(1, Qt::Horizontal).toString(), "Cena");
    // A column added without a caption takes its header from the field's label.
    EXPECT_EQ(grid.datasetModel()->headerData(0, Qt::Horizontal).toString(), "ID") << "the field's label";
    EXPECT_EQ(cell(grid, 0, "CENA").data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);

    // What can be edited: data fields and lookups through their keys, not calculated fields.
    DatasetModel* m = grid.datasetModel();
    EXPECT_TRUE(m->flags(cell(grid, 0, "CENA")) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(cell(grid, 0, "GRUPA")) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(cell(grid, 0, "DUPLO")) & Qt::ItemIsEditable);
    // Both a read-only column and a read-only grid remove the editable flag.
    grid.column(grid.findColumn("CENA")).setReadOnly(true);
    EXPECT_FALSE(m->flags(cell(grid, 0, "CENA")) & Qt::ItemIsEditable);
    grid.setReadOnly(true);
    EXPECT_FALSE(m->flags(cell(grid, 0, "ID")) & Qt::ItemIsEditable);
}

TEST_F(ModelTest, EditsThroughTheDelegatesReachTheDatabase)
{
    db::SqlDataset grupe(att);
    grupe.setSelectSql("SELECT GRUPAID, NAZIV FROM GRUPA ORDER BY GRUPAID");
    grupe.open();
    auto ds = articles();
    ds->addLookupField("GRUPA", db::FieldType::String, &grupe, "GRUPAID", "GRUPAID", "NAZIV", 60);
    DbGrid grid;
    grid.addColumn("ID");
    grid.addColumn("NAZIV");
    grid.addColumn("CENA").setButtonStyle(ButtonStyle::Calculator);
    grid.addColumn("DATUM").setButtonStyle(ButtonStyle::Calendar);
    auto& flag = grid.addColumn("FLAG");
    flag.setButtonStyle(ButtonStyle::Combo);
    flag.setPickList({"Ne", "Da"});
    flag.setPickValues({"0", "1"});
    grid.addColumn("GRUPA").setButtonStyle(ButtonStyle::Lookup);
    grid.addColumn("AKTIVAN").setButtonStyle(ButtonStyle::Ellipsis);
    grid.setDataset(ds.get());
    ds->open();
    // The tester checks every model signal raised while the edits below run.
    QAbstractItemModelTester tester(grid.datasetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.resize(600, 300);
    grid.show();

    GridDelegate* d = grid.gridDelegate();
    DatasetModel* m = grid.datasetModel();
    QStyleOptionViewItem opt;
    // Repeats the view's editing cycle without key presses: make the editor, load the cell, change
    // it, then write it back. The unique_ptr deletes the editor afterwards.
    const auto editWith = [&](int row, const char* field, const std::function<void(QWidget*)>& change) {
        const QModelIndex idx = cell(grid, row, field);
        std::unique_ptr<QWidget> editor(d->createEditor(grid.viewport(), opt, idx));
        ASSERT_NE(editor, nullptr) << field;
        d->setEditorData(editor.get(), idx);
        change(editor.get());
        d->setModelData(editor.get(), m, idx);
    };

    editWith(2, "NAZIV", [](QWidget* e) { qobject_cast<QLineEdit*>(e)->setText("Šrafciger"); });
    // The calculator editor evaluates the expression, and (10+2.5)*4 = 50 is later stored as
    // 50.00.
    editWith(2, "CENA", [](QWidget* e) { e->findChild<QLineEdit*>()->setText("(10+2.5)*4"); });
    // Row 2 is ID 3 with FLAG 1, so the combo opens on "Da"; choosing "Ne" stores the pick value
    // 0.
    editWith(2, "FLAG", [](QWidget* e) {
        auto* box = qobject_cast<QComboBox*>(e);
        EXPECT_FALSE(box->isEditable()) << "pick values: only the listed items";
        EXPECT_EQ(box->currentText(), "Da");
        box->setCurrentText("Ne");
    });
    // ID 3 has group 2 ("Roba"); choosing "Alat" stores its key, GRUPAID 1.
    editWith(2, "GRUPA", [](QWidget* e) {
        auto* box = qobject_cast<QComboBox*>(e);
        EXPECT_EQ(box->currentText(), "Roba");
        box->setCurrentText("Alat");
    });
    editWith(2, "DATUM", [](QWidget* e) {
        auto* date = qobject_cast<QDateEdit*>(e);
        EXPECT_EQ(date->date(), QDate(2024, 1, 4));
        date->setDate(QDate(2025, 3, 31));
    });
    // The ellipsis button only emits editButtonClicked with the column index; the test expects the
    // text to stay "D".
    QSignalSpy ellipsis(&grid, &DbGrid::editButtonClicked);
    editWith(2, "AKTIVAN", [](QWidget* e) {
        EXPECT_EQ(e->findChild<QLineEdit*>()->text(), "D");
        e->findChild<QToolButton*>()->click();
    });
    ASSERT_EQ(ellipsis.count(), 1);
    EXPECT_EQ(ellipsis.first().at(0).toInt(), grid.findColumn("AKTIVAN"));
    // Edits put the dataset in Edit state but reach the database only on post.
    EXPECT_EQ(ds->state(), db::DatasetState::Edit);
    EXPECT_EQ(scalar("SELECT NAZIV FROM ART WHERE ID = 3"), "Artikal 3") << "nothing written before the post";

    // Leaving the row posts it.
    grid.setCurrentIndex(cell(grid, 5, "NAZIV"));
    EXPECT_EQ(ds->state(), db::DatasetState::Browse);
    EXPECT_EQ(ds->currentRow(), 5);
    EXPECT_EQ(scalar("SELECT NAZIV || '|' || CENA || '|' || FLAG || '|' || GRUPAID || '|' || DATUM FROM ART WHERE ID = 3"),
              "Šrafciger|50.00|0|1|2025-03-31");
    EXPECT_EQ(cell(grid, 2, "FLAG").data().toString(), "Ne");
    EXPECT_EQ(cell(grid, 2, "GRUPA").data().toString(), "Alat");

    // Nothing changed in an editor: the row does not go into edit.
    editWith(5, "NAZIV", [](QWidget*) {});
    EXPECT_EQ(ds->state(), db::DatasetState::Browse);
}

// The cases test operator precedence, parentheses, unary minus and thousands commas, so
// "1,234.50+0.5" gives 1235. Division by zero, a trailing operator, letters, empty text and an
// unclosed parenthesis all give no value.
TEST(Arithmetic, CalculatorCellsEvaluateExpressions)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12.5*4", 50.0},       {"(100-20)/4", 20.0}, {"-3+5", 2.0}, {"1,234.50+0.5", 1235.0},
        {"2*(3+4)*-1", -14.0},  {"7", 7.0},           {"1/0", std::nullopt}, {"2+", std::nullopt},
        {"abc", std::nullopt},  {"", std::nullopt},   {"(1+2", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = evaluateArithmetic(QString::fromUtf8(c.text));
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

// A stored value equal to the checked value shows Checked and one equal to the unchecked value
// shows Unchecked. Any other value shows PartiallyChecked, and a click from there stores the
// checked value. NULL with an empty unchecked value shows Unchecked.
TEST_F(ModelTest, CheckBoxesUseTheColumnsCheckedAndUncheckedValues)
{
    // Stored text, the column's values -> the box, and what a click stores.
    struct Case {
        const char* stored;  // nullptr: NULL
        const char* checked;
        const char* unchecked;
        Qt::CheckState shown;
        const char* afterClick;  // nullptr: NULL
    } cases[] = {
        {"D", "D", "N", Qt::Checked, "N"},
        {"N", "D", "N", Qt::Unchecked, "D"},
        {"X", "D", "N", Qt::PartiallyChecked, "D"},
        {nullptr, "D", "", Qt::Unchecked, "D"},
        {"D", "Da", "D", Qt::Unchecked, "Da"},
        {"1", "1", "0", Qt::Checked, "0"},
    };
    auto ds = articles();
    DbGrid grid;
    grid.addColumn("ID");
    auto& box = grid.addColumn("AKTIVAN", "Aktivan", 60);
    box.setButtonStyle(ButtonStyle::Check);
    grid.setDataset(ds.get());
    grid.resize(300, 400);
    grid.show();
    QApplication::processEvents();

    // Case k writes row ID k, which is model row k-1, so each case changes a different row.
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        const std::string value = c.stored ? "'" + std::string(c.stored) + "'" : "NULL";
        exec(att, "UPDATE ART SET AKTIVAN = " + value + " WHERE ID = " + std::to_string(id));
        // Reopening makes the dataset read the value just written behind its back.
        ds->close();
        ds->open();
        box.setValueChecked(QString::fromUtf8(c.checked));
        box.setValueUnchecked(QString::fromUtf8(c.unchecked));
        const QModelIndex idx = cell(grid, id - 1, "AKTIVAN");
        EXPECT_EQ(idx.data(Qt::CheckStateRole).toInt(), c.shown) << "case " << id;
        EXPECT_TRUE(idx.data(Qt::DisplayRole).toString().isEmpty()) << "a box, no text";

        // A click on the cell's centre both moves the current row there and toggles the box.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(idx).center());
        ASSERT_EQ(ds->currentRow(), id - 1);
        ds->post();
        const std::string expected = c.afterClick ? c.afterClick : "<null>";
        EXPECT_EQ(scalar("SELECT AKTIVAN FROM ART WHERE ID = " + std::to_string(id)), expected) << "case " << id;
    }

    // A read-only column does not toggle.
    box.setReadOnly(true);
    const QModelIndex idx = cell(grid, 0, "AKTIVAN");
    const int before = idx.data(Qt::CheckStateRole).toInt();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(idx).center());
    EXPECT_EQ(idx.data(Qt::CheckStateRole).toInt(), before);
    EXPECT_EQ(ds->state(), db::DatasetState::Browse);
}

TEST_F(ModelTest, StripedRowsColumnColoursAndMarkedRows)
{
    auto ds = articles();
    DbGrid grid;
    grid.addColumn("ID");
    grid.addColumn("NAZIV").setColor(QColor(Qt::yellow));
    grid.setDataset(ds.get());
    ds->open();
    const auto back = [&](int row, int col) {
        return grid.datasetModel()->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    // Without striping and without a column colour the model returns no background, so the grid
    // paints its own.
    EXPECT_FALSE(grid.datasetModel()->index(1, 0).data(Qt::BackgroundRole).isValid()) << "the grid's own";
    EXPECT_EQ(back(1, 1), QColor(Qt::yellow));

    // Striping tints even record numbers only: row 1 (ID 2) changes, row 0 keeps no colour and row
    // 2 keeps the column's yellow.
    grid.setColouredRows(true);
    struct Case {
        int row, col;
        QColor colour;
    } cases[] = {
        {0, 0, QColor()},                                       // odd record number: as it is
        {1, 0, DatasetModel::fromBgr(15658734)},                // even, window colour: light grey
        {1, 1, DatasetModel::fromBgr(14152947)},                // even, coloured column
        {2, 1, QColor(Qt::yellow)},
    };
    for (const Case& c : cases) {
        const QVariant v = grid.datasetModel()->index(c.row, c.col).data(Qt::BackgroundRole);
        EXPECT_EQ(v.isValid() ? v.value<QBrush>().color() : QColor(), c.colour) << c.row << "," << c.col;
    }
    // A marked row takes the palette highlight in every column, replacing both striping and the
    // column colour.
    ds->setMarked(1, true);
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    EXPECT_EQ(back(1, 0), highlight);
    EXPECT_EQ(back(1, 1), highlight);
    // fromBgr and toBgr must round-trip the same integer.
    EXPECT_EQ(DatasetModel::toBgr(DatasetModel::fromBgr(14152947)), 14152947);
}
