/*
 * Rewrites Firebird SELECT text by token positions rather than by string search. Lexed supplies
 * tokens with their nesting depth, clauseAt recognises clause keywords at statement level, and
 * shapeOf groups them into UNION branches. TSQL splits a statement into parts and rebuilds it,
 * addWhereCondition splices a condition into the last branch's WHERE, and makeCountSql derives a
 * row-count query. Conditions are compared as normalised token lists, so layout, letter case and
 * outer parentheses make no difference. The placeholder helpers keep NamedParams in step with the
 * text.
 */
#include "db/sqlbuilder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

#include "db/sqltokens.h"
#include "fb/statement.h"

using namespace Qt::StringLiterals;

namespace os::db {

namespace {

using sqltext::Lexed;
using sqltext::npos;
using sqltext::Token;
using Kind = sqltext::TokenKind;

// Closes a trailing "--" comment so that text appended after it stays code.
QString closeLineComment(const QString& text)
{
    // Without the newline, a following " WHERE ..." would land inside the comment and drop out of
    // the statement.
    return Lexed(text).endsInOpenLineComment() ? text + u'\n' : text;
}

QString trimmedRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// ---------------------------------------------------------------- clauses

enum class Clause {
    // Only the kinds shapeOf records; None marks a token that opens no clause.
    None, Select, From, Where, GroupBy, Having, Plan, OrderBy, Rows, Offset, Fetch, ForUpdate, WithLock, Union
};

// The clause whose keyword starts at token i (statement level only); after is
// the token following the keyword.
Clause clauseAt(const Lexed& l, std::size_t i, std::size_t& after)
{
    const Token& t = l[i];
    after = i + 1;
    // Depth 0 excludes keywords inside parentheses and sub-selects; after already points at the
    // next token, which suits the one-word clauses.
    if (t.kind != Kind::Word || t.depth != 0)
        return Clause::None;
    // nx is the next significant token, used for two-word keywords and for telling clause keywords
    // from columns with the same name.
    const std::size_t nx = l.next(i + 1);
    auto twoWords = [&](QLatin1StringView second, Clause c) {
        if (!l.isWord(nx, second))
            return Clause::None;
        // after moves past the second word, so a part's text starts after "BY", not at it.
        after = nx + 1;
        return c;
    };
    const QStringView w = l.view(i);
    auto is = [&](QLatin1StringView k) { return w.compare(k, Qt::CaseInsensitive) == 0; };
    if (is("SELECT"_L1))
        return Clause::Select;
    if (is("FROM"_L1))
        return l.isWord(l.prev(i), "DISTINCT"_L1) ? Clause::None : Clause::From;  // IS [NOT] DISTINCT FROM
    if (is("WHERE"_L1))
        return Clause::Where;
    if (is("GROUP"_L1))
        return twoWords("BY"_L1, Clause::GroupBy);
    if (is("HAVING"_L1))
        return Clause::Having;
    if (is("PLAN"_L1))
        return Clause::Plan;
    if (is("ORDER"_L1))
        return twoWords("BY"_L1, Clause::OrderBy);
    if (is("ROWS"_L1))
        return Clause::Rows;
    if (is("OFFSET"_L1)) {
        // OFFSET is not reserved: a column of that name is followed by an operator
        const bool clause = nx < l.size() && (l[nx].kind == Kind::Number || l.isSymbol(nx, u':') ||
                                              l.isSymbol(nx, u'?') || l.isSymbol(nx, u'('));
        return clause ? Clause::Offset : Clause::None;
    }
    // FETCH counts only when FIRST or NEXT follows, so a column named FETCH is not taken for a
    // clause.
    if (is("FETCH"_L1))
        return l.isWord(nx, "FIRST"_L1) || l.isWord(nx, "NEXT"_L1) ? Clause::Fetch : Clause::None;
    if (is("FOR"_L1))
        return twoWords("UPDATE"_L1, Clause::ForUpdate);
    if (is("WITH"_L1))
        return twoWords("LOCK"_L1, Clause::WithLock);
    if (is("UNION"_L1))
        return Clause::Union;
    return Clause::None;
}

struct ClausePos {
    std::size_t start = npos;  // keyword's first token
    std::size_t after = npos;  // token after the keyword
};

// One SELECT of a statement (a UNION has several), as token positions.
struct Branch {
    std::size_t select = npos;
    std::size_t end = 0;  // token after the branch
    std::map<Clause, ClausePos> clauses;  // first of each kind after SELECT

