/*
 * Parses a report expression into a tree and evaluates it against an environment that supplies
 * field values. The lexer turns the text into tokens, then a recursive-descent parser builds nodes
 * with precedence OR, AND, NOT, comparison, sum, product, unary and primary; a parse error is
 * caught and kept as the expression's error text. Aggregate nodes are numbered into a list of
 * running states. accumulate() feeds that list for each row, evaluate() reads it back and reset()
 * clears it. Both the tree's depth and the parser's recursion are capped by kMaxDepth.
 */
#include "reports/engine/expression.h"

namespace os::reports {

namespace {

enum class Op {
    Constant, Field,
    Or, And, Not,
    Eq, Ne, Lt, Le, Gt, Ge,
    Add, Sub, Mul, Div, Neg,
    If, Str, Upper, Lower, Trim,
    Sum, Count, Min, Max, Average,
};

bool isAggregate(Op op)
{
    return op == Op::Sum || op == Op::Count || op == Op::Min || op == Op::Max || op == Op::Average;
}

// pos is the token's 0-based offset in the text; messages report it plus one. The End token's pos
// is the length of the text.
struct Token {
    enum Kind { End, Number, String, Name, Symbol } kind = End;
    QString text;
    int pos = 0;
};

struct ParseError {
    QString message;
};

}  // namespace

// aggregate indexes the expression's aggregate list and is -1 on every other node; dataset stays
// empty for an unqualified field.
struct Expression::Node {
    Op op = Op::Constant;
    ReportValue constant;
    QString dataset, field;
    int aggregate = -1;
    int depth = 1;  // levels of this node's tree
    std::vector<std::unique_ptr<Node>> args;
};

// argument points into the tree that root_ owns, so it stays valid only while that tree lives.
struct Expression::Aggregate {
    Op op = Op::Sum;
    const Node* argument = nullptr;  // null for COUNT without one
    ReportValue sum, min, max;
    std::int64_t count = 0;
};

namespace {

class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    // The list always ends with one End token, so the parser can peek after the last real token.
    std::vector<Token> run()
    {
        std::vector<Token> out;
        while (true) {
            while (i_ < s_.size() && s_[i_].isSpace())
                ++i_;
            Token t;
            t.pos = static_cast<int>(i_);
            if (i_ >= s_.size()) {
                out.push_back(t);
                return out;
            }
            const QChar c = s_[i_];
            if (c.isDigit()) {
                t.kind = Token::Number;
                while (i_ < s_.size() && s_[i_].isDigit())
                    t.text += s_[i_++];
                // A dot becomes part of the number only when a digit follows it. "12.5" is one
                // token, while "12." gives "12" and then ".".
                if (i_ + 1 < s_.size() && s_[i_] == u'.' && s_[i_ + 1].isDigit()) {
                    t.text += s_[i_++];
                    while (i_ < s_.size() && s_[i_].isDigit())
                        t.text += s_[i_++];
                }
            } else if (c == u'\'' || c == u'"') {
                // Either quote opens a text, and the same quote doubled inside stands for one:
                // 'it''s' reads as it's.
                t.kind = Token::String;
                ++i_;
                while (true) {
                    if (i_ >= s_.size())
                        throw ParseError{QStringLiteral("unterminated text at %1").arg(t.pos + 1)};
                    if (s_[i_] == c) {
                        if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
                            t.text += c;
                            i_ += 2;
                            continue;
                        }
                        ++i_;
                        break;
                    }
                    t.text += s_[i_++];
                }
            } else if (c.isLetter() || c == u'_') {
                t.kind = Token::Name;
                while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_'))
                    t.text += s_[i_++];
            } else {
                t.kind = Token::Symbol;
                static const QStringList two = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
                const QString pair = s_.mid(i_, 2);
                // Two-character operators are tried first, so "<=" is not split into "<" and "=".
                if (two.contains(pair)) {
                    t.text = pair;
                    i_ += 2;
                } else if (QStringLiteral("+-*/=<>(),.").contains(c)) {
                    t.text = c;
                    ++i_;
                } else {
                    throw ParseError{QStringLiteral("unexpected '%1' at %2").arg(c).arg(t.pos + 1)};
                }
            }
            out.push_back(t);
        }
    }

private:
    // Holds a reference to the caller's string, so the lexer must not outlive that string.
    const QString& s_;
    qsizetype i_ = 0;
};

using NodePtr = std::unique_ptr<Expression::Node>;

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    NodePtr parseAll()
    {
        NodePtr n = orExpr();
        if (peek().kind != Token::End)
            fail(QStringLiteral("unexpected '%1'").arg(peek().text));
        return n;
    }

