#pragma once

#include <QString>
#include <QTableView>

#include "db/dataset.h"
#include "forms/datasetmodel.h"
#include "forms/dbgridcolumn.h"

namespace os::forms {

class GridDelegate;

// The data-aware grid: a table view over a DatasetModel that follows the
// dataset's current row (and moves it), edits cells through delegates chosen
// by each column's button style, marks several rows when multi-row marking
// is on, and draws its horizontal and vertical lines separately.
//
// Marking (multi-row marking on): Ctrl+click toggles a row, Shift+click
// marks the range from the last clicked row, Shift+Up/Down mark the rows
// passed, Ctrl+Space toggles the current row, a plain click clears the marks.
// Marks live in the dataset (in marking order).
class DbGrid : public QTableView {
    Q_OBJECT

public:
    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return model_->dataset(); }
    DatasetModel* datasetModel() const { return model_; }

    // ---- Columns (positions from 0) ----
    int columnCount() const { return model_->columnCountOf(); }
    DbGridColumn& column(int position) const { return model_->column(position); }
    // Adds a column on the field, with a title and width when given.
    DbGridColumn& addColumn(const QString& fieldName, const QString& title = QString(), int width = 0);
    void removeColumn(int position) { model_->removeColumnAt(position); }
    void clearColumns() { model_->clearColumns(); }
    void moveColumn(int from, int to) { model_->moveColumnTo(from, to); }
    int findColumn(const QString& fieldName) const { return model_->findColumn(fieldName); }
    // Field names of the columns in position order.
    QStringList fieldNames() const;
    // When the grid is first shown, columns still at the default width take
    // the width of their titles and first rows (names get room for a name), so
    // a window without a stored layout is readable. A stored layout restored
    // later wins.
    void setFitColumnsToTitles(bool on) { fitTitles_ = on; }

    // ---- Behaviour ----
    void setReadOnly(bool on);
    bool isReadOnly() const { return model_->isReadOnly(); }
    // Whether deleting and inserting rows through the grid is allowed (the
    // list form keeps both off; its commands do it).
    void setAllowDelete(bool on) { allowDelete_ = on; }
    bool allowDelete() const { return allowDelete_; }
    void setAllowInsert(bool on) { allowInsert_ = on; }
    bool allowInsert() const { return allowInsert_; }

    void setMultiSelect(bool on);
    bool multiSelect() const { return multiSelect_; }
    int markCount() const;
    void clearMarks();

    // Row height in pixels (16 to 64 in the list form).
    void setRowHeight(int pixels);
    int rowHeight() const { return rowHeight_; }
    void setHorizontalLines(bool on);
    bool horizontalLines() const { return horLines_; }
    void setVerticalLines(bool on);
    bool verticalLines() const { return verLines_; }
    void setColouredRows(bool on) { model_->setColouredRows(on); }
    bool colouredRows() const { return model_->colouredRows(); }

    // The dataset's current row (-1 when none) and moving it.
    int currentRow() const;
    void setCurrentRow(int row);
    // Position of the current column (-1 when none).
    int currentColumnPosition() const;

    // Position of the column under a point of the viewport, -1.
    int columnAtPoint(const QPoint& pos) const;

    GridDelegate* gridDelegate() const { return delegate_; }

signals:
    void enterPressed();
    void rowDoubleClicked(int row);
    void currentRowChanged(int row);
    void cellClicked(int row, int column);
    // After a key was released (the list form shows the mark count then).
    void keyReleased(int key);
    void marksChanged(int count);
    // The "..." of an ellipsis column was pressed.
    void editButtonClicked(int column);
    // A title with the click flag was clicked.
    void titleClicked(int column);
    // First thing in the destructor: the columns are still there.
    void aboutToBeDestroyed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitColumnsToTitles();
    void applyColumnLayout(int position);
    void applyAllColumns();
    void datasetRowChanged(int row);
    void markRange(int from, int to);
    void markRow(int row, Qt::KeyboardModifiers modifiers);

    DatasetModel* model_;
    GridDelegate* delegate_;
    bool allowDelete_ = false;
    bool allowInsert_ = false;
    bool multiSelect_ = false;
    int rowHeight_ = 16;
    bool horLines_ = true;
    bool verLines_ = true;
    int anchor_ = -1;
    bool syncing_ = false;
    bool fitTitles_ = false;
    QMetaObject::Connection rowConnection_;
    QMetaObject::Connection marksConnection_;
};

}  // namespace os::forms
