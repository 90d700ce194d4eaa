#pragma once

#include <QMainWindow>

#include <cstdint>
#include <optional>

#include "audit/historycore.h"

class QAction;
class QComboBox;
class QDockWidget;
class QEventLoop;
class QListWidget;
class QMenu;
class QPushButton;
class QTableWidget;

namespace os::db {
class MemDataset;
}
namespace os::forms {
class DbGrid;
class TFrameDatumi;
}  // namespace os::forms

namespace os::audit {

// "Istorija Izmena": the change history of one object (or of every object
// of the kinds listed), filtered by period, user and kind of change, with
// every change in words and coded values with their meaning.
class TfrmIstIzm : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmIstIzm(QWidget* parent = nullptr);
    ~TfrmIstIzm() override;

    // Set by the opener: the object (number -1: every object of the kind)
    // and the employee shown as its owner.
    int ObjectKind = kPartner;
    std::int64_t ObjectNumber = -1;
    std::optional<int> Owner;
    // More object rows (the menu's viewer lists both kinds).
    void addObject(int kind, std::optional<std::int64_t> number, bool checked = true);

    db::MemDataset* rxIstorija = nullptr;
    forms::DbGrid* dbgTabela = nullptr;
    forms::TFrameDatumi* FrameDatumi = nullptr;
    QComboBox* cobKorisnik = nullptr;
    QComboBox* cobVlasnik = nullptr;
    QListWidget* clbSta = nullptr;
    QTableWidget* dbgObjekat = nullptr;  // rxObjekat: C, Naziv, Broj
    QPushButton* btnFilter = nullptr;
    QDockWidget* dockPodaci = nullptr;   // "Trenutni podaci o objektu"
    QTableWidget* dbgPodaci = nullptr;   // RxPodaci: Naziv, Vrednost
    QTableWidget* dbgStaroNovo = nullptr;  // RxStaroNovo: Vrednost
    QAction* mnuPrikaziPodatke = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuPreview = nullptr;
    QMenu* popObjekat = nullptr;

    // Reads the history for the filter; the number of rows shown.
    int OpenData();
    // The filter the controls hold.
    HistoryFilter filter() const;
    ChangeKindFilter kinds() const;
    // "Istorija izmena u periodu od ... do ..." with the narrowing choices.
    QString reportTitle() const;
    // Report 228 of the shown rows (Pdf/Text with a file: no dialog).
    int printReport(int mode, const QString& file = {});

    // Modal; returns when the window closes.
    void exec();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillCurrentData();
    void loadUsers();
    void setObjectsChecked(int which, bool on);
    void restoreSettings();
    void storeSettings() const;

    bool shown_ = false;
    QEventLoop* loop_ = nullptr;
};

// Opens the viewer for one object, modal.
void showHistory(QWidget* parent, int objectKind, std::int64_t number, std::optional<int> owner);

// Registers the viewer (the main window's menu item and the forms' history
// commands); called once at start-up.
void registerAuditWindows();

}  // namespace os::audit