    bool has(Clause c) const { return clauses.count(c) != 0; }
    const ClausePos& at(Clause c) const { return clauses.at(c); }
};

struct Shape {
    std::size_t firstSelect = npos;
    std::vector<Branch> branches;
    // Text ending in "UNION" leaves a last branch without its own SELECT, and that fails here.
    bool ok() const { return firstSelect != npos && !branches.empty() && branches.back().select != npos; }
};

// One pass over the tokens. A UNION closes the current branch at its own token, and everything
// after it goes into a fresh branch. For "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1" the
// branches are [0, UNION) and [UNION, end), and ORDER BY belongs to the second.
Shape shapeOf(const Lexed& l)
{
    Shape s;
    Branch cur;
    for (std::size_t i = 0; i < l.size(); ++i) {
        std::size_t after = 0;
        const Clause c = clauseAt(l, i, after);
        if (c == Clause::None)
            continue;
        if (c == Clause::Select) {
            if (s.firstSelect == npos)
                s.firstSelect = i;
            // A branch keeps its first SELECT; without a UNION, a later SELECT at depth 0 starts
            // no new branch.
            if (cur.select == npos)
                cur.select = i;
            continue;
        }
        if (s.firstSelect == npos)
            continue;  // text before the SELECT (a WITH list)
        if (c == Clause::Union) {
            cur.end = i;
            s.branches.push_back(std::move(cur));
            cur = Branch{};
            continue;
        }
        // Clauses before the branch's SELECT are not recorded, and a repeated kind keeps its first
        // position.
        if (cur.select != npos && !cur.has(c))
            cur.clauses[c] = ClausePos{i, after};
    }
    // A text with no SELECT gets no branch at all, so ok() fails.
    if (s.firstSelect != npos) {
        cur.end = l.size();
        s.branches.push_back(std::move(cur));
    }
    return s;
}

// Start of the earliest of the given clauses of a branch, or npos.
std::size_t earliest(const Branch& b, std::initializer_list<Clause> kinds)
{
    // npos is the largest size_t, so min replaces it with any recorded start.
    std::size_t best = npos;
    for (Clause c : kinds)
        if (b.has(c))
            best = std::min(best, b.at(c).start);
    return best;
}

// Text of tokens [from, to) as a part: words upper-cased, quoted text kept,
// comments and line breaks dropped, trimmed.
QString partText(const Lexed& l, std::size_t from, std::size_t to)
{
    QString out;
    for (std::size_t i = from; i < to && i < l.size(); ++i) {
        const QStringView v = l.view(i);
        switch (l[i].kind) {
        case Kind::Word:
        case Kind::Number:
            for (QChar c : v)
                out.append(c.toUpper());
            break;
        // A comment becomes one blank so that the words on both sides stay apart.
        case Kind::Comment:
            out.append(u' ');
            break;
        case Kind::Space: {
            QString s = v.toString();
            s.remove(u'\r');
            s.remove(u'\n');
            // A line break alone would leave nothing between two words: "A\nB" gives "A B".
            out.append(s.isEmpty() ? QStringLiteral(" ") : s);
            break;
        }
        default:
            out.append(v);
        }
    }
    return out.trimmed();
}

// ---------------------------------------------------------------- conditions

// Significant tokens of a condition, words upper-cased, quoted text as written.
QStringList normalTokens(const QString& text)
{
    // Tokens that Lexed does not count as significant are skipped, so "a = 1" and "A=1" give the
    // same list.
    const Lexed l(text);
    QStringList out;
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (!l.significant(i))
            continue;
        const QString v = l.view(i).toString();
        out.append(l[i].kind == Kind::Word || l[i].kind == Kind::Number ? v.toUpper() : v);
    }
    return out;
}

// Nesting of a normalised token: parentheses and CASE ... END.
int nesting(const QString& t)
{
    // CASE ... END counts as a level, so an AND or OR inside a CASE is never taken for an outer
    // conjunction.
    if (t == u"(" || t == u"CASE")
        return 1;
    if (t == u")" || t == u"END")
        return -1;
    return 0;
}

void stripOuterParens(QStringList& v)
{
    // The pair is removed only when the first "(" closes at the last token. "(a) AND (b)" starts
    // and ends with parentheses, but the first one closes early, so it is kept.
    while (v.size() >= 2 && v.front() == u"(" && v.back() == u")") {
        int depth = 0;
        qsizetype close = -1;
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v[i] == u"(")
                ++depth;
            else if (v[i] == u")" && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close != v.size() - 1)
            return;
        // The loop repeats, so "((a))" becomes "a".
        v = v.mid(1, v.size() - 2);
    }
}

