/*
 * SearchQuery reads search texts into terms, each joined to the previous one by Or or And.
 * groups() splits the terms at each Or into conjunctions. matches() accepts a text containing
 * every term of one group, compared in locale upper case. Two readers build the terms: parse()
 * with quotes and "+", and parsePlain() splitting on "+" or spaces.
 */
#include "base/searchquery.h"

#include <QLocale>

namespace os::base {

QString searchQuoteErrorText()
{
    return QStringLiteral("Pogresno formatirani podaci za pretrazivanje:\n\rNezatvoreni znaci navoda! ");
}

QString localeUpper(const QString& text)
{
    return QLocale().toUpper(text);
}

QString localeLower(const QString& text)
{
    return QLocale().toLower(text);
}

SearchQuery SearchQuery::parse(const QString& text)
{
    SearchQuery q;
    QString current;
    bool plus = false;      // the current term was started by "+"
    bool inQuotes = false;

    // Finishes the pending term: the first term is Or, and a later one is And only if "+" started
    // it.
    auto close = [&] {
        const QString t = current.trimmed();
        if (!t.isEmpty())
            q.terms_.push_back({t, q.terms_.empty() || !plus ? SearchJoin::Or : SearchJoin::And});
        current.clear();
        plus = false;
    };

    for (const QChar c : text.trimmed()) {
        // Only a closing quote ends a term. Text just before an opening quote joins the quoted
        // term: ab"cd" gives "abcd".
        if (c == u'"') {
            if (inQuotes)
                close();
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            current += c;
        } else if (c == u' ') {
            // Runs of spaces and the space after a lone "+" start nothing.
            if (current.trimmed().isEmpty())
                continue;
            close();
        } else if (c == u'+') {
            // Repeated "+" with nothing between counts once: "a ++b" gives a, then b with And.
            if (plus && current.trimmed().isEmpty())
                continue;
            close();
            plus = true;
        } else {
            current += c;
        }
    }
    // An open quote discards every term read so far, leaving only the error.
    if (inQuotes) {
        q.terms_.clear();
        q.error_ = searchQuoteErrorText();
        return q;
    }
    // "a +b c" ends as a (Or), b (And), c (Or), i.e. groups [a, b] and [c].
    close();
    return q;
}

SearchQuery SearchQuery::parsePlain(const QString& text)
{
    SearchQuery q;
    const QString s = text.trimmed();
    if (s.isEmpty())
        return q;
    if (s.contains(u'+')) {
        // Spaces inside pieces are kept: "ana + novi sad" gives "ana" and "novi sad". "a++b" keeps
        // an empty middle piece.
        QStringList pieces = s.split(u'+');
        if (pieces.size() > 1 && pieces.last().trimmed().isEmpty())
            pieces.removeLast();
        for (const QString& piece : pieces)
            q.terms_.push_back({piece.trimmed(), q.terms_.empty() ? SearchJoin::Or : SearchJoin::And});
        return q;
    }
    const QStringList pieces = s.split(u' ', Qt::SkipEmptyParts);
    for (const QString& piece : pieces)
        q.terms_.push_back({piece.trimmed(), SearchJoin::Or});
    return q;
}

std::vector<QStringList> SearchQuery::groups() const
{
    std::vector<QStringList> out;
    for (const SearchTerm& t : terms_) {
        // Each Or term opens a new group, and an And term extends the current one.
        if (out.empty() || t.join == SearchJoin::Or)
            out.emplace_back();
        out.back() << t.text;
    }
    return out;
}

bool SearchQuery::matches(const QString& text) const
{
    if (!isValid() || terms_.empty())
        return false;
    const QString upper = localeUpper(text);
    for (const QStringList& group : groups()) {
        bool all = true;
        for (const QString& term : group) {
            // One missing term fails the group; the next group is tried.
            if (term.isEmpty() || !upper.contains(localeUpper(term))) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

bool SearchQuery::matchesAny(const QStringList& texts) const
{
    for (const QString& t : texts)
        if (matches(t))
            return true;
    return false;
}

QString SearchQuery::describe() const
{
    QString out;
    for (const SearchTerm& t : terms_) {
        if (!out.isEmpty())
            out += t.join == SearchJoin::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        // Quotes are not restored, so a quoted term reads like separate words.
        out += t.text;
    }
    return out;
}

}  // namespace os::base
