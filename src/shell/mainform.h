#pragma once

#include <cstdint>
#include <optional>

#include "shell/pramainform.h"

namespace os::shell {

// This program's main window: the asset menus over the shared window.
class TMainForm : public TpraMainForm {
    Q_OBJECT

public:
    explicit TMainForm(db::DataModule& dm, QWidget* parent = nullptr);

    // The number the menu passes: open the kind's newest document.
    static constexpr int kNewestDocument = -909;

    // OpenDocumentKind: the document window of a kind on a document number;
    // the number shown when it closed, or -1.
    int openDocumentKind(int kind, int number = kNewestDocument, std::optional<std::int64_t> itemKey = {});

    // A document menu item: the kind from its name.
    void documentItemClick(const QString& itemName);
};

}  // namespace os::shell
