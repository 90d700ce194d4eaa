#pragma once

// Stored report definitions: the rows of REPORT, COMPONENT and SQLTEXT of the
// configuration database, and the text files under schema/reports/ that
// carry them in the repository (format in schema/reports/README.md).

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace os::fb {
class Attachment;
}

namespace os::reports {

class ReportSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StoredComponent {
    int compType = 0;
    int createOrder = 0;
    QString data;  // one record
};

struct StoredReport {
    int reportId = 0;
    std::optional<int> linkRepId;
    QString title;
    std::vector<StoredComponent> components;  // ordered by COMPTYPE, CREATEORDER
    std::map<int, QString> sql;               // SQLTEXT rows the datasets refer to

    // The record texts in reading order.
    QStringList records() const;
};

// The source text of one definition; throws ReportSourceError naming the line.
StoredReport parseReportSource(const QString& text);
QString writeReportSource(const StoredReport& report);

// SQLTEXT numbers that the dataset records of a definition name.
std::vector<int> referencedSqlIds(const StoredReport& report);

// Reads one definition (no REPORT row and no records: nullopt); with
// withSql, also the SQLTEXT rows its datasets refer to.
std::optional<StoredReport> readStoredReport(fb::Attachment& config, int reportId, bool withSql = false);
// Replaces the definition's REPORT row, its records and its SQLTEXT rows in
// one transaction.
void writeStoredReport(fb::Attachment& config, const StoredReport& report);
std::optional<QString> readSqlText(fb::Attachment& config, int sqlId);

}  // namespace os::reports
