/*
 * Keeps one process-wide table of callbacks: window openers and person checks by menu item name,
 * document openers by kind, file viewers by lower-cased extension, and single slots for the
 * document printer, history viewer and partner picker. Registering under an existing key replaces
 * the earlier entry. Each lookup returns a pointer into the table, or nullptr when nothing is
 * registered there. clear empties everything at once.
 */
#include "shell/windowregistry.h"

#include <QHash>
#include <map>

namespace os::shell {

namespace {

// All registrations live in this one struct, so resetting it forgets every kind at once.
struct Registry {
    QHash<QString, WindowRegistry::Opener> windows;
    QHash<QString, WindowRegistry::PersonCheck> personChecks;
    std::map<int, WindowRegistry::DocumentOpener> documents;
    QHash<QString, WindowRegistry::Viewer> viewers;
    WindowRegistry::DocumentPrinter documentPrinter;
    WindowRegistry::HistoryViewer historyViewer;
    WindowRegistry::PartnerPicker partnerPicker;
};

Registry& registry()
{
    // A function-local static is built on first use, so registrations made during start-up find it
    // ready whatever the order of initialisation.
    static Registry r;
    return r;
}

}  // namespace

void WindowRegistry::registerWindow(const QString& menuItem, Opener opener)
{
    // insert replaces an opener already registered under the same name; this overload leaves any
    // person check registered earlier for that name in place.
    registry().windows.insert(menuItem, std::move(opener));
}

void WindowRegistry::registerWindow(const QString& menuItem, Opener opener, PersonCheck allowed)
{
    registry().windows.insert(menuItem, std::move(opener));
    // Opener and check are stored under the same key, which is how the main window pairs them.
    registry().personChecks.insert(menuItem, std::move(allowed));
}

const WindowRegistry::PersonCheck* WindowRegistry::personCheck(const QString& menuItem)
{
    auto it = registry().personChecks.constFind(menuItem);
    // The pointer refers into the hash itself; clear() destroys what it points at, so callers
    // should not keep it across that.
    return it == registry().personChecks.constEnd() ? nullptr : &it.value();
}

const WindowRegistry::Opener* WindowRegistry::window(const QString& menuItem)
{
    auto it = registry().windows.constFind(menuItem);
    return it == registry().windows.constEnd() ? nullptr : &it.value();
}

void WindowRegistry::registerDocumentWindow(int kind, DocumentOpener opener)
{
    // A second registration for a kind replaces the first.
    registry().documents[kind] = std::move(opener);
}

const WindowRegistry::DocumentOpener* WindowRegistry::documentWindow(int kind)
{
    auto it = registry().documents.find(kind);
    return it == registry().documents.end() ? nullptr : &it->second;
}

void WindowRegistry::registerViewer(const QString& extension, Viewer viewer)
{
    // Lower-casing on both insert and lookup makes ".PDF" and ".pdf" the same entry.
    registry().viewers.insert(extension.toLower(), std::move(viewer));
}

const WindowRegistry::Viewer* WindowRegistry::viewer(const QString& extension)
{
    auto it = registry().viewers.constFind(extension.toLower());
    return it == registry().viewers.constEnd() ? nullptr : &it.value();
}

void WindowRegistry::registerPartnerPicker(PartnerPicker picker)
{
    registry().partnerPicker = std::move(picker);
}

const WindowRegistry::PartnerPicker* WindowRegistry::partnerPicker()
{
    // An empty function counts as not registered, so registering an empty picker makes the lookup
    // return nullptr.
    return registry().partnerPicker ? &registry().partnerPicker : nullptr;
}

void WindowRegistry::registerDocumentPrinter(DocumentPrinter printer)
{
    registry().documentPrinter = std::move(printer);
}

const WindowRegistry::DocumentPrinter* WindowRegistry::documentPrinter()
{
    return registry().documentPrinter ? &registry().documentPrinter : nullptr;
}

void WindowRegistry::registerHistoryViewer(HistoryViewer viewer)
{
    registry().historyViewer = std::move(viewer);
}

const WindowRegistry::HistoryViewer* WindowRegistry::historyViewer()
{
    return registry().historyViewer ? &registry().historyViewer : nullptr;
}

void WindowRegistry::clear()
{
    // Assigning a fresh Registry drops every map and slot together.
    registry() = Registry{};
}

}  // namespace os::shell
