/*
 * Makes a toolbar copy of each plain menu action, plus a checkable entry in a settings menu that
 * shows or hides that copy and is stored per user. build() clears the previous copies and calls
 * addMenu(), which walks the source menu recursively and numbers items by the ActionKeyScheme.
 * Each item gets a copy behind the separator and an entry, and syncOne() mirrors the item's state
 * onto its copy whenever the item or entry changes. Records hold QPointers, so actions that were
 * deleted elsewhere are skipped.
 */
#include "forms/actiontoolbar.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>

#include "platform/settings.h"

namespace os::forms {

ActionKeyScheme ActionKeyScheme::list()
{
    return {Style::List, 0};
}

ActionKeyScheme ActionKeyScheme::edit()
{
    return {Style::Edit, 0};
}

ActionKeyScheme ActionKeyScheme::document(int kind)
{
    return {Style::Document, kind};
}

// For an item named "a" at number 3, list gives "a_3", edit gives "mnuPodesavanjeAkcija_3" and
// document kind 7 gives "D7a_3".
QString ActionKeyScheme::entryName(const QAction& item, int number) const
{
    const QString n = QString::number(number);
    switch (style_) {
    case Style::List:
        return item.objectName() + QLatin1Char('_') + n;
    case Style::Edit:
        return QStringLiteral("mnuPodesavanjeAkcija_") + n;
    case Style::Document:
        return QStringLiteral("D") + QString::number(kind_) + item.objectName() + QLatin1Char('_') + n;
    }
    return {};
}

QString ActionKeyScheme::settingName(const QAction& item, int number) const
{
    return entryName(item, number) + QStringLiteral(".Checked");
}

QString ActionKeyScheme::copyName(const QAction& item, int number) const
{
    const QString n = QString::number(number);
    switch (style_) {
    case Style::List:
        return item.objectName() + QStringLiteral("__") + n;
    case Style::Edit:
        return QStringLiteral("btnPodesavanjeAkcija_") + n;
    case Style::Document:
        // Unlike the entry name, the kind is padded here, so document kind 7 gives copies named
        // "D007a__3".
        return QStringLiteral("D") + QString::number(kind_).rightJustified(3, QLatin1Char('0')) + item.objectName() +
               QStringLiteral("__") + n;
    }
    return {};
}

void ActionToolbar::build(QMenu* source, QMenu* entriesMenu, QToolBar* bar, QAction* before,
                          const ActionKeyScheme& scheme, std::function<QString()> settingsKey)
{
    // QPointer gives null for actions already destroyed, and deleting null does nothing.
    for (Copy& c : copies_) {
        delete c.copy.data();
        delete c.entry.data();
    }
    copies_.clear();
    entriesMenu_ = entriesMenu;
    bar_ = bar;
    scheme_ = scheme;
    settingsKey_ = std::move(settingsKey);
    // The separator is made on the first build only; rebuilds reuse it and insert their copies
    // behind it again.
    if (!separator_)
        separator_ = bar_->insertSeparator(before);
    addMenu(source, scheme_.firstNumber());
}

int ActionToolbar::addMenu(QMenu* menu, int number)
{
    auto& settings = platform::Settings::current();
    for (QAction* item : menu->actions()) {
        // Separators and widget actions get neither a copy nor a number.
        if (item->isSeparator() || qobject_cast<QWidgetAction*>(item))
            continue;
        if (item->menu()) {
            // The entries menu is skipped so that its own ticks are not copied. Under list, items
            // 0 and 1 followed by a submenu holding items 2 and 3 return 4, and the gap makes the
            // next item 5; under document the gap is 0, so numbering goes on at 5 after items 1 to
            // 4.
            if (item->menu() != entriesMenu_)
                number = addMenu(item->menu(), number) + scheme_.submenuGap();
            continue;
        }
        const QString setting = scheme_.settingName(*item, number);
        // Only a stored 1 counts as wanted; a missing setting reads 0, so copies start hidden.
        const bool wanted = settings.integer(platform::SettingsScope::User, settingsKey_(), setting, 0) == 1;

        // Copies stand after the separator, in menu order.
        const auto actions = bar_->actions();
        // Placing each copy after the separator plus the copies already made keeps menu order; an
        // index past the end makes insertAction append.
        const int at = actions.indexOf(separator_) + 1 + static_cast<int>(copies_.size());
        auto* copy = new QAction(item->text(), bar_);
        copy->setObjectName(scheme_.copyName(*item, number));
        copy->setToolTip(item->toolTip());
        copy->setIcon(item->icon());
        // For checkable items the triggered copy has already toggled itself, so its state is
        // pushed to the item; other items are triggered. With the item as context, the connection
        // ends when the item is destroyed.
        connect(copy, &QAction::triggered, item, [item, copy] {
            if (item->isCheckable())
                item->setChecked(copy->isChecked());
            else
                item->trigger();
        });
        bar_->insertAction(at < actions.size() ? actions.at(at) : nullptr, copy);

        auto* entry = new QAction(item->text(), entriesMenu_);
        entry->setObjectName(scheme_.entryName(*item, number));
        entry->setIcon(item->icon());
        entry->setCheckable(true);
        entry->setChecked(wanted);
        entriesMenu_->addAction(entry);

        copies_.push_back({item, copy, entry, setting});
        // The lambdas capture a copy of the record, because further push_back calls may reallocate
        // copies_ and leave a reference dangling.
        const Copy c = copies_.back();
        connect(entry, &QAction::toggled, this, [this, c](bool on) {
            platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey_(), c.setting, on ? 1 : 0);
            syncOne(c);
        });
        // The copy is the context, so this follow-up stops once the copy is deleted.
        connect(item, &QAction::changed, copy, [this, c] { syncOne(c); });
        syncOne(c);
        ++number;
    }
    return number;
}

void ActionToolbar::syncOne(const Copy& c)
{
    // Nothing is done once the item or its copy is gone.
    if (!c.item || !c.copy)
        return;
    c.copy->setEnabled(c.item->isEnabled());
    c.copy->setCheckable(c.item->isCheckable());
    c.copy->setChecked(c.item->isChecked());
    c.copy->setData(c.item->data());
    c.copy->setActionGroup(c.item->actionGroup());
    // A copy shows only while its item is visible and its tick is on; the entry is hidden whenever
    // the item is hidden.
    c.copy->setVisible(c.item->isVisible() && c.entry && c.entry->isChecked());
    if (c.entry)
        c.entry->setVisible(c.item->isVisible());
}

void ActionToolbar::sync()
{
    for (const Copy& c : copies_)
        syncOne(c);
}

}  // namespace os::forms
