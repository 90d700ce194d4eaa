/*
 * Shared database helpers that work through a DbContext. They cover typed parameters from the
 * parametri table, today's date and the lock date for postings, one-row selects that turn NULLs
 * and failures into defaults, single statements each committed in their own write scope, sync-list
 * entries for branches, lists of related customers, and the web error log. Reads use the current
 * or read transaction of the database picked from cx.db. Writes go through runWrite, which logs an
 * error and reports -1 rather than throwing. Most functions catch exceptions, log them with
 * qWarning and return a neutral value, so callers check results instead of catching.
 */
#include "db/dbfunctions.h"

#include <ibase.h>

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <thread>

#include "db/numbering.h"
#include "platform/secrets.h"
#include "fb/statement.h"

namespace os::db {

namespace {

using namespace std::chrono;

// The casts to unsigned char keep tolower and toupper defined for bytes above 127; other bytes are
// changed one by one.
std::string lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Allows blanks around the number and a leading '+', which from_chars itself rejects. Empty text,
// trailing characters or overflow give nullopt: ' +12 ' gives 12 and '12a' gives nothing.
std::optional<std::int64_t> parseInt(std::string_view s)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Same rules for a double. from_chars reads '.' as the decimal point whatever the locale is.
std::optional<double> parseReal(std::string_view s)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// "d.M.yyyy" as the program writes dates.
std::optional<fb::Date> parseDmy(std::string_view s)
{
    s = trimmed(s);
    // part holds day, month and year, and digits counts the digits of each part. '1.2.2024' gives
    // day 1, month 2, year 2024, while '01.02.24' fails because the year needs exactly four
    // digits.
    unsigned part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    for (char c : s) {
        if (c == '.') {
            // A third dot is refused before k could index past the three-element arrays.
            if (++k > 2)
                return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            part[k] = part[k] * 10 + static_cast<unsigned>(c - '0');
            // No part may have more than four digits, which keeps the unsigned value small.
            if (++digits[k] > 4)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (k != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4)
        return std::nullopt;
    // d.ok() rejects dates that do not exist, such as 31.2.2024.
    const fb::Date d{year(static_cast<int>(part[2])), month(part[1]), day(part[0])};
    if (!d.ok())
        return std::nullopt;
    return d;
}

// Zero-padded, so 1 February 2024 becomes '01.02.2024', which parseDmy reads back.
std::string formatDmy(const fb::Date& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                  static_cast<int>(d.year()));
    return buf;
}

fb::Date lastDayOf(int y, unsigned m)
{
    // year_month_day_last finds the last day of the month: (2024, 2) gives 29.2.2024.
    return fb::Date{year_month_day_last{year(y), month_day_last{month(m)}}};
}

void bind(fb::Statement& st, const SqlParams& params)
{
    for (const auto& [name, value] : params)
        st.set(name, value);
}

bool isTextColumn(const fb::Column& c)
{
    // CHAR, VARCHAR and text blobs (blob subtype 1).
    return c.type == SQL_TEXT || c.type == SQL_VARYING || (c.type == SQL_BLOB && c.subType == 1);
}

bool isNumericColumn(const fb::Column& c)
{
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return true;
    default:
        return false;
    }
}

fb::Value zeroOf(const fb::Column& c)
{
    // Floating columns get 0.0, a column with scale above zero gets a Decimal zero of that scale,
    // and every other column gets integer 0.
    if (c.type == SQL_FLOAT || c.type == SQL_DOUBLE || c.type == SQL_D_FLOAT)
        return 0.0;
    if (c.scale > 0)
        return fb::Decimal{0, c.scale};
    return std::int64_t{0};
}

// Number of fields in a select list: commas outside parentheses and quotes.
std::size_t fieldCount(std::string_view fields)
{
    // Starts at 1 because n fields have n-1 separators. "a, f(b, c), 'x,y'" counts 3: the comma
    // inside f(...) and the one inside quotes are skipped.
    std::size_t n = 1;
    int depth = 0;
    bool quoted = false;
    for (char c : fields) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')')
            --depth;
        else if (!quoted && depth == 0 && c == ',')
            ++n;
    }
    return n;
}

std::string selectSql(std::string_view fields, std::string_view table, const SqlWhere& where, std::string_view order)
{
    // Only the table name is checked; fields, where.sql and order are pasted in as given.
    if (!isSqlIdentifier(table))
        throw fb::Error("Neispravno ime tabele: " + std::string(table));
    std::string sql = "select " + std::string(fields) + " from " + std::string(table);
    if (!where.sql.empty())
        sql += " where " + where.sql;
    if (!order.empty())
        sql += " order by " + std::string(order);
    return sql;
}

