/*
 * Converts stored report definitions between three forms: a line-based source text, the
 * StoredReport structure, and the REPORT, COMPONENT and SQLTEXT rows of a configuration
 * attachment. parseReportSource reads the text, made of "@@" directive lines, record lines and
 * @@SQL ... @@END blocks, and writeReportSource writes it back, refusing any record or SQL text
 * that would not read back the same way. readStoredReport fetches a definition's rows and, on
 * request, the SQL texts named by its dataset records, which referencedSqlIds finds.
 * writeStoredReport replaces the rows in one write transaction. Malformed text raises
 * ReportSourceError carrying the line number.
 */
#include "reports/engine/reportsource.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "reports/engine/conversion.h"

namespace os::reports {

namespace {

// Directive lines start with this; a record never does (records start with
// a component name, or "#" when switched off).
const QString kDirective = QStringLiteral("@@");

// Every parse error goes through here, so each message starts with the 1-based line number; being
// noreturn lets callers go on as if the check had passed.
[[noreturn]] void fail(int line, const QString& what)
{
    throw ReportSourceError(QStringLiteral("red %1: %2").arg(line).arg(what).toStdString());
}

// Trims before parsing, so " 42 " gives 42, while "4x" or an empty value fails, naming the field
// `what` and the line.
int number(const QString& text, int line, const QString& what)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        fail(line, what + QStringLiteral(" nije ceo broj: ") + text.trimmed());
    return v;
}

// Only a string alternative is decoded through decodeRecordBytes; any other alternative, a null
// column included, gives an empty string.
QString blobText(const fb::Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return decodeRecordBytes(QByteArray::fromStdString(*s));
    return {};
}

}  // namespace

// The texts come out in the order the components are held, which after parseReportSource or
// readStoredReport is COMPTYPE, then CREATEORDER.
QStringList StoredReport::records() const
{
    QStringList out;
    for (const auto& c : components)
        out << c.data;
    return out;
}

StoredReport parseReportSource(const QString& text)
{
    StoredReport r;
    bool haveId = false;
    std::optional<int> compType;
    // Records are numbered from 1 for each component type in the order they appear, and the count
    // is shared by all sections of that type: two "@@COMPTYPE 3" sections with two records each
    // give orders 1 to 4.
    std::map<int, int> nextOrder;
    std::optional<int> sqlId;  // inside an @@SQL block
    QStringList sqlLines;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines.at(i);
        // Dropping a trailing CR lets CRLF files parse the same as LF files.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Inside an @@SQL block every line is kept as it stands (untrimmed, with "--" and blank
        // lines) until a line that trims to "@@END". The joined block is then trimmed as a whole,
        // and a second block with an already used SQLID fails.
        if (sqlId) {
            if (line.trimmed() == QLatin1String("@@END")) {
                if (r.sql.count(*sqlId))
                    fail(lineNo, QStringLiteral("SQL %1 je vec zadat").arg(*sqlId));
                r.sql[*sqlId] = sqlLines.join(QLatin1Char('\n')).trimmed();
                sqlId.reset();
                sqlLines.clear();
            } else {
                sqlLines << line;
            }
            continue;
        }
        const QString t = line.trimmed();
        // Blank lines and "--" comment lines are skipped only outside SQL blocks.
        if (t.isEmpty() || t.startsWith(QLatin1String("--")))
            continue;
        if (t.startsWith(kDirective)) {
            const qsizetype sp = t.indexOf(QLatin1Char(' '));
            // The key is the text between "@@" and the first space, upper-cased, and the value is
            // the trimmed rest. For example, "@@title Sales" gives TITLE and "Sales"; with no
            // space, the whole rest is the key and the value is empty.
            const QString key = t.mid(2, sp < 0 ? -1 : sp - 2).toUpper();
            const QString value = sp < 0 ? QString() : t.mid(sp + 1).trimmed();
            if (key == QLatin1String("REPORT")) {
                // Only REPORT is limited to one line. A repeated LINKREPID or TITLE overwrites the
                // earlier one, and each COMPTYPE switches the type used by the records after it.
                if (haveId)
                    fail(lineNo, QStringLiteral("@@REPORT je vec zadat"));
                r.reportId = number(value, lineNo, QStringLiteral("REPORTID"));
                haveId = true;
            } else if (key == QLatin1String("LINKREPID")) {
                r.linkRepId = number(value, lineNo, QStringLiteral("LINKREPID"));
            } else if (key == QLatin1String("TITLE")) {
                r.title = value;
            } else if (key == QLatin1String("COMPTYPE")) {
                compType = number(value, lineNo, QStringLiteral("COMPTYPE"));
            } else if (key == QLatin1String("SQL")) {
                sqlId = number(value, lineNo, QStringLiteral("SQLID"));
                if (*sqlId < 0)
                    fail(lineNo, QStringLiteral("SQLID mora biti >= 0"));
            } else {
                fail(lineNo, QStringLiteral("nepoznata direktiva ") + t.left(sp < 0 ? t.size() : sp));
            }
            continue;
        }
        // Any record before both @@REPORT and @@COMPTYPE fails; the record keeps its trimmed text,
        // including a leading "#" that switches it off.
        if (!haveId)
            fail(lineNo, QStringLiteral("zapis pre @@REPORT"));
        if (!compType)
            fail(lineNo, QStringLiteral("zapis pre @@COMPTYPE"));
        r.components.push_back({*compType, ++nextOrder[*compType], t});
    }
    if (sqlId)
        fail(lines.size(), QStringLiteral("@@SQL %1 nije zatvoren sa @@END").arg(*sqlId));
    if (!haveId)
        fail(1, QStringLiteral("nedostaje @@REPORT"));
    // Sorting by type, then order, gives the same order readStoredReport returns. A text with
    // "@@COMPTYPE 5" before "@@COMPTYPE 2" still yields the type 2 records first.
    std::stable_sort(r.components.begin(), r.components.end(), [](const auto& a, const auto& b) {
        return a.compType != b.compType ? a.compType < b.compType : a.createOrder < b.createOrder;
    });
    return r;
}

