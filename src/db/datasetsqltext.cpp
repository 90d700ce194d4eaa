#include "db/datasetsqltext.h"

#include <QList>
#include <QSet>

namespace os::db::sqltext {

namespace {

struct Token {
    enum Kind { Word, Quoted, Symbol } kind;
    QString text;  // words upper-cased, quoted names without quotes
    int start;
    int depth;     // parentheses around the token
};

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

QList<Token> tokenize(const QString& sql)
{
    QList<Token> out;
    int depth = 0;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const int e = sql.indexOf(u'\n', i);
            i = e < 0 ? n : e + 1;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int e = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == u'\'' || c == u'"') {
            int j = i + 1;
            QString text;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += sql[j++];
            }
            if (c == u'"')
                out.push_back({Token::Quoted, text, i, depth});
            i = std::min(j + 1, n);
        } else if (isNameStart(c)) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.push_back({Token::Word, sql.mid(i, j - i).toUpper(), i, depth});
            i = j;
        } else {
            if (c == u')')
                --depth;
            out.push_back({Token::Symbol, QString(c), i, depth});
            if (c == u'(')
                ++depth;
            ++i;
        }
    }
    return out;
}

bool isWord(const Token& t, const char* w)
{
    return t.kind == Token::Word && t.text == QLatin1String(w);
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
    const QList<Token> tokens = tokenize(sql);
    for (int k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k].depth == 0 && isWord(tokens[k], "ORDER") && isWord(tokens[k + 1], "BY"))
            return sql.left(tokens[k].start).trimmed();
    }
    return sql.trimmed();
}

QString withCondition(const QString& sql, const QString& condition)
{
    const QString base = stripOrderBy(sql);
    const QList<Token> t = tokenize(base);
    int from = -1, where = -1, end = base.size();
    for (int k = 0; k < t.size(); ++k) {
        if (t[k].depth != 0 || t[k].kind != Token::Word)
            continue;
        const QString& w = t[k].text;
        if (w == u"UNION" || w == u"GROUP" || w == u"HAVING")
            return {};
        if (from < 0) {
            if (w == u"FROM")
                from = k;
            continue;
        }
        if (w == u"WHERE" && where < 0) {
            where = k;
        } else if (w == u"PLAN" || w == u"ROWS" || w == u"FOR" || w == u"WITH" || w == u"WINDOW") {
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
        out = head + QStringLiteral("\nWHERE ") + condition;
    } else {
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
    const QList<Token> t = tokenize(sql);
    int k = 0;
    while (k < t.size() && !(t[k].depth == 0 && isWord(t[k], "FROM")))
        ++k;
    ++k;
    bool expectTable = true;
    auto add = [&](const QString& table, const QString& alias) {
        if (out.contains(table))
            out[table] = QString();
        else
            out.insert(table, alias);
    };
    while (k < t.size()) {
        const Token& tok = t[k];
        if (tok.depth > 0) {
            ++k;
            continue;
        }
        if (tok.kind == Token::Word && clauseEnds().contains(tok.text))
            break;
        if (tok.kind == Token::Symbol && tok.text == u",") {
            expectTable = true;
            ++k;
            continue;
        }
        if (isWord(tok, "JOIN")) {
            expectTable = true;
            ++k;
            continue;
        }
        if (!expectTable || tok.kind == Token::Symbol) {
            ++k;
            continue;
        }
        // A table (or a selectable procedure) and its alias.
        const QString table = tok.text;
        QString alias = table;
        ++k;
        if (k < t.size() && t[k].kind == Token::Symbol && t[k].text == u"(") {
            ++k;
            while (k < t.size() && t[k].depth > 0)
                ++k;
            if (k < t.size() && t[k].text == u")")
                ++k;
        }
        if (k < t.size() && isWord(t[k], "AS"))
            ++k;
        if (k < t.size() && t[k].depth == 0 && t[k].kind != Token::Symbol &&
            !(t[k].kind == Token::Word && (joinWords().contains(t[k].text) || clauseEnds().contains(t[k].text)))) {
            alias = t[k].text;
            ++k;
        }
        add(table, alias);
        expectTable = false;
    }
    return out;
}

QString identifier(const QString& name)
{
    bool plain = !name.isEmpty() && (name[0].isUpper() || name[0] == u'_') && name[0].unicode() < 128;
    for (QChar c : name)
        plain = plain && c.unicode() < 128 && (c.isUpper() || c.isDigit() || c == u'_' || c == u'$');
    if (plain)
        return name;
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

}  // namespace os::db::sqltext