private:
    const Token& peek() const { return t_[pos_]; }
    // Never moves past End: at the last token it returns End again without advancing.
    Token take() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }
    [[noreturn]] void fail(const QString& what) const
    {
        throw ParseError{QStringLiteral("%1 at %2").arg(what).arg(peek().pos + 1)};
    }
    bool isSymbol(const char* s) const { return peek().kind == Token::Symbol && peek().text == QLatin1String(s); }
    bool isKeyword(const char* s) const
    {
        return peek().kind == Token::Name && peek().text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    }
    void expect(const char* s)
    {
        if (!isSymbol(s))
            fail(QStringLiteral("'%1' expected").arg(QLatin1String(s)));
        take();
    }

    // Builds a node with up to two children and checks its depth at once, so an over-deep tree
    // fails while it is still being built.
    NodePtr make(Op op, NodePtr a = nullptr, NodePtr b = nullptr) const
    {
        auto n = std::make_unique<Expression::Node>();
        n->op = op;
        if (a)
            n->args.push_back(std::move(a));
        if (b)
            n->args.push_back(std::move(b));
        deepen(*n);
        return n;
    }
    // Evaluating, collecting and freeing a tree recurse over its levels:
    // a deeper one is refused before it can exhaust the stack.
    void deepen(Expression::Node& n) const
    {
        // A node's depth is one more than its deepest child's. In 1+2 the leaves have depth 1 and
        // the Add node has depth 2.
        for (const auto& child : n.args)
            n.depth = std::max(n.depth, child->depth + 1);
        if (n.depth > Expression::kMaxDepth)
            fail(QStringLiteral("nesting deeper than %1").arg(Expression::kMaxDepth));
    }
    // The parser's own recursion (parentheses, NOT, signs, arguments).
    struct Level {
        explicit Level(const Parser& p) : p_(p)
        {
            // The count rises here and the destructor lowers it, also when fail() throws, so
            // level_ matches the nesting currently open. It is mutable because Level holds a const
            // Parser.
            if (++p_.level_ > Expression::kMaxDepth)
                p_.fail(QStringLiteral("nesting deeper than %1").arg(Expression::kMaxDepth));
        }
        ~Level() { --p_.level_; }
        const Parser& p_;
    };

    NodePtr orExpr()
    {
        NodePtr n = andExpr();
        // Left-associative: a OR b OR c becomes (a OR b) OR c, so a long flat chain also deepens
        // the tree and can reach kMaxDepth.
        while (isKeyword("OR")) {
            take();
            n = make(Op::Or, std::move(n), andExpr());
        }
        return n;
    }
    NodePtr andExpr()
    {
        NodePtr n = notExpr();
        while (isKeyword("AND")) {
            take();
            n = make(Op::And, std::move(n), notExpr());
        }
        return n;
    }
    NodePtr notExpr()
    {
        if (isKeyword("NOT")) {
            take();
            const Level level(*this);
            return make(Op::Not, notExpr());
        }
        return comparison();
    }
    NodePtr comparison()
    {
        NodePtr n = sum();
        static const std::pair<const char*, Op> ops[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt},
                                                         {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
        // Only one comparison is taken. In a = b = c the second "=" is left over, and parseAll or
        // the enclosing ")" rejects it.
        for (const auto& [s, op] : ops) {
            if (isSymbol(s)) {
                take();
                return make(op, std::move(n), sum());
            }
        }
        return n;
    }
    NodePtr sum()
    {
        NodePtr n = product();
        while (isSymbol("+") || isSymbol("-")) {
            const Op op = take().text == QLatin1String("+") ? Op::Add : Op::Sub;
            n = make(op, std::move(n), product());
        }
        return n;
    }
    NodePtr product()
    {
        NodePtr n = unary();
        while (isSymbol("*") || isSymbol("/")) {
            const Op op = take().text == QLatin1String("*") ? Op::Mul : Op::Div;
            n = make(op, std::move(n), unary());
        }
        return n;
    }
    NodePtr unary()
    {
        if (isSymbol("-")) {
            take();
            const Level level(*this);
            return make(Op::Neg, unary());
        }
        if (isSymbol("+")) {
            take();
            const Level level(*this);
            // A leading + is dropped and adds no node.
            return unary();
        }
        return primary();
    }
    NodePtr primary()
    {
        const Token t = peek();
        if (t.kind == Token::Number) {
            take();
            auto n = make(Op::Constant);
            // A text longer than 18 characters, or one the decimal parser rejects, fails as out of
            // range.
            const auto d = t.text.size() <= 18 ? fb::Decimal::parse(t.text.toStdString()) : std::nullopt;
            if (!d)
                fail(QStringLiteral("number out of range"));
            n->constant = ReportValue::number(*d);
            return n;
        }
        if (t.kind == Token::String) {
            take();
            auto n = make(Op::Constant);
            n->constant = ReportValue::text(t.text);
            return n;
        }
        if (isSymbol("(")) {
            take();
            const Level level(*this);
            NodePtr n = orExpr();
            expect(")");
            return n;
        }
        if (t.kind != Token::Name)
            fail(t.kind == Token::End ? QStringLiteral("unexpected end") : QStringLiteral("unexpected '%1'").arg(t.text));
        take();
        if (t.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
            || t.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            auto n = make(Op::Constant);
            // TRUE has four letters and FALSE five, so the length picks the value.
            n->constant = ReportValue::boolean(t.text.size() == 4);
            return n;
        }
        if (isSymbol("("))
            return call(t);
        // A bare COUNT without parentheses counts rows, like COUNT().
        if (t.text.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0)
            return make(Op::Count);
        auto n = make(Op::Field);
        n->field = t.text;
        // Name.Name reads as dataset then field; a single name leaves the dataset empty.
        if (isSymbol(".")) {
            take();
            if (peek().kind != Token::Name)
                fail(QStringLiteral("field name expected"));
            n->dataset = t.text;
            n->field = take().text;
        }
        return n;
    }

    NodePtr call(const Token& name)
    {
        static const std::pair<const char*, std::pair<Op, int>> functions[] = {
            {"IF", {Op::If, 3}},     {"SUM", {Op::Sum, 1}},   {"COUNT", {Op::Count, -1}},
            {"MIN", {Op::Min, 1}},   {"MAX", {Op::Max, 1}},   {"AVERAGE", {Op::Average, 1}},
            {"STR", {Op::Str, 1}},   {"UPPER", {Op::Upper, 1}}, {"LOWER", {Op::Lower, 1}},
            {"TRIM", {Op::Trim, 1}},
        };
        const std::pair<Op, int>* found = nullptr;
        for (const auto& [n, entry] : functions) {
            if (name.text.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                found = &entry;
        }
        if (!found)
            throw ParseError{QStringLiteral("unknown function '%1' at %2").arg(name.text).arg(name.pos + 1)};
        take();  // "("
        const Level level(*this);
        // The node is made before its arguments exist, so deepen() is called again once they are
        // read.
        auto n = make(found->first);
        if (!isSymbol(")")) {
            n->args.push_back(orExpr());
            while (isSymbol(",")) {
                take();
                n->args.push_back(orExpr());
            }
        }
        expect(")");
        deepen(*n);
        const int want = found->second;
        const int got = static_cast<int>(n->args.size());
        // COUNT's -1 accepts zero or one argument; every other function needs its exact count.
        // IF(a, b) fails with "IF takes 3 argument(s)".
        if ((want >= 0 && got != want) || (want < 0 && got > 1))
            throw ParseError{QStringLiteral("%1 takes %2 argument(s) at %3")
                                 .arg(name.text.toUpper())
                                 .arg(want < 0 ? QStringLiteral("0 or 1") : QString::number(want))
                                 .arg(name.pos + 1)};
        return n;
    }

    std::vector<Token> t_;
    std::size_t pos_ = 0;
    mutable int level_ = 0;
};

// Numbers the aggregates; an aggregate inside another is refused.
void collectAggregates(Expression::Node& n, std::vector<Expression::Aggregate>& out, bool inside)
{
    const bool agg = isAggregate(n.op);
    if (agg) {
        if (inside)
            throw ParseError{QStringLiteral("an aggregate inside an aggregate")};
        // Aggregates are numbered in the order they appear, left to right.
        n.aggregate = static_cast<int>(out.size());
        Expression::Aggregate a;
        a.op = n.op;
        // COUNT() keeps a null argument and then counts every row.
        a.argument = n.args.empty() ? nullptr : n.args.front().get();
        out.push_back(a);
    }
    for (auto& child : n.args)
        collectAggregates(*child, out, inside || agg);
}

// Aggregate nodes ignore the current row and return the state that accumulate() built.
ReportValue eval(const Expression::Node& n, const ExpressionEnvironment& env,
                 const std::vector<Expression::Aggregate>& aggs)
{
    auto arg = [&](std::size_t i) { return eval(*n.args[i], env, aggs); };
    switch (n.op) {
    case Op::Constant: return n.constant;
    // An unknown field gives a null value, not an error.
    case Op::Field: return env.fieldValue(n.dataset, n.field).value_or(ReportValue());
    // C++ short-circuiting means the right side is evaluated only when the left does not already
    // decide the result.
    case Op::Or: return ReportValue::boolean(arg(0).toBool() || arg(1).toBool());
    case Op::And: return ReportValue::boolean(arg(0).toBool() && arg(1).toBool());
    case Op::Not: return ReportValue::boolean(!arg(0).toBool());
    case Op::Eq: return ReportValue::boolean(ReportValue::compare(arg(0), arg(1)) == 0);
    case Op::Ne: return ReportValue::boolean(ReportValue::compare(arg(0), arg(1)) != 0);
    case Op::Lt: return ReportValue::boolean(ReportValue::compare(arg(0), arg(1)) < 0);
    case Op::Le: return ReportValue::boolean(ReportValue::compare(arg(0), arg(1)) <= 0);
    case Op::Gt: return ReportValue::boolean(ReportValue::compare(arg(0), arg(1)) > 0);
    case Op::Ge: return ReportValue::boolean(ReportValue::compare(arg(0), arg(1)) >= 0);
    case Op::Add: return arg(0) + arg(1);
    case Op::Sub: return arg(0) - arg(1);
    case Op::Mul: return arg(0) * arg(1);
    case Op::Div: return arg(0) / arg(1);
    case Op::Neg: return arg(0).negated();
    // Only the chosen branch is evaluated.
    case Op::If: return arg(0).toBool() ? arg(1) : arg(2);
    case Op::Str: return ReportValue::text(arg(0).toString());
    case Op::Upper: return ReportValue::text(arg(0).toString().toUpper());
    case Op::Lower: return ReportValue::text(arg(0).toString().toLower());
    case Op::Trim: return ReportValue::text(arg(0).toString().trimmed());
    case Op::Sum:
    case Op::Count:
    case Op::Min:
    case Op::Max:
    case Op::Average: {
        const auto& a = aggs[static_cast<std::size_t>(n.aggregate)];
        switch (n.op) {
        // SUM over no rows is the integer 0. MIN and MAX over no rows stay null.
        case Op::Sum: return a.count ? a.sum : ReportValue::integer(0);
        case Op::Count: return ReportValue::integer(a.count);
        case Op::Min: return a.min;
        case Op::Max: return a.max;
        // AVERAGE is sum divided by count, so rows 2 and 4 give 6 / 2; with no rows it is null.
        default: return a.count ? a.sum / ReportValue::integer(a.count) : ReportValue();
        }
    }
    }
    return {};
}

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// Never throws. On a parse error root_ stays null, error_ is set and no aggregates remain, so
// evaluate() gives null and accumulate() does nothing.
Expression Expression::parse(const QString& text)
{
    Expression e;
    e.text_ = text;
    try {
        Parser p(Lexer(text).run());
        NodePtr root = p.parseAll();
        // Aggregates are collected before root_ is set, so a nested-aggregate error leaves no tree
        // behind.
        collectAggregates(*root, e.aggregates_, false);
        e.root_ = std::move(root);
    } catch (const ParseError& err) {
        e.error_ = err.message;
        e.aggregates_.clear();
    }
    return e;
}

ReportValue Expression::evaluate(const ExpressionEnvironment& env) const
{
    return root_ ? eval(*root_, env, aggregates_) : ReportValue();
}

void Expression::accumulate(const ExpressionEnvironment& env)
{
    for (auto& a : aggregates_) {
        // Without an argument the value is TRUE, never null, so each call counts one row.
        const ReportValue v = a.argument ? eval(*a.argument, env, aggregates_) : ReportValue::boolean(true);
        // COUNT(x) and the others skip NULL values.
        if (v.isNull())
            continue;
        ++a.count;
        // The first value starts the sum instead of being added to a null one.
        if (a.op == Op::Sum || a.op == Op::Average)
            a.sum = a.count == 1 ? v : a.sum + v;
        // Min and max are tracked for every aggregate kind. Values 5, 3 and 8 leave min 3, max 8
        // and count 3.
        if (a.min.isNull() || ReportValue::compare(v, a.min) < 0)
            a.min = v;
        if (a.max.isNull() || ReportValue::compare(v, a.max) > 0)
            a.max = v;
    }
}

void Expression::reset()
{
    // Clears only the running states; the tree and the numbering stay, so the same expression can
    // start over for a new group.
    for (auto& a : aggregates_) {
        a.sum = a.min = a.max = ReportValue();
        a.count = 0;
    }
}

}  // namespace os::reports
