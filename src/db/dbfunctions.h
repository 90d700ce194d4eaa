#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "db/dbcontext.h"
#include "fb/transaction.h"
#include "fb/value.h"

// The shared database functions: parameters and dates, one-line statements,
// events, branch synchronisation, related customers, the work log and the web
// error log. Rights are in rights.h, numbers for new rows in numbering.h.
//
// They report by their result (and through the context's message sink) and
// never throw for database errors. Table and column names come from code and
// are checked to be plain identifiers; every value is a bound parameter.

namespace os::db {

using SqlParams = std::vector<std::pair<std::string, fb::Value>>;

// A condition written in code with ":NAME" placeholders and the values bound
// to them, e.g. {"VRDOK = :VRDOK AND BRDOK = :BRDOK", {{"VRDOK", 200}, ...}}.
struct SqlWhere {
    std::string sql;
    SqlParams params;
};

// A plain SQL identifier: a letter, then letters, digits, "_" or "$".
bool isSqlIdentifier(std::string_view name);

// ---- Parameters and dates ----

// A typed parameter: unset (no row, unreadable), integer, real, text or date.
using ParameterValue = std::variant<std::monostate, std::int64_t, double, std::string, fb::Date>;

// How a PARAMETRI row reads: a null value is an empty text; "I" an integer,
// "D" a date (dd.MM.yyyy; anything else the text "0"), "T" text, "F" a real,
// any other type text. An "I" or "F" value that is not a number is unset.
ParameterValue parameterValue(const std::optional<std::string>& value, std::string_view type);

// ReadParameter: the row of the lower-cased name; unset when there is none
// or it cannot be read.
ParameterValue readParameter(DbContext& cx, std::string_view name, Db db = Db::Work);

// Reading a parameter as the caller needs it; unset or unreadable values
// give the default.
std::int64_t parameterInt(const ParameterValue& v, std::int64_t fallback = 0);
std::string parameterText(const ParameterValue& v);
std::optional<fb::Date> parameterDate(const ParameterValue& v);

// ServerToday: "tkdanas" 1 the date in "danas", 2 the server's date, else
// the workstation's date (also when the others cannot be read).
fb::Date serverToday(DbContext& cx);

// What the lock date is computed from.
struct LockDateInput {
    int mode = 0;              // "zabranapodatumu"
    std::string exceptKinds;   // "zabrana_except": comma-separated kinds never locked
    int kind = -1;             // the document kind asked about, -1 none
    std::string limit;         // "maxdatumuilibrojdana": a date (mode 1) or a number
    int vatPeriod = 0;         // FIRMA.VUZ_OBVEZNIK: 0 monthly, 1 quarterly
    int businessYear = 0;      // "godina"
    fb::Date serverToday{};
    fb::Date workstationToday{};
};

// Documents dated on or before the result may not be changed; nullopt is
// no lock. A limit that cannot be read as the mode needs gives no lock.
std::optional<fb::Date> computeLockDate(const LockDateInput& in);

// LockDate: reads the parameters (of the given database), the company's VAT
// period and today, and computes.
std::optional<fb::Date> lockDate(DbContext& cx, Db db = Db::Work, int kind = -1);

// ReadUserDefault: ZAPDEF.VREDNOST of this program, -1 when null or missing.
std::int64_t readUserDefault(DbContext& cx, int userId, int object, int subObject);

// ---- One-line statements ----
// "fields" and "order" are text from code (columns, expressions); "table" a
// plain identifier. The update, insert and delete functions run in the write
// transaction: started and committed by them when it was not active (rolled
// back on error), else left to whoever started it.

// SelectValue: one value per field of the first row. Null numbers read 0 and
// null texts ""; no row (or an error) gives "" for text columns and 0 for
// the others.
std::vector<fb::Value> selectValues(DbContext& cx, std::string_view fields, std::string_view table,
                                    const SqlWhere& where = {}, Db db = Db::Work, std::string_view order = {});
fb::Value selectValue(DbContext& cx, std::string_view fields, std::string_view table, const SqlWhere& where = {},
                      Db db = Db::Work, std::string_view order = {});
// The same through a given transaction.
std::vector<fb::Value> selectValuesIn(fb::Transaction& tr, std::string_view fields, std::string_view table,
                                      const SqlWhere& where = {}, std::string_view order = {});
// SelectConfigValue: on the configuration database.
fb::Value selectConfigValue(DbContext& cx, std::string_view fields, std::string_view table,
                            const SqlWhere& where = {}, std::string_view order = {});
// SelectValueOwnTransaction: in a read transaction of its own, so it sees
// what was committed just now whatever the shared transactions hold.
fb::Value selectValueOwnTransaction(DbContext& cx, std::string_view fields, std::string_view table,
                                    const SqlWhere& where = {}, Db db = Db::Work, std::string_view order = {});

// The statement CountRows runs: "select COUNT(*) " and the text from its
// first FROM, cut before ORDER BY; nullopt when the rows must be counted one
// by one (DISTINCT, SUM, GROUP) or there is no FROM.
std::optional<std::string> countStatement(std::string_view select);
// CountRows: the number of rows a SELECT returns, 0 on error.
std::int64_t countRows(DbContext& cx, std::string_view select, const SqlParams& params = {}, Db db = Db::Work);

// UpdateValue: rows changed, -1 on error.
std::int64_t updateValue(DbContext& cx, std::string_view column, const fb::Value& value, std::string_view table,
                         const SqlWhere& where, Db db = Db::Work);
// UpdateConfigValue: UpdateValue on the configuration database; 0 or -1.
int updateConfigValue(DbContext& cx, std::string_view column, const fb::Value& value, std::string_view table,
                      const SqlWhere& where);
// UpdateFields: several columns at once; 0 or -1.
int updateFields(DbContext& cx, std::string_view table, const SqlParams& assignments, const SqlWhere& where,
                 Db db = Db::Work);
// InsertRow: 0 or -1.
int insertRow(DbContext& cx, std::string_view table, const SqlParams& values, Db db = Db::Work);
// DeleteRows: 0 or -1. An empty condition is refused (-1).
int deleteRows(DbContext& cx, std::string_view table, const SqlWhere& where, Db db = Db::Work);

// ---- Events ----

// PostEvent: raises the event through POST_NEW_EVENT, committed; 0, or -1
// after the error "Greska prilikom izvrsavanja procedure post_event!".
int postEvent(DbContext& cx, std::string_view name, Db db = Db::Work);

// ---- Branch synchronisation ----

// CheckBranchUpdate: AZURIRA of the object's SINHRO_SETUP row; 1 without a
// row or for object 9999; 0 when the query fails.
int checkBranchUpdate(DbContext& cx, int object, bool showMessage);

// WriteSyncRow: one row for the next synchronisation (UPISI_SINHRO). Key
// fields and values are separated by ";".
bool writeSyncRow(DbContext& cx, std::string_view table, std::string_view keyFields, std::string_view keyValues,
                  bool deleted, int warehouse, int code);

// AddToSyncList: the rows a table code stands for; true when all were written.
bool addToSyncList(DbContext& cx, int code, std::int64_t number, std::int64_t key, bool deleted, int warehouse);

// TableCaption: the table a code stands for, empty for an unknown code.
std::string tableCaption(int code);

// ---- Customers and logs ----

enum class RelatedKind {
    Alias,   // FIRMA.ALIAS_IL
    Report,  // FIRMA.REPORT_IL
};

// The customers related at a level (0 own; 1 and children; 2 and parent;
// 3 and the ancestors; 4 and children and parent; 5 and children and the
// ancestors), the customer first, without repeats. parentOf gives a
// customer's LINKED_CUST_ID, nullopt when it has no row; the walk up stops
// at a customer linked to itself, at a missing row and on a cycle.
std::vector<int> relatedCustomerIds(int customer, int level, const std::function<std::optional<int>(int)>& parentOf,
                                    const std::function<std::vector<int>(int)>& childrenOf);

// RelatedCustomers: the list from the configuration FIRMA, comma-separated;
// "-1" (after an error box) when the customer is not registered.
std::string relatedCustomers(DbContext& cx, int customer, RelatedKind kind);

// StartWorkLog: a new EVID_VREMENA row numbered from the counter "evid";
// its number, or -1 (process 0, or after a warning on failure).
std::int64_t startWorkLog(DbContext& cx, int userId, int process);

// The address of the web error log request for one line; empty when no
// update address is set.
std::string errorLogRequest(std::string_view updateFileUrl, int customer, std::string_view text);

// ReportError: sends one line to the maker's web error log; true when the
// log accepted it (an answer starting with a digit, at most 3 tries).
bool reportError(DbContext& cx, std::string_view text, bool showErrors);

}  // namespace os::db