// Splits at the conjunction on the outer level; the AND of BETWEEN stays.
QList<QStringList> splitAt(const QStringList& v, const QString& conj)
{
    // pieces starts with one empty list, so input without the conjunction comes back as a single
    // piece.
    QList<QStringList> pieces(1);
    int depth = 0;
    bool between = false;
    for (const QString& t : v) {
        depth += nesting(t);
        // BETWEEN sets the flag, and the next outer AND clears it and stays inside the piece. "X
        // BETWEEN 1 AND 2 AND Y" splits into "X BETWEEN 1 AND 2" and "Y".
        if (depth == 0 && t == u"BETWEEN")
            between = true;
        if (depth == 0 && t == conj) {
            if (conj == u"AND" && between) {
                between = false;
            } else {
                pieces.append(QStringList{});
                continue;
            }
        }
        pieces.back().append(t);
    }
    return pieces;
}

// Every conjunct of a condition, nested groups of the same conjunction opened.
void conjuncts(QStringList v, const QString& conj, std::set<QString>& out)
{
    stripOuterParens(v);
    if (v.isEmpty())
        return;
    const QList<QStringList> pieces = splitAt(v, conj);
    if (pieces.size() == 1) {
        // A leaf is keyed by its tokens joined with U+001F, so the key keeps the token boundaries
        // and ignores the layout.
        out.insert(v.join(QChar(0x1F)));
        return;
    }
    // Each piece may be a parenthesised group of the same conjunction, so recursion flattens "A
    // AND (B AND C)" into A, B and C.
    for (const QStringList& p : pieces)
        conjuncts(p, conj, out);
}

bool alreadyHolds(const QString& oldCondition, const QString& condition, const QString& conj)
{
    std::set<QString> have;
    std::set<QString> want;
    conjuncts(normalTokens(oldCondition), conj, have);
    conjuncts(normalTokens(condition), conj, want);
    // std::includes needs sorted ranges, which std::set gives. An empty new condition never counts
    // as held. Example: old "A=1 AND B=2" and new "b = 2" count as held.
    return !want.empty() && std::includes(have.begin(), have.end(), want.begin(), want.end());
}

bool hasOuterOr(const QString& condition)
{
    int depth = 0;
    for (const QString& t : normalTokens(condition)) {
        depth += nesting(t);
        // Only an OR at depth 0 counts, so "(a OR b)" needs no further parentheses.
        if (depth == 0 && t == u"OR")
            return true;
    }
    return false;
}

QString conjunctionWord(const QString& conjunction)
{
    const QString c = conjunction.trimmed().toUpper();
    if (c != u"AND" && c != u"OR")
        throw std::invalid_argument("conjunction must be AND or OR");
    return c;
}

