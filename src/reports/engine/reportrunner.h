#pragma once

// Running a stored report: choosing the definition (customised copies), building
// it, letting the caller adjust it, binding parameters, opening datasets and
// sending the pages to a printer, a preview, a text or a PDF file.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "reports/engine/definition.h"
#include "reports/engine/definitionhandlers.h"

namespace os::fb {
class Attachment;
}
namespace os::db {
class Dataset;
class MessageSink;
}

namespace os::platform {
class Settings;
}

namespace os::reports {

class ReportEngine;

// One query parameter a caller passes: the dataset's component name, the
// parameter's name, a type letter ("I" integer, "S" text, "D" date-time) and
// the value; a null value clears the parameter.
struct ReportParameter {
    QString component;
    QString name;
    QString type;
    QVariant value;
};
using ReportParameters = std::vector<ReportParameter>;

int AddReportParameter(ReportParameters& list, const QString& component, const QString& name, const QString& type,
                       const QVariant& value);

enum class ReportMode { Print = 0, Preview = 1, Text = 2, Pdf = 3 };

// What printing and showing need from the window system. The report windows
// give one that opens the preview window and the print and save dialogs; a
// machine with no printer answers false to defaultPrinterAvailable().
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual bool defaultPrinterAvailable() = 0;
    // Shows the pages; returns the printer selected in the preview (to be
    // remembered), empty when none.
    virtual QString preview(ReportEngine& engine, const QString& title, const QString& printer, int copies) = 0;
    // Prints. With ask, the print dialog (printer, page range, copies preset)
    // comes first. Returns the printer used; nullopt when cancelled or failed.
    virtual std::optional<QString> print(ReportEngine& engine, const QString& printer, int copies, bool ask) = 0;
    // A save dialog; empty when cancelled.
    virtual QString askSaveFile(const QString& title, const QString& defaultSuffix, const QString& fileName,
                                const QString& filter) = 0;
    virtual void setWaitCursor(bool /*on*/) {}
};

// Where a run reads from and reports to.
struct ReportRunContext {
    fb::Attachment* config = nullptr;  // REPORT, COMPONENT, SQLTEXT
    fb::Attachment* work = nullptr;    // CUST_REPORT, PARAMETRI, NEW_STAMPAID, the report data
    db::MessageSink* messages = nullptr;
    platform::Settings* settings = nullptr;  // printer memory and the saved-prints folder; none: both off
    ReportOutput* output = nullptr;    // none: no printer, no preview, no dialogs
    // The installation's report folder: the only place SQL files and pictures
    // named in definitions are read from.
    QString reportFolder;
    // Handlers windows registered by name.
    const ReportHandlers* handlers = nullptr;
    // Datasets outside the report, by "Owner.Name" (the caller's tables).
    std::map<QString, db::Dataset*> externalDatasets;
    // Warnings of every run are appended here when set.
    QString warningLog;
};

struct ReportRunOptions {
    int reportNumber = 0;
    ReportMode mode = ReportMode::Preview;
    ReportParameters params;
    bool cancelled = false;  // the document is cancelled: the "storno" background
    bool ask = false;        // the print dialog or the save dialog
    QString callerName;      // replaces "Caller" in references
    std::function<void(ReportDefinition&)> fill;  // the caller's adjusting step
    bool openDatasets = true;
    QString outputFile;  // Text and Pdf without asking
};

// What one run did, for callers that want to know.
struct ReportRunInfo {
    int definition = -1;  // the definition built
    int copies = 1;
    int pages = 0;
    QString savedFile;  // Print with a saved-prints folder
    QStringList warnings;
};

class ReportRunner {
public:
    explicit ReportRunner(ReportRunContext context);
    ~ReportRunner();

    // 0, or -1 when no default printer is available (printing) or building
    // or output failed.
    int run(const ReportRunOptions& options, ReportRunInfo* info = nullptr);

    // Every warning of every run of this runner, in order.
    const QStringList& warnings() const { return warnings_; }

    // A file name from a definition inside `folder`: no separators, no "..",
    // and its canonical path inside the folder's. Empty when refused.
    static QString fileInsideFolder(const QString& folder, const QString& name);

private:
    struct Run;
    ReportRunContext cx_;
    QStringList warnings_;
};

// Adds the cancelled-document image "Storno_img" (460 x 250 pixels, centred
// on the page) and makes it the page's background; `picture` is a file of
// the report folder or empty (no picture).
void StornoImage(ReportDefinition& def, const QString& picture);

// Every warning of every run in this program, in order; nothing empties it.
const QStringList& ReportWarnings();

int RunReport(ReportRunContext& context, const ReportRunOptions& options, ReportRunInfo* info = nullptr);
int PrintReport(ReportRunContext& context, ReportRunOptions options, ReportRunInfo* info = nullptr);
int PreviewReport(ReportRunContext& context, ReportRunOptions options, ReportRunInfo* info = nullptr);
int ExportReportText(ReportRunContext& context, ReportRunOptions options, ReportRunInfo* info = nullptr);

}  // namespace os::reports
