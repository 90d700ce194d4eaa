#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fb/transaction.h"
#include "fb/value.h"

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace os::fb {

// Rewrites ":NAME" and "?NAME" parameters to "?" and returns the names in
// order (upper case; a plain "?" gives an empty name). Text in quotes and
// comments is left alone.
std::string rewriteNamedParameters(std::string_view sql, std::vector<std::string>& names);

struct Column {
    std::string name;      // alias as the statement gives it
    std::string field;     // underlying column, empty for expressions
    std::string relation;  // table, empty for expressions
    unsigned type = 0;     // SQL type without the null bit
    int scale = 0;         // decimals (positive)
    unsigned length = 0;   // bytes in the message
    int subType = 0;
    bool nullable = true;
};

// A prepared statement with named parameters. Values stay set across
// executions until changed.
class Statement {
public:
    Statement(Transaction& tr, std::string_view sql);
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Sets every occurrence of the named parameter (":NAME" or "?NAME").
    Statement& set(std::string_view name, Value value);
    // Sets a parameter by position (0-based).
    Statement& setAt(std::size_t index, Value value);
    bool hasParameter(std::string_view name) const;
    const std::vector<std::string>& parameterNames() const { return names_; }

    // Runs a statement that returns at most one row (DML, EXECUTE PROCEDURE,
    // RETURNING). Returns the number of rows changed. An output row, if any,
    // is readable through value().
    std::uint64_t execute();

    // Opens a cursor; fetch() moves to the next row and says whether there is one.
    void open();
    bool fetch();
    void close();

    // Current row.
    std::size_t columnCount() const { return columns_.size(); }
    const std::vector<Column>& columns() const { return columns_; }
    // Column index by alias or field name, case-insensitive; -1 when absent.
    int indexOf(std::string_view name) const;
    const Value& value(std::size_t index) const;
    const Value& value(std::string_view name) const;
    const std::vector<Value>& row() const { return row_; }

    std::optional<std::int64_t> getInt(std::string_view name) const { return toInt(value(name)); }
    std::optional<std::string> getText(std::string_view name) const { return toText(value(name)); }
    std::optional<Decimal> getDecimal(std::string_view name, int scale) const { return toDecimal(value(name), scale); }
    std::optional<Date> getDate(std::string_view name) const { return toDate(value(name)); }

    // True for SELECT statements (they need open/fetch).
    bool isSelect() const;

private:
    struct MetaRelease {
        void operator()(Firebird::IMessageMetadata* m) const;
    };
    // The input message of one execution: its layout and its bytes.
    struct Input {
        std::unique_ptr<Firebird::IMessageMetadata, MetaRelease> meta;
        std::vector<std::uint64_t> buffer;
        void* data() const { return meta ? const_cast<std::uint64_t*>(buffer.data()) : nullptr; }
    };
    Input buildInput();
    void readRow(const unsigned char* buffer);

    Transaction* tr_;
    Firebird::IStatement* stmt_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    Firebird::IMessageMetadata* inMeta_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    unsigned type_ = 0;
    std::vector<std::string> names_;
    std::vector<Value> params_;
    std::vector<bool> paramSet_;
    std::vector<Column> columns_;
    std::vector<std::uint64_t> outBuffer_;
    std::vector<Value> row_;
};

// Convenience for one-row, one-column look-ups; nullopt when there is no row.
std::optional<Value> selectValue(Transaction& tr, std::string_view sql,
                                 const std::vector<std::pair<std::string, Value>>& params = {});

}  // namespace os::fb