// Folding the keys makes :name and :NAME the same placeholder. When two keys fold to one name, the
// one later in the map's order wins.
NamedParams upperKeys(const NamedParams& params)
{
    NamedParams out;
    for (const auto& [name, value] : params)
        out[QString::fromStdString(name).toUpper().toStdString()] = value;
    return out;
}

NamedParams usedBy(const QString& sql, const NamedParams& params)
{
    NamedParams out;
    const NamedParams all = upperKeys(params);
    // Values whose placeholder is absent from sql are dropped; a placeholder with no value simply
    // gets none.
    for (const QString& name : placeholderNames(sql)) {
        auto it = all.find(name.toStdString());
        if (it != all.end())
            out.insert(*it);
    }
    return out;
}

// Is the select list [from, to) a single-row aggregate (outside sub-selects)?
bool hasAggregate(const Lexed& l, std::size_t from, std::size_t to)
{
    static const std::array<QLatin1StringView, 6> names{"COUNT"_L1, "SUM"_L1, "AVG"_L1, "MIN"_L1, "MAX"_L1, "LIST"_L1};
    // subSelect holds one entry per open parenthesis, true when that parenthesis opens a
    // sub-select. An aggregate counts only while no entry is true.
    std::vector<bool> subSelect;
    for (std::size_t i = from; i < to; ++i) {
        if (l.isSymbol(i, u'(')) {
            const std::size_t nx = l.next(i + 1);
            subSelect.push_back(l.isWord(nx, "SELECT"_L1) || l.isWord(nx, "WITH"_L1));
        } else if (l.isSymbol(i, u')')) {
            // A stray ")" with nothing open is ignored.
            if (!subSelect.empty())
                subSelect.pop_back();
        } else if (l[i].kind == Kind::Word && std::find(subSelect.begin(), subSelect.end(), true) == subSelect.end()) {
            const bool named = std::any_of(names.begin(), names.end(), [&](QLatin1StringView n) { return l.isWord(i, n); });
            // "(" must follow the name, so a column called COUNT or MAX is not taken for an
            // aggregate.
            if (named && l.isSymbol(l.next(i + 1), u'('))
                return true;
        }
    }
    return false;
}

// Number of columns of the select list [from, to); 0 when it holds a "*".
int columnCount(const Lexed& l, std::size_t from, std::size_t to)
{
    // count starts at 1 because n commas at depth 0 mean n + 1 columns: "a, b, c" gives 3.
    int count = 1;
    std::size_t lastSig = npos;
    // An item whose last significant token is "*", "t.*" included, makes the whole count 0, since
    // its columns cannot be read from the text.
    auto itemIsStar = [&] { return lastSig != npos && l.isSymbol(lastSig, u'*'); };
    for (std::size_t i = from; i < to; ++i) {
        if (!l.significant(i))
            continue;
        if (l[i].depth == 0 && l.isSymbol(i, u',')) {
            if (itemIsStar())
                return 0;
            ++count;
            lastSig = npos;
            continue;
        }
        lastSig = i;
    }
    return itemIsStar() ? 0 : count;
}

}  // namespace

// ---------------------------------------------------------------- TSQL

