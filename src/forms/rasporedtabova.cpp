/*
 * Lets the user reorder an edit form's tab pages in a dialog list, then stores and reapplies that
 * order through per-user settings. The constructor lists each page with its caption and component
 * name, keeping the name as item data. moveSelected reorders the items, order reads the names
 * back, and store writes each name's index under the given key. apply is static and runs without
 * the dialog, sorting the live pages by their stored indices.
 */
#include "forms/rasporedtabova.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "platform/settings.h"

namespace os::forms {

TfrmRasporedTabova::TfrmRasporedTabova(QTabWidget* pages, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRasporedTabova"));
    setWindowTitle(QStringLiteral("Redosled tab-ova"));
    lstTabovi = new QListWidget(this);
    lstTabovi->setObjectName(QStringLiteral("lstTabovi"));
    // The component name travels with the entry, so a caption holding
    // brackets of its own does not change the name stored.
    for (int i = 0; pages && i < pages->count(); ++i) {
        QWidget* page = pages->widget(i);
        auto* item = new QListWidgetItem(pages->tabText(i) + QStringLiteral(" (") + page->objectName() +
                                             QLatin1Char(')'),
                                         lstTabovi);
        item->setData(Qt::UserRole, page->objectName());
    }
    // Selecting the first row lets the move buttons work before any click in the list.
    if (lstTabovi->count() > 0)
        lstTabovi->setCurrentRow(0);
    btnGore = new QPushButton(QStringLiteral("  Gore  "), this);
    btnGore->setToolTip(QStringLiteral("Pomeri gore..."));
    btnDole = new QPushButton(QStringLiteral("  Dole  "), this);
    btnDole->setToolTip(QStringLiteral("Pomeri dole"));
    btnZatvori = new QPushButton(QStringLiteral("Zatvori"), this);
    connect(btnGore, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(btnDole, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(btnZatvori, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnGore);
    buttons->addWidget(btnDole);
    buttons->addStretch();
    buttons->addWidget(btnZatvori);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstTabovi, 1);
    layout->addLayout(buttons);
}

void TfrmRasporedTabova::moveSelected(int step)
{
    const int from = lstTabovi->currentRow();
    const int to = from + step;
    // Moves off either end are ignored: with three rows and row 2 selected, a step of 1 gives 3
    // and nothing changes.
    if (from < 0 || to < 0 || to >= lstTabovi->count())
        return;
    QListWidgetItem* item = lstTabovi->takeItem(from);
    lstTabovi->insertItem(to, item);
    lstTabovi->setCurrentRow(to);
}

QStringList TfrmRasporedTabova::order() const
{
    QStringList names;
    for (int i = 0; i < lstTabovi->count(); ++i)
        names << lstTabovi->item(i)->data(Qt::UserRole).toString();
    return names;
}

void TfrmRasporedTabova::store(platform::Settings& settings, const QString& key) const
{
    const QStringList names = order();
    for (int i = 0; i < names.size(); ++i)
        if (!names.at(i).isEmpty())
            settings.setValue(platform::SettingsScope::User, key, names.at(i), i);
}

void TfrmRasporedTabova::apply(QTabWidget* pages, const platform::Settings& settings, const QString& key)
{
    if (!pages)
        return;
    // Wanted position of every page (taken in the order of this moment);
    // ties keep the present order.
    struct Page {
        QWidget* widget;
        int wanted;
        int now;
    };
    std::vector<Page> list;
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* w = pages->widget(i);
        // A page with no name or no stored value keeps its present index as its wanted position.
        const int wanted =
            w->objectName().isEmpty() ? i : settings.integer(platform::SettingsScope::User, key, w->objectName(), i);
        list.push_back({w, wanted, i});
    }
    std::stable_sort(list.begin(), list.end(), [](const Page& a, const Page& b) { return a.wanted < b.wanted; });
    // Placing pages from the first slot up means each moved page comes from a later slot, so
    // earlier ones stay put. Example: tabs A, B, C with stored A=2, B=0, C=1 sort to B, C, A; B
    // moves from 1 to 0, C from 2 to 1, and A is already at 2.
    for (int target = 0; target < static_cast<int>(list.size()); ++target) {
        const int at = pages->indexOf(list[static_cast<std::size_t>(target)].widget);
        if (at != target)
            pages->tabBar()->moveTab(at, target);
    }
}

}  // namespace os::forms
