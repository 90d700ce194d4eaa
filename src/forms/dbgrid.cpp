/*
 * Keeps three things in step: the dataset's current row, the view's current index, and the
 * header's section sizes and order. The syncing_ flag marks changes the grid makes itself, so the
 * signals they raise (sectionResized, sectionMoved, currentChanged) do not echo back into the
 * columns or the dataset. Dataset moves arrive through datasetRowChanged; user moves go out
 * through currentChanged to Dataset::moveTo, and a refused move snaps the view back. Widths and
 * visibility live in DbGridColumn and the header only mirrors them; row marks live in the dataset,
 * with anchor_ as the start of Shift ranges.
 */
#include "forms/dbgrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <exception>

#include "base/interaction.h"
#include "forms/griddelegate.h"
#include "db/serverrefusal.h"

namespace os::forms {

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent), model_(new DatasetModel(this)), delegate_(new GridDelegate(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    // The row height starts at the 16-pixel default and is kept in rowHeight_; setRowHeight
    // changes both.
    setShowGrid(false);  // the delegate draws the lines the grid asks for
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultSectionSize(DbGridColumn::kDefaultWidth);

    connect(model_, &DatasetModel::columnLayoutChanged, this, &DbGrid::applyColumnLayout);
    connect(model_, &DatasetModel::columnsChanged, this, &DbGrid::applyAllColumns);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyAllColumns();
        datasetRowChanged(dataset() ? dataset()->currentRow() : -1);
    });
    // A hidden column's section reports size 0; the checks below keep that from overwriting the
    // column's stored width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (syncing_ || logical >= columnCount())
            return;
        syncing_ = true;
        if (column(logical).isVisible() && size > 0)
            column(logical).setWidth(size);
        syncing_ = false;
    });
    // Positions are the model's order: a dragged title moves the column in
    // the model and the header's own move is undone.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        if (syncing_)
            return;
        syncing_ = true;
        // Moving the header back raises sectionMoved again, which the syncing_ guard ignores.
        horizontalHeader()->moveSection(newVisual, oldVisual);
        syncing_ = false;
        // Done after syncing_ is cleared, so the layout the model's change triggers is applied
        // normally.
        model_->moveColumnTo(oldVisual, newVisual);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical >= 0 && logical < columnCount() && column(logical).canClick())
            emit titleClicked(logical);
    });
}

DbGrid::~DbGrid()
{
    // Emitted before anything is torn down so receivers can still read the columns.
    emit aboutToBeDestroyed();
    // Cut so that later dataset signals cannot reach a grid being destroyed.
    QObject::disconnect(rowConnection_);
    QObject::disconnect(marksConnection_);
}

void DbGrid::setDataset(db::Dataset* dataset)
{
    // The old dataset's signals are cut before the model switches, so only the new one drives the
    // grid.
    QObject::disconnect(rowConnection_);
    QObject::disconnect(marksConnection_);
    model_->setDataset(dataset);
    if (dataset) {
        rowConnection_ = connect(dataset, &db::Dataset::currentRowChanged, this, &DbGrid::datasetRowChanged);
        marksConnection_ = connect(dataset, &db::Dataset::marksChanged, this, [this] { emit marksChanged(markCount()); });
    }
    // Brings the view's current cell to the new dataset's row, or clears it when there is none.
    datasetRowChanged(dataset ? dataset->currentRow() : -1);
}

DbGridColumn& DbGrid::addColumn(const QString& fieldName, const QString& title, int width)
{
    DbGridColumn& c = model_->addColumn(fieldName);
    if (!title.isNull())
        c.setTitle(title);
    if (width > 0)
        c.setWidth(width);
    return c;
}

void DbGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (fitTitles_) {
        // Cleared first so the fit runs on the first show only.
        fitTitles_ = false;
        fitColumnsToTitles();
    }
}

