#pragma once

// Which definition prints in place of a standard report and how many copies
// (CUST_REPORT of the working database), and the lists the administration
// window shows. No widgets: the window and the tests share it.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fb/value.h"

namespace os::fb {
class Attachment;
class Transaction;
}

namespace os::reports {

// A statement with its parameters by name.
struct BoundSql {
    QString sql;
    std::vector<std::pair<std::string, fb::Value>> params;
};

// The report type filter's entries; the code is the text inside the brackets
// ("" for all, "999" for the others and the untyped ones).
const QStringList& reportTypeEntries();
QString reportTypeCode(const QString& entry);

// The standard reports (REPORTID < 10000) of a type code, narrowed to a
// document kind's report numbers when any are given.
BoundSql standardReportsSql(const QString& typeCode, const std::vector<std::int64_t>& kindReports);

// The non-empty STAMPA, IZVESTAJ_DOK, IZVESTAJ_STAV of a document kind.
std::vector<std::int64_t> kindReportNumbers(fb::Transaction& work, int kind);

// The customised definitions linked to a standard report (:LINKREPID),
// only those of the given customers when the list is not empty.
BoundSql customisedReportsSql(const std::vector<int>& customers);
// "1,2,3" as numbers; anything else in it is left out.
std::vector<int> customerNumbers(const std::string& list);

// One row of CUST_REPORT.
struct ReportChoice {
    std::int64_t reportId = 0;
    std::optional<std::int64_t> custRepId;
    int copies = 1;
};
std::vector<ReportChoice> readReportChoices(fb::Transaction& work);

// Sets the definition printed for a standard report, or the number of
// copies; a standard report without a row gets one (its own definition, one
// copy, for what is not set). False when the stored value was already that.
bool setReportChoice(fb::Transaction& work, std::int64_t reportId, std::int64_t custRepId);
bool setReportCopies(fb::Transaction& work, std::int64_t reportId, int copies);

// The label-grid size of a customised definition: rows and columns both 0
// (or empty) or both above 0.
bool validReportSize(std::optional<std::int64_t> rows, std::optional<std::int64_t> columns);

// The connection string of an alias (ALIAS.STAZA); empty when there is none.
std::optional<std::string> aliasPath(fb::Transaction& config, int aliasId);
// "[12] - Ime" -> 12.
std::optional<int> aliasIdOfEntry(const QString& entry);

// Writes the chosen definitions into another working database: rows that
// differ are changed, missing ones made. Returns the rows written.
int exportReportChoices(fb::Attachment& target, const std::vector<ReportChoice>& choices);

}  // namespace os::reports
