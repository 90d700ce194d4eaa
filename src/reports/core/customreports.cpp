/*
 * Builds the SQL that lists stored reports, and reads and writes, per standard report, the chosen
 * customised report and the number of copies kept in CUST_REPORT. SQL is returned as BoundSql text
 * plus named parameters, with IN lists bound through generated names R0, R1, … or C0, C1, …. The
 * CUST_REPORT functions work inside the caller's transaction and leave the commit to the caller;
 * exportReportChoices opens and commits its own write transaction on the target attachment. Small
 * parsers read bracketed codes and alias numbers from list entries.
 */
#include "reports/core/customreports.h"

#include <QRegularExpression>

#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::reports {

namespace {

// Base query; standardReportsSql appends the where clause and the ordering.
constexpr const char* kStandardSelect = "select R.REPORTID, R.TITLE, R.DESCRIPTION, R.TIPEID\nfrom REPORT R\n";

// A stored CUST_REPORT row: the customised report may be null, and copies falls back to 1 when the
// column is null.
struct StoredChoice {
    std::optional<std::int64_t> custRepId;
    std::int64_t copies = 1;
};

// Reads only the first row for the report; nullopt means no row is stored yet.
std::optional<StoredChoice> storedChoice(fb::Transaction& work, std::int64_t reportId)
{
    fb::Statement st(work, "SELECT CUST_REPID, BROJ_KOPIJA FROM CUST_REPORT WHERE REPORTID = :REPORTID");
    st.set("REPORTID", reportId);
    st.open();
    if (!st.fetch())
        return std::nullopt;
    StoredChoice c{st.getInt("CUST_REPID"), st.getInt("BROJ_KOPIJA").value_or(1)};
    st.close();
    return c;
}

void insertChoice(fb::Transaction& work, std::int64_t reportId, std::int64_t custRepId, std::int64_t copies)
{
    fb::Statement st(work, "INSERT INTO CUST_REPORT (REPORTID, CUST_REPID, BROJ_KOPIJA) "
                           "VALUES (:REPORTID, :CUST_REPID, :BROJ_KOPIJA)");
    st.set("REPORTID", reportId);
    st.set("CUST_REPID", custRepId);
    st.set("BROJ_KOPIJA", copies);
    st.execute();
}

}  // namespace

// Each entry carries its type code in brackets, which reportTypeCode reads back; the first entry's
// blank brackets give an empty code, meaning all types.
const QStringList& reportTypeEntries()
{
    static const QStringList entries = {
        QStringLiteral("[  ] - Svi izvestaji"),          QStringLiteral("[   1] - Komercijalno - VP"),
        QStringLiteral("[ 10] - Komercijalno - MP"),     QStringLiteral("[ 11] - Komercijalno - ostali"),
        QStringLiteral("[   0] - Finansijsko"),          QStringLiteral("[   2] - Osnovna sredstva"),
        QStringLiteral("[   3] - Plate"),                QStringLiteral("[   9] - Proizvodnja"),
        QStringLiteral("[ 16] - Servis"),                QStringLiteral("[ 90] - Specificni"),
        QStringLiteral("[999] - Ostalo")};
    return entries;
}

// "[ 10] - Komercijalno - MP" gives "10", and "[  ] - Svi izvestaji" gives an empty code; text
// with no brackets, or "]" before "[", also gives an empty code.
QString reportTypeCode(const QString& entry)
{
    const int open = entry.indexOf(QLatin1Char('['));
    const int close = entry.indexOf(QLatin1Char(']'));
    if (open < 0 || close < open)
        return {};
    return entry.mid(open + 1, close - open - 1).trimmed();
}

