#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace os::db {
class Field;
}

namespace os::forms {

class DatasetModel;

// How a cell is edited (and, for check boxes, shown).
enum class ButtonStyle {
    None,        // the field's own editor
    Combo,       // drop-down of the pick list
    Lookup,      // drop-down of the lookup field's dataset
    Calendar,    // date with a calendar
    Check,       // check box: ValueChecked / ValueUnchecked
    Ellipsis,    // "..." button: DbGrid::editButtonClicked
    Calculator,  // number with a calculator
};

// "cbsCombo" ... "cbsNone"; any other text reads as None.
QString buttonStyleText(ButtonStyle style);
ButtonStyle buttonStyleFromText(const QString& text);

// One column of a grid: the field it shows and how. Columns are kept by the
// grid's model in position order; setters tell the model and the view.
class DbGridColumn {
public:
    DbGridColumn(const DbGridColumn&) = delete;
    DbGridColumn& operator=(const DbGridColumn&) = delete;

    // Position in the grid, from 0.
    int index() const;

    // The field shown, by name (upper case as the dataset has it); the field
    // itself once the dataset is open and has it.
    const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& name);
    db::Field* field() const;

    // Title caption; the field's label when none was given.
    QString title() const;
    bool hasOwnTitle() const { return ownTitle_; }
    void setTitle(const QString& title);
    // Width in pixels.
    int width() const { return width_; }
    void setWidth(int width);
    // Cell and font colour; invalid = the grid's own.
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    bool isVisible() const { return visible_; }
    void setVisible(bool on);
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    ButtonStyle buttonStyle() const { return buttonStyle_; }
    void setButtonStyle(ButtonStyle style);
    // Click flag: a click on the title may act on the column (sorting).
    bool canClick() const { return canClick_; }
    void setCanClick(bool on) { canClick_ = on; }
    // Combo items shown, and the values stored for them (same order); with
    // no pick values the shown item itself is stored.
    const QStringList& pickList() const { return pickList_; }
    void setPickList(const QStringList& items);
    const QStringList& pickValues() const { return pickValues_; }
    void setPickValues(const QStringList& values);
    // Check boxes: the texts standing for ticked and unticked.
    const QString& valueChecked() const { return valueChecked_; }
    void setValueChecked(const QString& value);
    const QString& valueUnchecked() const { return valueUnchecked_; }
    void setValueUnchecked(const QString& value);

    // Check box state of a stored text: Qt::Checked, Qt::Unchecked, or
    // Qt::PartiallyChecked for a text that is neither value.
    int checkStateOf(const QString& text) const;
    // The pick list item shown for a stored value (the value itself when it
    // has none).
    QString pickTextOf(const QString& value) const;
    // The value stored for a shown pick list item.
    QString pickValueOf(const QString& text) const;

    DatasetModel* model() const { return model_; }

    // Defaults of a new column.
    static constexpr int kDefaultWidth = 64;

private:
    friend class DatasetModel;
    DbGridColumn(DatasetModel* model, const QString& fieldName);
    void changed(bool layout);

    DatasetModel* model_;
    QString fieldName_;
    db::Field* field_ = nullptr;
    QString title_;
    bool ownTitle_ = false;
    int width_ = kDefaultWidth;
    QColor color_;
    QColor textColor_;
    bool visible_ = true;
    bool readOnly_ = false;
    ButtonStyle buttonStyle_ = ButtonStyle::None;
    bool canClick_ = true;
    QStringList pickList_;
    QStringList pickValues_;
    QString valueChecked_ = QStringLiteral("1");
    QString valueUnchecked_ = QStringLiteral("0");
};

}  // namespace os::forms
