#pragma once

// The asset state on a day and the document turnover of a period, as memory
// tables that stored reports 266 and 280 print. No widgets: the report
// windows, os-admin and the benchmark share it.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace os::fb {
class Attachment;
}
namespace os::db {
class Dataset;
class MemDataset;
}

namespace os::base {
class Progress;
}

namespace os::reports {

struct ReportDefinition;

inline constexpr int kStateReport = 266;
inline constexpr int kTurnoverReport = 280;

// The names the report definitions give the memory tables.
inline constexpr const char* kStateTable = "frmIzvStanjeOS.RxData";
inline constexpr const char* kTurnoverTable = "frmIzvPrometOS.RxData";

// The filters of the asset filter frame: a key when chosen, with the text the
// frame shows for it (the key when none is given) for the report's title.
struct AssetReportFilter {
    std::optional<QString> ojid, amg, amgpid, grupaid;
    std::optional<int> podgrupa, lokacijaid, zapid;
    QString ojText, amgText, amgpText, grupaText, podgrupaText, lokacijaText, zapText;

    bool any() const
    {
        return ojid || amg || amgpid || grupaid || podgrupa || lokacijaid || zapid;
    }
};

// "Grupisati po": the index of the window's list.
enum class StateGrouping { None = 0, OrgUnit = 1, Amg = 2, Amgp = 3, Group = 4, GroupSubgroup = 5 };
// "Sortirati po".
enum class StateSorting { None = 0, Ib = 1, Name = 2 };
// "Bez prelaza na novu stranu", "Grupa 1 na novu stranu", "Obe grupe na novu stranu".
enum class NewPage { Never = 0, Group1 = 1, BothGroups = 2 };

struct StateOptions {
    QDate day;
    AssetReportFilter filter;
    StateGrouping grouping = StateGrouping::None;
    StateSorting sorting = StateSorting::Ib;
    bool withoutZero = false;  // leave out assets whose purchase value is not above 0
    bool lineBetweenItems = true;
    NewPage newPage = NewPage::Never;
};

struct TurnoverOptions {
    QDate from;
    QDate to;
    AssetReportFilter filter;
    bool lineBetweenItems = true;
    NewPage newPage = NewPage::Never;
};

class AssetReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills the empty display texts of the chosen filters from the registers
// (unit, groups, location); the responsible person keeps the number.
void describeFilter(fb::Attachment& work, AssetReportFilter& f);

// The 33 columns of the state table and the 9 of the turnover table.
void defineStateTable(db::MemDataset& table);
void defineTurnoverTable(db::MemDataset& table);

QString stateTitle(const StateOptions& o);
QString turnoverTitle(const TurnoverOptions& o);

// The group columns of a grouping (for the Excel export) and the columns the
// table is sorted on ("A;B"), empty for none.
QStringList stateGroupColumns(StateGrouping g);
QString stateSortText(const StateOptions& o);

// Fills the (opened) state table: every asset passing the filters with its
// values after the latest card item on or before the day among the kinds the
// card walk keeps; an asset with none has 0. One statement for all assets.
// Steps the installed progress; a confirmed Stop keeps the rows so far.
// Returns the rows appended. Throws fb::Error when the data cannot be read.
int fillStateTable(fb::Attachment& work, const StateOptions& o, db::MemDataset& table);

// Fills the turnover table: without filters from the document headers,
// with filters from the items of the filtered assets summed per document.
int fillTurnoverTable(fb::Attachment& work, const TurnoverOptions& o, db::MemDataset& table);

// The windows' adjusting step on a built definition: title, group bands,
// lines and page breaks.
void adjustStateReport(ReportDefinition& def, const StateOptions& o);
void adjustTurnoverReport(ReportDefinition& def, const TurnoverOptions& o);

// The table as text: a header line of column names, a line per row, fields
// separated by ";", amounts with a decimal point and two decimals, dates
// dd.MM.yyyy. Throws AssetReportError when the file cannot be written.
void writeTableCsv(db::Dataset& table, const QString& fileName);

// "dd.MM.yyyy" or "d.M.yyyy"; an invalid date when neither.
QDate parseReportDate(const QString& text);

}  // namespace os::reports
