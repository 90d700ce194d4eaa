/*
 * Builds the ISTORIJA query for a filter, sorts each change code into new, changed, deleted or
 * printed, and turns stored codes into readable words. historyStatement collects date, user and
 * object conditions, joins them with AND and binds every value by name. HistoryDecorator answers
 * each question with a short read transaction, on the work attachment or, for lookups marked
 * config, on the configuration attachment. It caches every answer for its own lifetime, misses and
 * failures included, so one decorator should serve a whole listing. classifyChange and
 * ChangeKindFilter decide which rows the change-kind check list lets through.
 */
#include "audit/historycore.h"

#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::audit {

namespace {

// One entry per PROMENAID whose stored value is a key into another table; value() finds the entry
// by code and runs its sql with the trimmed value bound as K.
struct Lookup {
    int code;
    const char* sql;  // one row, one column, parameter :K
    // True binds the key as text; false needs it to parse as an integer, otherwise the lookup
    // gives nothing and no query runs.
    bool textKey;
    bool config;      // ZAPOSLENI and MODUL live in the configuration database
};

// Changes whose stored values are keys of another table.
const Lookup kLookups[] = {
    {104, "SELECT FIRST 1 NAZIV FROM MESTA WHERE MESTOID = :K", true, false},
    {106, "SELECT FIRST 1 NAZIV FROM ZAPOSLENI WHERE ZAPID = :K", false, true},
    {109, "SELECT FIRST 1 NAZIV FROM VPC WHERE VPCID = :K", false, false},
    {111, "SELECT FIRST 1 NAZIV FROM CENOVNIK WHERE CENOVNIKID = :K", false, false},
    {113, "SELECT FIRST 1 NAZIV FROM ZEMLJA WHERE DRZAVAID = :K", false, false},
    {117, "SELECT FIRST 1 NAZIV FROM KURSNALISTA WHERE VALUTA = :K", true, false},
    {124, "SELECT FIRST 1 NAZIV FROM DRZAVLJANSTVO WHERE ID = :K", true, false},
    {141, "SELECT FIRST 1 NAZIV FROM GRUPA_PP WHERE GPPID = :K", false, false},
    {909, "SELECT FIRST 1 NAZIV FROM MAGACIN WHERE MAGACINID = :K", false, false},
    {910, "SELECT FIRST 1 OPIS FROM VRSTANALOGA WHERE VRSTANAL = :K", false, false},
    {911, "SELECT FIRST 1 NAZIV FROM MODUL WHERE ID = :K", false, true},
    {916, "SELECT FIRST 1 NAZIV FROM KURSNALISTA WHERE VALUTA = :K", true, false},
    {927, "SELECT FIRST 1 NAZIV FROM NAMENA WHERE NRID = :K", false, false},
    {933, "SELECT FIRST 1 NAZIV FROM NACUPL WHERE NUID = :K", false, false},
};

// Surrounding whitespace is ignored; empty text, non-numeric text and numbers outside qlonglong
// give nullopt. E.g. " 42 " gives 42, "4a" gives nullopt.
std::optional<std::int64_t> asInteger(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

}  // namespace

// Codes are offsets from a base: 900 for document kinds, 100 for every other kind. base is New,
// base+1 is Deleted, anything else is Changed. 0 and 899 are tested first and are Printed for any
// kind. E.g. kPartner with 101 is Deleted, but kDocumentKind with 101 is Changed.
ChangeKind classifyChange(int objectKind, int promenaId)
{
    if (promenaId == 0 || promenaId == 899)
        return ChangeKind::Printed;
    const int base = objectKind == kDocumentKind ? 900 : 100;
    if (promenaId == base)
        return ChangeKind::New;
    if (promenaId == base + 1)
        return ChangeKind::Deleted;
    return ChangeKind::Changed;
}

QString objectName(int objectKind)
{
    if (objectKind == kPartner)
        return QStringLiteral("Partner");
    if (objectKind == kDocumentKind)
        return QStringLiteral("Vrsta dokumenta");
    return {};
}

// The order must match ChangeKindFilter::items: two texts each for new, changed and deleted, then
// printed at index 6. The window builds its check list from this list.
QStringList changeKindTexts()
{
    return {QStringLiteral("Novo na datum različit od dokumenta"), QStringLiteral("Novo na datum dokumenta"),
            QStringLiteral("Izmenjeno na datum različit od dokumenta"), QStringLiteral("Izmenjeno na datum dokumenta"),
            QStringLiteral("Brisano na datum različit od dokumenta"), QStringLiteral("Brisano na datum dokumenta"),
            QStringLiteral("Štampano")};
}

bool ChangeKindFilter::admits(ChangeKind kind) const
{
    // Partners and document kinds have no document date: either item of a
    // pair admits their rows.
    switch (kind) {
    case ChangeKind::New: return items[0] || items[1];
    case ChangeKind::Changed: return items[2] || items[3];
    case ChangeKind::Deleted: return items[4] || items[5];
    case ChangeKind::Printed: return items[6];
    }
    // Reached only when kind holds a value outside the four enumerators; such rows are admitted.
    return true;
}

// Parameters are named OD, DO, KORISNIK, and K1, N1, K2 and so on for the objects. A date limit
// becomes a timestamp at midnight.
std::optional<db::BoundSql> historyStatement(const HistoryFilter& f)
{
    db::BoundSql out;
    QStringList where;
    if (f.from.isValid()) {
        where << QStringLiteral("I.VREME >= :OD");
        // The first day counts from 00:00, inclusive.
        out.params["OD"] = fb::Timestamp{fb::Date{std::chrono::year{f.from.year()},
                                                   std::chrono::month{unsigned(f.from.month())},
                                                   std::chrono::day{unsigned(f.from.day())}},
                                          {}};
    }
    if (f.to.isValid()) {
        // The whole last day: up to the start of the next one.
        const QDate next = f.to.addDays(1);
        where << QStringLiteral("I.VREME < :DO");
        out.params["DO"] = fb::Timestamp{fb::Date{std::chrono::year{next.year()},
                                                   std::chrono::month{unsigned(next.month())},
                                                   std::chrono::day{unsigned(next.day())}},
                                          {}};
    }
    // A user of only whitespace adds no condition.
    if (!f.user.trimmed().isEmpty()) {
        where << QStringLiteral("I.ZAP_USER = :KORISNIK");
        out.params["KORISNIK"] = f.user.trimmed().toStdString();
    }
    bool anyUnchecked = false;
    bool anyNumber = false;
    int checked = 0;
    for (const HistoryObject& o : f.objects) {
        anyUnchecked = anyUnchecked || !o.checked;
        if (o.checked) {
            ++checked;
            anyNumber = anyNumber || o.number.has_value();
        }
    }
    // A list with no checked row asks for nothing, so the result is nullopt. An empty list instead
    // adds no object condition at all.
    if (!f.objects.empty() && checked == 0)
        return std::nullopt;
    // With every row checked and no numbers, no object condition is added, so rows of any VRDOK
    // come back, not only the kinds that are listed.
    if (anyUnchecked || anyNumber) {
        QStringList objects;
        // i counts only checked rows, so the names run K1, K2 without gaps. E.g. an unchecked
        // partner row plus a checked document-kind row with number 5 gives "( ( (I.VRDOK = :K1)
        // AND (I.BRDOK = :N1) ))" with K1 = -7 and N1 = 5.
        int i = 0;
        for (const HistoryObject& o : f.objects) {
            if (!o.checked)
                continue;
            ++i;
            const std::string k = "K" + std::to_string(i);
            out.params[k] = std::int64_t{o.kind};
            if (o.number) {
                const std::string n = "N" + std::to_string(i);
                out.params[n] = *o.number;
                objects << QStringLiteral("( (I.VRDOK = :%1) AND (I.BRDOK = :%2) )")
                               .arg(QString::fromStdString(k), QString::fromStdString(n));
            } else {
                objects << QStringLiteral("(I.VRDOK = :%1)").arg(QString::fromStdString(k));
            }
        }
        where << QStringLiteral("( ") + objects.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    }
    // There is no ORDER BY; the caller sorts.
    out.sql = QStringLiteral("SELECT I.* FROM ISTORIJA I");
    if (!where.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return out;
}

// config may be null; lookups that need it then give nullopt.
HistoryDecorator::HistoryDecorator(fb::Attachment& work, fb::Attachment* config) : work_(work), config_(config) {}

// The cache key is "C|" or "W|", then the sql, then "|name=value" for each parameter. A value with
// no text form adds an empty value.
std::optional<QString> HistoryDecorator::lookupOne(bool config, const char* sql, const db::NamedParams& params)
{
    QString cacheKey = (config ? QStringLiteral("C|") : QStringLiteral("W|")) + QString::fromLatin1(sql);
    for (const auto& [name, v] : params)
        cacheKey += QLatin1Char('|') + QString::fromStdString(name) + QLatin1Char('=') +
                    QString::fromStdString(fb::toText(v).value_or(""));
    // Cached misses are returned too, so a failed lookup is not tried again.
    if (auto it = cache_.find(cacheKey); it != cache_.end())
        return it->second;
    std::optional<QString> out;
    fb::Attachment* att = config ? config_ : &work_;
    if (att) {
        try {
            // lookups_ counts database round trips only; cache hits do not add to it.
            ++lookups_;
            auto tr = att->start(fb::TxMode::Read);
            fb::Statement st(tr, sql);
            db::bindParams(st, params);
            st.open();
            // No row gives nullopt. A row whose value is null gives "", which callers treat as
            // found.
            if (st.fetch())
                out = QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or("")).trimmed();
            st.close();
            tr.commit();
        } catch (const std::exception&) {
            out.reset();
        }
    }
    cache_[cacheKey] = out;
    return out;
}

std::optional<QString> HistoryDecorator::lookupKey(bool config, const char* sql, const QString& key, bool textKey)
{
    db::NamedParams p;
    if (textKey) {
        p["K"] = key.toStdString();
    } else if (auto n = asInteger(key)) {
        p["K"] = *n;
    } else {
        return std::nullopt;
    }
    return lookupOne(config, sql, p);
}

// Code 0 uses the old value as its words. Other codes use the object's own name (O.NAZIV) before
// the general one (P.NAZIV). The result is cached per kind, code and number, and a failure caches
// "".
QString HistoryDecorator::description(int objectKind, std::int64_t number, int promenaId, const QString& oldValue)
{
    if (promenaId == 0)
        return oldValue;
    const auto key = std::make_tuple(objectKind, promenaId, number);
    if (auto it = descriptions_.find(key); it != descriptions_.end())
        return it->second;
    QString text;
    try {
        ++lookups_;
        auto tr = work_.start(fb::TxMode::Read);
        fb::Statement st(tr,
                         "SELECT COALESCE(O.NAZIV, P.NAZIV) FROM ISTORIJA_PROMENA P "
                         "LEFT JOIN ISTORIJA_PROMENA_OBJ O ON O.VRDOK = P.VRDOK AND O.PROMENAID = P.PROMENAID "
                         "AND O.BRDOK = :BRDOK "
                         "WHERE P.VRDOK = :VRDOK AND P.PROMENAID = :PROMENAID");
        st.set("BRDOK", number);
        st.set("VRDOK", std::int64_t{objectKind});
        st.set("PROMENAID", std::int64_t{promenaId});
        st.open();
        if (st.fetch())
            text = QString::fromStdString(fb::toText(st.value(std::size_t{0})).value_or(""));
        st.close();
        tr.commit();
    } catch (const std::exception&) {
        // A code without words shows none.
    }
    descriptions_[key] = text;
    return text;
}

// The stored value is a bit mask: bit i set adds the i-th category name in KATID order, plus a
// comma. E.g. "5" with names A, B, C gives "A,C,". Only bits 0 to 62 are read.
QString HistoryDecorator::categories(const QString& stored)
{
    const auto bits = asInteger(stored);
    if (!bits)
        return {};
    // The list is created before the read, so a failed read is not repeated and leaves the list
    // empty, which gives "".
    if (!categoryNames_) {
        categoryNames_.emplace();
        try {
            ++lookups_;
            auto tr = work_.start(fb::TxMode::Read);
            fb::Statement st(tr, "SELECT KATID, KATNAZIV FROM PPKATEGORIJE ORDER BY KATID");
            st.open();
            while (st.fetch())
                categoryNames_->push_back(QString::fromStdString(st.getText("KATNAZIV").value_or("")).trimmed());
            st.close();
            tr.commit();
        } catch (const std::exception&) {
            // A read: categories show their numbers.
        }
    }
    QString text;
    for (std::size_t i = 0; i < categoryNames_->size() && i < 63; ++i)
        if (*bits & (std::int64_t{1} << i))
            text += (*categoryNames_)[i] + QLatin1Char(',');
    // Text of 151 characters or more is cut to 147 characters plus "...", 150 in all.
    if (text.size() >= 151)
        text = text.left(147) + QStringLiteral("...");
    return text;
}

// Steps, first that applies wins: an empty value stays empty; categories for partner code 108; a
// kLookups table; the object's own value set; the general value set; "[code] - " alone when the
// code has any value set; otherwise the value unchanged and untrimmed.
QString HistoryDecorator::value(int objectKind, std::int64_t number, int promenaId, const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    const QString code = stored.trimmed();
    auto decorated = [&](const QString& meaning) { return QLatin1Char('[') + code + QStringLiteral("] - ") + meaning; };
    if (objectKind == kPartner && promenaId == 108)
        return decorated(categories(code));
    // Other kinds get -1, which skips the kLookups step. E.g. kPartner with code 113 gives
    // 113/100*100 = 100 = base and reads ZEMLJA, while kDocumentKind with code 104 gives 100, not
    // 900, and is skipped.
    const int base = objectKind == kDocumentKind ? 900 : (objectKind == kPartner ? 100 : -1);
    if (base > 0 && promenaId / 100 * 100 == base) {
        // A code in range but missing from kLookups falls through to the value sets. A lookup miss
        // still shows "[code] - ".
        for (const Lookup& l : kLookups)
            if (l.code == promenaId)
                return decorated(lookupKey(l.config, l.sql, code, l.textKey).value_or(QString()));
    }
    // Codes with a fixed set of meanings: the object's own set first.
    const auto n = asInteger(code);
    // Values that are not integers cannot be in a value set and are shown as stored.
    if (!n)
        return stored;
    db::NamedParams p{{"VRDOK", std::int64_t{objectKind}}, {"PROMENAID", std::int64_t{promenaId}}, {"BRDOK", number},
                      {"K", *n}};
    if (auto own = lookupOne(false,
                             "SELECT NAZIV FROM ISTORIJA_VREDNOST_OBJ WHERE VRDOK = :VRDOK AND PROMENAID = :PROMENAID "
                             "AND BRDOK = :BRDOK AND VREDNOST = :K",
                             p))
        return decorated(*own);
    if (auto general = lookupOne(false,
                                 "SELECT NAZIV FROM ISTORIJA_VREDNOST WHERE VRDOK = :VRDOK AND PROMENAID = :PROMENAID "
                                 "AND VREDNOST = :K",
                                 p))
        return decorated(*general);
    // A value outside the set of a code that has one: the code and no words.
    db::NamedParams set{{"VRDOK", std::int64_t{objectKind}}, {"PROMENAID", std::int64_t{promenaId}}, {"BRDOK", number}};
    // COUNT returns one row, so a set exists when the count is not "0". A failed count counts as
    // no set.
    auto has = [&](const char* sql) {
        const auto count = lookupOne(false, sql, set);
        return count && *count != QLatin1String("0");
    };
    if (has("SELECT COUNT(*) FROM ISTORIJA_VREDNOST WHERE VRDOK = :VRDOK AND PROMENAID = :PROMENAID") ||
        has("SELECT COUNT(*) FROM ISTORIJA_VREDNOST_OBJ WHERE VRDOK = :VRDOK AND PROMENAID = :PROMENAID "
            "AND BRDOK = :BRDOK"))
        return decorated(QString());
    return stored;
}

// The login is trimmed and compared as text in the configuration database; with no configuration
// attachment or no match the result is "".
QString HistoryDecorator::userName(const QString& login)
{
    return lookupKey(true, "SELECT FIRST 1 NAZIV FROM ZAPOSLENI WHERE KORISNIK = :K", login.trimmed(), true)
        .value_or(QString());
}

// The number goes to text and lookupKey parses it back into an integer key; other kinds have no
// current name.
QString HistoryDecorator::currentName(int objectKind, std::int64_t number)
{
    if (objectKind == kPartner)
        return lookupKey(false, "SELECT NAZIV FROM PARTNER WHERE PPID = :K", QString::number(number), false)
            .value_or(QString());
    if (objectKind == kDocumentKind)
        return lookupKey(false, "SELECT NAZIVDOK FROM VRSTADOK WHERE VRDOK = :K", QString::number(number), false)
            .value_or(QString());
    return {};
}

}  // namespace os::audit
