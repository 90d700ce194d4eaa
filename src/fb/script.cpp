/*
 * Splits isql-style scripts into statements by scanning character by character. Quoted text and
 * comments are copied whole through skipQuotedOrComment. A SET TERM at the start of a statement
 * changes the terminator, and each terminator flushes the collected text. Flushed text is trimmed
 * and dropped when it holds only blanks and comments.
 */
#include "fb/script.h"

#include "fb/sqllex.h"

#include <cctype>

namespace os::fb {

namespace {

// Strips leading and trailing whitespace; all-blank input gives an empty string.
std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

// True when s at pos reads SET, whitespace, TERM, whitespace, ignoring case; e.g. "set  term ^ ;"
// matches, but "SET TERMINATOR" does not, because TERM must be followed by whitespace.
bool startsWithSetTerm(std::string_view s, std::size_t pos)
{
    auto word = [&](std::string_view w) {
        for (char c : w) {
            if (pos >= s.size() || std::toupper(static_cast<unsigned char>(s[pos])) != c)
                return false;
            ++pos;
        }
        return true;
    };
    if (!word("SET"))
        return false;
    if (pos >= s.size() || !std::isspace(static_cast<unsigned char>(s[pos])))
        return false;
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos])))
        ++pos;
    return word("TERM") && pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]));
}

// Only comments and blanks?
bool isBlank(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else if (s.substr(i, 2) == "--") {
            const auto e = s.find('\n', i);
            i = e == std::string_view::npos ? s.size() : e + 1;
        } else if (s.substr(i, 2) == "/*") {
            const auto e = s.find("*/", i + 2);
            i = e == std::string_view::npos ? s.size() : e + 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> splitScript(std::string_view script)
{
    std::vector<std::string> out;
    std::string term = ";";
    std::string current;
    std::size_t i = 0;
    const std::size_t n = script.size();
    auto flush = [&] {
        if (!isBlank(current))
            out.push_back(trim(current));
        current.clear();
    };
    while (i < n) {
        const char c = script[i];
        // Quoted text and comments are copied unchanged, so a terminator inside them never ends a
        // statement; SET TERM is honoured only while current holds nothing but blanks and
        // comments.
        if (const std::size_t past = skipQuotedOrComment(script, i); past != i) {
            current.append(script.substr(i, past - i));
            i = past;
        } else if (isBlank(current) && startsWithSetTerm(script, i)) {
            // SET TERM <new> <old-terminator>
            std::size_t j = i + 3;
            // j starts just past SET; after its whitespace, the +4 skips TERM, and the next
            // whitespace run leads to the new terminator.
            while (j < n && std::isspace(static_cast<unsigned char>(script[j])))
                ++j;
            j += 4;
            while (j < n && std::isspace(static_cast<unsigned char>(script[j])))
                ++j;
            // The new terminator runs until whitespace or the old terminator; e.g. with ';'
            // active, "SET TERM ^ ;" gives '^', and later "SET TERM ;^" under '^' gives ';'.
            std::size_t k = j;
            while (k < n && !std::isspace(static_cast<unsigned char>(script[k])) &&
                   script.substr(k, term.size()) != term)
                ++k;
            const std::string next(script.substr(j, k - j));
            const auto end = script.find(term, k);
            // Everything up to and including the old terminator is consumed; without one, the rest
            // of the script is.
            i = end == std::string_view::npos ? n : end + term.size();
            // An empty new terminator leaves the old one in place.
            if (!next.empty())
                term = next;
            // Discards the blanks and comments gathered before SET TERM, so the command itself is
            // never returned.
            current.clear();
        } else if (script.substr(i, term.size()) == term) {
            flush();
            i += term.size();
        } else {
            current.push_back(c);
            ++i;
        }
    }
    // Text after the last terminator is still returned as a statement unless it is blank.
    flush();
    return out;
}

}  // namespace os::fb
