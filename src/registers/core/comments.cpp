/*
 * Builds texts for the comment window of a goods document, which is identified by kind and number:
 * a list of its starred items and a block of its serial numbers. Two existence checks decide
 * whether those tools are offered. Every query runs in the caller's transaction and reads STAVKA
 * or SERBROJ by VRDOK and BRDOK. withSerialNumbers expects the list from documentSerialNumbers,
 * which is sorted by article name, so that equal articles sit next to each other and share one
 * numbered line.
 */
#include "registers/core/comments.h"

#include <QStringList>

#include "fb/statement.h"

namespace os::registers {

namespace {

// Both markers are found with contains, so a marker with other text on the same line still
// matches, and that whole line is removed.
const QString kSerialStart = QStringLiteral("Serijski brojevi:");
const QString kSerialEnd = QStringLiteral(" * kraj serijskih brojeva");

QString textOf(const fb::Value& v)
{
    // A value with no text, such as NULL, yields an empty string.
    return QString::fromStdString(fb::toText(v).value_or(""));
}

// True as soon as the query returns a row; the selected constant itself is never read.
bool exists(fb::Transaction& tr, const char* sql, int kind, std::int64_t number)
{
    return fb::selectValue(tr, sql, {{"VRDOK", std::int64_t{kind}}, {"BRDOK", number}}).has_value();
}

}  // namespace

QString starredItemsComment(fb::Transaction& tr, int kind, std::int64_t number)
{
    fb::Statement st(tr, "SELECT ZVEZDICA FROM STAVKA WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK ORDER BY STAVKAID");
    st.set("VRDOK", std::int64_t{kind});
    st.set("BRDOK", number);
    st.open();
    QStringList seen;
    QString out;
    while (st.fetch()) {
        const QString star = textOf(st.value(0));
        // Blank stars are skipped, and duplicates are compared untrimmed, so "A" and "A " are both
        // listed.
        if (star.trimmed().isEmpty() || seen.contains(star))
            continue;
        seen << star;
        out += star + QStringLiteral(" - \n");
    }
    return out;
}

bool documentHasItems(fb::Transaction& tr, int kind, std::int64_t number)
{
    return exists(tr, "SELECT FIRST 1 1 FROM STAVKA WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK", kind, number);
}

bool documentHasSerialNumbers(fb::Transaction& tr, int kind, std::int64_t number)
{
    return exists(tr, "SELECT FIRST 1 1 FROM SERBROJ WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK", kind, number);
}

std::vector<SerialNumber> documentSerialNumbers(fb::Transaction& tr, int kind, std::int64_t number)
{
    fb::Statement st(tr, "SELECT R.NAZIV, S.SERBROJ FROM SERBROJ S LEFT JOIN ROBA R ON R.ROBAID = S.ROBAID "
                         "WHERE S.VRDOK = :VRDOK AND S.BRDOK = :BRDOK ORDER BY R.NAZIV, S.SERBROJID");
    st.set("VRDOK", std::int64_t{kind});
    st.set("BRDOK", number);
    st.open();
    std::vector<SerialNumber> out;
    while (st.fetch())
        out.push_back({textOf(st.value(0)), textOf(st.value(1))});
    return out;
}

QString withSerialNumbers(const QString& text, const std::vector<SerialNumber>& serials)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype start = -1;
    // Only the first start line counts.
    for (qsizetype i = 0; i < lines.size() && start < 0; ++i)
        if (lines.at(i).contains(kSerialStart))
            start = i;
    if (start >= 0) {
        // The end search begins at the start line itself, so a line holding both markers is
        // removed alone. With no end line, nothing is removed and a second block is appended.
        for (qsizetype end = start; end < lines.size(); ++end) {
            if (lines.at(end).contains(kSerialEnd)) {
                lines.remove(start, end - start + 1);
                break;
            }
        }
    }
    QString out = lines.join(QLatin1Char('\n'));
    // Example: "abc" becomes "abc\n" before the block, while text that is only whitespace is
    // dropped so that the block starts the result.
    if (!out.trimmed().isEmpty() && !out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    else if (out.trimmed().isEmpty())
        out.clear();
    out += kSerialStart;
    QString article;
    int n = 0;
    for (const SerialNumber& s : serials) {
        // Example: (A,1),(A,2),(B,3) gives "\n1. A : 1, 2\n2. B : 3". The check on n makes the
        // first entry open a line even when its article is empty.
        if (n == 0 || s.article != article) {
            article = s.article;
            out += QLatin1Char('\n') + QString::number(++n) + QStringLiteral(". ") + article + QStringLiteral(" : ") +
                   s.serial;
        } else {
            out += QStringLiteral(", ") + s.serial;
        }
    }
    // With no serials the block is just the start line followed by the end marker.
    out += QLatin1Char('\n') + kSerialEnd;
    return out;
}

}  // namespace os::registers