void DbGrid::fitColumnsToTitles()
{
    constexpr int kMaxWidth = 260;
    constexpr int kNameWidth = 220;
    constexpr int kSampleRows = 50;
    const QFontMetrics titles(horizontalHeader()->font());
    const QFontMetrics cells(font());
    const int rows = std::min(model_->rowCount(), kSampleRows);
    for (int i = 0; i < columnCount(); ++i) {
        DbGridColumn& c = column(i);
        // Only columns still at the default width are fitted; any width set by code or a layout is
        // kept.
        if (c.width() != DbGridColumn::kDefaultWidth)
            continue;
        // Room for the sort arrow next to the title.
        int width = titles.horizontalAdvance(c.title()) + 24;
        // Samples at most the first 50 loaded rows. Example: a title 60 pixels wide gives 84, a
        // cell text of 150 gives 162, so the column gets 162, then is clamped between the default
        // width and 260.
        for (int r = 0; r < rows; ++r)
            width = std::max(width, cells.horizontalAdvance(model_->index(r, i).data().toString()) + 12);
        width = std::clamp(width, DbGridColumn::kDefaultWidth, kMaxWidth);
        // Name and description columns get at least 220 even when their sampled texts are short.
        if (c.fieldName() == QLatin1String("NAZIV") || c.fieldName() == QLatin1String("OPIS"))
            width = std::max(width, kNameWidth);
        c.setWidth(width);
    }
}

QStringList DbGrid::fieldNames() const
{
    QStringList out;
    for (int i = 0; i < columnCount(); ++i)
        out << column(i).fieldName();
    return out;
}

void DbGrid::applyColumnLayout(int position)
{
    if (position < 0 || position >= columnCount())
        return;
    const DbGridColumn& c = column(position);
    // Restores the previous value instead of clearing it, as this runs inside other synced blocks
    // such as the modelReset handler.
    const bool was = syncing_;
    syncing_ = true;
    setColumnHidden(position, !c.isVisible());
    // A hidden column keeps its section size untouched; resizing it would raise sectionResized
    // with a size the column then stores.
    if (c.isVisible())
        horizontalHeader()->resizeSection(position, c.width());
    syncing_ = was;
}

void DbGrid::applyAllColumns()
{
    for (int i = 0; i < columnCount(); ++i)
        applyColumnLayout(i);
}

// ---- behaviour ---------------------------------------------------------------------------

void DbGrid::setReadOnly(bool on)
{
    model_->setReadOnly(on);
}

void DbGrid::setMultiSelect(bool on)
{
    if (on == multiSelect_)
        return;
    multiSelect_ = on;
    // Shift ranges restart from the current row whichever way the mode switches.
    anchor_ = currentRow();
    if (!on)
        clearMarks();
}

int DbGrid::markCount() const
{
    return dataset() ? dataset()->markCount() : 0;
}

void DbGrid::clearMarks()
{
    if (dataset() && dataset()->markCount() > 0)
        dataset()->clearMarks();
}

void DbGrid::setRowHeight(int pixels)
{
    // Zero or negative heights become 1, the header's minimum section size set in the constructor.
    rowHeight_ = pixels > 0 ? pixels : 1;
    verticalHeader()->setDefaultSectionSize(rowHeight_);
}

void DbGrid::setHorizontalLines(bool on)
{
    horLines_ = on;
    viewport()->update();
}

void DbGrid::setVerticalLines(bool on)
{
    verLines_ = on;
    viewport()->update();
}

int DbGrid::currentRow() const
{
    return dataset() ? dataset()->currentRow() : -1;
}

void DbGrid::setCurrentRow(int row)
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive())
        return;
    // A failed move is reported to the user instead of thrown to the caller.
    try {
        ds->moveTo(row);
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromStdString(db::errorText(e)));
    }
}

int DbGrid::currentColumnPosition() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

int DbGrid::columnAtPoint(const QPoint& pos) const
{
    return columnAt(pos.x());
}

// ---- following the dataset -------------------------------------------------------------