// An empty or non-numeric code keeps only REPORTID < 10000; code 999 also admits a null TIPEID;
// any other number must match TIPEID. kindReports {5, 7} then appends " and REPORTID in (:R0,
// :R1)" and binds both values.
BoundSql standardReportsSql(const QString& typeCode, const std::vector<std::int64_t>& kindReports)
{
    BoundSql out;
    QString where;
    bool numeric = false;
    const int code = typeCode.toInt(&numeric);
    if (typeCode.isEmpty() || !numeric) {
        where = QStringLiteral(" REPORTID < 10000");
    } else if (code == 999) {
        where = QStringLiteral("((TIPEID = :TIPEID) or (TIPEID is NULL)) AND REPORTID < 10000");
        out.params.emplace_back("TIPEID", fb::Value{std::int64_t{code}});
    } else {
        where = QStringLiteral("TIPEID = :TIPEID AND REPORTID < 10000");
        out.params.emplace_back("TIPEID", fb::Value{std::int64_t{code}});
    }
    if (!kindReports.empty()) {
        QStringList names;
        for (std::size_t i = 0; i < kindReports.size(); ++i) {
            const std::string name = "R" + std::to_string(i);
            names << QLatin1Char(':') + QString::fromStdString(name);
            out.params.emplace_back(name, fb::Value{kindReports[i]});
        }
        where += QStringLiteral(" and REPORTID in (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    out.sql = QString::fromLatin1(kStandardSelect) + QStringLiteral("where ") + where +
              QStringLiteral("\norder by R.REPORTID");
    return out;
}

// Returns the non-null values of the three columns in their order; when the kind has no row the
// list is empty and standardReportsSql adds no IN clause.
std::vector<std::int64_t> kindReportNumbers(fb::Transaction& work, int kind)
{
    std::vector<std::int64_t> out;
    fb::Statement st(work, "SELECT STAMPA, IZVESTAJ_DOK, IZVESTAJ_STAV FROM VRSTADOK WHERE VRDOK = :VRDOK");
    st.set("VRDOK", std::int64_t{kind});
    st.open();
    if (st.fetch())
        for (std::size_t c = 0; c < 3; ++c)
            if (auto v = fb::toInt(st.value(c)))
                out.push_back(*v);
    st.close();
    return out;
}

// params holds only the customer names, so the caller must bind LINKREPID itself; with no
// customers every linked report is listed.
BoundSql customisedReportsSql(const std::vector<int>& customers)
{
    BoundSql out;
    out.sql = QStringLiteral("select REPORTID, TITLE, DESCRIPTION, BROJ_REDOVA, BROJ_KOLONA\nfrom REPORT\n"
                             "where LINKREPID = :LINKREPID\n");
    if (!customers.empty()) {
        QStringList names;
        for (std::size_t i = 0; i < customers.size(); ++i) {
            const std::string name = "C" + std::to_string(i);
            names << QLatin1Char(':') + QString::fromStdString(name);
            out.params.emplace_back(name, fb::Value{std::int64_t{customers[i]}});
        }
        out.sql += QStringLiteral(" and CUST_ID in (") + names.join(QStringLiteral(", ")) + QStringLiteral(")\n");
    }
    out.sql += QStringLiteral("order by REPORTID");
    return out;
}

// "3, x,,12" gives {3, 12}; empty parts are skipped and parts that are not whole numbers are
// dropped.
std::vector<int> customerNumbers(const std::string& list)
{
    std::vector<int> out;
    for (const QString& part : QString::fromStdString(list).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok)
            out.push_back(n);
    }
    return out;
}

// A null REPORTID reads as 0 and null copies as 1; the customised report stays optional.
std::vector<ReportChoice> readReportChoices(fb::Transaction& work)
{
    std::vector<ReportChoice> out;
    fb::Statement st(work, "select REPORTID, CUST_REPID, BROJ_KOPIJA from CUST_REPORT");
    st.open();
    while (st.fetch())
        out.push_back({st.getInt("REPORTID").value_or(0), st.getInt("CUST_REPID"),
                       static_cast<int>(st.getInt("BROJ_KOPIJA").value_or(1))});
    st.close();
    return out;
}

// Returns whether a row was inserted or changed; a new row starts with 1 copy, and an unchanged
// choice writes nothing.
bool setReportChoice(fb::Transaction& work, std::int64_t reportId, std::int64_t custRepId)
{
    const auto stored = storedChoice(work, reportId);
    if (!stored) {
        insertChoice(work, reportId, custRepId, 1);
        return true;
    }
    if (stored->custRepId == custRepId)
        return false;
    fb::Statement st(work, "UPDATE CUST_REPORT SET CUST_REPID = :CUST_REPID WHERE REPORTID = :REPORTID");
    st.set("CUST_REPID", custRepId);
    st.set("REPORTID", reportId);
    st.execute();
    return true;
}

// With no stored row, the new row uses the report itself as its customised report along with the
// given copies.
bool setReportCopies(fb::Transaction& work, std::int64_t reportId, int copies)
{
    const auto stored = storedChoice(work, reportId);
    if (!stored) {
        insertChoice(work, reportId, reportId, copies);
        return true;
    }
    if (stored->copies == copies)
        return false;
    fb::Statement st(work, "UPDATE CUST_REPORT SET BROJ_KOPIJA = :BROJ_KOPIJA WHERE REPORTID = :REPORTID");
    st.set("BROJ_KOPIJA", std::int64_t{copies});
    st.set("REPORTID", reportId);
    st.execute();
    return true;
}

// Both sizes absent or 0, or both above 0; rows 10 with columns 0 fails, and so does any negative
// size.
bool validReportSize(std::optional<std::int64_t> rows, std::optional<std::int64_t> columns)
{
    const std::int64_t r = rows.value_or(0);
    const std::int64_t c = columns.value_or(0);
    return (r == 0 && c == 0) || (r > 0 && c > 0);
}

// No row, a null path or a path of only spaces all give nullopt; any other path comes back
// trimmed.
std::optional<std::string> aliasPath(fb::Transaction& config, int aliasId)
{
    fb::Statement st(config, "SELECT STAZA FROM ALIAS WHERE ID = :ID");
    st.set("ID", std::int64_t{aliasId});
    st.open();
    std::optional<std::string> path;
    if (st.fetch())
        path = st.getText("STAZA");
    st.close();
    if (path) {
        const QString trimmed = QString::fromStdString(*path).trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        return trimmed.toStdString();
    }
    return path;
}

// " [ -3 ] x" gives -3; the entry must begin with the bracketed number, apart from leading spaces.
std::optional<int> aliasIdOfEntry(const QString& entry)
{
    static const QRegularExpression re(QStringLiteral("^\\s*\\[\\s*(-?\\d+)\\s*\\]"));
    const auto m = re.match(entry);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// Only the customised-report choice is exported; entries without one are skipped, and new rows get
// 1 copy through setReportChoice. The count covers inserted or changed rows only, and all of them
// are committed together at the end.
int exportReportChoices(fb::Attachment& target, const std::vector<ReportChoice>& choices)
{
    fb::Transaction tr(target, fb::TxMode::Write);
    int written = 0;
    for (const ReportChoice& c : choices) {
        if (!c.custRepId)
            continue;
        if (setReportChoice(tr, c.reportId, *c.custRepId))
            ++written;
    }
    tr.commit();
    return written;
}

}  // namespace os::reports
