/*
 * Number lookups for counters, table keys and document numbers, plus the table of reserved ranges.
 * NumberRanges::fill reads two tables into a vector sorted by kind, add keeps that order, and
 * contains answers from the first entry of a kind. nextNumber, nextKey and nextDocumentNumber only
 * read, through the chosen connection's current transaction. nextDocumentNumber gathers its rows
 * into DocumentNumbering and leaves the choice to chooseDocumentNumber, which touches no database.
 * Failures come back as -1 or step with a warning or message instead of an exception.
 */
#include "db/numbering.h"

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <exception>

#include "db/dbfunctions.h"
#include "fb/statement.h"

namespace os::db {

namespace {

// Counter names are looked up in this lower-case form, so callers may pass any letter case.
std::string lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

void readRanges(fb::Transaction& tr, const char* sql, std::vector<NumberRanges::Range>& out)
{
    // A failing query is only warned about: ranges fetched before the failure stay in out, and
    // fill still runs its second query.
    try {
        fb::Statement st(tr, sql);
        st.open();
        while (st.fetch()) {
            NumberRanges::Range r;
            // A NULL kind becomes an empty string and NULL bounds become 0.
            r.kind = fb::toText(st.value(std::size_t{0})).value_or("");
            r.from = fb::toInt(st.value(std::size_t{1})).value_or(0);
            r.to = fb::toInt(st.value(std::size_t{2})).value_or(0);
            out.push_back(std::move(r));
        }
    } catch (const std::exception& e) {
        qWarning("Opsezi numeracije nisu procitani: %s", e.what());
    }
}

}  // namespace

void NumberRanges::fill(Connection& work)
{
    ranges_.clear();
    try {
        fb::Transaction& tr = work.current();
        // POSLEDNJI rows are keyed by counter name and VRSTADOK rows by document kind; rows with
        // both bounds 0 carry no range and are not read.
        readRanges(tr, "select naziv, opsegod, opsegdo from poslednji where (opsegod <> 0) or (opsegdo <> 0)",
                   ranges_);
        readRanges(tr, "select vrdok, opsegod, opsegdo from vrstadok where (opsegod <> 0) or (opsegdo <> 0)",
                   ranges_);
    } catch (const std::exception& e) {
        qWarning("Opsezi numeracije nisu procitani: %s", e.what());
    }
    // The stable sort keeps read order among equal kinds, and contains takes the first match. A
    // kind found in both tables is therefore judged by its POSLEDNJI row.
    std::stable_sort(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.kind < b.kind; });
}

void NumberRanges::add(std::string kind, std::int64_t from, std::int64_t to)
{
    Range r{std::move(kind), from, to};
    // upper_bound places the new range after any existing ranges of the same kind, so it never
    // takes precedence over them in contains.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), r,
                               [](const Range& a, const Range& b) { return a.kind < b.kind; });
    ranges_.insert(it, std::move(r));
}

bool NumberRanges::contains(std::string_view kind, std::int64_t number) const
{
    // This is a linear scan for the first entry of the kind; the sorted order is not used for
    // searching.
    auto it = std::find_if(ranges_.begin(), ranges_.end(), [&](const Range& r) { return r.kind == kind; });
    if (it == ranges_.end())
        return true;
    // Both bounds are inclusive: a range of 100 to 199 accepts 100 and 199 and rejects 200.
    return number >= it->from && number <= it->to;
}

std::int64_t nextNumber(DbContext& cx, std::string_view counter, Db db, std::int64_t step)
{
    try {
        fb::Statement st(cx.db.get(db).current(), "select id from poslednji where naziv = :NAZIV");
        st.set("NAZIV", lower(counter));
        st.open();
        if (!st.fetch()) {
            cx.messages.error("Greska u prosledjenom parametru za next!");
            return -1;
        }
        // An ID of 41 with step 1 gives 42; a NULL ID gives the step alone.
        return fb::toInt(st.value(std::size_t{0})).value_or(0) + step;
    } catch (const std::exception& e) {
        cx.messages.error(std::string("Greska u prosledjenom parametru za next!\r\n") + e.what());
        return -1;
    }
}

