#pragma once

#include <cstdint>
#include <optional>

#include "assets/pradokument.h"

namespace os::assets {

// The description of one of the asset document kinds 200, 202, 203, 204,
// 208 and 210; nullptr for any other kind.
const DocumentLayout* documentKindLayout(int kind);

// The windows of the kinds: the document window built from the kind's
// description.
class TfrmOSDocNabaka : public TpraDokument {
    Q_OBJECT
public:
    explicit TfrmOSDocNabaka(QWidget* parent = nullptr);
};

class TfrmOSDocReval : public TpraDokument {
    Q_OBJECT
public:
    explicit TfrmOSDocReval(QWidget* parent = nullptr);
};

class TfrmOSDocRashod : public TpraDokument {
    Q_OBJECT
public:
    explicit TfrmOSDocRashod(QWidget* parent = nullptr);
};

class TfrmOSDocUlaganje : public TpraDokument {
    Q_OBJECT
public:
    explicit TfrmOSDocUlaganje(QWidget* parent = nullptr);
};

class TfrmDocAmort : public TpraDokument {
    Q_OBJECT
public:
    explicit TfrmDocAmort(QWidget* parent = nullptr);
};

class TfrmOSDocProcena : public TpraDokument {
    Q_OBJECT
public:
    explicit TfrmOSDocProcena(QWidget* parent = nullptr);
};

// The window of a kind (nullptr for a kind without one); the caller owns it.
TpraDokument* createDocumentWindow(int kind, QWidget* parent = nullptr);

// The main window's opener of a kind: its window on the number (-909: the
// newest), modally; the number shown when it closed, or -1.
int openAssetDocument(QWidget* parent, int kind, int number, std::optional<std::int64_t> itemKey);

}  // namespace os::assets
