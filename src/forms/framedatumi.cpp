/*
 * Builds the From and To date edits, each in its own toolbar, and a popup menu of preset periods
 * that fills them. Each menu item calls applyPreset. It takes a DatePresetInput from inputSource
 * if set, otherwise from defaultInput, adds the current From date and the month or day count, and
 * asks datePreset for the range. items_ pairs each preset with its action, so that just before the
 * menu shows, updateMenuItems can hide presets that need more visible toolbars than there are.
 */
#include "forms/framedatumi.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>

#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "forms/pratabelaenv.h"

namespace os::forms {

namespace {

// The date an edit shows as empty.
const QDate kEmpty(1900, 1, 1);

// The minimum date doubles as the empty value: at kEmpty the edit shows the special value text, a
// single space, instead of a date.
QDateEdit* makeDateEdit(QWidget* parent, const QString& name)
{
    auto* e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    e->setMinimumDate(kEmpty);
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(kEmpty);
    return e;
}

QDate readEdit(const QDateEdit* e)
{
    // Maps the empty marker back to an invalid QDate, so callers see no limit rather than 1 Jan
    // 1900.
    return e->date() == kEmpty ? QDate() : e->date();
}

void writeEdit(QDateEdit* e, const QDate& d)
{
    e->setDate(d.isValid() ? d : kEmpty);
}

}  // namespace

TFrameDatumi::TFrameDatumi(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameDatumi"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    tbOdDana = new QToolBar(QStringLiteral("Od dana"), this);
    tbOdDana->setObjectName(QStringLiteral("tbOdDana"));
    tbOdDana->addWidget(new QLabel(QStringLiteral(" Od "), tbOdDana));
    dtpOdDana = makeDateEdit(tbOdDana, QStringLiteral("dtpOdDana"));
    tbOdDana->addWidget(dtpOdDana);
    tbDoDana = new QToolBar(QStringLiteral("Do dana "), this);
    tbDoDana->setObjectName(QStringLiteral("tbDoDana"));
    tbDoDana->addWidget(new QLabel(QStringLiteral("Do "), tbDoDana));
    dtpDoDana = makeDateEdit(tbDoDana, QStringLiteral("dtpDoDana"));
    tbDoDana->addWidget(dtpDoDana);
    layout->addWidget(tbOdDana);
    layout->addWidget(tbDoDana);
    layout->addStretch();

    popDatum = new QMenu(this);
    popDatum->setObjectName(QStringLiteral("popDatum"));
    // Every plain item is recorded in items_ with its preset, so that updateMenuItems and
    // presetAction can find it.
    auto add = [this](DatePreset p) {
        QAction* a = popDatum->addAction(datePresetCaption(p), this, [this, p] { applyPreset(p); });
        items_.emplace_back(p, a);
    };
    add(DatePreset::Today);
    add(DatePreset::Yesterday);
    add(DatePreset::UpToFrom);
    popDatum->addSeparator();
    add(DatePreset::CurrentWeek);
    add(DatePreset::CurrentMonth);
    add(DatePreset::PreviousMonth);
    QMenu* months = popDatum->addMenu(datePresetCaption(DatePreset::Month));
    for (int m = 1; m <= 12; ++m)
        months->addAction(monthCaption(m), this, [this, m] { applyPreset(DatePreset::Month, m); });
    // Only the Month submenu's own action is recorded, so the twelve month entries are shown or
    // hidden together.
    items_.emplace_back(DatePreset::Month, months->menuAction());
    add(DatePreset::FirstHalfOfMonth);
    add(DatePreset::SecondHalfOfMonth);
    popDatum->addSeparator();
    add(DatePreset::PreviousVatPeriod);
    add(DatePreset::CurrentVatPeriod);
    add(DatePreset::CurrentYear);
    popDatum->addSeparator();
    add(DatePreset::NoLimit);

    // The days-back entry is a widget inside the menu rather than a plain item. It applies on
    // Return, and the menu closes only when the text was accepted.
    auto* daysBack = new QWidgetAction(popDatum);
    auto* box = new QWidget(popDatum);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(4, 2, 4, 2);
    boxLayout->addWidget(new QLabel(QStringLiteral("Koliko dana unazad : "), box));
    edtDanaUnazad = new QLineEdit(box);
    edtDanaUnazad->setObjectName(QStringLiteral("edtDanaUnazad"));
    boxLayout->addWidget(edtDanaUnazad);
    daysBack->setDefaultWidget(box);
    daysBack->setText(datePresetCaption(DatePreset::DaysBack));
    popDatum->addAction(daysBack);
    items_.emplace_back(DatePreset::DaysBack, daysBack);
    connect(edtDanaUnazad, &QLineEdit::returnPressed, this, [this] {
        if (applyDaysBackText(edtDanaUnazad->text()))
            popDatum->close();
    });

    connect(popDatum, &QMenu::aboutToShow, this, &TFrameDatumi::updateMenuItems);
    // A right click on the frame, either toolbar or either edit pops the preset menu at the click
    // point, mapped to global from the widget clicked.
    for (QWidget* w : std::initializer_list<QWidget*>{this, tbOdDana, tbDoDana, dtpOdDana, dtpDoDana}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { popDatum->popup(w->mapToGlobal(at)); });
    }
}