void TSQL::parse(const QString& statement)
{
    const Lexed l(statement);
    const std::size_t first = l.next(0);
    // next(0) skips leading blanks and comments. A WITH list, or any other first word, leaves the
    // parts untouched.
    if (!l.isWord(first, "SELECT"_L1) || l[first].depth != 0)
        return;
    const Shape shape = shapeOf(l);
    if (!shape.ok())
        return;
    const Branch& last = shape.branches.back();
    // The select list starts at the statement's first SELECT, so in a UNION the earlier branches
    // fall into it.
    const std::size_t selectAfter = shape.firstSelect + 1;

    // The parts are cleared only once the text is known to be a SELECT, so a rejected text keeps
    // the old parts; params are never touched.
    selectList.clear();
    from.clear();
    where.clear();
    groupBy.clear();
    having.clear();
    orderBy.clear();

    // Without FROM, everything after SELECT is the select list.
    if (!last.has(Clause::From)) {
        selectList = partText(l, selectAfter, l.size());
        return;
    }
    const ClausePos& f = last.at(Clause::From);
    selectList = partText(l, selectAfter, f.start);

    struct Found {
        std::size_t start, after;
        QString* part;
    };
    std::vector<Found> found{{f.start, f.after, &from}};
    const std::pair<Clause, QString*> kinds[] = {
        {Clause::Where, &where}, {Clause::GroupBy, &groupBy}, {Clause::Having, &having}, {Clause::OrderBy, &orderBy}};
    // Only clauses after the last branch's FROM are taken.
    for (const auto& [c, part] : kinds)
        if (last.has(c) && last.at(c).start > f.start)
            found.push_back({last.at(c).start, last.at(c).after, part});
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.start < b.start; });
    // Sorted by position, each part runs up to the next found clause. Clauses not captured, such
    // as PLAN, ROWS or FETCH, stay inside the part before them, so orderBy keeps a following "ROWS
    // 10".
    for (std::size_t k = 0; k < found.size(); ++k) {
        const std::size_t end = k + 1 < found.size() ? found[k + 1].start : l.size();
        *found[k].part = partText(l, found[k].after, end);
    }
}

QString TSQL::build() const
{
    if (selectList.trimmed().isEmpty())
        return {};
    QString s = QStringLiteral("SELECT ") + selectList;
    auto add = [&s](const char* keyword, const QString& part) {
        if (part.trimmed().isEmpty())
            return;
        // Parts filled by parse hold no comments, but parts set directly may end in "--", hence
        // the check before each keyword.
        s = closeLineComment(s);
        s += QLatin1StringView(keyword) + part;
    };
    // With no from part, WHERE and all later parts are dropped as well.
    if (from.trimmed().isEmpty())
        return s;
    add(" FROM ", from);
    add(" WHERE ", where);
    add(" GROUP BY ", groupBy);
    // HAVING is kept without GROUP BY too: it then filters the single aggregate row.
    add(" HAVING ", having);
    add(" ORDER BY ", orderBy);
    return s;
}

BoundSql TSQL::buildBound() const
{
    BoundSql b;
    b.sql = build();
    b.params = usedBy(b.sql, params);
    return b;
}

void TSQL::clear()
{
    *this = TSQL{};
}

void TUslov::clear()
{
    *this = TUslov{};
}

// ---------------------------------------------------------------- free functions

