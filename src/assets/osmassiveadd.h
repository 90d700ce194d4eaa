#pragma once

#include <QDialog>

class QAction;
class QToolBar;

namespace os::assets {

class AssetDocumentHost;
class TFrameOS;

// "Dodavanje vise stavki": one item on the shown document for every asset
// acquired by the document's date that passes the filter boxes. The window
// stays open for another selection until it is closed.
class TfrmOSMassiveAdd : public QDialog {
    Q_OBJECT

public:
    // The host outlives the window.
    explicit TfrmOSMassiveAdd(AssetDocumentHost& host, QWidget* parent = nullptr);
    ~TfrmOSMassiveAdd() override;

    TFrameOS* FrameOS = nullptr;
    QToolBar* tbKomande = nullptr;
    QAction* btnDodaj = nullptr;    // " Dodaj "
    QAction* btnZatvori = nullptr;  // "Zatvori"

    // " Dodaj ": asks with the number of assets, adds their items, refreshes
    // the document and reports the assets that got no item, once.
    void btnDodajClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    AssetDocumentHost& host_;
    bool centred_ = false;
};

}  // namespace os::assets
