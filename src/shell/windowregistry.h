#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace os::shell {

// Where the program's windows announce themselves: the main window shows a
// menu item only when the window behind it is registered, opens document
// windows by kind and files by their viewer. Windows register at start-up,
// before the main window is created.
class WindowRegistry {
public:
    // Opens a window modally over the parent.
    using Opener = std::function<void(QWidget* parent)>;
    // Opens the document window of a kind on a document number (-909: the
    // kind's newest document) and selects an item; returns the number of the
    // document shown when it closed, or -1.
    using DocumentOpener =
        std::function<int(QWidget* parent, int kind, int number, std::optional<std::int64_t> itemKey)>;
    // Shows one file.
    using Viewer = std::function<void(QWidget* parent, const QString& path)>;
    // The print window of one document (kind, number), modal.
    using DocumentPrinter = std::function<void(QWidget* parent, int kind, std::int64_t number)>;
    // The change history of one object (object kind as ISTORIJA.VRDOK, its
    // number; owner: the employee shown as the object's owner), modal.
    using HistoryViewer =
        std::function<void(QWidget* parent, int objectKind, std::int64_t number, std::optional<int> owner)>;

    // Whether the logged-in person may use a window at all; the main
    // window hides the item from anyone else.
    using PersonCheck = std::function<bool()>;

    // By the menu item's object name ("mnuOsnovnaSredstva").
    static void registerWindow(const QString& menuItem, Opener opener);
    static void registerWindow(const QString& menuItem, Opener opener, PersonCheck allowed);
    static const Opener* window(const QString& menuItem);
    static const PersonCheck* personCheck(const QString& menuItem);

    static void registerDocumentWindow(int kind, DocumentOpener opener);
    static const DocumentOpener* documentWindow(int kind);

    // By the lower-case extension with its dot (".pdf").
    static void registerViewer(const QString& extension, Viewer viewer);
    static const Viewer* viewer(const QString& extension);

    // The partner picker: the chosen partner's PPID, nothing when cancelled.
    using PartnerPicker = std::function<std::optional<std::int64_t>(QWidget* parent)>;
    static void registerPartnerPicker(PartnerPicker picker);
    static const PartnerPicker* partnerPicker();

    static void registerDocumentPrinter(DocumentPrinter printer);
    static const DocumentPrinter* documentPrinter();
    static void registerHistoryViewer(HistoryViewer viewer);
    static const HistoryViewer* historyViewer();

    // Forgets everything (tests).
    static void clear();
};

}  // namespace os::shell
