#pragma once

#include <QDate>
#include <QFrame>

#include <functional>
#include <vector>

#include "forms/datepresets.h"

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;

namespace os::forms {

// A "From" and "To" date pair with a menu of ready-made periods, for filter
// and report windows. Either toolbar may be hidden by the window; an empty
// date edit means no limit on that side.
class TFrameDatumi : public QFrame {
    Q_OBJECT

public:
    explicit TFrameDatumi(QWidget* parent = nullptr);

    QToolBar* tbOdDana = nullptr;
    QToolBar* tbDoDana = nullptr;
    QDateEdit* dtpOdDana = nullptr;
    QDateEdit* dtpDoDana = nullptr;
    QMenu* popDatum = nullptr;
    QLineEdit* edtDanaUnazad = nullptr;  // the "Dana unazad..." item

    // Invalid when the edit is empty.
    QDate odDana() const;
    QDate doDana() const;
    // An invalid date empties the edit.
    void setOdDana(const QDate& date);
    void setDoDana(const QDate& date);

    // What the periods are computed from; by default the workstation's date,
    // the parameter "godina", the logged-in business year and the company's
    // VAT period kind (read when an item is chosen).
    std::function<DatePresetInput()> inputSource;

    // Sets the two dates as the item would. month for DatePreset::Month,
    // days for DatePreset::DaysBack.
    void applyPreset(DatePreset preset, int month = 0, int days = 0);
    // The "Dana unazad..." edit: digits only are taken, anything else puts
    // the previous text back. Returns whether the number was taken.
    bool applyDaysBackText(const QString& text);

    // Shows each plain item only when enough date toolbars are visible.
    void updateMenuItems();
    QAction* presetAction(DatePreset preset) const;
    int visibleToolbars() const;

    static DatePresetInput defaultInput();

private:
    std::vector<std::pair<DatePreset, QAction*>> items_;
    QString daysBackText_;
};

}  // namespace os::forms