QDate TFrameDatumi::odDana() const
{
    return readEdit(dtpOdDana);
}

QDate TFrameDatumi::doDana() const
{
    return readEdit(dtpDoDana);
}

void TFrameDatumi::setOdDana(const QDate& date)
{
    writeEdit(dtpOdDana, date);
}

void TFrameDatumi::setDoDana(const QDate& date)
{
    writeEdit(dtpDoDana, date);
}

DatePresetInput TFrameDatumi::defaultInput()
{
    DatePresetInput in;
    in.today = QDate::currentDate();
    in.parameterYear = in.today.year();
    in.loginYear = in.today.year();
    // Without a context, both years stay at today's year and quarterlyVat keeps whatever
    // DatePresetInput starts with.
    if (db::DbContext* cx = formContext()) {
        // An exception partway keeps the values already read before it.
        try {
            in.parameterYear =
                static_cast<int>(db::parameterInt(db::readParameter(*cx, "godina"), in.parameterYear));
            // A login business year of zero or less falls back to the parameter year.
            in.loginYear = cx->login.businessYear > 0 ? cx->login.businessYear : in.parameterYear;
            // Quarterly VAT only when VUZ_OBVEZNIK reads as 1; a value toInt gives no number for
            // counts as 0.
            in.quarterlyVat = fb::toInt(db::selectValue(*cx, "VUZ_OBVEZNIK", "FIRMA")).value_or(0) == 1;
        } catch (const std::exception&) {
            // Without the database the periods follow today.
        }
    }
    return in;
}

void TFrameDatumi::applyPreset(DatePreset preset, int month, int days)
{
    // The input is gathered at each call, so the periods follow the clock and database at the
    // moment the item is chosen.
    DatePresetInput in = inputSource ? inputSource() : defaultInput();
    in.currentFrom = odDana();
    in.month = month;
    in.days = days;
    const DateRange r = datePreset(preset, in);
    // UpToFrom leaves the From edit untouched; its current value went in as currentFrom.
    if (preset != DatePreset::UpToFrom)
        setOdDana(r.from);
    setDoDana(r.to);
}

bool TFrameDatumi::applyDaysBackText(const QString& text)
{
    const auto days = parseDaysBack(text);
    if (!days) {
        // A rejected text puts back the last accepted one, so the edit never keeps an unusable
        // entry.
        edtDanaUnazad->setText(daysBackText_);
        return false;
    }
    daysBackText_ = text;
    // The text may come from a caller rather than the edit, so it is written back only when it
    // differs.
    if (edtDanaUnazad->text() != text)
        edtDanaUnazad->setText(text);
    applyPreset(DatePreset::DaysBack, 0, *days);
    return true;
}

int TFrameDatumi::visibleToolbars() const
{
    // isHidden rather than isVisible, so the count follows the window's choice even before the
    // frame is shown.
    return (tbOdDana->isHidden() ? 0 : 1) + (tbDoDana->isHidden() ? 0 : 1);
}

void TFrameDatumi::updateMenuItems()
{
    const int n = visibleToolbars();
    for (auto& [preset, action] : items_)
        action->setVisible(datePresetVisible(preset, n));
}

QAction* TFrameDatumi::presetAction(DatePreset preset) const
{
    // Returns the first action recorded for the preset, or nullptr; for Month this is the
    // submenu's action.
    for (const auto& [p, a] : items_)
        if (p == preset)
            return a;
    return nullptr;
}

}  // namespace os::forms