std::vector<fb::Value> selectRow(fb::Transaction& tr, std::string_view fields, std::string_view table,
                                 const SqlWhere& where, std::string_view order)
{
    fb::Statement st(tr, selectSql(fields, table, where, order));
    bind(st, where.params);
    st.open();
    // Only the first row is read; any further rows are ignored.
    const bool found = st.fetch();
    std::vector<fb::Value> out;
    out.reserve(st.columnCount());
    for (std::size_t k = 0; k < st.columnCount(); ++k) {
        const fb::Column& col = st.columns()[k];
        if (!found) {
            // When there is no row, each column gets '' for text columns and integer 0 for all
            // others.
            out.push_back(isTextColumn(col) ? fb::Value{std::string()} : fb::Value{std::int64_t{0}});
            continue;
        }
        const fb::Value& v = st.value(k);
        // NULL text becomes '' and a NULL number becomes a zero of its type. NULLs of other types,
        // such as dates, pass through as they are.
        if (fb::isNull(v) && isTextColumn(col))
            out.push_back(std::string());
        else if (fb::isNull(v) && isNumericColumn(col))
            out.push_back(zeroOf(col));
        else
            out.push_back(v);
    }
    return out;
}

std::vector<fb::Value> failedSelect(std::string_view fields, const std::exception& e)
{
    qWarning("selectValue: %s", e.what());
    // The statement's columns are unknown after a failure, so the count comes from the field text.
    // That count is at least 1, so front() on the result always finds an element.
    return std::vector<fb::Value>(fieldCount(fields), fb::Value{std::int64_t{0}});
}

// Runs one change in the write transaction of the database; the number of
// rows the change reported, or -1 after logging the error.
template <typename F>
std::int64_t runWrite(DbContext& cx, Db db, const char* what, F&& change)
{
    try {
        WriteScope scope(cx.db.get(db));
        const std::int64_t rows = change(scope.transaction());
        // commit is reached only when change returns. An exception skips it, is logged below, and
        // the function returns -1.
        scope.commit();
        return rows;
    } catch (const std::exception& e) {
        qWarning("%s: %s", what, e.what());
        return -1;
    }
}

bool identifiersOk(std::string_view table, const SqlParams& columns)
{
    if (!isSqlIdentifier(table))
        return false;
    // The table and every column name must pass isSqlIdentifier, because they are pasted into the
    // statement text.
    return std::all_of(columns.begin(), columns.end(), [](const auto& c) { return isSqlIdentifier(c.first); });
}

bool wordAt(const std::string& text, std::size_t pos, std::string_view word)
{
    // '_' and '$' count as word characters, so ORDER does not match inside ORDER_NO.
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    if (text.compare(pos, word.size(), word) != 0)
        return false;
    if (pos > 0 && isWordChar(text[pos - 1]))
        return false;
    const std::size_t end = pos + word.size();
    return end >= text.size() || !isWordChar(text[end]);
}

std::size_t findWord(const std::string& text, std::string_view word, std::size_t from = 0)
{
    // Case-sensitive and blind to quotes and comments, so callers pass upper-cased text.
    for (std::size_t pos = text.find(word, from); pos != std::string::npos; pos = text.find(word, pos + 1))
        if (wordAt(text, pos, word))
            return pos;
    return std::string::npos;
}

// Start of "ORDER BY" (any blanks between the words), npos when absent.
std::size_t findOrderBy(const std::string& text, std::size_t from)
{
    for (std::size_t pos = findWord(text, "ORDER", from); pos != std::string::npos;
         pos = findWord(text, "ORDER", pos + 1)) {
        // k starts right after the five letters of ORDER. k > pos + 5 requires at least one blank
        // before BY, so 'ORDER\n  BY' matches.
        std::size_t k = pos + 5;
        while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k])))
            ++k;
        if (k > pos + 5 && wordAt(text, k, "BY"))
            return pos;
    }
    return std::string::npos;
}

std::string percentEncode(std::string_view s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // Unreserved characters are kept and every other byte becomes %XX in upper-case hex: '[7]
        // a' becomes '%5B7%5D%20a'.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

fb::Date workstationToday()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r counts tm_year from 1900 and tm_mon from 0, which the next line corrects.
    localtime_r(&t, &tm);
    return fb::Date{year(tm.tm_year + 1900), month(static_cast<unsigned>(tm.tm_mon + 1)),
                    day(static_cast<unsigned>(tm.tm_mday))};
}

