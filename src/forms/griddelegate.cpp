/*
 * Cell editors and painting for DbGrid, chosen per column by its button style, plus a small
 * arithmetic evaluator for calculator cells. createEditor builds the widget, and setEditorData
 * loads it from the model's EditRole text. setModelData writes the text back only when it differs.
 * Check columns get no editor: editorEvent toggles CheckStateRole, and paint draws the box itself.
 * After each cell is painted, the grid's horizontal and vertical lines are drawn along its bottom
 * and right edges when the grid enables them.
 */
#include "forms/griddelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

#include <QRegularExpression>

#include "db/dataset.h"
#include "db/field.h"
#include "forms/datasetmodel.h"
#include "forms/dbgrid.h"

namespace os::forms {

// ---- arithmetic ------------------------------------------------------------------------

namespace {

// Recursive-descent parser: sum handles + and -, product handles * and /, and unary handles signs,
// parentheses and numbers. So * binds tighter than +, and operators of one level group left to
// right. Example "(100-20)/3": unary enters the parenthesis, where sum gives 80; product then
// divides by 3, giving 26.666….
class Arithmetic {
public:
    // Dropping commas makes "1,234.50" read as 1234.50, so a comma is never a decimal separator
    // here.
    explicit Arithmetic(const QString& text) : s_(text) { s_.remove(u' ').remove(u','); }

    std::optional<double> run()
    {
        if (s_.isEmpty())
            return std::nullopt;
        auto v = sum();
        // The whole text must be consumed: "2+3x" parses 5 but stops at x, giving nullopt.
        // Infinite and NaN results are refused too.
        if (!v || pos_ != s_.size() || !std::isfinite(*v))
            return std::nullopt;
        return v;
    }

private:
    // A null QChar past the end matches no operator or digit, which ends every loop.
    QChar peek() const { return pos_ < s_.size() ? s_.at(pos_) : QChar(); }

    std::optional<double> sum()
    {
        auto v = product();
        // The loop ends at the first failed operand, so v stays engaged only while every operand
        // parsed.
        while (v && (peek() == u'+' || peek() == u'-')) {
            const QChar op = s_.at(pos_++);
            auto r = product();
            if (!r)
                return std::nullopt;
            *v = op == u'+' ? *v + *r : *v - *r;
        }
        return v;
    }

    std::optional<double> product()
    {
        auto v = unary();
        while (v && (peek() == u'*' || peek() == u'/')) {
            const QChar op = s_.at(pos_++);
            auto r = unary();
            if (!r)
                return std::nullopt;
            if (op == u'/') {
                // Division by zero yields nullopt rather than an infinity.
                if (*r == 0)
                    return std::nullopt;
                *v /= *r;
            } else {
                *v *= *r;
            }
        }
        return v;
    }

    std::optional<double> unary()
    {
        // Signs may repeat: "--5" is 5, "+-5" is -5.
        if (peek() == u'-' || peek() == u'+') {
            const bool neg = s_.at(pos_++) == u'-';
            auto v = unary();
            if (v && neg)
                *v = -*v;
            return v;
        }
        if (peek() == u'(') {
            ++pos_;
            auto v = sum();
            // A missing closing parenthesis fails the whole expression.
            if (!v || peek() != u')')
                return std::nullopt;
            ++pos_;
            return v;
        }
        const int start = pos_;
        while (peek().isDigit() || peek() == u'.')
            ++pos_;
        bool ok = false;
        const double v = s_.mid(start, pos_ - start).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return v;
    }

