#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "fb/value.h"

class QAction;
class QWidget;

namespace os::db {
class Dataset;
}

namespace os::forms {
class DbGrid;
}

namespace os::assets {

// What the windows an asset document opens (the asset picker, the mass add,
// the card window) may ask of it. The document window implements it; the
// opened windows never reach into the document window's widgets otherwise.
class AssetDocumentHost {
public:
    virtual ~AssetDocumentHost() = default;

    virtual QWidget* documentWindow() = 0;
    // VRDOK of the window's kind.
    virtual int documentKind() const = 0;
    // BRDOK of the shown header; 0 while a new header is not saved yet.
    virtual std::int64_t documentNumber() const = 0;
    virtual std::optional<fb::Date> documentDate() const = 0;

    // The items (OSKART rows of the document) and their grid; the grid's
    // columns that are not read-only are the ones the kind lets users type.
    virtual db::Dataset* itemsDataset() = 0;
    virtual forms::DbGrid* itemsGrid() = 0;
    // "Osvezi aktivni slog": re-reads the header and the items.
    virtual QAction* refreshAction() = 0;

    // Asked before an item is written; non-zero refuses it.
    virtual int VetoNewItem() = 0;
    // An item was written by another window: reload the items and select it
    // (key <= 0: go to the last item), re-read the header totals.
    virtual void itemAdded(std::int64_t oskartid) = 0;
    // The window's caption while a picker is open over it.
    virtual void setDocumentCaption(const QString& caption) = 0;
};

}  // namespace os::assets
