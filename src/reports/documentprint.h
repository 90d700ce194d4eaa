#pragma once

// Printing one asset document through its stored report: which report a kind
// prints, the parameters, and the adjusting step that narrows and orders the
// report's items ("qryStav") and sets its groups and titles.

#include <QString>

#include <cstdint>
#include <optional>

#include "reports/engine/reportrunner.h"

namespace os::reports {

// The asset attributes the items may be narrowed by; an empty key (or no
// number) is no condition. The texts are what the user saw, for the title.
struct DocumentPrintFilter {
    QString orgJed, amg, amgp, grupa;
    std::optional<std::int64_t> podgrupa, lokacija, zapid;
    QString orgJedText, amgText, amgpText, grupaText, podgrupaText, lokacijaText, zapText;

    bool any() const;
};

struct DocumentPrintOptions {
    int kind = 0;
    std::int64_t number = 0;
    DocumentPrintFilter filter;
    bool onlyDepreciated = false;  // "Samo OS koja imaju amortizaciju" (kind 208)
    int grouping = 0;              // 0 none, 1 unit, 2 book group, 3 tax group, 4 group, 5 group and subgroup
    int sort = 1;                  // 0 none, 1 inventory number, 2 name
    bool dayMode = false;          // "mesec_dan" is not 0
    QString clerk;                 // who made the document, for the signature line
};

// The report a kind prints when none is chosen; -1: nothing prints.
int defaultDocumentReport(int kind);

// "os.grupaid, os.podgrupa, os.naziv" and the like; empty: keep the order.
QString documentOrderText(int grouping, int sort);

// "<org.jedinica: X><amort.grupa: Y>..." of the set filters.
QString documentFilterTitle(const DocumentPrintFilter& filter);

// VRDOK and BRDOK of "qryStav", then the filter values its conditions use.
ReportParameters documentReportParameters(const DocumentPrintOptions& options);

// The group bands QRGroup/QRFooter and QRGroup2/QRFooter2 and their texts
// for a grouping index; fieldPrefix goes before the first group's column.
void setReportGroups(ReportDefinition& def, int grouping, const QString& fieldPrefix);

// The adjusting step of a document printout. False (with the reason) when
// the report has no "qryStav" to narrow; nothing should print then.
bool prepareDocumentReport(ReportDefinition& def, const DocumentPrintOptions& options, QString* error = nullptr);

}  // namespace os::reports