bool isSqlIdentifier(std::string_view name)
{
    // 1 to 63 characters, a letter first, then letters, digits, '_' or '$'. 'ROBA_1' passes;
    // '1ROBA', 'A B' and quoted names fail.
    if (name.empty() || name.size() > 63 || !std::isalpha(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
}

// ---- Parameters and dates ----

ParameterValue parameterValue(const std::optional<std::string>& value, std::string_view type)
{
    // A missing value gives '' rather than monostate. readParameter uses monostate alone to mean
    // there is no row.
    if (!value)
        return std::string();
    if (type == "I") {
        if (auto i = parseInt(*value))
            return *i;
        return std::monostate{};
    }
    if (type == "D") {
        if (auto d = parseDmy(*value))
            return *d;
        // An unreadable date becomes the text '0'. parameterInt reads that as 0, and parameterDate
        // rejects it.
        return std::string("0");
    }
    if (type == "F") {
        if (auto f = parseReal(*value))
            return *f;
        return std::monostate{};
    }
    // Any other type code keeps the value as raw text.
    return *value;
}

ParameterValue readParameter(DbContext& cx, std::string_view name, Db db)
{
    try {
        fb::Statement st(cx.db.get(db).current(), "select vrednost, tip from parametri where naziv = :NAZIV");
        // The name is lower-cased before the lookup, so 'TkDanas' and 'tkdanas' find the same row.
        st.set("NAZIV", lower(name));
        st.open();
        if (!st.fetch())
            return std::monostate{};
        return parameterValue(fb::toText(st.value("VREDNOST")), fb::toText(st.value("TIP")).value_or(""));
    } catch (const std::exception& e) {
        qWarning("readParameter %.*s: %s", static_cast<int>(name.size()), name.data(), e.what());
        return std::monostate{};
    }
}

std::int64_t parameterInt(const ParameterValue& v, std::int64_t fallback)
{
    if (auto i = std::get_if<std::int64_t>(&v))
        return *i;
    // The cast truncates toward zero, so 2.9 gives 2. A Date or monostate gives fallback.
    if (auto f = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*f);
    if (auto s = std::get_if<std::string>(&v))
        return parseInt(*s).value_or(fallback);
    return fallback;
}

std::string parameterText(const ParameterValue& v)
{
    if (auto i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto f = std::get_if<double>(&v)) {
        char buf[64];
        // %.15g prints 0.1 as '0.1' instead of carrying binary noise.
        std::snprintf(buf, sizeof buf, "%.15g", *f);
        return buf;
    }
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto d = std::get_if<fb::Date>(&v))
        return formatDmy(*d);
    return {};
}

std::optional<fb::Date> parameterDate(const ParameterValue& v)
{
    if (auto d = std::get_if<fb::Date>(&v))
        return *d;
    if (auto s = std::get_if<std::string>(&v))
        return parseDmy(*s);
    return std::nullopt;
}

fb::Date serverToday(DbContext& cx)
{
    // tkdanas 1 takes the fixed date in the danas parameter, and 2 asks the server. Any other
    // mode, or a failed lookup, falls back to cx.today().
    const auto mode = parameterInt(readParameter(cx, "tkdanas"), 0);
    if (mode == 1) {
        if (auto d = parameterDate(readParameter(cx, "danas")))
            return *d;
    } else if (mode == 2) {
        try {
            // max() always returns one row; when firma is empty the result is NULL and the
            // workstation date is used.
            auto v = fb::selectValue(cx.db.work().current(), "select max(cast('NOW' as date)) from firma");
            if (v)
                if (auto d = fb::toDate(*v))
                    return *d;
        } catch (const std::exception& e) {
            qWarning("serverToday: %s", e.what());
        }
    }
    return cx.today();
}

std::optional<fb::Date> computeLockDate(const LockDateInput& in)
{
    int mode = in.mode;
    // kind -1 skips the exception list. When kind is in the comma-separated list, mode becomes 0
    // and there is no lock date.
    if (in.kind != -1 && !trimmed(in.exceptKinds).empty()) {
        std::string_view rest = in.exceptKinds;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const auto piece = rest.substr(0, comma);
            // A blank or non-numeric piece yields nullopt, which never equals kind.
            if (parseInt(piece) == in.kind)
                mode = 0;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    switch (mode) {
    case 1:
        // In mode 1, limit is a fixed date written d.M.yyyy.
        return parseDmy(in.limit);
    case 2: {
        const auto n = parseInt(in.limit);
        if (!n)
            return std::nullopt;
        // In mode 2, limit is a number of days: today 10.3.2024 with n = 5 gives 6.3.2024.
        return fb::Date{sys_days{in.workstationToday} - std::chrono::days{*n} + std::chrono::days{1}};
    }
    case 3: {
        const auto n = parseInt(in.limit);
        if (!n)
            return std::nullopt;
        const fb::Date& today = in.serverToday;
        const int todayYear = static_cast<int>(today.year());
        const int todayMonth = static_cast<int>(static_cast<unsigned>(today.month()));
        // late means the day of the month is past the limit n.
        const bool late = *n < static_cast<std::int64_t>(static_cast<unsigned>(today.day()));
        // Real months back from today, whatever the database's business
        // year: next year's database opened in December must not lock next
        // year's November.
        if (in.vatPeriod == 0) {
            // Monthly VAT. With n = 15 on 20.3.2024 the month is late: index = 24288 + 2 - 1 =
            // 24289, giving 29.2.2024. On 10.3.2024 it is 31.1.2024. On 10.1.2024, index 24286
            // crosses into the previous year and gives 30.11.2023.
            const int back = late ? 1 : 2;
            const int index = todayYear * 12 + (todayMonth - 1) - back;
            return lastDayOf(index / 12, static_cast<unsigned>(index % 12 + 1));
        }
        // Quarterly VAT. Nothing is locked in January to March. April locks 31.3 only after day n;
        // May and June lock it always. July locks 30.6 after day n and 31.3 before it; August and
        // September lock 30.6. October works the same way with 30.9 and 30.6; November and
        // December lock 30.9.
        if (in.vatPeriod == 1) {
            const int y = todayYear;
            if (todayMonth <= 3)
                return std::nullopt;
            if (todayMonth <= 6) {
                if (late || todayMonth >= 5)
                    return lastDayOf(y, 3);
                return std::nullopt;
            }
            if (todayMonth <= 9)
                return lastDayOf(y, late || todayMonth >= 8 ? 6 : 3);
            return lastDayOf(y, late || todayMonth >= 11 ? 9 : 6);
        }
        // Any other VAT code, including the -1 set after a failed read, gives no lock date.
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<fb::Date> lockDate(DbContext& cx, Db db, int kind)
{
    LockDateInput in;
    in.mode = static_cast<int>(parameterInt(readParameter(cx, "zabranapodatumu", db), 0));
    // Modes outside 1..3 mean no lock, and the remaining parameters are not read.
    if (in.mode < 1 || in.mode > 3)
        return std::nullopt;
    in.exceptKinds = parameterText(readParameter(cx, "zabrana_except", db));
    in.kind = kind;
    in.limit = parameterText(readParameter(cx, "maxdatumuilibrojdana", db));
    in.workstationToday = cx.today();
    // The server's date and the VAT code are read only for mode 3, the only mode that uses them.
    if (in.mode == 3) {
        in.businessYear = static_cast<int>(parameterInt(readParameter(cx, "godina", db), 0));
        in.serverToday = serverToday(cx);
        try {
            auto v = fb::selectValue(cx.db.work().current(), "select first 1 vuz_obveznik from firma");
            in.vatPeriod = static_cast<int>(v ? fb::toInt(*v).value_or(0) : 0);
        } catch (const std::exception& e) {
            qWarning("lockDate: %s", e.what());
            in.vatPeriod = -1;
        }
    }
    return computeLockDate(in);
}

std::int64_t readUserDefault(DbContext& cx, int userId, int object, int subObject)
{
    try {
        auto v = fb::selectValue(cx.db.work().current(),
                                 "select vrednost from zapdef where zapid = :zapid and modulid = :modulid "
                                 "and objid = :objid and podobjid = :podobjid",
                                 {{"zapid", std::int64_t{userId}},
                                  {"modulid", std::int64_t{cx.login.moduleNumber}},
                                  {"objid", std::int64_t{object}},
                                  {"podobjid", std::int64_t{subObject}}});
        if (!v || fb::isNull(*v))
            return -1;
        return fb::toInt(*v).value_or(-1);
    } catch (const std::exception& e) {
        qWarning("readUserDefault: %s", e.what());
        return -1;
    }
}

// ---- One-line statements ----

std::vector<fb::Value> selectValuesIn(fb::Transaction& tr, std::string_view fields, std::string_view table,
                                      const SqlWhere& where, std::string_view order)
{
    try {
        // Like selectValues, but reads through the transaction the caller gives.
        return selectRow(tr, fields, table, where, order);
    } catch (const std::exception& e) {
        return failedSelect(fields, e);
    }
}

std::vector<fb::Value> selectValues(DbContext& cx, std::string_view fields, std::string_view table,
                                    const SqlWhere& where, Db db, std::string_view order)
{
    try {
        return selectRow(cx.db.get(db).current(), fields, table, where, order);
    } catch (const std::exception& e) {
        return failedSelect(fields, e);
    }
}

fb::Value selectValue(DbContext& cx, std::string_view fields, std::string_view table, const SqlWhere& where, Db db,
                      std::string_view order)
{
    // front() always has an element: selectRow yields one per column, and failedSelect at least
    // one.
    return selectValues(cx, fields, table, where, db, order).front();
}

fb::Value selectConfigValue(DbContext& cx, std::string_view fields, std::string_view table, const SqlWhere& where,
                            std::string_view order)
{
    return selectValue(cx, fields, table, where, Db::Config, order);
}

fb::Value selectValueOwnTransaction(DbContext& cx, std::string_view fields, std::string_view table,
                                    const SqlWhere& where, Db db, std::string_view order)
{
    try {
        // Reads in its own read transaction, committed at once, instead of the database's current
        // one.
        fb::Transaction tr(cx.db.get(db).attachment(), fb::TxMode::Read);
        auto row = selectRow(tr, fields, table, where, order);
        tr.commit();
        return row.front();
    } catch (const std::exception& e) {
        return failedSelect(fields, e).front();
    }
}

std::optional<std::string> countStatement(std::string_view select)
{
    const std::string up = upper(select);
    // This is a plain substring test, so a column such as SUMA also refuses the COUNT form.
    // countRows then counts by fetching.
    if (up.find("DISTINCT") != std::string::npos || up.find("SUM") != std::string::npos ||
        up.find("GROUP") != std::string::npos)
        return std::nullopt;
    const std::size_t from = findWord(up, "FROM");
    if (from == std::string::npos)
        return std::nullopt;
    const std::size_t order = findOrderBy(up, from);
    const std::size_t end = order == std::string::npos ? select.size() : order;
    // The text between FROM and ORDER BY is cut from the original statement. upper keeps every
    // offset, so positions found in up apply to select.
    std::string_view tail = trimmed(select.substr(from, end - from));
    // 'select a, b from t where x = 1 order by a' becomes 'select COUNT(*) from t where x = 1'.
    return "select COUNT(*) " + std::string(tail);
}

std::int64_t countRows(DbContext& cx, std::string_view select, const SqlParams& params, Db db)
{
    try {
        fb::Transaction& tr = cx.db.get(db).read();
        if (auto counting = countStatement(select)) {
            fb::Statement st(tr, *counting);
            bind(st, params);
            st.open();
            return st.fetch() ? fb::toInt(st.value(std::size_t{0})).value_or(0) : 0;
        }
        fb::Statement st(tr, select);
        bind(st, params);
        st.open();
        std::int64_t n = 0;
        // Without a COUNT form, every row is fetched and counted.
        while (st.fetch())
            ++n;
        return n;
    } catch (const std::exception& e) {
        qWarning("countRows: %s", e.what());
        // A failure gives 0, the same as an empty result.
        return 0;
    }
}

std::int64_t updateValue(DbContext& cx, std::string_view column, const fb::Value& value, std::string_view table,
                         const SqlWhere& where, Db db)
{
    return runWrite(cx, db, "updateValue", [&](fb::Transaction& tr) -> std::int64_t {
        // The check runs inside change, so a bad name or an empty condition throws, is logged by
        // runWrite and gives -1.
        if (!isSqlIdentifier(table) || !isSqlIdentifier(column) || where.sql.empty())
            throw fb::Error("updateValue: neispravna naredba");
        fb::Statement st(tr, "update " + std::string(table) + " set " + std::string(column) + " = ? where " +
                                 where.sql);
        // The new value fills the one '?' at position 0; the condition's parameters are bound by
        // name.
        st.setAt(0, value);
        bind(st, where.params);
        return static_cast<std::int64_t>(st.execute());
    });
}

int updateConfigValue(DbContext& cx, std::string_view column, const fb::Value& value, std::string_view table,
                      const SqlWhere& where)
{
    // The row count is dropped: 0 on success, -1 on error.
    return updateValue(cx, column, value, table, where, Db::Config) < 0 ? -1 : 0;
}

int updateFields(DbContext& cx, std::string_view table, const SqlParams& assignments, const SqlWhere& where, Db db)
{
    const auto r = runWrite(cx, db, "updateFields", [&](fb::Transaction& tr) -> std::int64_t {
        if (!identifiersOk(table, assignments) || assignments.empty() || where.sql.empty())
            throw fb::Error("updateFields: neispravna naredba");
        std::string sql = "update " + std::string(table) + " set ";
        for (std::size_t k = 0; k < assignments.size(); ++k)
            sql += (k ? ", " : "") + assignments[k].first + " = ?";
        sql += " where " + where.sql;
        fb::Statement st(tr, sql);
        for (std::size_t k = 0; k < assignments.size(); ++k)
            st.setAt(k, assignments[k].second);
        bind(st, where.params);
        st.execute();
        return 0;
    });
    return r < 0 ? -1 : 0;
}

int insertRow(DbContext& cx, std::string_view table, const SqlParams& values, Db db)
{
    const auto r = runWrite(cx, db, "insertRow", [&](fb::Transaction& tr) -> std::int64_t {
        if (!identifiersOk(table, values) || values.empty())
            throw fb::Error("insertRow: neispravna naredba");
        std::string columns, marks;
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Two values give 'insert into t (a, b) values (?, ?)'.
            columns += (k ? ", " : "") + values[k].first;
            marks += k ? ", ?" : "?";
        }
        fb::Statement st(tr, "insert into " + std::string(table) + " (" + columns + ") values (" + marks + ")");
        for (std::size_t k = 0; k < values.size(); ++k)
            st.setAt(k, values[k].second);
        st.execute();
        return 0;
    });
    return r < 0 ? -1 : 0;
}

int deleteRows(DbContext& cx, std::string_view table, const SqlWhere& where, Db db)
{
    const auto r = runWrite(cx, db, "deleteRows", [&](fb::Transaction& tr) -> std::int64_t {
        if (!isSqlIdentifier(table) || where.sql.empty())
            throw fb::Error("deleteRows: neispravna naredba");
        fb::Statement st(tr, "delete from " + std::string(table) + " where " + where.sql);
        bind(st, where.params);
        st.execute();
        return 0;
    });
    return r < 0 ? -1 : 0;
}

// ---- Events ----

int postEvent(DbContext& cx, std::string_view name, Db db)
{
    const auto r = runWrite(cx, db, "postEvent", [&](fb::Transaction& tr) -> std::int64_t {
        fb::Statement st(tr, "execute procedure post_new_event(:EVENT_NAME)");
        st.set("EVENT_NAME", std::string(name));
        st.execute();
        return 0;
    });
    // A failed call is logged by runWrite and also shown to the user.
    if (r < 0) {
        cx.messages.error("Greska prilikom izvrsavanja procedure post_event!");
        return -1;
    }
    return 0;
}

// ---- Branch synchronisation ----

int checkBranchUpdate(DbContext& cx, int object, bool showMessage)
{
    // Object 9999 is allowed without a query.
    if (object == 9999)
        return 1;
    // When sinhro_setup has no row for the object, updating is allowed (1). A failed query gives 0
    // and an error message.
    int result = 1;
    try {
        fb::Statement st(cx.db.work().current(), "select azurira from sinhro_setup where objekatid = :OBJEKATID");
        st.set("OBJEKATID", std::int64_t{object});
        st.open();
        if (st.fetch())
            result = static_cast<int>(fb::toInt(st.value(std::size_t{0})).value_or(0));
    } catch (const std::exception& e) {
        qWarning("checkBranchUpdate: %s", e.what());
        cx.messages.error("Greska pri azuriranju podataka");
        return 0;
    }
    if (result != 1 && showMessage)
        cx.messages.warning("U Vasoj ekspozituri nije dozvoljena izmena ovog objekta!");
    return result;
}

bool writeSyncRow(DbContext& cx, std::string_view table, std::string_view keyFields, std::string_view keyValues,
                  bool deleted, int warehouse, int code)
{
    const auto r = runWrite(cx, Db::Work, "writeSyncRow", [&](fb::Transaction& tr) -> std::int64_t {
        fb::Statement st(tr, "execute procedure upisi_sinhro(:TABLE_NAME, :KEY_FIELDS, :OLD_KEY_VALUES, "
                             ":NEW_KEY_VALUES, :VRDOK, :MAGACINID)");
        st.set("TABLE_NAME", std::string(table))
            .set("KEY_FIELDS", std::string(keyFields))
            .set("OLD_KEY_VALUES", std::string(keyValues))
            .set("NEW_KEY_VALUES", deleted ? std::string() : std::string(keyValues))
            .set("VRDOK", std::int64_t{code})
            .set("MAGACINID", std::int64_t{warehouse});
        st.execute();
        return 0;
    });
    if (r < 0) {
        cx.messages.error("Greska prilikom upisa podataka za ponovnu sinhronizaciju!");
        return false;
    }
    return true;
}

bool addToSyncList(DbContext& cx, int code, std::int64_t number, std::int64_t key, bool deleted, int warehouse)
{
    cx.messages.showProgress("Dodavanje podataka u listu za sinhronizaciju", "Tabela: " + tableCaption(code));
    const std::string n = std::to_string(number);
    const std::string k = std::to_string(key);
    bool ok = true;
    auto write = [&](const char* table, const char* fields, const std::string& values) {
        // The call comes before '&& ok', so each write still runs after an earlier one has failed.
        ok = writeSyncRow(cx, table, fields, values, deleted, warehouse, code) && ok;
    };
    switch (code) {
    case -830:
        // The order of number and key differs per table: EKSP_LIC takes 'number;key', ZAPMODUL
        // below 'key;number'.
        write("EKSP_LIC", "EKSPID;MODULID", n + ";" + k);
        break;
    case -820:
        write("MODUL", "ID", n);
        break;
    case -810:
        write("ZAPMODUL", "ZAPID;MODULID", k + ";" + n);
        break;
    case -800:
        write("ZAPOSLENI", "ZAPID", k);
        break;
    case -590: {
        std::vector<std::string> keys;
        // Reads every PRAVAZAP row for the module and user first, then writes one sync row for
        // each. After a read error, the keys already collected are still written.
        try {
            fb::Statement st(cx.db.work().current(),
                             "select MODULID, OBJEKATID, ZAPID from PRAVAZAP where MODULID = :MODULID AND ZAPID = :ZAPID");
            st.set("MODULID", number).set("ZAPID", key);
            st.open();
            while (st.fetch())
                keys.push_back(*fb::toText(st.value(std::size_t{0})) + ";" + *fb::toText(st.value(std::size_t{1})) +
                               ";" + *fb::toText(st.value(std::size_t{2})));
        } catch (const std::exception& e) {
            qWarning("addToSyncList: %s", e.what());
            cx.messages.error("Greska prilikom upisa podataka za ponovnu sinhronizaciju!");
            ok = false;
        }
        for (const auto& values : keys)
            write("PRAVAZAP", "MODULID;OBJEKATID;ZAPID", values);
        break;
    }
    case -330:
        write("ISTUPL", "ISTUPLID", k);
        break;
    case -180:
        write("PARTNER", "PPID", k);
        break;
    case -130:
        write("ROBA", "ROBAID", k);
        break;
    default:
        break;
    }
    // Reached after every case, including unknown codes, which write nothing and return true.
    cx.messages.hideProgress();
    return ok;
}

std::string tableCaption(int code)
{
    static const std::map<int, const char*> captions = {
        {0, "DOKUMENT"},        {-130, "ROBA"},         {-180, "PARTNER"},     {-210, "PODGRUPA"},
        {-220, "GRUPA"},        {-325, "KONTNIPLAN"},   {-330, "ISTUPL"},      {-360, "MESTOTROSKA"},
        {-370, "ORGJEDIN"},     {-375, "VRSTANALOGA"},  {-390, "DOKSTATUS"},   {-400, "STATUSDOK"},
        {-590, "PRAVAZAP"},     {-800, "ZAPOSLENI"},    {-810, "ZAPMODUL"},    {-820, "MODUL"},
        {-830, "EKSP_LIC"},
    };
    auto it = captions.find(code);
    // Codes not in the table give ''.
    return it == captions.end() ? std::string() : std::string(it->second);
}

// ---- Customers and logs ----

std::vector<int> relatedCustomerIds(int customer, int level, const std::function<std::optional<int>(int)>& parentOf,
                                    const std::function<std::vector<int>(int)>& childrenOf)
{
    // The customer always comes first; add keeps out duplicates. Level 1 adds children, 2 the
    // parent, 3 the whole chain of parents, 4 children and parent, 5 children and the chain. Any
    // other level gives the customer alone.
    std::vector<int> ids{customer};
    auto add = [&](int id) {
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            return false;
        ids.push_back(id);
        return true;
    };
    if (level == 1 || level == 4 || level == 5)
        for (int child : childrenOf(customer))
            add(child);
    if (level == 2 || level == 4) {
        if (auto parent = parentOf(customer))
            add(*parent);
    }
    if (level == 3 || level == 5) {
        int current = customer;
        // Stops when there is no parent or a customer is its own parent. With links 5->3->1 and 1
        // linked to itself, level 3 gives 5, 3, 1.
        for (auto parent = parentOf(current); parent && *parent != current; parent = parentOf(current)) {
            // A customer seen before means the links go round in a circle.
            if (!add(*parent))
                break;
            current = *parent;
        }
    }
    return ids;
}

std::string relatedCustomers(DbContext& cx, int customer, RelatedKind kind)
{
    // The level comes from alias_il or report_il, depending on kind.
    const char* levelColumn = kind == RelatedKind::Alias ? "alias_il" : "report_il";
    try {
        fb::Transaction& tr = cx.db.config().current();
        int level = 0;
        {
            fb::Statement st(tr, std::string("select cust_id, ") + levelColumn +
                                     " as nivo from firma where cust_id = :cid");
            st.set("cid", std::int64_t{customer});
            st.open();
            if (!st.fetch()) {
                cx.messages.error("Broj korisnika " + std::to_string(customer) +
                                  " ne odgovara ni jednoj registrovanoj firmi!");
                // The text '-1' stands for failure, here and after any error below.
                return "-1";
            }
            level = static_cast<int>(fb::toInt(st.value("NIVO")).value_or(0));
        }
        auto parentOf = [&](int c) -> std::optional<int> {
            fb::Statement st(tr, "select cust_id, linked_cust_id from firma where cust_id = :cid");
            st.set("cid", std::int64_t{c});
            st.open();
            if (!st.fetch())
                return std::nullopt;
            // A link that cannot be read as an integer gives c itself, which ends the walk up the
            // chain.
            return static_cast<int>(fb::toInt(st.value("LINKED_CUST_ID")).value_or(c));
        };
        auto childrenOf = [&](int c) {
            std::vector<int> children;
            // Rows linked to themselves are not counted as children.
            fb::Statement st(tr, "select cust_id, linked_cust_id from firma "
                                 "where (linked_cust_id = :cid and cust_id <> :cid)");
            st.set("cid", std::int64_t{c});
            st.open();
            while (st.fetch())
                children.push_back(static_cast<int>(fb::toInt(st.value("CUST_ID")).value_or(0)));
            return children;
        };
        std::string list;
        for (int id : relatedCustomerIds(customer, level, parentOf, childrenOf))
            list += (list.empty() ? "" : ",") + std::to_string(id);
        return list;
    } catch (const std::exception& e) {
        cx.messages.error(std::string("Greska pri citanju povezanih firmi!\r\n") + e.what());
        return "-1";
    }
}

std::int64_t startWorkLog(DbContext& cx, int userId, int process)
{
    // Process 0 writes no log and returns -1.
    if (process == 0)
        return -1;
    const std::int64_t id = nextNumber(cx, "evid", Db::Work, 1);
    // The row links to its own id through linkedevid. A failed number or insert gives -1 and a
    // warning.
    if (id >= 0 && insertRow(cx, "evid_vremena",
                             {{"evid", id},
                              {"zapid", std::int64_t{userId}},
                              {"rpid", std::int64_t{process}},
                              {"ekspid", std::int64_t{cx.login.currentBranch()}},
                              {"linkedevid", id}}) == 0)
        return id;
    cx.messages.warning("Greska prilikom logovanja vremena pocetka radnog procesa");
    return -1;
}

std::string errorLogRequest(std::string_view updateFileUrl, int customer, std::string_view text)
{
    std::string address(trimmed(updateFileUrl));
    if (address.empty())
        return {};
    const std::string_view updateFile = "/update/update.txt";
    // The '/update/update.txt' part of the address becomes '/logs/'; without it, writelogfile.php
    // is appended directly.
    if (const auto pos = address.find(updateFile); pos != std::string::npos)
        address.replace(pos, updateFile.size(), "/logs/");
    address += "writelogfile.php";
    const std::string line = "[" + std::to_string(customer) + "] " + std::string(text);
    // mid is the MD5 hex of the unencoded line '[customer] text'.
    return address + "?txt=" + percentEncode(line) + "&mid=" + platform::md5Hex(line);
}

bool reportError(DbContext& cx, std::string_view text, bool showErrors)
{
    const std::string url = errorLogRequest(parameterText(readParameter(cx, "autoupd_file_url", Db::Config)),
                                            cx.login.installationCustomer, text);
    if (url.empty()) {
        if (showErrors)
            cx.messages.error("Greska: web domen ualog fajla nije zadat!");
        return false;
    }
    std::string failure = "web klijent nije dostupan";
    if (cx.httpGet) {
        // Up to three tries, 500 ms apart, each with a 5 s time-out. A reply counts as success
        // only when it is ok and its body starts with a digit.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(milliseconds(500));
            const HttpResult r = cx.httpGet(url, milliseconds(5000));
            if (r.ok && !r.body.empty() && std::isdigit(static_cast<unsigned char>(r.body.front())))
                return true;
            // An ok reply without a digit clears the failure text, so the user sees an error only
            // when the last try failed in transport, or when there is no web client.
            failure = r.ok ? std::string() : r.error;
        }
    }
    if (showErrors && !failure.empty())
        cx.messages.error("Greska: " + failure);
    return false;
}

}  // namespace os::db
