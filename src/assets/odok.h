#pragma once

#include <QDialog>

#include <cstdint>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace os::fb {
class Attachment;
}

namespace os::assets {

// "O dokumentu": what the general document tables hold about one document
// (date, partner, currency, payments, price differences), as a read-only
// tree under the two nodes "Dokument" and "Vrednost".
class TfrmODok : public QDialog {
    Q_OBJECT

public:
    explicit TfrmODok(QWidget* parent = nullptr);
    ~TfrmODok() override;

    QToolBar* tbCvorovi = nullptr;
    QAction* btnOtvoriSve = nullptr;   // "Otvori sve cvorove"
    QAction* btnZatvoriSve = nullptr;  // "Zatvori sve cvorove"
    QAction* btnZatvori = nullptr;     // "Zatvori"
    QTreeWidget* tvInfo = nullptr;
    QTreeWidgetItem* nodeDokument = nullptr;
    QTreeWidgetItem* nodeVrednost = nullptr;
    QMenu* ppmTree = nullptr;
    QAction* mnuSkupiRasiri = nullptr;  // "Skupi" / "Rasiri"

    // Fills the tree for the document of the kind and number from the
    // working database; a document with no row in the general document
    // table shows only what the other tables hold.
    void fill(fb::Attachment& work, int kind, std::int64_t number);

    // The popup entry: collapses an expanded node with everything below it,
    // or expands a collapsed one the same way.
    void toggleSelectedBranch();
    // Brings the entry's text in line with the selected node.
    void updatePopupEntry();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void restorePlacement();
    void storePlacement() const;
};

}  // namespace os::assets
