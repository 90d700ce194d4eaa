#pragma once

#include <cstdint>

class QAction;
class QWidget;

namespace os::db {
class Dataset;
}

namespace os::assets {

class AssetDocumentHost;

// The windows an asset document opens, reached through these entry points so
// the document form does not depend on how they are built.

// "Nova stavka": the asset picker over the document, modal; adds items until
// it is closed. sortIndex 0 orders by inventory number, 1 by name.
void pickAssets(AssetDocumentHost& host, int sortIndex);

// "Dodaj vise stavki": the mass-add window for the shown document, modal.
void openMassAdd(AssetDocumentHost& host);

// "Info" / "O dokumentu...": the document information window, modal.
void showDocumentInfo(QWidget* parent, int kind, std::int64_t number);

// "Kartica osnovnog sredstva": a card window that follows the IB of the
// list's current row until it is closed. The action is the checkable command
// that opened it; it is unticked when the window closes.
QWidget* openCardWindow(QWidget* owner, db::Dataset* list, QAction* command);

}  // namespace os::assets
