#pragma once

// A person's ID card: stored report 624 over the person's row of the
// configuration database. No widgets: the persons' windows preview it, the
// tests and os-admin write it to a file.

#include <QString>

#include "reports/engine/reportrunner.h"

namespace os::reports {

inline constexpr int kIdCardReport = 624;

// The run of the card for one person: the person's id as the parameter of
// "qryZapIDKartica", and a stored code control "QRBarCode" fed from the
// person's electronic signature (customised copies may keep it unbound).
ReportRunOptions idCardRun(int zapid, ReportMode mode);

// The card as a PDF file; the runner's result (0, or -1 when it failed).
int writeIdCardPdf(ReportRunContext& context, int zapid, const QString& file, ReportRunInfo* info = nullptr);

}  // namespace os::reports
