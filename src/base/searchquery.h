#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The search texts of the list windows read into terms. One reader serves the
// client-side scans, the record filter and the server-side text filter, so a
// text finds the same rows whichever way it is used.

namespace os::base {

enum class SearchJoin { Or, And };

struct SearchTerm {
    QString text;
    // How the term joins the terms before it; the first term's join is Or.
    SearchJoin join = SearchJoin::Or;
    bool operator==(const SearchTerm&) const = default;
};

// The error shown for a quote left open.
QString searchQuoteErrorText();

class SearchQuery {
public:
    // The search-box grammar: words separated by spaces are alternatives, a
    // word with a leading "+" must occur as well, text in double quotes is one
    // term (spaces and "+" included). Empty terms are dropped. A quote left
    // open makes the query invalid.
    static SearchQuery parse(const QString& text);

    // The plain rule of the sort-field search and the record filter: with "+"
    // every piece must occur (a trailing empty piece is ignored, any other
    // empty piece matches nothing), else with a space any piece suffices,
    // else the whole trimmed text is the one term.
    static SearchQuery parsePlain(const QString& text);

    bool isValid() const { return error_.isEmpty(); }
    // searchQuoteErrorText() for an invalid query, else empty.
    const QString& error() const { return error_; }
    const std::vector<SearchTerm>& terms() const { return terms_; }
    bool isEmpty() const { return terms_.empty(); }

    // The terms as alternatives of conjunctions: "And" binds tighter than
    // "Or", as in SQL, so "a +b c" is (a and b) or c.
    std::vector<QStringList> groups() const;

    // A text matches when every term of one group occurs in it, compared in
    // upper case under the current locale. An empty or invalid query and an
    // empty term match nothing.
    bool matches(const QString& text) const;
    // One of the texts matches on its own (all terms of a group in the same text).
    bool matchesAny(const QStringList& texts) const;

    // "ana +\"novi sad\"" -> "ana AND novi sad", for showing what is searched.
    QString describe() const;

private:
    std::vector<SearchTerm> terms_;
    QString error_;
};

// Upper and lower case under the current locale.
QString localeUpper(const QString& text);
QString localeLower(const QString& text);

}  // namespace os::base
