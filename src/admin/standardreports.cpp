/*
 * Reads every .rep definition from the program's resource folder schema/reports, parses each into
 * a stored report and writes it into the configuration database, logging each report's id and file
 * name. The first file that cannot be read or parsed stops the load with an AdminError naming that
 * file; reports written before it are not undone here.
 */
#include "admin/standardreports.h"

#include <QDir>
#include <QFile>

#include "admin/installation.h"
#include "reports/engine/reportsource.h"

namespace os::admin {

void loadStandardReports(fb::Attachment& config, const std::function<void(const std::string&)>& log)
{
    const QDir dir(QStringLiteral(":/schema/reports"));
    // Sorting by QDir::Name makes the load order follow the file names.
    const QStringList files = dir.entryList({QStringLiteral("*.rep")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw AdminError("Ne mogu da procitam " + name.toStdString());
        reports::StoredReport r;
        try {
            r = reports::parseReportSource(QString::fromUtf8(f.readAll()));
        } catch (const reports::ReportSourceError& e) {
            throw AdminError(name.toStdString() + ": " + e.what());
        }
        reports::writeStoredReport(config, r);
        if (log)
            log("Izvestaj " + std::to_string(r.reportId) + " (" + name.toStdString() + ")");
    }
}

}  // namespace os::admin
