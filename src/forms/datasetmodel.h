#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "db/dataset.h"
#include "forms/dbgridcolumn.h"

namespace os::forms {

// A table model over a dataset: one row per visible row of the dataset, one
// column per grid column (DbGridColumn), in position order. Rows are read on
// demand: the view's canFetchMore/fetchMore read the dataset's next packet,
// so a long list opens with its first packet only.
//
// Display: the field's display format, pick list texts for combo columns,
// check states for check box columns, column colours, the striped colouring
// of the list form and the marked rows. Editing writes the field of the
// current row through the dataset's edit buffer (moving to the row first);
// the dataset posts when the cursor leaves the row.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Roles beyond Qt's.
    enum Role {
        FieldIndexRole = Qt::UserRole + 1,  // int: the dataset field, -1 when none
        MarkedRole,                         // bool: the row is marked
        RawTextRole,                        // QString: the field's plain text
    };

    // Striped rows of "Prikaži podatke u boji", as 0x00BBGGRR colours: light
    // grey for cells in the window colour, light yellow for coloured ones.
    static constexpr int kStripeWindow = 15658734;
    static constexpr int kStripeColoured = 14152947;

    explicit DatasetModel(QObject* parent = nullptr);
    ~DatasetModel() override;

    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return dataset_; }

    // ---- Columns ----
    int columnCountOf() const { return static_cast<int>(columns_.size()); }
    DbGridColumn& column(int position) const;
    // Appends a column on the field; returns it.
    DbGridColumn& addColumn(const QString& fieldName);
    DbGridColumn& insertColumnAt(int position, const QString& fieldName);
    void removeColumnAt(int position);
    void clearColumns();
    // Moves the column at from to position to (the others shift).
    void moveColumnTo(int from, int to);
    // Position of the first column on the field (case-insensitive), -1.
    int findColumn(const QString& fieldName) const;
    int positionOf(const DbGridColumn* column) const;
    // With no columns defined, opening the dataset makes one per visible
    // field (default on).
    void setAutoColumns(bool on) { autoColumns_ = on; }
    bool autoColumns() const { return autoColumns_; }
    // One column per visible field of the open dataset, replacing any.
    void buildDefaultColumns();

    // ---- Looks ----
    // The whole grid refuses edits.
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }
    // Striped rows (odd rows, i.e. even record numbers).
    void setColouredRows(bool on);
    bool colouredRows() const { return coloured_; }
    // Marked rows painted in the highlight colours.
    void setHighlight(const QColor& background, const QColor& text);
    // Further cell colouring by the window: called with the row, the column
    // position and the colours found so far (invalid = the grid's own).
    using CellColorHook = std::function<void(int row, int column, QColor& background, QColor& text)>;
    void setCellColorHook(CellColorHook hook);

    // True when a cell of this column may be edited at this moment.
    bool isEditable(int column) const;

    // ---- QAbstractItemModel ----
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Writes a text into the field of a row as the user typed it (pick
    // values, check values and lookups resolved by the column).
    void setCellText(int row, int column, const QString& text);
    // The text shown in a cell.
    QString cellText(int row, int column) const;

    // Colour of a Delphi-style integer (0x00BBGGRR) and back.
    static QColor fromBgr(int bgr);
    static int toBgr(const QColor& color);

signals:
    // A column's width or visibility changed (the view applies it).
    void columnLayoutChanged(int position);
    // Columns were added, removed, moved or rebound.
    void columnsChanged();

private:
    friend class DbGridColumn;

    void columnChanged(DbGridColumn* column, bool layout);
    void bindColumns();
    void buildDefaultColumnsNoReset();
    void connectDataset();
    void disconnectDataset();
    int columnFieldIndex(int column) const;
    bool writeCell(int row, int column, const QString& text);

    QPointer<db::Dataset> dataset_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<std::unique_ptr<DbGridColumn>> columns_;
    bool autoColumns_ = true;
    bool autoMade_ = false;
    bool readOnly_ = false;
    bool coloured_ = false;
    QColor highlight_;
    QColor highlightText_;
    CellColorHook colorHook_;
};

}  // namespace os::forms
