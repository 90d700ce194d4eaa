#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QToolBar;

namespace os::forms {

// How one kind of window names the stored choice of each "Akcije" item and
// the toolbar copy made of it. The names are what users already have stored,
// so each window kind keeps its own:
//   list      "<item>_<n>.Checked", copies "<item>__<n>", numbered from 0,
//             the end of a submenu taking a number of its own;
//   edit      "mnuPodesavanjeAkcija_<n>.Checked", copies "btnPodesavanjeAkcija_<n>",
//             numbered as the list;
//   document  "D<kind><item>_<n>.Checked", copies "D<kind, three digits><item>__<n>",
//             numbered from 1 straight through the submenus.
class ActionKeyScheme {
public:
    static ActionKeyScheme list();
    static ActionKeyScheme edit();
    static ActionKeyScheme document(int kind);

    int firstNumber() const { return style_ == Style::Document ? 1 : 0; }
    // What the end of a submenu adds to the running number.
    int submenuGap() const { return style_ == Style::Document ? 0 : 1; }
    // The stored setting, with its ".Checked".
    QString settingName(const QAction& item, int number) const;
    // The entry under the settings menu (the setting without ".Checked").
    QString entryName(const QAction& item, int number) const;
    QString copyName(const QAction& item, int number) const;

private:
    enum class Style { List, Edit, Document };
    ActionKeyScheme(Style style, int kind) : style_(style), kind_(kind) {}
    Style style_;
    int kind_;
};

// The action toolbar of a form: a toolbar copy of every plain "Akcije" item
// and a tick under the settings menu that shows or hides it, remembered per
// user under the form's settings section. A copy follows its item: enabled,
// checked and shown only while the item is shown.
class ActionToolbar : public QObject {
public:
    explicit ActionToolbar(QObject* owner) : QObject(owner) {}

    // Builds (again) from source, leaving out entriesMenu itself. The copies
    // go into bar behind a separator placed before `before` (nullptr: at the
    // end) on the first build.
    void build(QMenu* source, QMenu* entriesMenu, QToolBar* bar, QAction* before, const ActionKeyScheme& scheme,
               std::function<QString()> settingsKey);
    // Brings every copy up to its item.
    void sync();

    struct Copy {
        QPointer<QAction> item;
        QPointer<QAction> copy;
        QPointer<QAction> entry;
        QString setting;
    };
    const std::vector<Copy>& copies() const { return copies_; }

private:
    int addMenu(QMenu* menu, int number);
    void syncOne(const Copy& c);

    QMenu* entriesMenu_ = nullptr;
    QToolBar* bar_ = nullptr;
    QAction* separator_ = nullptr;
    ActionKeyScheme scheme_ = ActionKeyScheme::list();
    std::function<QString()> settingsKey_;
    std::vector<Copy> copies_;
};

}  // namespace os::forms