    QString s_;
    int pos_ = 0;
};

// A line edit with a button on its right.
class ButtonEdit : public QWidget {
public:
    // Focus goes to the inner edit and the button takes none, so clicking it keeps typing in the
    // edit. The filled background covers the cell painted beneath.
    ButtonEdit(QWidget* parent, const QString& buttonText) : QWidget(parent)
    {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        edit = new QLineEdit(this);
        edit->setFrame(false);
        button = new QToolButton(this);
        button->setText(buttonText);
        button->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(edit, 1);
        lay->addWidget(button);
        setFocusProxy(edit);
        setAutoFillBackground(true);
    }
    QLineEdit* edit;
    QToolButton* button;
};

// nullptr for an invalid index or a model column beyond the grid's columns. Callers then create no
// editor, or fall back to the base delegate.
const DbGridColumn* columnOf(const DbGrid* grid, const QModelIndex& index)
{
    if (!index.isValid() || index.column() >= grid->columnCount())
        return nullptr;
    return &grid->column(index.column());
}

// Integers are rounded half away from zero (2.5 gives 3), decimals keep the field's scale, and
// other fields get up to 15 significant digits.
QString numberText(double v, const db::Field* field)
{
    if (field && field->type() == db::FieldType::Integer)
        return QString::number(std::llround(v));
    if (field && field->type() == db::FieldType::Decimal)
        return QString::number(v, 'f', field->scale());
    return QString::number(v, 'g', 15);
}

// Keeps only the size of the style's check indicator and centres it in the whole cell.
QRect checkRect(const QStyleOptionViewItem& option, const QWidget* widget)
{
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    QRect r(QPoint(0, 0), box.size());
    r.moveCenter(option.rect.center());
    return r;
}

}  // namespace

std::optional<double> evaluateArithmetic(const QString& expression)
{
    return Arithmetic(expression).run();
}

// ---- delegate ---------------------------------------------------------------------------

GridDelegate::GridDelegate(DbGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const DbGridColumn* c = columnOf(grid_, index);
    if (!c)
        return nullptr;
    const int col = index.column();
    switch (c->buttonStyle()) {
    case ButtonStyle::Check:
        return nullptr;  // toggled in place
    case ButtonStyle::Combo: {
        auto* box = new QComboBox(parent);
        // With pick values the box only offers the pick list; without them the user may also type
        // free text.
        box->setEditable(c->pickValues().isEmpty());
        box->addItems(c->pickList());
        return box;
    }
    case ButtonStyle::Lookup: {
        auto* box = new QComboBox(parent);
        // The leading empty entry lets a lookup cell be cleared.
        box->addItem(QString());
        const db::Field* f = c->field();
        db::Dataset* lk = f ? f->lookupDataset() : nullptr;
        if (lk && lk->isActive()) {
            // fetchAll runs first so that rowCount covers the whole lookup dataset when the box is
            // filled.
            lk->fetchAll();
            if (db::Field* result = lk->findField(f->lookupResultField()))
                for (int r = 0; r < lk->rowCount(); ++r)
                    box->addItem(lk->displayText(r, result->index()));
        }
        return box;
    }
    case ButtonStyle::Calendar: {
        auto* edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // The least date stands for an empty cell.
        edit->setMinimumDate(QDate(1752, 9, 14));
        edit->setSpecialValueText(QStringLiteral(" "));
        return edit;
    }
    case ButtonStyle::Ellipsis: {
        auto* edit = new ButtonEdit(parent, QStringLiteral("..."));
        DbGrid* grid = grid_;
        // The lambda holds the grid and the column number by value and has the grid as its
        // context, so a click on "..." raises editButtonClicked for that column.
        connect(edit->button, &QToolButton::clicked, grid, [grid, col] { emit grid->editButtonClicked(col); });
        return edit;
    }
    case ButtonStyle::Calculator: {
        auto* edit = new ButtonEdit(parent, QStringLiteral("="));
        const db::Field* f = c->field();
        QLineEdit* line = edit->edit;
        // Pressing = replaces the text with its value, formatted for the field; text that does not
        // parse is left as it is.
        connect(edit->button, &QToolButton::clicked, edit, [line, f] {
            if (auto v = evaluateArithmetic(line->text()))
                line->setText(numberText(*v, f));
        });
        return edit;
    }
    case ButtonStyle::None:
        break;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    // A text field with a positive size limits the edit's length; for other fields any text is
    // taken and the field parses it.
    if (const db::Field* f = c->field(); f && f->isText() && f->size() > 0)
        edit->setMaxLength(f->size());
    (void)option;
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const DbGridColumn* c = columnOf(grid_, index);
        QString shown = text;
        // A lookup box lists result values, not keys, so it is matched by the cell's DisplayRole
        // text.
        if (c && c->buttonStyle() == ButtonStyle::Lookup)
            shown = index.data(Qt::DisplayRole).toString();
        const int i = box->findText(shown);
        // Text not in the list is kept only by an editable box; a read-only box stays on its
        // current entry, the first one for a new box.
        if (i >= 0)
            box->setCurrentIndex(i);
        else if (box->isEditable())
            box->setEditText(shown);
        return;
    }
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        // Only the first ten characters are read as dd.MM.yyyy, so a trailing time is ignored.
        // Empty or unreadable text shows as the blank minimum date.
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
        date->setDate(d.isValid() ? d : date->minimumDate());
        return;
    }
    // ButtonEdit declares no Q_OBJECT, so it is found with dynamic_cast.
    if (auto* bedit = dynamic_cast<ButtonEdit*>(editor)) {
        bedit->edit->setText(text);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const DbGridColumn* c = columnOf(grid_, index);
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        text = box->currentText();
        if (c && c->buttonStyle() == ButtonStyle::Lookup) {
            // Lookup cells take the shown value; the model resolves the keys.
            model->setData(index, text, Qt::EditRole);
            return;
        }
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        // The minimum date stands for an empty cell and is written as empty text.
        text = date->date() == date->minimumDate() ? QString() : date->date().toString(QStringLiteral("dd.MM.yyyy"));
    } else if (auto* bedit = dynamic_cast<ButtonEdit*>(editor)) {
        text = bedit->edit->text();
        // A plain number goes to the field as typed ("12,5" is 12.5 there);
        // only an expression is worked out here.
        static const QRegularExpression expression(QStringLiteral("[0-9.,\\s][-+*/()]"));
        // The pattern needs a digit, dot, comma or space directly followed by an operator or
        // parenthesis. So "12,5" and "-3" stay as typed, while "2+3" or "10 *2" is evaluated. An
        // expression that fails to parse is also stored as typed.
        if (c && c->buttonStyle() == ButtonStyle::Calculator && expression.match(text.trimmed()).hasMatch()) {
            if (auto v = evaluateArithmetic(text))
                text = numberText(*v, c->field());
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        text = line->text();
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (text == index.data(Qt::EditRole).toString())
        return;  // nothing changed: the row does not go into edit
    model->setData(index, text, Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    (void)index;
    // Shrinks the editor by one pixel at the right and bottom so the grid lines painted along
    // those edges stay visible while editing.
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DbGridColumn* c = columnOf(grid_, index);
    if (c && c->buttonStyle() == ButtonStyle::Check) {
        // Draws the cell background and selection without text or the style's own indicator, then
        // a check box centred by checkRect.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QStyle* style = grid_->style();
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, grid_);
        QStyleOptionViewItem box = opt;
        box.rect = checkRect(opt, grid_);
        const int state = index.data(Qt::CheckStateRole).toInt();
        box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
        // Checked maps to On, Unchecked to Off, and any other value to NoChange.
        box.state |= state == Qt::Checked ? QStyle::State_On
                                          : (state == Qt::Unchecked ? QStyle::State_Off : QStyle::State_NoChange);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, grid_);
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    // The lines use the palette's Mid colour along each cell's bottom and right edges, so
    // neighbouring cells together form the grid.
    if (!grid_->horizontalLines() && !grid_->verticalLines())
        return;
    painter->save();
    painter->setPen(grid_->palette().color(QPalette::Mid));
    const QRect r = option.rect;
    if (grid_->horizontalLines())
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (grid_->verticalLines())
        painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const DbGridColumn* c = columnOf(grid_, index);
    if (!c || c->buttonStyle() != ButtonStyle::Check)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // A non-editable check cell returns false without toggling, leaving the event to the view.
    if (!(model->flags(index) & Qt::ItemIsEditable))
        return false;
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Only an unmodified left release inside the cell toggles; Ctrl and Shift clicks are left
        // to selection.
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint()) &&
                 !(me->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        break;
    }
    case QEvent::MouseButtonDblClick:
        return true;  // the double click's second release toggles again otherwise
    case QEvent::KeyPress:
        toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
                 static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
        break;
    default:
        break;
    }
    if (!toggle)
        return false;
    const int state = index.data(Qt::CheckStateRole).toInt();
    // Any state other than Checked becomes Checked. The result tells the view whether the model
    // accepted the change.
    return model->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

}  // namespace os::forms