void DbGrid::datasetRowChanged(int row)
{
    if (!syncing_) {
        // Set so that the currentChanged the next lines raise does not move the dataset back.
        syncing_ = true;
        if (row < 0 || columnCount() == 0) {
            selectionModel()->clearCurrentIndex();
        } else {
            int col = currentIndex().isValid() ? currentIndex().column() : 0;
            // Keeps the current column but skips hidden ones to the right; example: current column
            // 2 hidden, 3 visible, gives 3. The last column is taken even if hidden.
            while (col < columnCount() - 1 && isColumnHidden(col))
                ++col;
            const QModelIndex idx = model_->index(row, col);
            if (idx.isValid())
                selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        }
        syncing_ = false;
    }
    // Emitted even while syncing, so listeners see every row change.
    emit currentRowChanged(row);
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    db::Dataset* ds = dataset();
    // Ignores changes the grid made itself and moves within the same row, as only a row change
    // needs the dataset.
    if (syncing_ || !ds || !ds->isActive() || !current.isValid() || current.row() == ds->currentRow())
        return;
    bool moved = false;
    try {
        moved = ds->moveTo(current.row());
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromStdString(db::errorText(e)));
    }
    // moved stays false when moveTo throws as well as when it refuses.
    if (!moved) {
        // The row could not be left (a refused post): the view follows the dataset.
        datasetRowChanged(ds->currentRow());
    }
}

// ---- keys and mouse ---------------------------------------------------------------------

void DbGrid::markRange(int from, int to)
{
    db::Dataset* ds = dataset();
    if (!ds || from < 0)
        return;
    // Example: from 5 to 2 is swapped to mark rows 2 to 5; rows past the dataset's row count are
    // skipped.
    if (from > to)
        std::swap(from, to);
    for (int r = from; r <= to && r < ds->rowCount(); ++r)
        if (!ds->isMarked(r))
            ds->setMarked(r, true);
}

void DbGrid::markRow(int row, Qt::KeyboardModifiers modifiers)
{
    db::Dataset* ds = dataset();
    if (!ds || row < 0 || row >= ds->rowCount())
        return;
    if (modifiers & Qt::ShiftModifier) {
        // With no anchor yet, Shift marks only the clicked row; the anchor stays put so further
        // Shift clicks extend from the same row.
        markRange(anchor_ >= 0 ? anchor_ : row, row);
    } else if (modifiers & Qt::ControlModifier) {
        ds->toggleMark(row);
        anchor_ = row;
    } else {
        clearMarks();
        anchor_ = row;
    }
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Outside an editor, Enter goes to enterPressed and is never handed to the view.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        emit enterPressed();
        event->accept();
        return;
    }
    if (multiSelect_ && dataset()) {
        if (key == Qt::Key_Space && event->modifiers() == Qt::ControlModifier) {
            const int row = currentRow();
            if (row >= 0)
                dataset()->toggleMark(row);
            // The anchor is set even when there is no current row, which makes it -1.
            anchor_ = row;
            event->accept();
            return;
        }
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && (event->modifiers() & Qt::ShiftModifier)) {
            const int from = currentRow();
            // Without Shift the view moves the current cell as a plain arrow does, keeping its
            // single selection; that move goes through currentChanged to the dataset.
            QKeyEvent plain(event->type(), key, event->modifiers() & ~Qt::ShiftModifier, event->text());
            QTableView::keyPressEvent(&plain);
            // Marks from the row before the move to the dataset's row after it; if the move was
            // refused, only the old row is marked.
            markRange(from, currentRow());
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    emit keyReleased(event->key());
}

void DbGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (multiSelect_ && event->button() == Qt::LeftButton && idx.isValid())
        markRow(idx.row(), event->modifiers());
    // Ctrl and Shift only mark: the view's own selection stays single.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), Qt::NoModifier);
        QTableView::mousePressEvent(&plain);
    } else {
        QTableView::mousePressEvent(event);
    }
    // Emitted after the base handler, once the click has moved the current cell (and the dataset,
    // unless refused).
    if (idx.isValid())
        emit cellClicked(idx.row(), idx.column());
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The index is taken before the base handler, which may open an editor over the cell.
    const QModelIndex idx = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (idx.isValid())
        emit rowDoubleClicked(idx.row());
}

}  // namespace os::forms
