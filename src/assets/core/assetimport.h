#pragma once

#include <QString>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "assets/core/cardwalk.h"
#include "assets/core/sheetfile.h"
#include "fb/attachment.h"

namespace os::assets {

// What a column of the file may hold: the register's columns.
enum class ImportField { IB, NAZIV, GRUPAID, PODGRUPA, AMG, AMGPID, OJID, LOKACIJAID, KOL, DATNAB, NABVRED, OTPVRED,
                         KOEF, Count };
inline constexpr int kImportFields = static_cast<int>(ImportField::Count);

// The register's column name of a field ("IB", ..., "KOEF").
QString importFieldName(ImportField f);
// The caption the asset windows show for it.
QString importFieldCaption(ImportField f);

// For each field, the file's column (0-based) or -1.
using ImportMapping = std::array<int, kImportFields>;

// Columns matched by their header: the register's column name or the asset
// windows' caption, in any case, without the accelerator '&'.
ImportMapping mappingFromHeader(const std::vector<QString>& header);

// "IB,NAZIV,..." by column: the stored form of a mapping, and back; a stored
// mapping that does not fit the header is nullopt.
QString mappingToText(const ImportMapping& mapping, const std::vector<QString>& header);
std::optional<ImportMapping> mappingFromText(const QString& text, const std::vector<QString>& header);

// Numbers and dates as people type them: "1.234,56" and "1234,56"
// (Serbian), "1,234.56" and "1234.56"; "31.12.2025", "31.12.2025." and
// "2025-12-31"; in an .xlsx file also the stored serial number of a date.
std::optional<fb::Decimal> parseImportNumber(const QString& text);
std::optional<fb::Date> parseImportDate(const QString& text, bool serialAllowed);

struct ImportError {
    int row = 0;       // as in the spreadsheet, header = row 1
    QString column;    // the file's header of the column, or the field name
    QString message;
    QString text() const;  // "red 5, kolona DATNAB: ..."
};

// An id the file names that the register does not have yet.
struct MissingId {
    ImportField field;
    QString id;
    QString groupId;  // for a subgroup: its group
    friend bool operator<(const MissingId& a, const MissingId& b)
    {
        return std::tie(a.field, a.id, a.groupId) < std::tie(b.field, b.id, b.groupId);
    }
};

struct ImportRow {
    int row = 0;
    std::string IB, NAZIV, GRUPAID, AMG, AMGPID, OJID;
    std::optional<int> PODGRUPA, LOKACIJAID;
    int KOL = 1;
    fb::Date DATNAB{};
    Money NABVRED;  // one unit
    Money OTPVRED;  // all units
    std::optional<fb::Decimal> KOEF;
};

struct ImportCheck {
    std::vector<ImportRow> rows;        // every row, when there are no errors
    std::vector<ImportError> errors;    // in row order
    std::set<MissingId> missing;        // ids to create (the confirmed list)
    bool ok() const { return errors.empty(); }
};

struct ImportOptions {
    fb::Date openingDate{};       // the state the file gives; the card's last date
    bool createMissing = false;   // create the ids of ImportCheck::missing
};

// Checks every row against the register (read only). Missing ids are errors
// unless createMissing is set; then they are listed.
ImportCheck checkImport(fb::Attachment& work, const Sheet& sheet, const ImportMapping& mapping,
                        const ImportOptions& options);

struct ImportResult {
    int assets = 0;
    int documents = 0;
    int created = 0;  // register ids made
};

// Writes checked rows in one transaction: the missing ids, the assets and
// their opening cards (an acquisition on the acquisition date, then a
// depreciation at rate 0 on the opening date, so that the first depreciation
// after it counts from there). All or nothing; throws fb::Error.
ImportResult writeImport(fb::Attachment& work, const ImportCheck& check, const ImportOptions& options);

}  // namespace os::assets
