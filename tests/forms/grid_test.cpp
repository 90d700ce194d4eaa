/*
 * Exercises DbGrid, the table view bound to a dataset, over a ten-row MemDataset with ID and NAZIV
 * columns shown offscreen. Clicks and key presses go through QTest to the viewport at a cell's
 * centre, so the grid's own event handling moves the dataset's current row and its marks.
 * QSignalSpy catches the grid's signals. Column settings are checked in both directions between
 * the column objects and the header, and grid-line drawing is checked by grabbing pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "db/memdataset.h"
#include "forms/dbgrid.h"
#include "support/qtapp.h"

using namespace os;
using namespace os::forms;

namespace {

// A grid over ten rows of a memory table, shown on the offscreen screen.
class GridTest : public testing::Test {
protected:
    db::MemDataset rows;
    DbGrid grid;

    static void SetUpTestSuite() { test::ensureApplication<QApplication>(); }

    void SetUp() override
    {
        rows.addField("ID", db::FieldType::Integer);
        rows.addField("NAZIV", db::FieldType::String, 30);
        rows.open();
        for (int i = 1; i <= 10; ++i)
            rows.appendRecord({std::int64_t{i}, "Red " + std::to_string(i)});
        rows.first();
        grid.addColumn("ID", "Id", 40);
        grid.addColumn("NAZIV", "Naziv", 120);
        grid.setDataset(&rows);
        grid.resize(300, 400);
        grid.show();
        // Processes pending events so the grid is laid out and visualRect returns real positions
        // before the first click.
        QApplication::processEvents();
    }

    // Centre of a cell in the NAZIV column by default. Rows are mapped through datasetModel, so
    // row numbers are the dataset's row numbers.
    QPoint at(int row, int col = 1) { return grid.visualRect(grid.datasetModel()->index(row, col)).center(); }
    void click(int row, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, at(row)); }
};

}  // namespace

TEST_F(GridTest, MarksRowsInTheOrderTheyWereMarked)
{
    QSignalSpy marks(&grid, &DbGrid::marksChanged);
    click(2);
    EXPECT_EQ(rows.markCount(), 0) << "marking is off";

    grid.setMultiSelect(true);
    // Each click also makes the clicked row the dataset's current row. Newly marked rows are
    // appended after the existing marks, so Shift+click adds 5, 6 and 7 after 2 and 3.
    struct Step {
        int row;
        Qt::KeyboardModifiers mods;
        std::vector<int> marked;  // in marking order
    } steps[] = {
        {2, Qt::ControlModifier, {2}},
        {5, Qt::ControlModifier, {2, 5}},
        {3, Qt::ControlModifier, {2, 5, 3}},
        {5, Qt::ControlModifier, {2, 3}},          // Ctrl+click again unmarks
        {7, Qt::ShiftModifier, {2, 3, 5, 6, 7}},   // the range from the last Ctrl+click (5) to 7
        {0, Qt::NoModifier, {}},                   // a plain click clears
    };
    for (const Step& s : steps) {
        click(s.row, s.mods);
        EXPECT_EQ(rows.currentRow(), s.row);
        EXPECT_EQ(rows.markedRows(), s.marked) << "after row " << s.row;
    }
    EXPECT_FALSE(marks.isEmpty());

    // Keys: Shift+Down marks the rows passed, Ctrl+Space toggles the current one.
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(rows.currentRow(), 2);
    EXPECT_EQ(rows.markedRows(), (std::vector<int>{0, 1, 2}));
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(rows.markedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(grid.markCount(), 2);

    grid.setMultiSelect(false);
    EXPECT_EQ(rows.markCount(), 0) << "switching marking off clears the marks";
}

TEST_F(GridTest, FollowsTheCurrentRowAndSignalsEnterAndDoubleClick)
{
    QSignalSpy current(&grid, &DbGrid::currentRowChanged);
    QSignalSpy enter(&grid, &DbGrid::enterPressed);
    QSignalSpy dbl(&grid, &DbGrid::rowDoubleClicked);
    QSignalSpy clicked(&grid, &DbGrid::cellClicked);

    click(4);
    EXPECT_EQ(rows.currentRow(), 4);
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(current.last().at(0).toInt(), 4);
    EXPECT_EQ(clicked.last().at(0).toInt(), 4);
    EXPECT_EQ(clicked.last().at(1).toInt(), 1);

    // Moving the dataset without the view still moves the grid's current index and emits
    // currentRowChanged.
    rows.moveTo(7);
    EXPECT_EQ(grid.currentIndex().row(), 7) << "the grid follows the dataset";
    EXPECT_EQ(current.last().at(0).toInt(), 7);

    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(rows.state(), db::DatasetState::Browse) << "Enter does not start editing";

    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at(3));
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.first().at(0).toInt(), 3);
}

TEST_F(GridTest, ColumnAttributesReachTheView)
{
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 120);
    // Width and visibility set on a column object reach the header at once.
    grid.column(1).setWidth(77);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 77);
    grid.column(0).setVisible(false);
    EXPECT_TRUE(grid.isColumnHidden(0));
    grid.column(0).setVisible(true);
    EXPECT_FALSE(grid.isColumnHidden(0));

    // The user widens a column: the column learns its width.
    grid.horizontalHeader()->resizeSection(0, 90);
    EXPECT_EQ(grid.column(0).width(), 90);

    // moveColumn changes the model's column order, so field names, header titles and cell data all
    // follow. The width of 77 set earlier moves to section 0 as well.
    grid.moveColumn(1, 0);
    EXPECT_EQ(grid.fieldNames(), (QStringList{"NAZIV", "ID"}));
    EXPECT_EQ(grid.datasetModel()->headerData(0, Qt::Horizontal).toString(), "Naziv");
    EXPECT_EQ(grid.datasetModel()->index(0, 0).data().toString(), "Red 1");
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 77) << "the width moves with the column";

    // A title dragged by the user moves the column in the grid's order.
    grid.horizontalHeader()->moveSection(0, 1);
    EXPECT_EQ(grid.fieldNames(), (QStringList{"ID", "NAZIV"}));
    // After the drag the grid's column order is rewritten, so the visual index equals the logical
    // index again.
    EXPECT_EQ(grid.horizontalHeader()->visualIndex(0), 0);

    QSignalSpy title(&grid, &DbGrid::titleClicked);
    // A column with clicking turned off swallows its header click, so only section 1's click is
    // emitted as titleClicked.
    grid.column(0).setCanClick(false);
    emit grid.horizontalHeader()->sectionClicked(0);
    emit grid.horizontalHeader()->sectionClicked(1);
    ASSERT_EQ(title.count(), 1);
    EXPECT_EQ(title.first().at(0).toInt(), 1);

    grid.setRowHeight(40);
    EXPECT_EQ(grid.rowHeight(), 40);
    EXPECT_EQ(grid.verticalHeader()->sectionSize(0), 40);
}

TEST_F(GridTest, DrawsTheGridLinesAsked)
{
    struct Case {
        bool hor, ver;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    // The line colour is the palette's Mid colour. The pixel on the bottom edge of cell (1,0)
    // tests horizontal lines and the pixel on its right edge tests vertical lines, across all four
    // combinations.
    const QColor line = grid.palette().color(QPalette::Mid);
    const QRect r = grid.visualRect(grid.datasetModel()->index(1, 0));
    for (const Case& c : cases) {
        grid.setHorizontalLines(c.hor);
        grid.setVerticalLines(c.ver);
        const QImage img = grid.viewport()->grab().toImage();
        const QPoint bottom(r.center().x(), r.bottom());
        const QPoint right(r.right(), r.center().y());
        EXPECT_EQ(img.pixel(bottom) == line.rgb(), c.hor) << c.hor << c.ver;
        EXPECT_EQ(img.pixel(right) == line.rgb(), c.ver) << c.hor << c.ver;
    }
}
