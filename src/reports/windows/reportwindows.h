#pragma once

// The asset state and turnover report windows: the filter frame, the report
// options, the outputs (print, preview, text, Excel) and the "tcr" settings.

#include <QDialog>
#include <QStringList>

#include <functional>

#include "reports/core/assetreports.h"
#include "reports/engine/reportrunner.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolBar;

namespace os::db {
class MemDataset;
}
namespace os::assets {
class TFrameOS;
}
namespace os::forms {
class TFrameDatumi;
}

namespace os::reports {

// Makes the report windows known to the main window ("Izvestaji").
void registerReportWindows();

// What both report windows share.
class TfrmIzvestajOS : public QDialog {
    Q_OBJECT

public:
    explicit TfrmIzvestajOS(QWidget* parent, const QString& name, const QString& caption);
    ~TfrmIzvestajOS() override;

    QToolBar* barDugmici = nullptr;
    QAction* btnPrint = nullptr;
    QAction* btnPreview = nullptr;
    QAction* btnExportTXT = nullptr;
    QAction* btnExportXLS = nullptr;
    QMenu* mnuAkcije = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QWidget* dockLookupCombo = nullptr;
    assets::TFrameOS* FrameOS1 = nullptr;
    QGroupBox* gbxCheckBox = nullptr;
    QLineEdit* edtNaslov = nullptr;
    QCheckBox* btnLinija = nullptr;
    QListWidget* clbNovaStrana = nullptr;
    QGroupBox* gbxGroupSort = nullptr;
    QComboBox* cobGrupisati1 = nullptr;
    QComboBox* cobSortirati1 = nullptr;
    db::MemDataset* RxData = nullptr;

    // The chosen filters with the texts the frame shows.
    AssetReportFilter filter() const;
    NewPage newPage() const;

    // Reopens the frame's lists.
    void RefreshFilterLists();
    // The settings file: its lines, and applying one.
    QStringList collectSettings() const;
    int loadSettings(const QString& fileName);
    bool saveSettings(const QString& fileName) const;

    // Where the outputs go; tests give a context without dialogs.
    void setRunContext(const ReportRunContext& cx) { runContext_ = cx; hasRunContext_ = true; }
    // The last run's result (0, or -1).
    int lastResult() const { return lastResult_; }

protected:
    // Fills the memory table; false after showing why not.
    virtual bool prepareData() = 0;
    virtual int reportNumber() const = 0;
    virtual void adjust(ReportDefinition& def) = 0;
    virtual const char* tableName() const = 0;
    virtual void resetOptions();

    void outputClick(QAction* button);
    void showError(const QString& text);
    fb::Attachment* work() const;

    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void storePlacement() const;
    void mnuOpenClick();
    void mnuSaveClick();

    ReportRunContext runContext_;
    bool hasRunContext_ = false;
    int lastResult_ = 0;
};

// "Stanje osnovnih sredstava": the state of the assets on a day.
class TfrmIzvStanjeOS : public TfrmIzvestajOS {
    Q_OBJECT

public:
    explicit TfrmIzvStanjeOS(QWidget* parent = nullptr);
    static void open(QWidget* parent);

    QDateEdit* DateNaDan = nullptr;
    QCheckBox* btnBezNule = nullptr;

    StateOptions options() const;
    // The group columns of the last run (for the Excel export).
    const QStringList& groupColumns() const { return groupColumns_; }
    // Fills the memory table as the outputs do; false after an error was shown.
    bool PrepareReport() { return prepareData(); }

protected:
    bool prepareData() override;
    int reportNumber() const override { return kStateReport; }
    void adjust(ReportDefinition& def) override;
    const char* tableName() const override { return kStateTable; }
    void resetOptions() override;

private:
    QStringList groupColumns_;
};

// "Promet osnovnih sredstava": the documents of a period.
class TfrmIzvPrometOS : public TfrmIzvestajOS {
    Q_OBJECT

public:
    explicit TfrmIzvPrometOS(QWidget* parent = nullptr);
    static void open(QWidget* parent);

    forms::TFrameDatumi* FrameDatumi = nullptr;

    TurnoverOptions options() const;
    bool PrepareReport() { return prepareData(); }

protected:
    bool prepareData() override;
    int reportNumber() const override { return kTurnoverReport; }
    void adjust(ReportDefinition& def) override;
    const char* tableName() const override { return kTurnoverTable; }
    void resetOptions() override;
};

}  // namespace os::reports
