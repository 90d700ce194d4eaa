#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "reports/export/exporttable.h"
#include "reports/export/xlsxexport.h"

namespace os::db {
class Dataset;
}

namespace os::platform {
class Settings;
}

namespace os::reports::exporting {

// One offered column of the export window.
struct ExportColumnRow {
    QString Redosled;      // "00", "01", ...; "#" for the record-number column
    int ExportujeSe = 1;   // 1 exported, 0 not
    QString Naslov;        // title: the exported column's heading
    int ColumnID = -1;     // field index in the source; -1 record number
    QString GroupID = QStringLiteral("ne");  // "ne" or the group order "01", "02", ...
    bool Sumiraj = false;
};

// The column list of the export window and the gathering of rows, without
// widgets (the window, os-admin, tests and the benchmark share it).
class ExportColumnList {
public:
    std::vector<ExportColumnRow> rows;

    // StartExport's filling: one row per source field; balance columns
    // ("STANJE", "RASPOLOZIVO") only when balances may be exported.
    void fill(const db::Dataset& source, const QStringList& groupTitles, bool mayExportBalances);
    // Group columns first in group order, then the others by Redosled.
    void sort();
    void addRecordNumber();
    void setAllExported(bool on);

    // "SetupExp_<n>" values and the options, in the window's section; numbers
    // left from a longer earlier list are removed.
    struct Options {
        int separator = 0;  // 0 tab, 1 semicolon, 2 comma
        bool titles = true;
        bool endCharacter = true;
        bool wrapTitles = false;
    };
    void store(platform::Settings& settings, const QString& key, const Options& options) const;
    // False (list unchanged) when nothing was stored.
    bool load(const platform::Settings& settings, const QString& key, bool mayExportBalances, Options* options);

    static QString encode(const ExportColumnRow& row);
    static bool decode(const QString& text, ExportColumnRow* row);

    // BuildExportFields and GatherExportRows: the ticked columns in list
    // order, typed by their source fields, and every source row from the
    // first. A column whose title repeats is reported through refused, unticked
    // and left out. stop is asked between rows; a true answer ends the walk
    // with the rows gathered so far and sets *stopped.
    struct Gathered {
        ExportTable table;
        bool stopped = false;
    };
    Gathered gather(db::Dataset& source, const std::function<void(const QString& message)>& refused = {},
                    const std::function<bool(int rowNumber)>& stop = {});

    // The same columns, and the rows read one at a time straight from the
    // source (a long list is not copied before it is written). The source's
    // controls are off while the reader lives.
    class Reader {
    public:
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        ~Reader();
        const std::vector<ExportColumn>& columns() const { return columns_; }
        // Fills row with the next source row: Row, End after the last, Stop
        // when stop said so.
        RowStep next(ExportRow& row);
        bool stopped() const { return stopped_; }

    private:
        friend class ExportColumnList;
        struct Source {
            int field;  // -1 record number
            CellType type;
        };
        Reader(db::Dataset& source, const std::function<bool(int)>& stop);
        db::Dataset& source_;
        std::function<bool(int)> stop_;
        std::vector<ExportColumn> columns_;
        std::vector<Source> sources_;
        int n_ = 0;
        bool started_ = false;
        bool stopped_ = false;
    };
    std::unique_ptr<Reader> reader(db::Dataset& source, const std::function<void(const QString& message)>& refused = {},
                                   const std::function<bool(int rowNumber)>& stop = {});
};

QString sourceFieldFormat(CellType type);

}  // namespace os::reports::exporting
