#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbcontext.h"

namespace os::db {

// The numbering ranges reserved for this database's branch: one entry per
// counter of POSLEDNJI and per document kind that has a range.
class NumberRanges {
public:
    struct Range {
        std::string kind;  // counter name, or document kind number as text
        std::int64_t from = 0;
        std::int64_t to = 0;
    };

    // Reads the ranges of the working database. Errors while reading leave
    // out what could not be read.
    void fill(Connection& work);
    void clear() { ranges_.clear(); }
    void add(std::string kind, std::int64_t from, std::int64_t to);

    // No range for the name, or the number within it (inclusive).
    bool contains(std::string_view kind, std::int64_t number) const;
    const std::vector<Range>& ranges() const { return ranges_; }

private:
    std::vector<Range> ranges_;  // sorted by kind
};

// NextNumber: the counter's ID plus step (step alone when ID is null). The
// name is looked up in lower case. No such counter: the error
// "Greska u prosledjenom parametru za next!" and -1. Only reads the counter.
std::int64_t nextNumber(DbContext& cx, std::string_view counter, Db db = Db::Work, std::int64_t step = 1);

// NextKey: the highest key plus step (step > 0), or the lowest plus step
// (step <= 0); step alone for an empty table or a failing query. Column and
// table are names from code.
std::int64_t nextKey(DbContext& cx, std::string_view column, std::string_view table, Db db = Db::Work,
                     std::int64_t step = 1);

// The numbering rows NextDocumentNumber decides from.
struct DocumentNumbering {
    struct PerWarehouse {
        std::optional<std::int64_t> last;       // VRSTADOKMAG.POSLEDNJI
        std::optional<std::int64_t> startsAt;   // VRSTADOKMAG.POCINJEOD
    };
    std::optional<PerWarehouse> warehouse;      // the kind's row for the warehouse
    std::optional<std::int64_t> kindLast;       // VRSTADOK.POSLEDNJI
};

// The number a new document gets; proposed -1 asks for the next one.
std::int64_t chooseDocumentNumber(const DocumentNumbering& rows, std::int64_t proposed);

// NextDocumentNumber: reads the kind's numbering (per warehouse when one is
// given and has a row with a last number) and chooses. -1 when it cannot be
// read.
std::int64_t nextDocumentNumber(DbContext& cx, int kind, std::optional<int> warehouse, std::int64_t proposed = -1,
                                Db db = Db::Work);

// InReservedRange: no range for the name, or the number lies within it.
bool inReservedRange(const DbContext& cx, std::string_view kind, std::int64_t number);

}  // namespace os::db
