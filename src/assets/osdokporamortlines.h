#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "assets/core/cardwalk.h"
#include "fb/value.h"

namespace os::db {
class Dataset;
class SqlDataset;
struct DbContext;
}  // namespace os::db

namespace os::forms {
class DbGrid;
}

namespace os::assets {

// The lines of a tax depreciation document (OS_AMORT_P, one per tax group)
// as the document window shows and edits them.
namespace taxLines {

inline const QString kTable = QStringLiteral("OS_AMORT_P");
inline const QString kKeyFields = QStringLiteral("VRDOK;BRDOK;AMGPID");
inline const QString kDefaultOrigin = QStringLiteral("AMGP.AMGPID");
inline const QString kDefaultField = QStringLiteral("AMGPID");
inline const QString kCountSql =
    QStringLiteral("SELECT COUNT(*) FROM OS_AMORT_P WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK");
inline const QString kDeleteAllSql = QStringLiteral("DELETE FROM OS_AMORT_P WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK");

// The lines of :VRDOK / :BRDOK with the group's name and rate (STOPA1).
QString selectSql(const QString& orderBy = kDefaultOrigin);

// Labels, formats, the computed "Neotpisana vred." (NEOTPISANAVRED) and
// "Sadasnja vred." (SADASNJAVRED), and the grid's columns, of which only the
// opening balance, the acquisitions and the disposals take typing.
void setUp(db::SqlDataset& lines, forms::DbGrid& grid);

// Before a line is posted: its depreciation follows the typed opening
// balance, acquisitions and disposals by the computation's formula (on a
// document dated `date`); without a date an empty one is stored as 0.
// Reports a failure and returns false (the line stays in edit).
bool fillDepreciation(db::DbContext& cx, db::Dataset& lines, std::optional<fb::Date> date, PeriodMode mode);

// "Dodaj poreske grupe i izracunaj vrednosti" for document 209/brdok: asks
// before replacing existing lines, then replaces them by one line per tax
// group and refreshes the header totals. Reports failures in a message box;
// true when the lines were replaced.
bool compute(db::DbContext& cx, std::int64_t brdok, PeriodMode mode);

// "Presaberi dokument": the header totals from the lines, by the server.
// Reports a failure; true when done.
bool sum(db::DbContext& cx, int kind, std::int64_t brdok);

}  // namespace taxLines

}  // namespace os::assets
