/*
 * Holds one column of a Dataset. Values are read from and written to the dataset's active row at
 * index_, so a Field itself keeps only its name, kind, type, size and scale. Readers such as
 * asInteger or asDate convert the stored fb::Value and turn any failure into a DatasetError naming
 * the field's label. Writes pass through convert, and typed text through parse, before reaching
 * the dataset. Display uses plainText, or displayFormat_, read either as a number pattern of up to
 * three ";" sections (positive, negative, zero) or as a Qt date/time format.
 */
#include "db/field.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <cmath>

#include "db/dataset.h"
#include "db/dataseterror.h"
#include "fb/error.h"

namespace os::db {

namespace {

// Used by plainText, so every unformatted date, time and timestamp reads in these forms.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kAmbiguousNumber =
    QStringLiteral("nije jednoznacan broj (decimalni separator je tacka, npr. 1234.56)");
const QString kTooLargeNumber = QStringLiteral("je prevelik broj");

// fb::Time fractions are treated as tenths of a millisecond, so 12345 becomes 1234 ms and the last
// digit is lost; fromQTime multiplies back by ten.
QTime toQTime(const fb::Time& t)
{
    return QTime(t.hours, t.minutes, t.seconds, t.fractions / 10);
}

fb::Time fromQTime(const QTime& t)
{
    return fb::Time{t.hour(), t.minute(), t.second(), t.msec() * 10};
}

// Digits of a non-negative number split at the decimal point.
struct Digits {
    // The sign is kept apart; whole and fraction hold only the digits of the magnitude.
    bool negative = false;
    QString whole;
    QString fraction;
};

// One section of a number pattern.
struct Pattern {
    QString prefix;
    QString suffix;
    // Count of "0" before the point; the whole part is zero-padded to this width.
    int minWhole = 0;
    // Set by any "," before the point; every "," gives the same three-digit grouping.
    bool grouping = false;
    // Position of the last "0" after the point: trailing zeros are trimmed down to this many
    // digits, never below.
    int minFraction = 0;
    int maxFraction = 0;
    // Without any placeholder a section prints only its literal text, whatever the value.
    bool hasPlaceholders = false;
};

// Splits one section into literal prefix, number placeholders and literal suffix. For example,
// "#,##0.00 din" gives grouping, minWhole 1, two fraction digits (both required) and the suffix "
// din".
Pattern parsePattern(const QString& section)
{
    Pattern p;
    enum { Prefix, Number, Suffix } where = Prefix;
    bool inFraction = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // Text in single or double quotes is literal; an unclosed quote takes the rest of the
        // section.
        if (c == u'\'' || c == u'"') {
            const int end = section.indexOf(c, i + 1);
            const QString lit = section.mid(i + 1, end < 0 ? -1 : end - i - 1);
            if (where == Prefix)
                p.prefix += lit;
            else {
                where = Suffix;
                p.suffix += lit;
            }
            i = end < 0 ? section.size() : end;
            continue;
        }
        // Once the suffix has begun, "0", "#", "," and "." are plain text.
        const bool placeholder = c == u'0' || c == u'#' || ((c == u',' || c == u'.') && where != Suffix);
        if (placeholder && where != Suffix) {
            where = Number;
            p.hasPlaceholders = true;
            if (c == u'.') {
                inFraction = true;
            } else if (c == u',') {
                if (!inFraction)
                    p.grouping = true;
            } else if (inFraction) {
                ++p.maxFraction;
                // For "0.0#", maxFraction ends at 2 and minFraction at 1.
                if (c == u'0')
                    p.minFraction = p.maxFraction;
            } else if (c == u'0') {
                ++p.minWhole;
            }
            continue;
        }
        if (where == Prefix)
            p.prefix += c;
        else {
            where = Suffix;
            p.suffix += c;
        }
    }
    return p;
}

// Fits the digits to one section. For example, pattern "0.0#" with fraction "50" keeps "5" and
// prints "2.5", while "57" stays "2.57".
QString applyPattern(const Pattern& p, Digits d)
{
    if (!p.hasPlaceholders)
        return p.prefix + p.suffix;
    // The fraction is cut to maxFraction digits, not rounded; callers have already rescaled the
    // value to the widest section.
    QString fraction = d.fraction.left(p.maxFraction);
    while (fraction.size() > p.minFraction && fraction.endsWith(u'0'))
        fraction.chop(1);
    QString whole = d.whole;
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // With no required whole digit, zero shows no whole part: "#.00" turns 0.5 into ".50".
    if (whole == u"0" && p.minWhole == 0)
        whole.clear();
    while (whole.size() < p.minWhole)
        whole.prepend(u'0');
    if (p.grouping) {
        // Commas go in from the right every three digits: "1234567" becomes "1,234,567".
        for (int pos = whole.size() - 3; pos > 0; pos -= 3)
            whole.insert(pos, u',');
    }
    QString out = p.prefix + whole;
    if (!fraction.isEmpty())
        out += u'.' + fraction;
    return out + p.suffix;
}

// Chooses the section: the third for a zero value, the second for a negative one (taken as
// carrying its own sign), otherwise the first with "-" added.
QString formatDigits(Digits d, const QString& pattern)
{
    const QStringList sections = pattern.split(u';');
    // Zero is judged on the digits after rescaling, so a value that rescaling turned to zero uses
    // the zero section.
    const bool zero = !std::any_of(d.whole.begin(), d.whole.end(), [](QChar c) { return c != u'0'; }) &&
                      !std::any_of(d.fraction.begin(), d.fraction.end(), [](QChar c) { return c != u'0'; });
    if (zero && sections.size() >= 3 && !sections[2].isEmpty())
        return applyPattern(parsePattern(sections[2]), d);
    if (d.negative && !zero && sections.size() >= 2 && !sections[1].isEmpty())
        return applyPattern(parsePattern(sections[1]), d);  // the section carries its own sign
    const Pattern p = parsePattern(sections[0]);
    QString out = applyPattern(p, d);
    // A value that rounds to zero is shown without a sign ("-0.00" -> "0.00").
    const bool shownZero = !std::any_of(out.begin(), out.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // Sections can have fewer decimals than the widest one. With "0;;0.00", -0.4 is rescaled to
    // -0.40, section one prints "0", and no sign is added.
    if (d.negative && !shownZero)
        out.prepend(u'-');
    return out;
}

// The decimals to round to before formatting: the most any section shows, so no section needs
// digits that are missing.
int maxFractionOf(const QString& pattern)
{
    int best = 0;
    for (const QString& s : pattern.split(u';'))
        best = std::max(best, parsePattern(s).maxFraction);
    return best;
}

// Digits in groups of three after a first group of one to three.
bool isGrouped(const QString& digits, QChar separator)
{
    // "1,234" and "12,345,678" pass; "12,5", "1234,567" and a lone group fail.
    const QStringList groups = digits.split(separator);
    if (groups.size() < 2)
        return false;
    for (int i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        if (g.isEmpty() || g.size() > 3 || (i > 0 && g.size() != 3))
            return false;
        for (QChar c : g)
            if (!c.isDigit())
                return false;
    }
    return true;
}

enum class NumberProblem { None, Invalid, Ambiguous, TooLarge };

// A typed number as "-1234.56": "." is the decimal separator and ","
// groups thousands; a comma that is no correct grouping is taken as the
// decimal separator ("12,5"), as is a comma after dot-grouped thousands
// ("1.234,5"). Anything else with several separators is ambiguous.
QString canonicalNumber(const QString& text, NumberProblem& problem)
{
    QString sign;
    QString body = text;
    // A single leading sign is set aside and put back on the result.
    if (body.startsWith(u'-') || body.startsWith(u'+')) {
        sign = body.left(1);
        body = body.mid(1);
    }
    const int commas = static_cast<int>(body.count(u','));
    const int dots = static_cast<int>(body.count(u'.'));
    // Only dots: one dot is the decimal point. Several are flagged ambiguous, though the text is
    // still returned, so callers must check problem.
    if (commas == 0) {
        if (dots > 1)
            problem = NumberProblem::Ambiguous;
        return sign + body;
    }
    const int lastComma = static_cast<int>(body.lastIndexOf(u','));
    const int firstDot = static_cast<int>(body.indexOf(u'.'));
    if (dots == 0) {
        // Correct grouping wins over a decimal comma: "1,234" reads 1234, while "12,5" reads 12.5.
        if (isGrouped(body, u','))
            return sign + QString(body).remove(u',');
        if (commas == 1)
            return sign + QString(body).replace(u',', u'.');
        problem = NumberProblem::Ambiguous;
        return {};
    }
    // "1,234.5": a dot after comma-grouped thousands gives "1234.5".
    if (dots == 1 && firstDot > lastComma && isGrouped(body.left(firstDot), u','))
        return sign + QString(body).remove(u',');
    // "1.234,5": a comma after dot-grouped thousands gives "1234.5".
    if (commas == 1 && lastComma > static_cast<int>(body.lastIndexOf(u'.')) && isGrouped(body.left(lastComma), u'.'))
        return sign + QString(body).remove(u'.').replace(u',', u'.');
    problem = NumberProblem::Ambiguous;
    return {};
}

// The typed number at `scale` decimals, within `bytes` (the column's
// storage: 2, 4 or 8; 0 unknown, taken as 8). Never wraps.
std::optional<fb::Decimal> parseNumber(const QString& text, int scale, int bytes, NumberProblem& problem)
{
    const QString t = canonicalNumber(text, problem);
    if (problem != NumberProblem::None)
        return std::nullopt;
    const auto d = fb::Decimal::parse(t.toStdString());
    if (!d) {
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]*\\.?[0-9]*$"));
        // Text made only of digits and at most one point that still fails to parse is taken as too
        // many digits, not as bad input.
        problem = digits.match(t).hasMatch() && t.contains(QRegularExpression(QStringLiteral("[0-9]")))
                      ? NumberProblem::TooLarge
                      : NumberProblem::Invalid;
        return std::nullopt;
    }
    // Raising the scale multiplies by ten per missing decimal. The value may be at most INT64_MAX
    // divided by that power, so "123" at scale 2 must stay within INT64_MAX/100.
    if (d->scale < scale) {
        std::int64_t limit = INT64_MAX;
        for (int i = d->scale; i < scale; ++i)
            limit /= 10;
        if (d->value > limit || d->value < -limit) {
            problem = NumberProblem::TooLarge;
            return std::nullopt;
        }
    }
    const fb::Decimal r = d->rescaled(scale);
    // The bound applies to the scaled integer: a 4-byte column at scale 2 holds at most
    // 21474836.47. The range is symmetric, so the lowest value of each width is refused.
    const std::int64_t max = bytes == 2 ? INT16_MAX : bytes == 4 ? INT32_MAX : INT64_MAX;
    if (r.value > max || r.value < -max) {
        problem = NumberProblem::TooLarge;
        return std::nullopt;
    }
    return r;
}

// Tries the forms in order, four-digit years first, after dropping one trailing ".".
std::optional<QDate> parseDate(const QString& text)
{
    QString t = text;
    if (t.endsWith(u'.'))
        t.chop(1);
    for (const char* f : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd", "dd.MM.yy", "d.M.yy"}) {
        QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) {
            // Only the two-digit year forms: any year read below 1950 is moved forward one hundred
            // years.
            if (QString::fromLatin1(f).endsWith(u"yy") && !QString::fromLatin1(f).endsWith(u"yyyy") && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return std::nullopt;
}

std::optional<QTime> parseTime(const QString& text)
{
    // The millisecond form comes last because "HH:mm:ss" does not accept it and is tried before
    // it.
    for (const char* f : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm", "HH:mm:ss.zzz"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

}  // namespace

Field::Field(Dataset* dataset, const QString& name, FieldKind kind, FieldType type, int size, int scale)
    : dataset_(dataset), name_(name), kind_(kind), type_(type), size_(size), scale_(scale)
{
}

// A field of a dataset with no active row, or one outside the row's width, reads null.
fb::Value Field::value() const
{
    const auto* values = dataset_->activeValues();
    if (!values || index_ < 0 || index_ >= static_cast<int>(values->size()))
        return {};
    return (*values)[static_cast<std::size_t>(index_)];
}

bool Field::isNull() const
{
    return fb::isNull(value());
}

QString Field::asString() const
{
    return plainText(value());
}

// Null reads 0; only a value toInt cannot convert raises the error.
std::int64_t Field::asInteger() const
{
    try {
        return fb::toInt(value()).value_or(0);
    } catch (const fb::Error&) {
        throw DatasetError(DatasetError::Kind::Conversion, QStringLiteral("Polje '%1' nije ceo broj").arg(label()));
    }
}

// Null reads 0 at the field's scale. A stored decimal is rescaled only for a Decimal field, and
// for other types it keeps its own scale.
fb::Decimal Field::asDecimal() const
{
    const int s = type_ == FieldType::Decimal ? scale_ : 0;
    try {
        const fb::Value v = value();
        if (fb::isNull(v))
            return fb::Decimal{0, s};
        if (auto d = std::get_if<fb::Decimal>(&v))
            return type_ == FieldType::Decimal ? d->rescaled(s) : *d;
        // Stored doubles become decimals at six places, whatever the field's scale.
        if (auto dbl = std::get_if<double>(&v)) {
            // Doubles carry no scale: keep what a double can say exactly enough.
            return *fb::toDecimal(*dbl, 6);
        }
        return *fb::toDecimal(v, s);
    } catch (const fb::Error&) {
        throw DatasetError(DatasetError::Kind::Conversion, QStringLiteral("Polje '%1' nije broj").arg(label()));
    }
}

double Field::asDouble() const
{
    try {
        return fb::toDouble(value()).value_or(0.0);
    } catch (const fb::Error&) {
        throw DatasetError(DatasetError::Kind::Conversion, QStringLiteral("Polje '%1' nije broj").arg(label()));
    }
}

bool Field::asBoolean() const
{
    const fb::Value v = value();
    if (fb::isNull(v))
        return false;
    if (auto b = std::get_if<bool>(&v))
        return *b;
    // Non-boolean values count as true when their integer is nonzero, so text that is not a number
    // throws through asInteger.
    return asInteger() != 0;
}

std::optional<fb::Date> Field::asDate() const
{
    try {
        return fb::toDate(value());
    } catch (const fb::Error&) {
        throw DatasetError(DatasetError::Kind::Conversion, QStringLiteral("Polje '%1' nije datum").arg(label()));
    }
}

// Only a time or a timestamp's time is accepted; a date or any other kind throws.
std::optional<fb::Time> Field::asTime() const
{
    const fb::Value v = value();
    if (fb::isNull(v))
        return std::nullopt;
    if (auto t = std::get_if<fb::Time>(&v))
        return *t;
    if (auto ts = std::get_if<fb::Timestamp>(&v))
        return ts->time;
    throw DatasetError(DatasetError::Kind::Conversion, QStringLiteral("Polje '%1' nije vreme").arg(label()));
}

std::optional<fb::Timestamp> Field::asTimestamp() const
{
    try {
        return fb::toTimestamp(value());
    } catch (const fb::Error&) {
        throw DatasetError(DatasetError::Kind::Conversion,
                           QStringLiteral("Polje '%1' nije datum i vreme").arg(label()));
    }
}

QDate Field::asQDate() const
{
    const auto d = asDate();
    return d ? toQDate(*d) : QDate();
}

QString Field::displayText() const
{
    return formatted(value());
}

// While the dataset is editing and focus_ is not set, this is the value saved at the start of the
// edit; otherwise it is the current value, so isChanged reads false.
fb::Value Field::oldValue() const
{
    return dataset_->isEditing() && !dataset_->focus_ ? dataset_->oldValues_[static_cast<std::size_t>(index_)]
                                                      : value();
}

bool Field::isChanged() const
{
    if (!dataset_->isEditing())
        return false;
    return !(value() == oldValue());
}

// Every write passes through convert, so the dataset only ever stores values of the field's own
// type, or null.
void Field::setValue(const fb::Value& value)
{
    dataset_->setActiveValue(*this, convert(value));
}

// Text is parsed first, then convert checks it again against the type.
void Field::setString(const QString& text)
{
    setValue(parse(text));
}

void Field::setQDate(const QDate& d)
{
    setValue(d.isValid() ? fb::Value{fromQDate(d)} : fb::Value{});
}

// Turns any value into the field's type. A failed conversion is a DatasetError; parse errors on
// typed text keep their own message, since parse is called before the try.
fb::Value Field::convert(const fb::Value& v) const
{
    if (fb::isNull(v))
        return v;
    if (auto s = std::get_if<std::string>(&v)) {
        // Empty texts are stored as NULL; typed text goes through the parser.
        if (s->empty())
            return {};
        // Text given to a numeric, boolean, date or time field is read as typed input, so "12,5"
        // works for a Decimal.
        if (!isText() && type_ != FieldType::Blob && type_ != FieldType::Unknown)
            return parse(QString::fromStdString(*s));
    }
    try {
        switch (type_) {
        case FieldType::Unknown:
            return v;
        case FieldType::Boolean:
            if (std::holds_alternative<bool>(v))
                return v;
            return fb::Value{*fb::toInt(v) != 0};
        case FieldType::Integer:
            return fb::Value{*fb::toInt(v)};
        case FieldType::Decimal:
            return fb::Value{*fb::toDecimal(v, scale_)};
        case FieldType::Float:
            return fb::Value{*fb::toDouble(v)};
        case FieldType::String:
        case FieldType::Memo:
            // Binary data goes into a text field as its raw bytes; empty data becomes null, as
            // empty text does.
            if (auto b = std::get_if<fb::Bytes>(&v))
                return b->data.empty() ? fb::Value{} : fb::Value{b->data};
            // Other values become their plainText form, e.g. a date becomes "dd.MM.yyyy".
            return fb::Value{plainText(v).toStdString()};
        case FieldType::Blob:
            if (auto s = std::get_if<std::string>(&v))
                return fb::Value{fb::Bytes{*s}};
            if (std::holds_alternative<fb::Bytes>(v))
                return v;
            break;
        case FieldType::Date:
            return fb::Value{*fb::toDate(v)};
        case FieldType::Time:
            if (std::holds_alternative<fb::Time>(v))
                return v;
            if (auto ts = std::get_if<fb::Timestamp>(&v))
                return fb::Value{ts->time};
            break;
        case FieldType::Timestamp:
            return fb::Value{*fb::toTimestamp(v)};
        }
    } catch (const fb::Error&) {
        // Not convertible: refused just below.
    } catch (const std::bad_optional_access&) {
        // The same.
    }
    throw DatasetError(DatasetError::Kind::Conversion,
                       QStringLiteral("Neispravna vrednost za polje '%1'").arg(label()));
}

// Reads typed input. Text fields keep spaces and every other type is trimmed. Empty input is null,
// and error messages quote the untrimmed text.
fb::Value Field::parse(const QString& text) const
{
    const QString t = isText() ? text : text.trimmed();
    if (t.isEmpty())
        return {};
    auto fail = [&]() {
        return DatasetError(DatasetError::Kind::Conversion,
                            QStringLiteral("'%1' nije ispravna vrednost za polje '%2'").arg(text, label()));
    };
    auto numberError = [&](const QString& typed, const QString& why) {
        return DatasetError(DatasetError::Kind::Conversion,
                            QStringLiteral("'%1' %2 za polje '%3'").arg(typed, why, label()));
    };
    try {
        switch (type_) {
        case FieldType::Unknown:
        case FieldType::String:
        case FieldType::Memo:
            return fb::Value{t.toStdString()};
        case FieldType::Blob:
            return fb::Value{fb::Bytes{t.toStdString()}};
        case FieldType::Boolean: {
            // Case is ignored: "DA", "True" and "1" all give true.
            const QString l = t.toLower();
            if (l == u"1" || l == u"true" || l == u"da")
                return fb::Value{true};
            if (l == u"0" || l == u"false" || l == u"ne")
                return fb::Value{false};
            throw fail();
        }
        case FieldType::Integer:
        case FieldType::Decimal: {
            const int scale = type_ == FieldType::Decimal ? scale_ : 0;
            NumberProblem problem = NumberProblem::None;
            // size_ is passed as the storage width in bytes, so the range check follows the
            // column.
            const auto d = parseNumber(t, scale, size_, problem);
            if (problem == NumberProblem::Ambiguous)
                throw numberError(text, kAmbiguousNumber);
            if (problem == NumberProblem::TooLarge)
                throw numberError(text, kTooLargeNumber);
            if (!d)
                throw fail();
            // A whole-number field takes no decimals.
            if (type_ == FieldType::Integer) {
                // Refuses a fraction by reading the text again at four decimals: "12.00" passes,
                // "12.5" fails. A number too large for four decimals skips this check.
                NumberProblem exact = NumberProblem::None;
                const auto full = parseNumber(t, 4, 0, exact);
                if (full && !(full->rescaled(0) == *full))
                    throw fail();
            }
            return fb::Value{type_ == FieldType::Decimal ? fb::Value{*d} : fb::Value{d->value}};
        }
        case FieldType::Float: {
            NumberProblem problem = NumberProblem::None;
            const QString canonical = canonicalNumber(t, problem);
            if (problem == NumberProblem::Ambiguous)
                throw numberError(text, kAmbiguousNumber);
            bool ok = false;
            const double d = canonical.toDouble(&ok);
            if (!ok)
                throw fail();
            return fb::Value{d};
        }
        case FieldType::Date:
            if (auto d = parseDate(t))
                return fb::Value{fromQDate(*d)};
            throw fail();
        case FieldType::Time:
            if (auto tm = parseTime(t))
                return fb::Value{fromQTime(*tm)};
            throw fail();
        // A date, optionally followed by a space and a time; a date alone is midnight.
        case FieldType::Timestamp: {
            const int space = t.indexOf(u' ');
            const auto d = parseDate(space < 0 ? t : t.left(space));
            if (!d)
                throw fail();
            fb::Timestamp ts{fromQDate(*d), {}};
            if (space >= 0) {
                const auto tm = parseTime(t.mid(space + 1).trimmed());
                if (!tm)
                    throw fail();
                ts.time = fromQTime(*tm);
            }
            return fb::Value{ts};
        }
        }
    } catch (const DatasetError&) {
        throw;
    } catch (const std::exception&) {
        // Not convertible: refused just below.
    }
    throw fail();
}

QString Field::plainText(const fb::Value& v) const
{
    struct Visitor {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(bool b) const { return b ? QStringLiteral("1") : QStringLiteral("0"); }
        QString operator()(std::int64_t i) const { return QString::number(i); }
        QString operator()(const fb::Decimal& d) const { return QString::fromStdString(d.toString()); }
        // Fifteen significant digits, so for example 0.1 prints as "0.1" and not its full binary
        // expansion.
        QString operator()(double d) const { return QString::number(d, 'g', 15); }
        QString operator()(const std::string& s) const { return QString::fromStdString(s); }
        QString operator()(const fb::Date& d) const { return toQDate(d).toString(kDateFormat); }
        QString operator()(const fb::Time& t) const { return toQTime(t).toString(kTimeFormat); }
        QString operator()(const fb::Timestamp& t) const
        {
            return toQDate(t.date).toString(kDateFormat) + u' ' + toQTime(t.time).toString(kTimeFormat);
        }
        QString operator()(const fb::Bytes& b) const { return QString::fromStdString(b.data); }
    };
    return std::visit(Visitor{}, v);
}

// A pattern applies only to numbers, dates, times and timestamps; text, booleans and bytes always
// show plainText.
QString Field::formatted(const fb::Value& v) const
{
    if (fb::isNull(v) || displayFormat_.isEmpty())
        return plainText(v);
    if (auto d = std::get_if<fb::Decimal>(&v))
        return formatNumber(*d, displayFormat_);
    if (auto i = std::get_if<std::int64_t>(&v))
        return formatNumber(fb::Decimal{*i, 0}, displayFormat_);
    if (auto f = std::get_if<double>(&v))
        return formatNumber(*f, displayFormat_);
    // For dates and times displayFormat_ is a Qt date/time format, not a number pattern.
    if (auto d = std::get_if<fb::Date>(&v))
        return toQDate(*d).toString(displayFormat_);
    if (auto t = std::get_if<fb::Time>(&v))
        return toQTime(*t).toString(displayFormat_);
    if (auto ts = std::get_if<fb::Timestamp>(&v))
        return QDateTime(toQDate(ts->date), toQTime(ts->time)).toString(displayFormat_);
    return plainText(v);
}

fb::Value Field::fromQString(const QString& s)
{
    return fb::Value{s.toStdString()};
}

QDate Field::toQDate(const fb::Date& d)
{
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

fb::Date Field::fromQDate(const QDate& d)
{
    return fb::Date{std::chrono::year(d.year()), std::chrono::month(static_cast<unsigned>(d.month())),
                    std::chrono::day(static_cast<unsigned>(d.day()))};
}

QString formatNumber(const fb::Decimal& value, const QString& pattern)
{
    // Rounds to the widest section's decimals first, so all later steps only cut digits. For
    // example, 1234.5 with "#,##0.00" becomes 1234.50, then "1,234.50".
    const fb::Decimal r = value.rescaled(std::max(maxFractionOf(pattern), 0));
    // The magnitude is written out and the sign is passed as a flag, so formatDigits sees only
    // digits.
    const std::string text = fb::Decimal{r.value < 0 ? -r.value : r.value, r.scale}.toString();
    Digits d;
    d.negative = r.value < 0;
    const auto dot = text.find('.');
    d.whole = QString::fromStdString(text.substr(0, dot));
    if (dot != std::string::npos)
        d.fraction = QString::fromStdString(text.substr(dot + 1));
    return formatDigits(d, pattern);
}

QString formatNumber(double value, const QString& pattern)
{
    // Infinity and NaN skip the pattern and print in Qt's own form.
    if (!std::isfinite(value))
        return QString::number(value);
    // Qt rounds to the widest section's decimals here, just as rescaling does for decimals.
    const QString text = QString::number(std::fabs(value), 'f', maxFractionOf(pattern));
    Digits d;
    d.negative = value < 0;
    const int dot = text.indexOf(u'.');
    d.whole = dot < 0 ? text : text.left(dot);
    if (dot >= 0)
        d.fraction = text.mid(dot + 1);
    return formatDigits(d, pattern);
}

}  // namespace os::db
