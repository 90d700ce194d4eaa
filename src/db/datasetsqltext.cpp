/*
 * Rewrites SELECT text using its tokens rather than its raw characters. tokenize cuts the shared
 * lexer's output down to words, quoted names and symbols, each with its offset and parenthesis
 * depth, and drops blanks and comments. stripOrderBy and withCondition cut or splice the original
 * text at the offsets of top-level tokens, so a keyword inside a subquery, a quoted name or a
 * comment never matches. tableAliases walks the top-level FROM list and maps each table to the
 * name the statement uses for it.
 */
#include "db/datasetsqltext.h"

#include <QList>
#include <QSet>

#include "db/sqltokens.h"

namespace os::db::sqltext {

namespace {

// One significant token: words upper-cased, quoted names without quotes.
struct Tok {
    enum Kind { Word, Quoted, Symbol } kind;
    QString text;  // words upper-cased, quoted names without quotes
    // Offset of the token in the original text; the functions below cut the text at these offsets.
    int start;
    int depth;     // parentheses around the token
};

// The significant tokens of the shared reading, as this module walks them.
QList<Tok> tokenize(const QString& sql)
{
    QList<Tok> out;
    const Lexed l(sql);
    for (std::size_t i = 0; i < l.size(); ++i) {
        const Token& t = l[i];
        switch (t.kind) {
        case TokenKind::Space:
        case TokenKind::Comment:
            break;
        case TokenKind::Word:
            // Words and quoted names both take l.name(i) but keep separate kinds, so isWord never
            // takes a quoted name for a keyword.
            out.push_back({Tok::Word, l.name(i), int(t.pos), t.depth});
            break;
        case TokenKind::QuotedId:
            out.push_back({Tok::Quoted, l.name(i), int(t.pos), t.depth});
            break;
        default:
            // Symbols keep their raw text, so commas and parentheses are compared as written.
            out.push_back({Tok::Symbol, l.view(i).toString(), int(t.pos), t.depth});
            break;
        }
    }
    return out;
}

bool isWord(const Tok& t, const char* w)
{
    return t.kind == Tok::Word && t.text == QLatin1String(w);
}

const QSet<QString>& clauseEnds()
{
    static const QSet<QString> s{"WHERE", "GROUP", "HAVING", "ORDER", "PLAN", "ROWS", "UNION", "FOR", "WITH", "WINDOW"};
    return s;
}

const QSet<QString>& joinWords()
{
    static const QSet<QString> s{"ON", "LEFT", "RIGHT", "FULL", "INNER", "OUTER", "CROSS", "NATURAL", "JOIN", "USING"};
    return s;
}

}  // namespace

QString stripOrderBy(const QString& sql)
{
    const QList<Tok> tokens = tokenize(sql);
    // The bound k + 1 leaves room to check the BY that follows. The text is cut where ORDER
    // starts: 'select a from t order by a' gives 'select a from t'.
    for (int k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k].depth == 0 && isWord(tokens[k], "ORDER") && isWord(tokens[k + 1], "BY"))
            return sql.left(tokens[k].start).trimmed();
    }
    return sql.trimmed();
}

