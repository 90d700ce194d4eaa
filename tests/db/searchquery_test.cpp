/*
 * Checks SearchQuery's two grammars. The first is parse: spaces separate terms, a leading "+"
 * joins a term to the previous one with AND, and double quotes group a phrase. The second is
 * parsePlain, where quotes are ordinary characters. The helper written turns the parsed terms back
 * into one compact string, so each table case compares against a single expected text. The
 * matching cases show that AND binds tighter than OR and that comparisons ignore letter case
 * beyond ASCII.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/searchquery.h"

using namespace os::base;

namespace {

// Terms written as "a|+b|c": "+" marks a term joined with AND.
QString written(const SearchQuery& q)
{
    // Only an And term gets the "+" prefix, so the first term and OR terms print bare; a query
    // with no terms prints as an empty string.
    QStringList out;
    for (const SearchTerm& t : q.terms())
        out << (t.join == SearchJoin::And ? QStringLiteral("+") : QString()) + t.text;
    return out.join(u'|');
}

}  // namespace

TEST(SearchGrammar, Terms)
{
    struct Case {
        const char* text;
        const char* terms;
    };
    // Every input here must parse as valid, even inputs that yield no terms at all, such as a lone
    // "+" or empty text.
    const std::vector<Case> cases = {
        {"ana", "ana"},
        {"  ana  ", "ana"},
        {"ana ivan", "ana|ivan"},
        {"ana   ivan", "ana|ivan"},                 // runs of spaces
        {"ana +ivan", "ana|+ivan"},
        {"ana+ivan", "ana|+ivan"},
        {"ana + ivan", "ana|+ivan"},                // a space after a lone "+"
        {"ana ++ivan", "ana|+ivan"},                // a second "+" after a lone "+"
        {"+ana", "ana"},                            // the first term joins nothing
        {"\"novi sad\"", "novi sad"},
        {"\"novi+sad\" beograd", "novi+sad|beograd"},
        {"ana +\"novi sad\"", "ana|+novi sad"},
        {"\"  novi sad \"", "novi sad"},            // a quoted part is trimmed
        {"\"\" ana", "ana"},                        // empty quotes make no term
        {"ana \"\" +ivan", "ana|+ivan"},
        {"+", ""},
        {"+ +", ""},
        {"", ""},
        {"O'Brien 50%", "O'Brien|50%"},
        {"šećer +Đorđe", "šećer|+Đorđe"},
    };
    for (const Case& c : cases) {
        // The literals are UTF-8 source text, so fromUtf8 keeps letters such as š and Đ intact.
        const SearchQuery q = SearchQuery::parse(QString::fromUtf8(c.text));
        EXPECT_TRUE(q.isValid()) << c.text;
        EXPECT_EQ(written(q), QString::fromUtf8(c.terms)) << c.text;
    }
}

TEST(SearchGrammar, AnOpenQuoteIsAnError)
{
    // The quote is left open at the start, after a term, and after a properly closed pair. An
    // invalid query must also be empty and match nothing, so a caller that skips isValid still
    // gets no hits.
    for (const char* text : {"\"ana", "ana \"novi sad", "\"a\" \"b"}) {
        const SearchQuery q = SearchQuery::parse(QString::fromUtf8(text));
        EXPECT_FALSE(q.isValid()) << text;
        // The message is compared verbatim, including its embedded line-break pair and trailing
        // space.
        EXPECT_EQ(q.error(), "Pogresno formatirani podaci za pretrazivanje:\n\rNezatvoreni znaci navoda! ") << text;
        EXPECT_TRUE(q.isEmpty()) << text;
        EXPECT_FALSE(q.matches(QStringLiteral("ana"))) << text;
    }
}

TEST(SearchGrammar, Matching)
{
    struct Case {
        const char* search;
        const char* text;
        bool expected;
    };
    // Trace for "zoran ana +ivan" against "ivana": the groups are zoran, and ana with ivan.
    // "ivana" contains both "ana" and "ivan", so the second group matches, which shows that terms
    // match inside words.
    const std::vector<Case> cases = {
        {"ana ivan", "Ivan Ivić", true},            // either word
        {"ana +ivan", "Ivan Ivić", false},          // both words
        {"ana +ivan", "Ana i Ivan", true},
        {"ana +ivan zoran", "Zoran", true},         // (ana and ivan) or zoran
        {"zoran ana +ivan", "Ana", false},          // zoran or (ana and ivan)
        {"zoran ana +ivan", "ivana", true},
        {"\"novi sad\"", "Novi Sad", true},         // the phrase
        {"\"novi sad\"", "Sad je novi", false},
        {"ŠEĆER", "šećer u kocki", true},           // upper case beyond ASCII
        {"đorđe", "ĐORĐEVIĆ", true},
        {"50%", "popust 50%", true},
        {"50%", "popust 500", false},               // "%" is no wildcard
        {"a_c", "abc", false},
        {"", "ana", false},
        {"\"ana", "ana", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchQuery::parse(QString::fromUtf8(c.search)).matches(QString::fromUtf8(c.text)), c.expected)
            << c.search << " in " << c.text;
}

TEST(SearchPlainRule, TermsAndMatching)
{
    struct Case {
        const char* search;
        const char* text;
        bool expected;
    };
    // In parsePlain, "ana++petr" fails, so the empty piece between the two "+" counts against the
    // match, while a trailing "+" adds nothing. A leading "+" also makes "+ana" fail against
    // "Ana", and blank input matches nothing.
    const std::vector<Case> cases = {
        {"ana+petr", "Ana Petrović", true},
        {"ana +petr", "Ana Petrović", true},
        {"ana+zoran", "Ana Petrović", false},
        {"ana+", "Ana", true},                      // a trailing "+" is ignored
        {"ana++petr", "Ana Petrović", false},       // an empty piece in the middle
        {"+ana", "Ana", false},
        {"zoran ana", "Ana", true},
        {"\"ana\"", "Ana", false},                  // quotes are plain characters here
        {"  ", "Ana", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchQuery::parsePlain(QString::fromUtf8(c.search)).matches(QString::fromUtf8(c.text)),
                  c.expected)
            << c.search << " in " << c.text;
}

TEST(SearchGrammar, MatchesAnyNeedsAGroupInOneText)
{
    // Splitting "Ana" and "Beograd" across two texts fails, while "Ana, Beograd" in one text
    // passes, so an AND group is never satisfied piecewise across the list.
    const SearchQuery q = SearchQuery::parse(QStringLiteral("ana +beograd"));
    EXPECT_FALSE(q.matchesAny({QStringLiteral("Ana"), QStringLiteral("Beograd")}));
    EXPECT_TRUE(q.matchesAny({QStringLiteral("Zoran"), QStringLiteral("Ana, Beograd")}));
}
