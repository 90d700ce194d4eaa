/*
 * Builds the next year's working database for a company from its previous year's database. It
 * finds the alias among the registered ones and reads the company name and year from the old
 * database. It names the new file after both, beside the old file, and lets addWorkingDatabase
 * create, fill and register it, with the data carry-over as its fill step. Errors from the
 * carry-over and from the database come back as SetupError carrying their text.
 */
#include "provision/nextyear.h"

#include <cstdlib>

#include "fb/statement.h"

namespace os::provision {

NextYearResult carryIntoNextYear(const AdminDatabases& databases, int aliasId, int year,
                                 const std::function<bool(int, int)>& step,
                                 const std::function<void(const std::string&)>& log)
{
    if (year < 1991 || year > 2200)
        throw SetupError("Neispravna godina: " + std::to_string(year));
    AliasInfo old;
    // Every alias is scanned. If none matches, old keeps its default id 0 and an empty connection,
    // so the check below refuses, even when aliasId is 0.
    for (const auto& a : databases.aliases())
        if (a.id == aliasId)
            old = a;
    if (old.id != aliasId || old.connection.empty())
        throw SetupError("Nema baze sa ID " + std::to_string(aliasId) + ".");

    NextYearResult result;
    try {
        auto previous = databases.attachWork(old);
        std::string company;
        int oldYear = 0;
        {
            auto tr = previous.start(fb::TxMode::Read);
            // The company is the first FIRMA row's name. The year comes from PARAMETRI; a missing
            // or non-numeric value reads as 0 through atoi and then fails the year check.
            if (const auto v = fb::selectValue(tr, "SELECT FIRST 1 NAZIV FROM FIRMA"))
                company = fb::toText(*v).value_or("");
            if (const auto v = fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'godina'"))
                oldYear = std::atoi(fb::toText(*v).value_or("0").c_str());
            tr.commit();
        }
        if (company.empty())
            throw SetupError("Baza " + old.name + " nema naziv preduzeca.");
        // For example, carrying into 2025 needs a database whose year is 2024.
        if (oldYear != year - 1)
            throw SetupError("Baza " + old.name + " je baza godine " + std::to_string(oldYear) + ", ne " +
                             std::to_string(year - 1) + ".");
        const std::string connection =
            siblingDatabase(old.connection, fileNamePart(company) + "_" + std::to_string(year) + ".fdb");
        // The fill lambda captures previous and result by reference. It runs inside
        // addWorkingDatabase before registration, so anything it throws, a stop included, drops
        // the new database.
        result.alias = databases.addWorkingDatabase(connection, company, year, log, [&](fb::Attachment& next) {
            if (log)
                log("Prenos podataka iz baze " + old.name + " ...");
            result.summary = assets::carryIntoNewYear(previous, next, year, step);
        });
    } catch (const assets::NewYearStopped& e) {
        // Only a stop and a database error are converted here. The SetupErrors thrown by the
        // checks above pass through unchanged.
        throw SetupError(e.what());
    } catch (const fb::Error& e) {
        throw SetupError(std::string("Greska baze podataka: ") + e.what());
    }
    return result;
}

}  // namespace os::provision
