#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <limits>
#include <vector>

// The one reading of SQL text the database layer has: the statement builder,
// the dataset's statement rewriting and the list filter all cut statements
// with it, and all write names into statements with identifier().
namespace os::db::sqltext {

enum class TokenKind { Space, Comment, String, QuotedId, Word, Number, Symbol };

struct Token {
    TokenKind kind;
    qsizetype pos;
    qsizetype len;
    int depth;                     // a parenthesis carries the depth outside it
    bool openLineComment = false;  // "--" running to the end of the text
};

inline constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

// The tokens of a text: spaces and comments are tokens too, so the text can
// be cut and joined again at any token.
class Lexed {
public:
    explicit Lexed(const QString& text);

    const QString& text() const { return text_; }
    const std::vector<Token>& tokens() const { return toks_; }
    std::size_t size() const { return toks_.size(); }
    const Token& operator[](std::size_t i) const { return toks_[i]; }

    QStringView view(std::size_t i) const { return QStringView(text_).mid(toks_[i].pos, toks_[i].len); }
    // Character position where token i starts; the text's end past the last token.
    qsizetype charPos(std::size_t i) const { return i < toks_.size() ? toks_[i].pos : text_.size(); }

    bool significant(std::size_t i) const
    {
        return toks_[i].kind != TokenKind::Space && toks_[i].kind != TokenKind::Comment;
    }
    // First significant token at or after i; size() when none.
    std::size_t next(std::size_t i) const;
    // Last significant token before i; npos when none.
    std::size_t prev(std::size_t i) const;

    bool isWord(std::size_t i, QLatin1StringView w) const;
    bool isSymbol(std::size_t i, char16_t c) const;
    bool endsInOpenLineComment() const { return !toks_.empty() && toks_.back().openLineComment; }

    // The name a Word or QuotedId token stands for: a bare word upper-cased,
    // a quoted one without its quotes and with doubled quotes made single.
    QString name(std::size_t i) const;

private:
    QString text_;
    std::vector<Token> toks_;
};

// The name as written in a statement: bare when it is a plain upper-case name
// that is no reserved word, otherwise quoted (inner quotes doubled), so that
// no name can change the statement it is put in.
QString identifier(const QString& name);

// The name an identifier as written stands for ("Naziv" -> Naziv, naziv ->
// NAZIV); empty when the text is not exactly one identifier.
QString unquotedName(const QString& written);

}  // namespace os::db::sqltext
