/*
 * Finds the end of quoted strings, quoted identifiers and comments in SQL text, and quotes
 * identifiers by doubling inner quotes.
 */
#include "fb/sqllex.h"

#include <algorithm>

namespace os::fb {

std::size_t skipQuotedOrComment(std::string_view sql, std::size_t i)
{
    const std::size_t n = sql.size();
    if (i >= n)
        return i;
    const char c = sql[i];
    if (c == '\'' || c == '"') {
        std::size_t j = i + 1;
        while (j < n) {
            if (sql[j] == c) {
                if (j + 1 < n && sql[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        // An unterminated quote stops at n rather than past it.
        return std::min(j + 1, n);
    }
    if (sql.substr(i, 2) == "--") {
        const auto e = sql.find('\n', i);
        // A line comment ends at its newline, which is left for the caller to read.
        return e == std::string_view::npos ? n : e;
    }
    if (sql.substr(i, 2) == "/*") {
        const auto e = sql.find("*/", i + 2);
        return e == std::string_view::npos ? n : e + 2;
    }
    return i;
}

// E.g. a"b becomes "a""b".
std::string quoteIdentifier(std::string_view name)
{
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

}  // namespace os::fb
