/*
 * Holds the display and editing settings of one grid column and maps its button styles to and from
 * their "cbs" names. Each setter stores its value and reports through changed to the owning
 * DatasetModel, passing true only for width and visibility, the two settings that alter layout.
 * setFieldName also looks the field up again in the model's dataset. The pick list and check value
 * helpers translate between stored field text and what the cell shows.
 */
#include "forms/dbgridcolumn.h"

#include "db/dataset.h"
#include "db/field.h"
#include "forms/datasetmodel.h"

namespace os::forms {

namespace {

struct StyleName {
    ButtonStyle style;
    const char* text;
};

// One table serves both directions, so a style added to the enum needs a row here, or it is
// written as "cbsNone" and read back as None.
constexpr StyleName kStyleNames[] = {
    {ButtonStyle::Combo, "cbsCombo"},       {ButtonStyle::Lookup, "cbsLookup"},
    {ButtonStyle::Calendar, "cbsCalendar"}, {ButtonStyle::Check, "cbsCheck"},
    {ButtonStyle::Ellipsis, "cbsEllipsis"}, {ButtonStyle::Calculator, "cbsCalculator"},
    {ButtonStyle::None, "cbsNone"},
};

}  // namespace

QString buttonStyleText(ButtonStyle style)
{
    for (const auto& s : kStyleNames)
        if (s.style == style)
            return QString::fromLatin1(s.text);
    return QStringLiteral("cbsNone");
}

ButtonStyle buttonStyleFromText(const QString& text)
{
    for (const auto& s : kStyleNames)
        if (text == QLatin1String(s.text))
            return s.style;
    return ButtonStyle::None;
}

DbGridColumn::DbGridColumn(DatasetModel* model, const QString& fieldName) : model_(model), fieldName_(fieldName) {}

int DbGridColumn::index() const
{
    // The model, not the column, keeps the order, so the position is looked up on each call.
    return model_->positionOf(this);
}

db::Field* DbGridColumn::field() const
{
    return field_;
}

void DbGridColumn::changed(bool layout)
{
    model_->columnChanged(this, layout);
}

void DbGridColumn::setFieldName(const QString& name)
{
    if (name == fieldName_)
        return;
    fieldName_ = name;
    db::Dataset* ds = model_->dataset();
    // With no dataset the field stays null, and title then falls back to the field name.
    field_ = ds ? ds->findField(name) : nullptr;
    changed(false);
}

QString DbGridColumn::title() const
{
    if (ownTitle_)
        return title_;
    return field_ ? field_->label() : fieldName_;
}

void DbGridColumn::setTitle(const QString& title)
{
    // A null title goes back to the field's label; an empty one is kept.
    title_ = title;
    ownTitle_ = !title.isNull();
    changed(false);
}

void DbGridColumn::setWidth(int width)
{
    // Negative widths are clamped to 0 before the equality test, so setting -5 on a column already
    // 0 wide reports no change.
    if (width < 0)
        width = 0;
    if (width == width_)
        return;
    width_ = width;
    changed(true);
}

void DbGridColumn::setColor(const QColor& color)
{
    color_ = color;
    changed(false);
}

void DbGridColumn::setTextColor(const QColor& color)
{
    textColor_ = color;
    changed(false);
}

void DbGridColumn::setVisible(bool on)
{
    if (on == visible_)
        return;
    visible_ = on;
    changed(true);
}

void DbGridColumn::setReadOnly(bool on)
{
    readOnly_ = on;
    changed(false);
}

void DbGridColumn::setButtonStyle(ButtonStyle style)
{
    buttonStyle_ = style;
    changed(false);
}

void DbGridColumn::setPickList(const QStringList& items)
{
    pickList_ = items;
    changed(false);
}

void DbGridColumn::setPickValues(const QStringList& values)
{
    pickValues_ = values;
    changed(false);
}

void DbGridColumn::setValueChecked(const QString& value)
{
    valueChecked_ = value;
    changed(false);
}

void DbGridColumn::setValueUnchecked(const QString& value)
{
    valueUnchecked_ = value;
    changed(false);
}

// With the defaults "1" and "0": "1" gives Checked, "0" gives Unchecked, and "", "2" or "x" give
// PartiallyChecked; when both values are equal the checked test wins.
int DbGridColumn::checkStateOf(const QString& text) const
{
    if (text == valueChecked_)
        return Qt::Checked;
    if (text == valueUnchecked_ || (text.isEmpty() && valueUnchecked_.isEmpty()))
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

QString DbGridColumn::pickTextOf(const QString& value) const
{
    if (pickValues_.isEmpty())
        return value;
    // Values map to items by position: with values ["A","B"] and items ["Alfa","Beta"], "B" gives
    // "Beta". An unknown value, or one past the end of a shorter item list, comes back unchanged,
    // and for duplicates the first match wins.
    const int i = pickValues_.indexOf(value);
    if (i >= 0 && i < pickList_.size())
        return pickList_.at(i);
    return value;
}

QString DbGridColumn::pickValueOf(const QString& text) const
{
    if (pickValues_.isEmpty())
        return text;
    // The reverse of pickTextOf: with the same lists, "Beta" gives "B" and an unknown item comes
    // back as it is.
    const int i = pickList_.indexOf(text);
    if (i >= 0 && i < pickValues_.size())
        return pickValues_.at(i);
    return text;
}

}  // namespace os::forms
