/*
 * Builds the run options of the ID card report for one person, and a shortcut that writes the card
 * as a PDF. idCardRun binds the person id to the card's dataset and installs a fill step that
 * rebinds the code control. writeIdCardPdf reuses those options, adds only the output file and
 * hands them to RunReport.
 */
#include "reports/core/idcard.h"

namespace os::reports {

namespace {

const QString kDataset = QStringLiteral("qryZapIDKartica");

}  // namespace

ReportRunOptions idCardRun(int zapid, ReportMode mode)
{
    ReportRunOptions o;
    o.reportNumber = kIdCardReport;
    o.mode = mode;
    AddReportParameter(o.params, kDataset, QStringLiteral("ZAPID"), QStringLiteral("I"), zapid);
    o.fill = [](ReportDefinition& def) {
        // A code control with a fixed text prints the signature of the row.
        ControlDef* code = def.findControl(QStringLiteral("QRBarCode"));
        // Nothing changes when the control is missing, is some other kind, or is already a
        // data-bound code with a field of its own.
        if (!code || (code->cls != ControlClass::BarCode && code->cls != ControlClass::DBBarCode) ||
            (code->cls == ControlClass::DBBarCode && code->data.isSet()))
            return;
        code->cls = ControlClass::DBBarCode;
        code->data = DataLink{ComponentRef{QString(), kDataset}, QStringLiteral("EL_POTPIS")};
    };
    return o;
}

int writeIdCardPdf(ReportRunContext& context, int zapid, const QString& file, ReportRunInfo* info)
{
    ReportRunOptions o = idCardRun(zapid, ReportMode::Pdf);
    o.outputFile = file;
    return RunReport(context, o, info);
}

}  // namespace os::reports
