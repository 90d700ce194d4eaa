#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>

#include "assets/osedit.h"
#include "forms/prasearchform.h"

class QToolBar;

namespace os::db {
class MemDataset;
class SqlDataset;
}  // namespace os::db

namespace os::forms {
class DbGrid;
}

namespace os::assets {

class AssetDocumentHost;

// "Izbor osnovog sredstva": the asset list through which a document gets its
// items one asset at a time. Below the list an entry row takes what the
// document's kind lets users type (the writable columns of the document's
// item grid); "Dodaj na dokument" writes the item and the picker stays open
// for the next asset.
class TfrmSearchOS : public forms::TpraSearchForm {
    Q_OBJECT

public:
    // The host outlives the picker. The form takes ownership of caller.
    explicit TfrmSearchOS(AssetDocumentHost& host, QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmSearchOS() override;

    db::SqlDataset* qryOS = nullptr;
    // The entry row and its grid, toolbar and command.
    db::MemDataset* tblUnos = nullptr;
    forms::DbGrid* dbgUnos = nullptr;
    QToolBar* tbUnos = nullptr;          // "Unos stavke u dokument"
    QAction* btnIzbor = nullptr;         // "Izbor osn.sredstva"
    QAction* btnDodaj = nullptr;         // "Dodaj na dokument"

    // Whether the kind lets anything be typed before an item is added.
    bool hasEntryColumns() const { return entryColumns_ > 0; }

    // "Izbor osn.sredstva" (Enter in the list): a prefilled entry row for
    // the current asset; without entry columns the item is added at once.
    void ChooseRow() override;
    // "Dodaj na dokument" (Enter in the entry grid). True when an item was
    // written.
    bool btnDodajClick();

    void btnNewClick();
    void btnDetailClick();
    // "Brisanje" with the picker's question.
    void btnDeleteClick();

    // The asset the entry row belongs to; empty when there is none.
    const QString& chosenIb() const { return chosenIb_; }
    TfrmOsEdit* editWindow() const { return edit_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildList();
    void buildEntry();
    void prefill();
    void focusSearch();

    AssetDocumentHost& host_;
    int entryColumns_ = 0;
    QString chosenIb_;
    QPointer<TfrmOsEdit> edit_;
};

}  // namespace os::assets
