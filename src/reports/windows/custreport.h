#pragma once

#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "forms/pradvetabele.h"
#include "reports/core/customreports.h"

class QAction;
class QComboBox;
class QDockWidget;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;

namespace os::reports {

// "Administracija izvestaja izvestaja": for every standard report the
// definition that prints in its place and the number of copies; below, the
// customised definitions linked to the current one. The choices can be
// copied into the installation's other working databases by the database
// administrator.
class TfrmCustReport : public forms::TpraDveTabele {
    Q_OBJECT

public:
    explicit TfrmCustReport(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmCustReport() override;

    // From the menu: every report type, no document kind.
    static void open(QWidget* parent);
    // For one document kind (the print window's "Izbor drugog izvestaja...").
    static void openForKind(QWidget* parent, int kind);

    db::SqlDataset* qryCustReport = nullptr;  // upper grid, configuration database
    QComboBox* cobTip = nullptr;
    QComboBox* cobVrstaDok = nullptr;          // data: VRDOK, -1 for none
    QPushButton* btnFilter = nullptr;
    QPushButton* sbIzaberiDrugi = nullptr;
    QPushButton* sbIzaberiStandardni = nullptr;
    QPushButton* sbBrojKopija = nullptr;
    QSpinBox* seBrojKopija = nullptr;
    QAction* mnuExportUOstaleAliase = nullptr;
    QDockWidget* dockExport = nullptr;
    QListWidget* chkAliasi = nullptr;
    QPushButton* btnExport = nullptr;
    QMenu* ppmAliasi = nullptr;
    QAction* mnuUkljuciSve = nullptr;
    QAction* mnuIskljuciSve = nullptr;
    QAction* mnuUkljuciIstuGodinu = nullptr;
    QAction* mnuUkljuciIstuFirmu = nullptr;

    bool OpenData() override;
    void OpenDetail() override;

    // The commands; each reports by result whether it wrote.
    bool izaberiDrugi();
    bool izaberiStandardni();
    bool postaviBrojKopija();
    // Shows or hides the export tool window (filling the alias list).
    void showExport(bool show);
    // Copies the shown choices into the checked databases; the number of
    // databases written, -1 when refused or stopped by an error.
    int exportChoices();

    // What CUST_REPORT holds for a standard report, as last read.
    std::optional<ReportChoice> choiceOf(std::int64_t reportId) const;
    // Whether an upper-grid row is drawn bold (its choice is not itself).
    bool rowIsCustomised(int row) const;
    // Whether a lower-grid row is the chosen definition (drawn bold).
    bool rowIsChosen(int row) const;

private:
    bool isAdministrator() const;
    void readChoices();
    void readSizes();
    void refreshUpper();
    void fillKinds();
    void fillAliases();
    std::optional<std::int64_t> currentStandard() const;
    std::optional<std::int64_t> currentCustomised() const;
    // Runs a change of CUST_REPORT in the working database's write
    // transaction; shows a failure.
    bool writeChoice(const std::function<bool(fb::Transaction&)>& change);

    std::map<std::int64_t, ReportChoice> choices_;                              // qryCR
    std::map<std::int64_t, std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> sizes_;  // qryR
};

void registerCustReportWindow();

}  // namespace os::reports
