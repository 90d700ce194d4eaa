/*
 * Validates e-mail syntax, tax numbers and personal numbers. isValidEmail steps a state machine
 * one character at a time. checkTaxNumber chains a running value through the first eight digits.
 * checkPersonalNumber checks length, digits, day, month and year ranges, then a weighted sum, and
 * returns the message for the first check that fails.
 */
#include "base/checks.h"

#include <QDate>

namespace os::base {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Letters, digits, any non-ASCII character, and ! # $ % & ' * + - = ? ^ _ ` { | } ~
bool isAtomChar(QChar c)
{
    static const QString signs = QStringLiteral("!#$%&'*+-=?^_`{|}~");
    return isAsciiLetter(c) || isDigit(c) || c.unicode() >= 128 || signs.contains(c);
}

bool isLabelChar(QChar c)
{
    // Unlike in atoms, a non-ASCII character counts here only when it is a letter.
    return isAsciiLetter(c) || isDigit(c) || (c.unicode() >= 128 && c.isLetter());
}

// Expects a digit at i; each caller checks that first.
int digitAt(const QString& s, int i)
{
    return s[i].unicode() - '0';
}

}  // namespace

bool isValidEmail(const QString& address)
{
    // AtSign also serves as the state after each domain dot, and LocalDot as the state after a
    // local dot. So an empty part, as in "a..b" or "a@.b", fails on its next character.
    enum class State { Start, Atom, Quoted, QuotedEscape, AfterQuote, LocalDot, AtSign, Label, LabelHyphen };
    State state = State::Start;
    int domainDots = 0;
    for (QChar c : address) {
        switch (state) {
        case State::Start:
        case State::LocalDot:
            if (isAtomChar(c))
                state = State::Atom;
            else if (c == QLatin1Char('"'))
                state = State::Quoted;
            else
                return false;
            break;
        case State::Atom:
            if (c == QLatin1Char('.'))
                state = State::LocalDot;
            else if (c == QLatin1Char('@'))
                state = State::AtSign;
            else if (!isAtomChar(c))
                return false;
            break;
        case State::Quoted:
            // Inside quotes any character but a newline is taken; a backslash passes the next one
            // through.
            if (c == QLatin1Char('\n'))
                return false;
            if (c == QLatin1Char('\\'))
                state = State::QuotedEscape;
            else if (c == QLatin1Char('"'))
                state = State::AfterQuote;
            break;
        case State::QuotedEscape:
            if (c == QLatin1Char('\n'))
                return false;
            state = State::Quoted;
            break;
        case State::AfterQuote:
            if (c == QLatin1Char('.'))
                state = State::LocalDot;
            else if (c == QLatin1Char('@'))
                state = State::AtSign;
            else
                return false;
            break;
        case State::AtSign:
            if (!isLabelChar(c))
                return false;
            state = State::Label;
            break;
        case State::Label:
            if (c == QLatin1Char('-')) {
                // Hyphens may repeat but cannot end the address, since LabelHyphen is not accepted
                // at the end; a hyphen before a dot fails too.
                state = State::LabelHyphen;
            } else if (c == QLatin1Char('.')) {
                ++domainDots;
                state = State::AtSign;
            } else if (!isLabelChar(c)) {
                return false;
            }
            break;
        case State::LabelHyphen:
            if (isLabelChar(c))
                state = State::Label;
            else if (c != QLatin1Char('-'))
                return false;
            break;
        }
    }
    return state == State::Label && domainDots > 0;
}

bool checkTaxNumber(const QString& text)
{
    const QString t = text.trimmed();
    // Only the first nine characters are examined; the rest are ignored.
    if (t.size() < 9)
        return false;
    for (int i = 0; i < 9; ++i) {
        if (!isDigit(t[i]))
            return false;
    }
    // Each digit d updates p: s = (p + d) mod 10, with 0 read as 10, then p = 2s mod 11. A first
    // digit of 1 gives s = 1 and p = 2.
    int p = 10;
    for (int i = 0; i < 8; ++i) {
        int s = (p + digitAt(t, i)) % 10;
        if (s == 0)
            s = 10;
        p = (2 * s) % 11;
    }
    return (11 - p) % 10 == digitAt(t, 8);
}

QString checkPersonalNumber(const QString& text, int currentYear)
{
    if (text.size() != 13)
        return kPersonalNumberLength;
    for (int i = 0; i < 13; ++i) {
        if (!isDigit(text[i]))
            return i < 7 ? kPersonalNumberDate : kPersonalNumberCheck;
    }
    const int day = digitAt(text, 0) * 10 + digitAt(text, 1);
    const int month = digitAt(text, 2) * 10 + digitAt(text, 3);
    // The year is three digits, as in "985"; the leap test below uses those three digits.
    const int year = digitAt(text, 4) * 100 + digitAt(text, 5) * 10 + digitAt(text, 6);
    if (day <= 0)
        return kPersonalNumberDate;
    if (month > 12 || month == 0)
        return kPersonalNumberMonth;
    int maxDay = 31;
    if (month == 2)
        maxDay = year % 4 == 0 ? 29 : 28;
    else if (month == 4 || month == 6 || month == 9 || month == 11)
        maxDay = 30;
    if (day > maxDay)
        return kPersonalNumberDate;
    if (currentYear <= 0)
        currentYear = QDate::currentDate().year();
    // With 2024 the limit is 202. Years 203 through 898 fail; 202 and below, and 899 and above,
    // pass.
    const int century = currentYear / 10;  // the first three digits
    if (century < year && year < 899)
        return kPersonalNumberYear;
    static const int weights[12] = {7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += weights[i] * digitAt(text, i);
    // The check digit must bring the sum to a multiple of 11; a sum of 97 needs 2.
    if ((sum + digitAt(text, 12)) % 11 != 0)
        return kPersonalNumberCheck;
    return kPersonalNumberValid;
}

}  // namespace os::base
