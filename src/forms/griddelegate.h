#pragma once

#include <QStyledItemDelegate>

#include <optional>

namespace os::forms {

class DbGrid;

// Value of an arithmetic expression typed into a calculator cell ("12.5*4",
// "(100-20)/3", "1,234.50+1"): + - * / with parentheses and unary signs;
// "," groups thousands. nullopt for anything else or a division by zero.
std::optional<double> evaluateArithmetic(const QString& expression);

// Edits and paints the cells of a DbGrid by the column's button style:
// combo (pick list, storing the pick values), lookup (the lookup dataset's
// values), calendar, check box (the column's ticked and unticked values),
// ellipsis ("..." raises DbGrid::editButtonClicked), calculator (an
// arithmetic expression); otherwise a line edit that the field parses.
// Draws the grid's horizontal and vertical lines as the grid asks.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit GridDelegate(DbGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    DbGrid* grid_;
};

}  // namespace os::forms