// Writes the header directives, omitting LINKREPID when absent and TITLE when empty. Then come the
// records, with a @@COMPTYPE line whenever the type differs from the previous record's, and
// finally each SQL block in ascending id order.
QString writeReportSource(const StoredReport& report)
{
    QString out;
    out += QStringLiteral("@@REPORT %1\n").arg(report.reportId);
    if (report.linkRepId)
        out += QStringLiteral("@@LINKREPID %1\n").arg(*report.linkRepId);
    if (!report.title.isEmpty())
        out += QStringLiteral("@@TITLE %1\n").arg(report.title);
    std::optional<int> type;
    for (const auto& c : report.components) {
        const QString rec = c.data.trimmed();
        // A record that spans lines, is empty, or starts like a directive or a comment is refused,
        // because parseReportSource would read it differently or not at all.
        if (rec.contains(QLatin1Char('\n')) || rec.contains(QLatin1Char('\r')))
            throw ReportSourceError(QStringLiteral("zapis %1/%2 ima vise redova").arg(c.compType).arg(c.createOrder)
                                        .toStdString());
        if (rec.isEmpty() || rec.startsWith(kDirective) || rec.startsWith(QLatin1String("--")))
            throw ReportSourceError(
                QStringLiteral("zapis %1/%2 se ne moze zapisati kao red").arg(c.compType).arg(c.createOrder)
                    .toStdString());
        // `type` starts empty, so the first record always gets a @@COMPTYPE line; unsorted records
        // just repeat the directive, which the parser accepts.
        if (type != c.compType) {
            out += QStringLiteral("@@COMPTYPE %1\n").arg(c.compType);
            type = c.compType;
        }
        out += rec + QLatin1Char('\n');
    }
    for (const auto& [id, sql] : report.sql) {
        // Any SQL line trimming to "@@END" would close the block early on reading, so the whole
        // write is refused.
        const QStringList sqlLines = sql.split(QLatin1Char('\n'));
        for (const QString& l : sqlLines)
            if (l.trimmed() == QLatin1String("@@END"))
                throw ReportSourceError(QStringLiteral("SQL %1 sadrzi red @@END").arg(id).toStdString());
        out += QStringLiteral("@@SQL %1\n").arg(id) + sql + QStringLiteral("\n@@END\n");
    }
    return out;
}

std::vector<int> referencedSqlIds(const StoredReport& report)
{
    // Matches a record whose first parenthesised word is TpFIBDataSet or TQuery, followed by "=",
    // a number and "[". For example, "Q1(TQuery)= 12 [" yields 12.
    static const QRegularExpression dataset(
        QStringLiteral("^[^(]*\\((TpFIBDataSet|TQuery)\\)=\\s*(\\d+)\\s*\\["));
    // The set drops repeated ids and returns them in ascending order.
    std::set<int> ids;
    for (const auto& c : report.components) {
        const QString rec = c.data.trimmed();
        // Records starting with "#" are switched off, so their SQL is not counted.
        if (rec.startsWith(QLatin1Char('#')))
            continue;
        if (const auto m = dataset.match(rec); m.hasMatch())
            ids.insert(m.captured(2).toInt());
    }
    return {ids.begin(), ids.end()};
}

