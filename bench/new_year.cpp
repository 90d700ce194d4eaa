// Carrying a company into the next year, and importing an asset register,
// each against a floor measured in the same run.
//
//   bench_new_year [--assets N] [--dir DIR]
//
// Without --dir a demo installation of N assets (100,000) is made in a temp
// folder and removed at the end; with --dir the installation there is used
// (or made there and kept). The databases the runs make are removed again.
//
// (a) floor: a new working database, then the same rows read from the old
//     database (registers, assets, the year's card items) and written into
//     it with one prepared insert per row (the registers, each asset and
//     one card item), in one transaction;
// (b) new-year into the next year (the same database creation included);
// (c) floor: the rows of an N-row file written into an empty database with
//     prepared inserts (asset, document item) in one transaction;
// (d) import-assets of that file (.csv): read, every row checked, written.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "admin/installation.h"
#include "provision/nextyear.h"
#include "assets/core/assetimport.h"
#include "benchdemo.h"
#include "fb/sqllex.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace fs = std::filesystem;
using namespace os;
using Clock = std::chrono::steady_clock;

namespace {

// Converts a duration to seconds as a double, so 1500 ms prints as 1.50 under %.2f.
double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Undoes what addCompany or the carry-over made, so each measured run leaves the installation as
// it found it: the alias's working database is dropped first, then its ALIAS row is deleted and
// committed in a write transaction of its own on the config attachment.
void removeCompany(admin::Installation& inst, const admin::AliasInfo& alias)
{
    inst.attachWork(alias).drop();
    auto config = inst.attachConfig();
    auto tr = config.start(fb::TxMode::Write);
    fb::Statement(tr, "DELETE FROM ALIAS WHERE ID = :ID").set("ID", std::int64_t{alias.id}).execute();
    tr.commit();
}

// Register tables that the carry-over floor copies whole, before the assets and card items.
const char* const kFloorRegisters[] = {"AMG", "AMGGOD", "AMGP", "GRUPA", "PODGRUPA", "ORGJEDIN", "OJ_LOKACIJA",
                                       "PARTNER", "PRAVAZAP"};

// Copies every row of one table between two open transactions and returns how many rows were
// inserted.
long copyRows(fb::Transaction& from, fb::Transaction& to, const std::string& table)
{
    // The target table is emptied first, so afterwards it holds only the source's rows.
    fb::Statement(to, "DELETE FROM " + table).execute();
    fb::Statement select(from, "SELECT * FROM " + table);
    std::string names, marks;
    // The insert is built from the select's own columns, quoted, with one positional mark each;
    // columns A, B, C give "(A, B, C) VALUES (?, ?, ?)", so the values can be bound by index in
    // the same order.
    for (const auto& c : select.columns()) {
        names += (names.empty() ? "" : ", ") + fb::quoteIdentifier(c.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    fb::Statement insert(to, "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")");
    select.open();
    long n = 0;
    // One execute per fetched row, with no batching, which is what makes this the floor the
    // carry-over is compared against.
    while (select.fetch()) {
        for (std::size_t i = 0; i < select.columnCount(); ++i)
            insert.setAt(i, select.value(i));
        insert.execute();
        ++n;
    }
    return n;
}

// The floor of the carry-over: the same reads, one insert per row written.
long floorCarry(fb::Attachment& old, fb::Attachment& next, int oldYear)
{
    // Both transactions stay open for the whole copy; the target is committed before the source's
    // read transaction ends.
    auto from = old.start(fb::TxMode::Read);
    auto to = next.start(fb::TxMode::Write);
    long rows = 0;
    for (const char* t : kFloorRegisters)
        rows += copyRows(from, to, t);
    // A single document 200/1, dated 31 December of the old year, holds every card item carried
    // below.
    fb::Statement(to, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, :D)")
        .set("D", fb::Date{std::chrono::year{oldYear} / std::chrono::December / std::chrono::day{31}})
        .execute();
    // Items and assets are both ordered by IB, so one forward pass over each pairs them without a
    // lookup per asset.
    fb::Statement items(from, "SELECT K.IB, K.OSKARTID, K.VRDOK, K.KOL, K.NABVRED, K.OTPVRED FROM OSKART K "
                              "JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK WHERE D.DATUM <= :DO ORDER BY K.IB");
    items.set("DO", fb::Date{std::chrono::year{oldYear} / std::chrono::December / std::chrono::day{31}});
    fb::Statement assets(from, "SELECT * FROM OS ORDER BY IB");
    std::string names, marks;
    for (const auto& c : assets.columns()) {
        names += (names.empty() ? "" : ", ") + fb::quoteIdentifier(c.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    fb::Statement insertAsset(to, "INSERT INTO OS (" + names + ") VALUES (" + marks + ")");
    fb::Statement insertItem(to, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, NABVRED, OTPVRED) "
                                 "VALUES (:ID, 200, 1, :IB, :KOL, :N, :O)");
    items.open();
    bool have = items.fetch();
    assets.open();
    long id = 0;
    // Merge walk: items are skipped while their IB is at most the asset's IB, and the last
    // matching one is kept. If asset B1 has items x then y, only y's quantity and values are
    // carried. Items whose IB is not in OS are passed over. The walk depends on both queries
    // ordering IB the way std::string compares the text.
    while (assets.fetch()) {
        const std::string ib = fb::toText(assets.value(std::size_t{0})).value_or("");
        std::vector<fb::Value> last;
        while (have && fb::toText(items.value(std::size_t{0})).value_or("") <= ib) {
            if (fb::toText(items.value(std::size_t{0})).value_or("") == ib)
                last = items.row();
            have = items.fetch();
        }
        for (std::size_t i = 0; i < assets.columnCount(); ++i)
            insertAsset.setAt(i, assets.value(i));
        insertAsset.execute();
        ++rows;
        // last[3], last[4] and last[5] are KOL, NABVRED and OTPVRED in the item query's column
        // order. rows counts asset and item inserts alike.
        if (!last.empty()) {
            insertItem.set("ID", ++id).set("IB", ib).set("KOL", last[3]).set("N", last[4]).set("O", last[5]).execute();
            ++rows;
        }
    }
    to.commit();
    from.commit();
    return rows;
}

// Writes a semicolon-separated file with CRLF line ends and decimal commas, one asset per row,
// every value derived from i. For i = 1 the row is B0000001;Sredstvo
// 1;G1;A1;P1;OJ1;2;02.02.2011;501,01;1,50. Days stay within 1..28, so every date exists in every
// month.
std::string writeImportFile(const fs::path& file, int n)
{
    std::ofstream out(file, std::ios::trunc);
    out << "IB;NAZIV;GRUPAID;AMG;AMGPID;OJID;KOL;DATNAB;NABVRED;OTPVRED\r\n";
    for (int i = 1; i <= n; ++i) {
        char line[256];
        std::snprintf(line, sizeof line, "B%07d;Sredstvo %d;G%d;A%d;P%d;OJ%d;%d;%02d.%02d.%d;%d,%02d;%d,50\r\n", i, i,
                      i % 5, i % 4, i % 3, i % 6, 1 + i % 3, 1 + i % 28, 1 + i % 12, 2010 + i % 15, 500 + i % 9000,
                      i % 100, i % 400);
        out << line;
    }
    return file.string();
}

// The floor of the import: the parsed rows written with prepared inserts.
long floorImport(fb::Attachment& att, const assets::ImportCheck& check)
{
    // Import floor: one write transaction with a single opening document, and one asset insert
    // plus one card item insert per checked row, so rows grows by 2 for each.
    auto tr = att.start(fb::TxMode::Write);
    fb::Statement(tr, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM) VALUES (200, 1, CURRENT_DATE)").execute();
    fb::Statement asset(tr, "INSERT INTO OS (IB, NAZIV, AMG, AMGPID, GRUPAID, OJID, DATNAB, NABVRED, OTPVRED, KOM) "
                            "VALUES (:IB, :NAZIV, NULL, :AMGPID, NULL, :OJID, :DATNAB, :N, :O, :KOM)");
    fb::Statement item(tr, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, NABVRED, OTPVRED) "
                           "VALUES (:ID, 200, 1, :IB, :KOL, :N, :O)");
    long rows = 0;
    std::int64_t id = 0;
    for (const auto& r : check.rows) {
        asset.set("IB", r.IB)
            .set("NAZIV", r.NAZIV)
            .set("AMGPID", r.AMGPID)
            .set("OJID", r.OJID)
            .set("DATNAB", r.DATNAB)
            .set("N", r.NABVRED.toDecimal(2))
            .set("O", r.OTPVRED.toDecimal(2))
            .set("KOM", std::int64_t{r.KOL})
            .execute();
        item.set("ID", ++id)
            .set("IB", r.IB)
            .set("KOL", std::int64_t{r.KOL})
            .set("N", r.NABVRED.toDecimal(2))
            .set("O", r.OTPVRED.toDecimal(2))
            .execute();
        rows += 2;
    }
    tr.commit();
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    int n = 100000;
    std::optional<fs::path> dirArg;
    // Options are read in pairs; an unknown option is ignored and a trailing lone argument is
    // skipped.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--assets")
            n = std::atoi(argv[i + 1]);
        else if (a == "--dir")
            dirArg = argv[i + 1];
    }
    // tmp holds the import file and, without --dir, the installation too; it is removed at the end
    // only when --dir was not given.
    const fs::path tmp = fs::temp_directory_path() / ("bench_new_year_" + std::to_string(::getpid()));
    const fs::path dir = dirArg ? *dirArg : tmp / "inst";
    try {
        std::optional<admin::Installation> inst;
        bench::openOrMakeDemo(inst, dir, n, true);
        const admin::AliasInfo old = inst->aliases().front();
        // The year, the company name and the real asset count come from the database. n is
        // replaced by the count, so an existing installation's size also sets the length of the
        // import file.
        int oldYear = 0;
        std::string company;
        {
            auto att = inst->attachWork(old);
            auto tr = att.start(fb::TxMode::Read);
            oldYear = std::atoi(fb::toText(*fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'godina'"))
                                    .value_or("0")
                                    .c_str());
            company = fb::toText(*fb::selectValue(tr, "SELECT FIRST 1 NAZIV FROM FIRMA")).value_or("");
            n = static_cast<int>(fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM OS")).value_or(0));
        }
        std::printf("Assets: %d, year %d\n", n, oldYear);

        // (a) floor of the carry-over.
        auto t0 = Clock::now();
        // The floor's timer covers addCompany itself, since the new-year run below also creates
        // its database; the callback gets the new database's attachment and fills it from the old
        // one.
        long floorRows = 0;
        const auto floorAlias = inst->addCompany(company + " floor", oldYear + 1, {}, [&](fb::Attachment& next) {
            auto previous = inst->attachWork(old);
            floorRows = floorCarry(previous, next, oldYear);
        });
        const double floorCarrySeconds = seconds(Clock::now() - t0);
        // Removed after the timer stops, so dropping the database is not counted.
        removeCompany(*inst, floorAlias);

        // (b) new-year.
        t0 = Clock::now();
        const auto carried = provision::carryIntoNextYear(inst->databases(), old.id, oldYear + 1);
        const double carrySeconds = seconds(Clock::now() - t0);
        removeCompany(*inst, carried.alias);

        std::printf("(a) floor, %ld rows read and inserted:     %8.2f s\n", floorRows, floorCarrySeconds);
        std::printf("(b) new-year, %d assets carried:         %8.2f s\n", carried.summary.assets, carrySeconds);
        std::printf("new-year / floor: %.2f (at most 2)\n", carrySeconds / floorCarrySeconds);
        std::fflush(stdout);

        // (c), (d): the import of an n-row file.
        fs::create_directories(tmp);
        const std::string file = writeImportFile(tmp / "register.csv", n);
        assets::ImportOptions options;
        options.openingDate = std::chrono::year{oldYear} / std::chrono::December / std::chrono::day{31};
        options.createMissing = true;

        // For the floor, reading and checking the file happen outside the timed span; only
        // floorImport is timed, and the end point after the block also counts closing the
        // attachment.
        const auto floorDb = inst->addCompany(company + " import floor", oldYear);
        assets::ImportCheck parsed;
        {
            auto att = inst->attachWork(floorDb);
            const auto sheet = assets::readSheet(QString::fromStdString(file));
            parsed = assets::checkImport(att, sheet, assets::mappingFromHeader(sheet.rows.front().cells), options);
            if (!parsed.ok())
                throw std::runtime_error("import file refused: " + parsed.errors.front().text().toStdString());
            t0 = Clock::now();
            floorRows = floorImport(att, parsed);
        }
        const double floorImportSeconds = seconds(Clock::now() - t0);
        removeCompany(*inst, floorDb);

        // A fresh company for the same year, so the import starts from an empty database as the
        // floor did; here the timer covers reading the sheet, checking every row and writing.
        const auto importDb = inst->addCompany(company + " import", oldYear);
        assets::ImportResult imported;
        {
            auto att = inst->attachWork(importDb);
            t0 = Clock::now();
            const auto sheet = assets::readSheet(QString::fromStdString(file));
            const auto check = assets::checkImport(att, sheet, assets::mappingFromHeader(sheet.rows.front().cells), options);
            imported = assets::writeImport(att, check, options);
        }
        const double importSeconds = seconds(Clock::now() - t0);
        removeCompany(*inst, importDb);

        std::printf("(c) floor, %ld rows inserted:               %8.2f s\n", floorRows, floorImportSeconds);
        std::printf("(d) import-assets, %d rows read, checked, written: %8.2f s\n", imported.assets, importSeconds);
        std::printf("import-assets / floor: %.2f (at most 3)\n", importSeconds / floorImportSeconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_new_year: %s\n", e.what());
        // On failure the temporary folder is still removed when --dir was not given, before
        // exiting with 1.
        if (!dirArg)
            fs::remove_all(tmp);
        return 1;
    }
    if (!dirArg)
        fs::remove_all(tmp);
    return 0;
}