std::int64_t nextKey(DbContext& cx, std::string_view column, std::string_view table, Db db, std::int64_t step)
{
    // The names are spliced into the SQL text rather than bound as parameters, so only identifiers
    // pass; anything else returns step, as an empty table does.
    if (!isSqlIdentifier(column) || !isSqlIdentifier(table)) {
        qWarning("nextKey: neispravno ime kolone ili tabele");
        return step;
    }
    try {
        // With step 5 and a maximum of 120 the result is 125; with step -1 and a minimum of -7 it
        // is -8.
        const std::string sql = std::string("select ") + (step > 0 ? "max(" : "min(") + std::string(column) +
                                ") as naj from " + std::string(table);
        fb::Statement st(cx.db.get(db).current(), sql);
        st.open();
        if (!st.fetch())
            return step;
        return fb::toInt(st.value(std::size_t{0})).value_or(0) + step;
    } catch (const std::exception& e) {
        qWarning("nextKey: %s", e.what());
        return step;
    }
}

std::int64_t chooseDocumentNumber(const DocumentNumbering& rows, std::int64_t proposed)
{
    // A warehouse row that has a last number decides alone; the kind's row is used only otherwise.
    if (rows.warehouse && rows.warehouse->last) {
        const std::int64_t last = *rows.warehouse->last;
        if (proposed == -1)
            return last + 1;
        // A missing start means there is no lower bound. With last 50 and startsAt 10: proposed 30
        // gives 30, proposed 5 gives 51, proposed 60 gives 51 and -1 gives 51.
        const bool aboveStart = !rows.warehouse->startsAt || proposed >= *rows.warehouse->startsAt;
        if (aboveStart && proposed <= last)
            return proposed;
        return last + 1;
    }
    // A missing or NULL kind row counts as 0. With last 20: proposed 7 gives 7, proposed 25 gives
    // 21 and -1 gives 21; with last 0, proposed 7 gives 1.
    const std::int64_t last = rows.kindLast.value_or(0);
    if (proposed == -1 || proposed > last)
        return last + 1;
    return proposed;
}

std::int64_t nextDocumentNumber(DbContext& cx, int kind, std::optional<int> warehouse, std::int64_t proposed, Db db)
{
    try {
        fb::Transaction& tr = cx.db.get(db).current();
        DocumentNumbering rows;
        if (warehouse) {
            fb::Statement st(tr, "select poslednji, pocinjeod from vrstadokmag "
                                 "where vrdok = :VRDOK and magacinid = :MAGACINID");
            st.set("VRDOK", std::int64_t{kind}).set("MAGACINID", std::int64_t{*warehouse});
            st.open();
            if (st.fetch())
                rows.warehouse = DocumentNumbering::PerWarehouse{fb::toInt(st.value("POSLEDNJI")),
                                                                 fb::toInt(st.value("POCINJEOD"))};
        }
        // The kind's row is read only when the warehouse row cannot decide, matching the branch
        // chooseDocumentNumber takes.
        if (!rows.warehouse || !rows.warehouse->last) {
            fb::Statement st(tr, "select poslednji from vrstadok where vrdok = :VRDOK");
            st.set("VRDOK", std::int64_t{kind});
            st.open();
            if (st.fetch())
                rows.kindLast = fb::toInt(st.value(std::size_t{0}));
        }
        return chooseDocumentNumber(rows, proposed);
    } catch (const std::exception& e) {
        qWarning("nextDocumentNumber: %s", e.what());
        return -1;
    }
}

bool inReservedRange(const DbContext& cx, std::string_view kind, std::int64_t number)
{
    return cx.ranges.contains(kind, number);
}

}  // namespace os::db