QString withCondition(const QString& sql, const QString& condition)
{
    // ORDER BY is dropped first, so the added condition cannot end up after it.
    const QString base = stripOrderBy(sql);
    const QList<Tok> t = tokenize(base);
    int from = -1, where = -1, end = base.size();
    for (int k = 0; k < t.size(); ++k) {
        if (t[k].depth != 0 || t[k].kind != Tok::Word)
            continue;
        const QString& w = t[k].text;
        // These words are also checked before FROM, so any top-level UNION, GROUP or HAVING
        // refuses the rewrite.
        if (w == u"UNION" || w == u"GROUP" || w == u"HAVING")
            return {};
        // Words of the select list are passed over; only the first top-level FROM counts.
        if (from < 0) {
            if (w == u"FROM")
                from = k;
            continue;
        }
        // Only the first top-level WHERE is used as the place to splice.
        if (w == u"WHERE" && where < 0) {
            where = k;
        } else if (w == u"PLAN" || w == u"ROWS" || w == u"FOR" || w == u"WITH" || w == u"WINDOW") {
            // The condition goes in before these trailing clauses, which are put back after it as
            // tail.
            end = t[k].start;
            break;
        }
    }
    if (from < 0)
        return {};
    const QString head = base.left(end).trimmed();
    const QString tail = base.mid(end).trimmed();
    QString out;
    if (where < 0) {
        // With no WHERE a new one is appended: 'select * from t' with 'b = 2' becomes 'select *
        // from t\nWHERE b = 2'.
        out = head + QStringLiteral("\nWHERE ") + condition;
    } else {
        // 5 is the length of WHERE, so at points just past the keyword. 'select * from t where a =
        // 1' with 'b = 2' gives 'select * from t where (a = 1)\n  AND b = 2'.
        const int at = t[where].start + 5;
        const QString existing = head.mid(at).trimmed();
        // A line comment at its end must not swallow the closing parenthesis.
        out = base.left(at) + QStringLiteral(" (") + existing +
              (existing.contains(QLatin1String("--")) ? QStringLiteral("\n)") : QStringLiteral(")")) +
              QStringLiteral("\n  AND ") + condition;
    }
    if (!tail.isEmpty())
        out += u'\n' + tail;
    return out;
}

QHash<QString, QString> tableAliases(const QString& sql)
{
    QHash<QString, QString> out;
    const QList<Tok> t = tokenize(sql);
    int k = 0;
    // Skips to the first top-level FROM. Without one, k runs past the end and the result is empty.
    while (k < t.size() && !(t[k].depth == 0 && isWord(t[k], "FROM")))
        ++k;
    ++k;
    bool expectTable = true;
    // A second entry for a table blanks its alias, so the caller can see the name is ambiguous.
    auto add = [&](const QString& table, const QString& alias) {
        if (out.contains(table))
            out[table] = QString();
        else
            out.insert(table, alias);
    };
    while (k < t.size()) {
        const Tok& tok = t[k];
        // Tokens inside parentheses, such as subqueries and procedure arguments, are never read as
        // tables.
        if (tok.depth > 0) {
            ++k;
            continue;
        }
        if (tok.kind == Tok::Word && clauseEnds().contains(tok.text))
            break;
        if (tok.kind == Tok::Symbol && tok.text == u",") {
            expectTable = true;
            ++k;
            continue;
        }
        // A comma or JOIN makes the next name a table; LEFT, OUTER, ON conditions and USING lists
        // are passed over by the check below.
        if (isWord(tok, "JOIN")) {
            expectTable = true;
            ++k;
            continue;
        }
        if (!expectTable || tok.kind == Tok::Symbol) {
            ++k;
            continue;
        }
        // A table (or a selectable procedure) and its alias.
        const QString table = tok.text;
        QString alias = table;
        ++k;
        // Procedure arguments are skipped: every token after '(' has depth above zero until the
        // closing ')'.
        if (k < t.size() && t[k].kind == Tok::Symbol && t[k].text == u"(") {
            ++k;
            while (k < t.size() && t[k].depth > 0)
                ++k;
            if (k < t.size() && t[k].text == u")")
                ++k;
        }
        if (k < t.size() && isWord(t[k], "AS"))
            ++k;
        // The next token is taken as the alias only when it is a name and not a join word or
        // clause word. 'from roba r join partner p on r.x = p.y' gives ROBA->R and PARTNER->P,
        // while 'from roba where ...' gives ROBA->ROBA.
        if (k < t.size() && t[k].depth == 0 && t[k].kind != Tok::Symbol &&
            !(t[k].kind == Tok::Word && (joinWords().contains(t[k].text) || clauseEnds().contains(t[k].text)))) {
            alias = t[k].text;
            ++k;
        }
        add(table, alias);
        expectTable = false;
    }
    return out;
}

}  // namespace os::db::sqltext
