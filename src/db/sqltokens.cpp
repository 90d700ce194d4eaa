/*
 * Splits SQL text into a flat list of tokens that covers every character, recording each token's
 * kind, start, length and parenthesis depth, and answers questions about that list: the next or
 * previous significant token, whether a token is a given word or symbol, and the name a word or
 * quoted identifier stands for. identifier() goes the other way: it writes a name bare only when
 * it is plain upper-case ASCII and not in the reserved-word set, and quotes it through the client
 * layer otherwise. unquotedName() lexes a written name and keeps it only when the text holds
 * exactly one identifier.
 */
#include "db/sqltokens.h"

#include <QSet>

#include <algorithm>

#include "fb/sqllex.h"

namespace os::db::sqltext {

namespace {

// A name begins with a letter or underscore; digits and '$' may only follow.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Gives the closing delimiter for a q-quote opener: a bracket maps to its partner and any other
// character closes itself, so q'!x!' ends at the "!'".
QChar closingOf(QChar c)
{
    switch (c.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return c;
    }
}

// Firebird 3's reserved words: such a name must be quoted even when plain.
const QSet<QString>& reservedWords()
{
    // The set is built once, on first use; the language runs a static local's initialisation a
    // single time even when callers are concurrent.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w :
             {"ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
              "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER",
              "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR",
              "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
              "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR",
              "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC",
              "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL",
              "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION",
              "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE",
              "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG",
              "LOWER", "MAX", "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR",
              "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER",
              "OUTER", "OVER", "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE",
              "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES",
              "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX",
              "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT",
              "ROLLBACK", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET",
              "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM",
              "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE",
              "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP",
              "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

}  // namespace

Lexed::Lexed(const QString& text) : text_(text)
{
    const qsizetype n = text_.size();
    int depth = 0;
    qsizetype i = 0;
    // at() returns a null QChar past the end, so two-character lookaheads such as "--" never read
    // beyond the text.
    auto at = [&](qsizetype k) { return k < n ? text_[k] : QChar(); };
    while (i < n) {
        const QChar c = text_[i];
        qsizetype j = i + 1;
        TokenKind kind = TokenKind::Symbol;
        // Each token records the depth in effect before it, and only ')' overrides this below, so
        // both parentheses of a pair share the outer depth: in "f(a)" the '(' and ')' have depth 0
        // and 'a' has depth 1.
        int tokDepth = depth;
        bool open = false;
        if (c.isSpace()) {
            while (j < n && text_[j].isSpace())
                ++j;
            kind = TokenKind::Space;
        } else if (c == u'-' && at(i + 1) == u'-') {
            // A line comment stops before its newline, which becomes part of the next Space token;
            // with no newline it runs to the end of the text and is flagged open.
            j = text_.indexOf(u'\n', i);
            if (j < 0) {
                j = n;
                open = true;
            }
            kind = TokenKind::Comment;
        } else if (c == u'/' && at(i + 1) == u'*') {
            j = text_.indexOf(u"*/", i + 2);
            // An unterminated block comment takes the rest of the text; otherwise the token's end
            // includes the two closing characters.
            j = j < 0 ? n : j + 2;
            kind = TokenKind::Comment;
        } else if ((c == u'q' || c == u'Q') && at(i + 1) == u'\'' && i + 2 < n) {
            // q'{...}': the text ends at the closing delimiter and a quote
            const QChar close = closingOf(text_[i + 2]);
            // The scan starts after the opener and stops at the first close delimiter that is
            // followed by a quote, or else runs to the end: in "q'{ab}'" the opener is at 2, e
            // stops at 5 (the '}') and j becomes 7.
            qsizetype e = i + 3;
            while (e + 1 < n && !(text_[e] == close && text_[e + 1] == u'\''))
                ++e;
            j = e + 1 < n ? e + 2 : n;
            kind = TokenKind::String;
        } else if (c == u'\'' || c == u'"') {
            // A doubled quote character inside the literal stands for one quote and does not end
            // it, so 'it''s' is a single token; an unterminated literal runs to the end of the
            // text.
            while (j < n) {
                if (text_[j] == c) {
                    if (at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            // Double quotes give a quoted identifier and single quotes give a string.
            kind = c == u'\'' ? TokenKind::String : TokenKind::QuotedId;
        } else if (isNameStart(c)) {
            while (j < n && isNameChar(text_[j]))
                ++j;
            kind = TokenKind::Word;
        } else if (c.isDigit() || (c == u'.' && at(i + 1).isDigit())) {
            // Number tokens also take letters and dots, so "1.5", "1e5" and ".5" each form one
            // token.
            while (j < n && (text_[j].isLetterOrNumber() || text_[j] == u'.'))
                ++j;
            kind = TokenKind::Number;
        } else if (c == u'(') {
            // Only parentheses change the depth; brackets and every other symbol stay
            // one-character Symbol tokens.
            ++depth;
        } else if (c == u')') {
            // A surplus ')' is clamped at depth 0, so the depth never goes negative.
            depth = std::max(0, depth - 1);
            tokDepth = depth;
        }
        toks_.push_back(Token{kind, i, j - i, tokDepth, open});
        i = j;
    }
}

std::size_t Lexed::next(std::size_t i) const
{
    while (i < toks_.size() && !significant(i))
        ++i;
    return i;
}

// The search is strictly before i, so prev(0) is npos, and prev(next(i)) steps over the
// significant token that next() found.
std::size_t Lexed::prev(std::size_t i) const
{
    while (i > 0) {
        --i;
        if (significant(i))
            return i;
    }
    return npos;
}

bool Lexed::isWord(std::size_t i, QLatin1StringView w) const
{
    // An index out of range gives false instead of an error, so a result of next() can be passed
    // without checking it against size(); the comparison ignores case, so "select" matches SELECT.
    return i < toks_.size() && toks_[i].kind == TokenKind::Word && view(i).compare(w, Qt::CaseInsensitive) == 0;
}

bool Lexed::isSymbol(std::size_t i, char16_t c) const
{
    // Compares the token's first character, which for a Symbol is its only one.
    return i < toks_.size() && toks_[i].kind == TokenKind::Symbol && text_[toks_[i].pos] == c;
}

QString Lexed::name(std::size_t i) const
{
    const Token& t = toks_[i];
    if (t.kind == TokenKind::Word)
        return view(i).toString().toUpper();
    if (t.kind != TokenKind::QuotedId)
        return view(i).toString();
    // mid(1) drops the opening quote, and the closing quote is chopped only when present, because
    // an unterminated identifier has none; the token "a""b" gives a"b.
    QStringView inner = view(i).mid(1);
    if (inner.endsWith(u'"'))
        inner.chop(1);
    return inner.toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

QString identifier(const QString& name)
{
    // Plain means non-empty, with an ASCII upper-case letter or underscore first, and only ASCII
    // upper-case letters, digits, '_' or '$' after it. So NAZIV stays bare, while Naziv and 1A are
    // quoted, and so is SELECT because it is reserved.
    bool plain = !name.isEmpty() && (name[0].isUpper() || name[0] == u'_') && name[0].unicode() < 128;
    for (QChar c : name)
        plain = plain && c.unicode() < 128 && (c.isUpper() || c.isDigit() || c == u'_' || c == u'$');
    if (plain && !reservedWords().contains(name))
        return name;
    return QString::fromStdString(fb::quoteIdentifier(name.toStdString()));
}

QString unquotedName(const QString& written)
{
    const Lexed l(written);
    const std::size_t first = l.next(0);
    // Rejects text with no significant token (empty, or only comments and spaces) and text with a
    // second significant token, so "A B" and "A.B" both give an empty result.
    if (first >= l.size() || l.next(first + 1) < l.size())
        return {};
    const TokenKind k = l[first].kind;
    // A string, number or symbol is never a name, even when it stands alone.
    if (k != TokenKind::Word && k != TokenKind::QuotedId)
        return {};
    return l.name(first);
}

}  // namespace os::db::sqltext