// Uses one read transaction per call; nullopt only when no SQLTEXT row has that id, while a TEXT
// that is not a string gives an empty text.
std::optional<QString> readSqlText(fb::Attachment& config, int sqlId)
{
    auto tr = config.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT TEXT FROM SQLTEXT WHERE SQLID = :ID");
    st.set("ID", std::int64_t{sqlId});
    st.open();
    std::optional<QString> out;
    if (st.fetch())
        out = blobText(st.value(0));
    st.close();
    tr.commit();
    return out;
}

std::optional<StoredReport> readStoredReport(fb::Attachment& config, int reportId, bool withSql)
{
    StoredReport r;
    r.reportId = reportId;
    bool found = false;
    {
        auto tr = config.start(fb::TxMode::Read);
        fb::Statement rep(tr, "SELECT LINKREPID, TITLE FROM REPORT WHERE REPORTID = :ID");
        rep.set("ID", std::int64_t{reportId});
        rep.open();
        if (rep.fetch()) {
            found = true;
            // A null LINKREPID leaves linkRepId empty, and a null TITLE gives an empty title.
            if (auto l = rep.getInt("LINKREPID"))
                r.linkRepId = static_cast<int>(*l);
            r.title = QString::fromStdString(rep.getText("TITLE").value_or(""));
        }
        rep.close();
        fb::Statement comp(tr,
                           "SELECT COMPTYPE, CREATEORDER, DATA FROM COMPONENT WHERE REPORTID = :ID "
                           "ORDER BY COMPTYPE, CREATEORDER");
        comp.set("ID", std::int64_t{reportId});
        comp.open();
        while (comp.fetch()) {
            // Null COMPTYPE or CREATEORDER values become 0.
            r.components.push_back({static_cast<int>(comp.getInt("COMPTYPE").value_or(0)),
                                    static_cast<int>(comp.getInt("CREATEORDER").value_or(0)),
                                    blobText(comp.value("DATA")).trimmed()});
        }
        comp.close();
        tr.commit();
    }
    // A definition with components but no REPORT row is still returned, with an empty title and no
    // link.
    if (!found && r.components.empty())
        return std::nullopt;
    // SQL texts are read only after the component transaction has committed, each in its own
    // transaction; ids with no SQLTEXT row are left out of r.sql.
    if (withSql)
        for (int id : referencedSqlIds(r))
            if (auto sql = readSqlText(config, id))
                r.sql[id] = *sql;
    return r;
}

void writeStoredReport(fb::Attachment& config, const StoredReport& report)
{
    auto tr = config.start(fb::TxMode::Write);
    try {
        fb::Statement(tr,
                      "UPDATE OR INSERT INTO REPORT (REPORTID, LINKREPID, TITLE) VALUES (:ID, :LINK, :TITLE) "
                      "MATCHING (REPORTID)")
            .set("ID", std::int64_t{report.reportId})
            .set("LINK", report.linkRepId ? fb::Value(std::int64_t{*report.linkRepId}) : fb::Value())
            .set("TITLE", report.title.isEmpty() ? fb::Value() : fb::Value(report.title.toStdString()))
            .execute();
        // All COMPONENT rows of the report are deleted before the inserts, so records missing from
        // `report` disappear. SQLTEXT rows are only upserted, so ids no longer in report.sql keep
        // their old rows.
        fb::Statement(tr, "DELETE FROM COMPONENT WHERE REPORTID = :ID")
            .set("ID", std::int64_t{report.reportId})
            .execute();
        for (const auto& c : report.components) {
            fb::Statement(tr,
                          "INSERT INTO COMPONENT (REPORTID, COMPTYPE, CREATEORDER, DATA) "
                          "VALUES (:ID, :TYPE, :ORD, :DATA)")
                .set("ID", std::int64_t{report.reportId})
                .set("TYPE", std::int64_t{c.compType})
                .set("ORD", std::int64_t{c.createOrder})
                .set("DATA", c.data.toStdString())
                .execute();
        }
        for (const auto& [id, sql] : report.sql) {
            fb::Statement(tr, "UPDATE OR INSERT INTO SQLTEXT (SQLID, TEXT) VALUES (:ID, :TEXT) MATCHING (SQLID)")
                .set("ID", std::int64_t{id})
                .set("TEXT", sql.toStdString())
                .execute();
        }
        tr.commit();
    } catch (...) {
        tr.rollback();
        throw;
    }
}

}  // namespace os::reports