void addWhereCondition(const QString& condition, QString& statement, const QString& conjunction)
{
    // The conjunction is checked first, so a bad one throws even when the statement is not a
    // SELECT.
    const QString conj = conjunctionWord(conjunction);
    const Lexed l(statement);
    const Shape shape = shapeOf(l);
    if (!shape.ok())
        return;
    const Branch& last = shape.branches.back();

    // The condition goes before the earliest trailing clause of the last branch; everything from
    // there on is kept as tail.
    const std::size_t tailTok = earliest(last, {Clause::GroupBy, Clause::Having, Clause::Plan, Clause::OrderBy, Clause::Rows,
                                                Clause::Offset, Clause::Fetch, Clause::ForUpdate, Clause::WithLock});
    const qsizetype tailPos = tailTok == npos ? statement.size() : l.charPos(tailTok);
    const QString tail = statement.mid(tailPos);
    QString rest = statement.left(tailPos);
    QString old;
    // A WHERE that starts after the tail belongs to the tail and is left there.
    if (last.has(Clause::Where) && last.at(Clause::Where).start < tailTok) {
        const ClausePos& w = last.at(Clause::Where);
        qsizetype oldPos = l.charPos(w.after);
        if (oldPos < rest.size() && rest[oldPos].isSpace())
            ++oldPos;  // the one blank after WHERE
        old = rest.mid(oldPos);
        // rest now ends before the WHERE keyword, and old spans from after WHERE up to the tail.
        rest = rest.left(l.charPos(w.start));
    }

    // An empty condition drops the old WHERE and its condition together.
    if (condition.trimmed().isEmpty()) {
        statement = closeLineComment(rest) + tail;
        return;
    }
    const bool hasOld = !old.trimmed().isEmpty();
    // A condition that adds nothing leaves the statement exactly as it was.
    if (hasOld && alreadyHolds(old, condition, conj))
        return;

    QString cond = closeLineComment(condition);
    // Keeps "x OR y" together under the AND that joins it to the old condition.
    if (hasOld && conj == u"AND" && hasOuterOr(condition))
        cond = u'(' + cond + u')';
    // Example: "SELECT * FROM T WHERE A=1 ORDER BY B" with "B=2" gives "SELECT * FROM T  WHERE
    // (A=1 ) and B=2 ORDER BY B"; the conjunction keeps its own letter case.
    if (!hasOld)
        statement = closeLineComment(rest) + QStringLiteral(" WHERE ") + cond + u' ' + tail;
    else
        statement = closeLineComment(rest) + QStringLiteral(" WHERE (") + closeLineComment(old) + QStringLiteral(") ") +
                    conjunction.trimmed() + u' ' + cond + u' ' + tail;
}

void addWhereCondition(const BoundSql& condition, BoundSql& statement, const QString& conjunction)
{
    // All names are checked before the text changes, so a throw leaves statement untouched.
    const NamedParams given = upperKeys(condition.params);
    NamedParams merged = upperKeys(statement.params);
    const QStringList used = placeholderNames(statement.sql);
    for (const QString& qname : placeholderNames(condition.sql)) {
        const std::string name = qname.toStdString();
        auto g = given.find(name);
        if (g == given.end())
            throw std::invalid_argument("no value for :" + name);
        auto m = merged.find(name);
        if (m != merged.end()) {
            // A name the statement already has a value for may be shared, but only with an equal
            // value.
            if (m->second != g->second)
                throw std::invalid_argument("parameter :" + name + " already has another value");
        } else if (used.contains(qname)) {
            // A placeholder the statement's text already uses without a value would take the
            // condition's value, so it is refused.
            throw std::invalid_argument("parameter :" + name + " is already used by the statement");
        } else {
            merged.insert(*g);
        }
    }
    QString text = statement.sql;
    addWhereCondition(condition.sql, text, conjunction);
    statement.sql = text;
    // Values the text no longer uses, such as those of a WHERE dropped by an empty condition, are
    // removed.
    statement.params = usedBy(text, merged);
}

