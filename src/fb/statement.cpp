/*
 * Wraps a prepared Firebird statement. The constructor rewrites named parameters to positional
 * markers, prepares the text in dialect 3 and caches the output column descriptions along with a
 * buffer for one row. Callers bind values with set or setAt, then either call execute or call open
 * and loop on fetch, reading columns with value. Before each run, buildInput builds an input
 * message whose types follow the bound values rather than the described ones; string and byte
 * values are stored as blobs where the server expects a blob. Each row is decoded from the raw
 * message into row_, which value returns until the next fetch or execute.
 */
#include "fb/statement.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "fb/client.h"
#include "fb/sqllex.h"

namespace os::fb {

namespace {

// A parameter name after ':' or '?' must start with a letter or underscore; later characters may
// also be digits or '$'.
bool isNameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

std::string upper(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Case-insensitive comparison byte by byte with std::toupper; names of different length never
// match.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// put and get copy through memcpy, so a value may sit at any offset of a message buffer without an
// aligned pointer access.
template <typename T>
void put(unsigned char* buf, unsigned offset, T v)
{
    std::memcpy(buf + offset, &v, sizeof v);
}

template <typename T>
T get(const unsigned char* buf, unsigned offset)
{
    T v;
    std::memcpy(&v, buf + offset, sizeof v);
    return v;
}

// Dates and times are converted through the client's utility interface between calendar fields and
// the server's ISC_DATE and ISC_TIME encodings.
ISC_DATE encodeDate(const Date& d)
{
    return util()->encodeDate(static_cast<unsigned>(static_cast<int>(d.year())), static_cast<unsigned>(d.month()),
                              static_cast<unsigned>(d.day()));
}

ISC_TIME encodeTime(const Time& t)
{
    return util()->encodeTime(static_cast<unsigned>(t.hours), static_cast<unsigned>(t.minutes),
                              static_cast<unsigned>(t.seconds), static_cast<unsigned>(t.fractions));
}

Date decodeDate(ISC_DATE v)
{
    unsigned y, m, d;
    util()->decodeDate(v, &y, &m, &d);
    return Date{std::chrono::year(static_cast<int>(y)), std::chrono::month(m), std::chrono::day(d)};
}

Time decodeTime(ISC_TIME v)
{
    unsigned h, m, s, f;
    util()->decodeTime(v, &h, &m, &s, &f);
    return Time{static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(f)};
}

// Reads the blob whole in 32768-byte segments until the server reports no more data; on failure
// the handle is released and the error rethrown.
std::string readBlob(Transaction& tr, ISC_QUAD id)
{
    std::string out;
    call([&](StatusWrapper* st) {
        Firebird::IBlob* blob = tr.attachment().raw()->openBlob(st, tr.raw(), &id, 0, nullptr);
        try {
            char chunk[32768];
            for (;;) {
                unsigned got = 0;
                const int rc = blob->getSegment(st, sizeof chunk, chunk, &got);
                if (rc == Firebird::IStatus::RESULT_NO_DATA)
                    break;
                out.append(chunk, got);
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    return out;
}

// Creates a blob in the transaction and writes data in segments of at most 32768 bytes; e.g. 70000
// bytes go as 32768, 32768 and 4464. Empty data still creates a blob and returns its id.
ISC_QUAD writeBlob(Transaction& tr, const std::string& data)
{
    ISC_QUAD id{};
    call([&](StatusWrapper* st) {
        Firebird::IBlob* blob = tr.attachment().raw()->createBlob(st, tr.raw(), &id, 0, nullptr);
        try {
            std::size_t pos = 0;
            while (pos < data.size()) {
                const std::size_t n = std::min<std::size_t>(32768, data.size() - pos);
                blob->putSegment(st, static_cast<unsigned>(n), data.data() + pos);
                pos += n;
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    return id;
}

}  // namespace

// Deleter that releases a metadata reference instead of deleting the object.
void Statement::MetaRelease::operator()(Firebird::IMessageMetadata* m) const
{
    m->release();
}

// Turns ':name' and '?name' into '?' and records each marker's upper-cased name in order; a bare
// '?' gets an empty name so positions stay aligned. E.g. "a = :id AND b = ? AND c = :Id" becomes
// "a = ? AND b = ? AND c = ?" with names ID, empty, ID.
std::string rewriteNamedParameters(std::string_view sql, std::vector<std::string>& names)
{
    std::string out;
    out.reserve(sql.size());
    names.clear();
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (const std::size_t past = skipQuotedOrComment(sql, i); past != i) {
            out.append(sql.substr(i, past - i));
            i = past;
        } else if ((c == ':' || c == '?') && i + 1 < n && isNameStart(sql[i + 1])) {
            std::size_t j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            names.push_back(upper(sql.substr(i + 1, j - i - 1)));
            out.push_back('?');
            i = j;
        } else if (c == '?') {
            names.emplace_back();
            out.push_back('?');
            ++i;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// Throws before preparing when the transaction is not active.
Statement::Statement(Transaction& tr, std::string_view sql) : tr_(&tr)
{
    if (!tr.active())
        throw Error("Transakcija nije aktivna");
    const std::string text = rewriteNamedParameters(sql, names_);
    call([&](StatusWrapper* st) {
        // 3 selects SQL dialect 3; the prefetch flag asks for the metadata read just below along
        // with the prepare.
        stmt_ = tr.attachment().raw()->prepare(st, tr.raw(), static_cast<unsigned>(text.size()), text.c_str(), 3,
                                               Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        type_ = stmt_->getType(st);
        inMeta_ = stmt_->getInputMetadata(st);
        outMeta_ = stmt_->getOutputMetadata(st);
        const unsigned count = outMeta_->getCount(st);
        columns_.resize(count);
        for (unsigned k = 0; k < count; ++k) {
            Column& col = columns_[k];
            col.name = outMeta_->getAlias(st, k);
            col.field = outMeta_->getField(st, k);
            col.relation = outMeta_->getRelation(st, k);
            // The low bit of a type only marks nullability, so it is cleared to compare against
            // the SQL_ constants in readRow.
            col.type = outMeta_->getType(st, k) & ~1u;
            // Server scales are negative and are stored positive here, so a column with two
            // decimals has scale 2, and readRow yields Decimal for any scale above 0.
            col.scale = -outMeta_->getScale(st, k);
            col.length = outMeta_->getLength(st, k);
            col.subType = outMeta_->getSubType(st, k);
            col.nullable = outMeta_->isNullable(st, k);
        }
        // Sized as the row's message length divided by 8 and rounded up, plus one spare element;
        // e.g. 20 bytes give 3 + 1 = 4.
        outBuffer_.assign((outMeta_->getMessageLength(st) + 7) / 8 + 1, 0);
    });
    // Every parameter starts as a null Value, so one never bound is sent as NULL.
    params_.assign(names_.size(), Value{});
    paramSet_.assign(names_.size(), false);
    row_.assign(columns_.size(), Value{});
}

// The moved-from object keeps no handles, so its destructor closes, releases and frees nothing.
Statement::Statement(Statement&& o) noexcept
    : tr_(o.tr_), stmt_(o.stmt_), cursor_(o.cursor_), inMeta_(o.inMeta_), outMeta_(o.outMeta_), type_(o.type_),
      names_(std::move(o.names_)), params_(std::move(o.params_)), paramSet_(std::move(o.paramSet_)),
      columns_(std::move(o.columns_)), outBuffer_(std::move(o.outBuffer_)), row_(std::move(o.row_))
{
    o.stmt_ = nullptr;
    o.cursor_ = nullptr;
    o.inMeta_ = nullptr;
    o.outMeta_ = nullptr;
}

// Closes the cursor first, then releases the metadata, then frees the statement; if free fails,
// the handle is released instead.
Statement::~Statement()
{
    try {
        close();
    } catch (...) {
        // A destructor cannot report; closing a cursor writes nothing.
    }
    if (inMeta_)
        inMeta_->release();
    if (outMeta_)
        outMeta_->release();
    if (stmt_) {
        try {
            call([&](StatusWrapper* st) { stmt_->free(st); });
        } catch (...) {
            stmt_->release();
        }
    }
}

bool Statement::isSelect() const
{
    return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
}

// Sets every position that carries the name, so a name used twice in the SQL gets the same value
// in both; matching ignores case, and no match throws.
Statement& Statement::set(std::string_view name, Value value)
{
    bool found = false;
    for (std::size_t k = 0; k < names_.size(); ++k) {
        if (sameName(names_[k], name)) {
            params_[k] = value;
            paramSet_[k] = true;
            found = true;
        }
    }
    if (!found)
        throw Error("Nepoznat parametar: " + std::string(name));
    return *this;
}

// Binds by 0-based marker position, which reaches unnamed '?' markers as well as named ones.
Statement& Statement::setAt(std::size_t index, Value value)
{
    if (index >= params_.size())
        throw Error("Parametar van opsega: " + std::to_string(index));
    params_[index] = std::move(value);
    paramSet_[index] = true;
    return *this;
}

bool Statement::hasParameter(std::string_view name) const
{
    return std::any_of(names_.begin(), names_.end(), [&](const std::string& n) { return sameName(n, name); });
}

// Without parameters, the empty Input is returned and no input message is built.
Statement::Input Statement::buildInput()
{
    Input in;
    if (params_.empty())
        return in;
    call([&](StatusWrapper* st) {
        Firebird::IMetadataBuilder* b = inMeta_->getBuilder(st);
        struct Guard {
            Firebird::IMetadataBuilder* b;
            ~Guard() { b->release(); }
        } g{b};
        for (unsigned k = 0; k < params_.size(); ++k) {
            const Value& v = params_[k];
            // The described type, without its null bit, is consulted only for NULL values and for
            // choosing between blob and VARYING.
            const unsigned described = inMeta_->getType(st, k) & ~1u;
            if (std::holds_alternative<std::monostate>(v)) {
                // A NULL keeps the described type with the null flag set, since there is no value
                // to suggest another.
                b->setType(st, k, described | 1u);
            } else if (auto p = std::get_if<bool>(&v)) {
                (void)p;
                b->setType(st, k, SQL_BOOLEAN | 1u);
                b->setLength(st, k, 1);
            } else if (std::holds_alternative<std::int64_t>(v)) {
                b->setType(st, k, SQL_INT64 | 1u);
                b->setLength(st, k, 8);
                b->setScale(st, k, 0);
            } else if (auto d = std::get_if<Decimal>(&v)) {
                // A Decimal goes as a scaled 64-bit integer: value 12345 with scale 2 is sent as
                // 12345 with scale -2, which the server reads as 123.45.
                b->setType(st, k, SQL_INT64 | 1u);
                b->setLength(st, k, 8);
                b->setScale(st, k, -d->scale);
            } else if (std::holds_alternative<double>(v)) {
                b->setType(st, k, SQL_DOUBLE | 1u);
                b->setLength(st, k, 8);
                b->setScale(st, k, 0);
            } else if (auto s = std::get_if<std::string>(&v)) {
                if (described == SQL_BLOB) {
                    b->setType(st, k, SQL_BLOB | 1u);
                } else {
                    b->setType(st, k, SQL_VARYING | 1u);
                    // The length is the text's byte size, at least 1, so an empty string still
                    // gets a one-byte field.
                    b->setLength(st, k, static_cast<unsigned>(std::max<std::size_t>(1, s->size())));
                    b->setCharSet(st, k, 4 /* UTF8 */);
                }
            } else if (auto bytes = std::get_if<Bytes>(&v)) {
                if (described == SQL_BLOB) {
                    b->setType(st, k, SQL_BLOB | 1u);
                } else {
                    b->setType(st, k, SQL_VARYING | 1u);
                    b->setLength(st, k, static_cast<unsigned>(std::max<std::size_t>(1, bytes->data.size())));
                    b->setCharSet(st, k, 1 /* OCTETS */);
                }
            } else if (std::holds_alternative<Date>(v)) {
                b->setType(st, k, SQL_TYPE_DATE | 1u);
                b->setLength(st, k, 4);
            } else if (std::holds_alternative<Time>(v)) {
                b->setType(st, k, SQL_TYPE_TIME | 1u);
                b->setLength(st, k, 4);
            } else if (std::holds_alternative<Timestamp>(v)) {
                b->setType(st, k, SQL_TIMESTAMP | 1u);
                b->setLength(st, k, 8);
            }
        }
        in.meta.reset(b->getMetadata(st));
        Firebird::IMessageMetadata* meta = in.meta.get();
        // The buffer is sized from the rebuilt message as length / 8 + 2 elements; e.g. 20 bytes
        // give 2 + 2 = 4.
        in.buffer.assign(meta->getMessageLength(st) / 8 + 2, 0);
        auto* buf = reinterpret_cast<unsigned char*>(in.buffer.data());
        for (unsigned k = 0; k < params_.size(); ++k) {
            const Value& v = params_[k];
            const unsigned off = meta->getOffset(st, k);
            const unsigned nullOff = meta->getNullOffset(st, k);
            const bool null = std::holds_alternative<std::monostate>(v);
            // A null indicator of -1 marks NULL and 0 a present value; a NULL writes nothing else.
            put<short>(buf, nullOff, null ? -1 : 0);
            if (null)
                continue;
            // The type is read back from the rebuilt metadata, so for text it is SQL_BLOB only
            // where the described type was a blob.
            const unsigned type = meta->getType(st, k) & ~1u;
            if (auto p = std::get_if<bool>(&v))
                put<FB_BOOLEAN>(buf, off, *p ? FB_TRUE : FB_FALSE);
            else if (auto i = std::get_if<std::int64_t>(&v))
                put<ISC_INT64>(buf, off, *i);
            else if (auto d = std::get_if<Decimal>(&v))
                put<ISC_INT64>(buf, off, d->value);
            else if (auto f = std::get_if<double>(&v))
                put<double>(buf, off, *f);
            else if (std::holds_alternative<std::string>(v) || std::holds_alternative<Bytes>(v)) {
                const std::string& s = std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                              : std::get<Bytes>(v).data;
                // For a blob, the text is first stored as a new blob in the statement's
                // transaction, and only its id goes into the message.
                if (type == SQL_BLOB) {
                    put<ISC_QUAD>(buf, off, writeBlob(*tr_, s));
                } else {
                    // VARYING layout is a 2-byte length followed by the bytes at off + 2.
                    put<unsigned short>(buf, off, static_cast<unsigned short>(s.size()));
                    std::memcpy(buf + off + 2, s.data(), s.size());
                }
            } else if (auto dt = std::get_if<Date>(&v))
                put<ISC_DATE>(buf, off, encodeDate(*dt));
            else if (auto tm = std::get_if<Time>(&v))
                put<ISC_TIME>(buf, off, encodeTime(*tm));
            else if (auto ts = std::get_if<Timestamp>(&v)) {
                ISC_TIMESTAMP t{encodeDate(ts->date), encodeTime(ts->time)};
                put<ISC_TIMESTAMP>(buf, off, t);
            }
        }
    });
    return in;
}

// Decodes the message in buf into row_, one Value per column, using each column's offsets from the
// output metadata.
void Statement::readRow(const unsigned char* buf)
{
    call([&](StatusWrapper* st) {
        for (unsigned k = 0; k < columns_.size(); ++k) {
            const Column& col = columns_[k];
            const unsigned off = outMeta_->getOffset(st, k);
            const unsigned nullOff = outMeta_->getNullOffset(st, k);
            Value& v = row_[k];
            // A non-zero null indicator gives an empty Value (std::monostate).
            if (get<short>(buf, nullOff) != 0) {
                v = std::monostate{};
                continue;
            }
            switch (col.type) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
                // Integers of all three widths widen to 64 bits; a positive scale makes a Decimal,
                // e.g. 12345 with scale 2, and otherwise the result is a plain integer.
                std::int64_t i = col.type == SQL_SHORT  ? get<short>(buf, off)
                                 : col.type == SQL_LONG ? get<ISC_LONG>(buf, off)
                                                        : get<ISC_INT64>(buf, off);
                if (col.scale > 0)
                    v = Decimal{i, col.scale};
                else
                    v = i;
                break;
            }
            case SQL_FLOAT:
                v = static_cast<double>(get<float>(buf, off));
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                v = get<double>(buf, off);
                break;
            case SQL_BOOLEAN:
                v = get<FB_BOOLEAN>(buf, off) != FB_FALSE;
                break;
            case SQL_VARYING: {
                const auto len = get<unsigned short>(buf, off);
                v = std::string(reinterpret_cast<const char*>(buf + off + 2), len);
                break;
            }
            case SQL_TEXT: {
                // Fixed-length text comes padded with blanks.
                std::string s(reinterpret_cast<const char*>(buf + off), col.length);
                // Trailing blanks are stripped, so text that itself ends in spaces loses them too.
                while (!s.empty() && s.back() == ' ')
                    s.pop_back();
                v = std::move(s);
                break;
            }
            case SQL_TYPE_DATE:
                v = decodeDate(get<ISC_DATE>(buf, off));
                break;
            case SQL_TYPE_TIME:
                v = decodeTime(get<ISC_TIME>(buf, off));
                break;
            case SQL_TIMESTAMP: {
                const auto t = get<ISC_TIMESTAMP>(buf, off);
                v = Timestamp{decodeDate(t.timestamp_date), decodeTime(t.timestamp_time)};
                break;
            }
            // Blobs are read completely at fetch time; sub type 1 becomes a string, and every
            // other sub type becomes Bytes.
            case SQL_BLOB: {
                std::string data = readBlob(*tr_, get<ISC_QUAD>(buf, off));
                if (col.subType == 1)
                    v = std::move(data);
                else
                    v = Bytes{std::move(data)};
                break;
            }
            // Any type not handled above stops the row with an error naming the column and its
            // type number.
            default:
                throw Error("Nepodrzan tip kolone " + col.name + ": " + std::to_string(col.type));
            }
        }
    });
}

// Closes any open cursor, runs the statement once and returns the affected record count. A
// non-select statement with output columns returns its single row here, and that row is decoded
// into row_ so value works after execute.
std::uint64_t Statement::execute()
{
    close();
    const Input in = buildInput();
    const bool hasOutput = !columns_.empty() && !isSelect();
    std::uint64_t affected = 0;
    call([&](StatusWrapper* st) {
        stmt_->execute(st, tr_->raw(), in.meta.get(), in.data(), hasOutput ? outMeta_ : nullptr,
                       hasOutput ? outBuffer_.data() : nullptr);
        affected = stmt_->getAffectedRecords(st);
    });
    if (hasOutput)
        readRow(reinterpret_cast<const unsigned char*>(outBuffer_.data()));
    return affected;
}

// Any earlier cursor is closed first, so reopening runs again with the current parameters; rows
// then come from fetch.
void Statement::open()
{
    close();
    const Input in = buildInput();
    cursor_ = call([&](StatusWrapper* st) {
        return stmt_->openCursor(st, tr_->raw(), in.meta.get(), in.data(), outMeta_, 0);
    });
}

// Returns false once fetchNext gives anything but RESULT_OK; row_ then still holds the last row
// read.
bool Statement::fetch()
{
    if (!cursor_)
        throw Error("Kursor nije otvoren");
    const int rc = call([&](StatusWrapper* st) { return cursor_->fetchNext(st, outBuffer_.data()); });
    if (rc != Firebird::IStatus::RESULT_OK)
        return false;
    readRow(reinterpret_cast<const unsigned char*>(outBuffer_.data()));
    return true;
}

// cursor_ is cleared before closing so a failed close leaves no pointer behind; on failure the
// handle is released and the error rethrown, which the destructor swallows.
void Statement::close()
{
    if (!cursor_)
        return;
    auto* c = cursor_;
    cursor_ = nullptr;
    try {
        call([&](StatusWrapper* st) { c->close(st); });
    } catch (...) {
        c->release();
        throw;
    }
}

// Looks up a column by alias first, then by field name, both case-insensitive; the leftmost match
// wins, and -1 means neither matched.
int Statement::indexOf(std::string_view name) const
{
    for (std::size_t k = 0; k < columns_.size(); ++k)
        if (sameName(columns_[k].name, name))
            return static_cast<int>(k);
    for (std::size_t k = 0; k < columns_.size(); ++k)
        if (sameName(columns_[k].field, name))
            return static_cast<int>(k);
    return -1;
}

// Returns a value of the last fetched or executed row; an index past the column count throws.
const Value& Statement::value(std::size_t index) const
{
    if (index >= row_.size())
        throw Error("Kolona van opsega: " + std::to_string(index));
    return row_[index];
}

const Value& Statement::value(std::string_view name) const
{
    const int k = indexOf(name);
    if (k < 0)
        throw Error("Nepoznata kolona: " + std::string(name));
    return row_[static_cast<std::size_t>(k)];
}

// Binds the named parameters, opens a cursor and returns the first column of the first row. No row
// gives nullopt, while a SQL NULL gives a Value holding std::monostate.
std::optional<Value> selectValue(Transaction& tr, std::string_view sql,
                                 const std::vector<std::pair<std::string, Value>>& params)
{
    Statement st(tr, sql);
    for (const auto& [name, value] : params)
        st.set(name, value);
    st.open();
    if (!st.fetch())
        return std::nullopt;
    return st.value(std::size_t{0});
}

}  // namespace os::fb