QString makeCountSql(const QString& statement)
{
    const Lexed l(statement);
    const Shape shape = shapeOf(l);
    if (!shape.ok())
        return {};
    const Branch& first = shape.branches.front();
    const Branch& last = shape.branches.back();
    if (first.select == npos || !first.has(Clause::From))
        return {};
    const std::size_t selectAfter = first.select + 1;
    const std::size_t fromTok = first.at(Clause::From).start;
    // The text before the first SELECT, such as a WITH list, must stay in front of the count.
    const QString prefix = statement.left(l.charPos(shape.firstSelect));  // a WITH list

    // Any of these changes what one row of the result stands for, so a plain COUNT(*) over the
    // FROM would give another number.
    bool derived = shape.branches.size() > 1;
    for (const Branch& b : shape.branches)
        derived = derived || b.has(Clause::GroupBy) || b.has(Clause::Having) || b.has(Clause::Rows) ||
                  b.has(Clause::Offset) || b.has(Clause::Fetch);
    const std::size_t lead = l.next(selectAfter);
    derived = derived || l.isWord(lead, "DISTINCT"_L1) || l.isWord(lead, "FIRST"_L1) || l.isWord(lead, "SKIP"_L1) ||
              hasAggregate(l, selectAfter, fromTok);

    if (!derived) {
        const std::size_t cut = earliest(last, {Clause::OrderBy, Clause::ForUpdate, Clause::WithLock});
        const qsizetype from = l.charPos(fromTok);
        const qsizetype end = cut == npos ? statement.size() : l.charPos(cut);
        // Example: "SELECT a, b FROM T WHERE x ORDER BY a" gives "SELECT COUNT(*) FROM T WHERE x
        // ".
        return prefix + QStringLiteral("SELECT COUNT(*) ") + statement.mid(from, end - from);
    }

    // Counted as a derived table; its columns get names because Firebird
    // refuses unnamed or repeated ones there.
    const bool limited = last.has(Clause::Rows) || last.has(Clause::Offset) || last.has(Clause::Fetch);
    // With ROWS, OFFSET or FETCH the ORDER BY stays, since it decides which rows the limit keeps.
    const std::size_t cut =
        limited ? earliest(last, {Clause::ForUpdate, Clause::WithLock})
                : earliest(last, {Clause::OrderBy, Clause::ForUpdate, Clause::WithLock});
    const qsizetype start = l.charPos(shape.firstSelect);
    const qsizetype end = cut == npos ? statement.size() : l.charPos(cut);
    // Trimmed and with its line comment closed, so the ")" that follows stays code.
    const QString body = closeLineComment(trimmedRight(statement.mid(start, end - start)));
    QString out = prefix + QStringLiteral("SELECT COUNT(*) FROM (") + body + QStringLiteral(") COUNTED");
    // Example: "SELECT a, a FROM t GROUP BY a" gets the column list (C1, C2). A "*" gives 0 and no
    // list.
    if (const int n = columnCount(l, selectAfter, fromTok); n > 0) {
        QStringList names;
        for (int k = 1; k <= n; ++k)
            names.append(QStringLiteral("C%1").arg(k));
        out += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + u')';
    }
    return out;
}

BoundSql makeCountSql(const BoundSql& statement)
{
    BoundSql b;
    b.sql = makeCountSql(statement.sql);
    b.params = usedBy(b.sql, statement.params);
    return b;
}

QString orderByOf(const QString& statement)
{
    const Lexed l(statement);
    // The last ORDER BY at depth 0 wins, which in a UNION is the one that orders the whole result.
    std::size_t lastAfter = npos;
    for (std::size_t i = 0; i < l.size(); ++i) {
        std::size_t after = 0;
        if (clauseAt(l, i, after) == Clause::OrderBy)
            lastAfter = after;
    }
    if (lastAfter == npos)
        return {};
    const std::size_t sortTok = l.next(lastAfter);
    // next returns size() when only blanks or comments follow, so a bare ORDER BY gives empty.
    if (sortTok == l.size())
        return {};
    // Everything up to the end comes back, including a ROWS or FOR UPDATE after the sort.
    return QStringLiteral(" ORDER BY ") + statement.mid(l.charPos(sortTok));
}

QStringList placeholderNames(const QString& sql)
{
    const Lexed l(sql);
    QStringList names;
    // A word after ":" or "?" counts. Names are upper-cased and kept at their first occurrence: "a
    // = :x or b = :X" gives [X].
    for (std::size_t i = 0; i + 1 < l.size(); ++i) {
        if (!(l.isSymbol(i, u':') || l.isSymbol(i, u'?')) || l[i + 1].kind != Kind::Word)
            continue;
        const QString name = l.view(i + 1).toString().toUpper();
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

void bindParams(fb::Statement& statement, const NamedParams& params)
{
    // Names the statement lacks are skipped, so one map can serve statements that use only some of
    // its values.
    for (const auto& [name, value] : params)
        if (statement.hasParameter(name))
            statement.set(name, value);
}

}  // namespace os::db
