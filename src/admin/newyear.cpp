/*
 * Builds the next year's working database of a company from the previous year's: it checks the
 * requested year, finds the old database among the installation's aliases and reads its company
 * name and year. It then has the installation create and register the new database, with a fill
 * step that copies the data across. Stops and database errors are turned into AdminError.
 */
#include "admin/newyear.h"

#include <cstdlib>

#include "fb/statement.h"

namespace os::admin {

NewYearResult carryIntoNextYear(Installation& installation, int aliasId, int year,
                                const std::function<bool(int, int)>& step,
                                const std::function<void(const std::string&)>& log)
{
    if (year < 1991 || year > 2200)
        throw AdminError("Neispravna godina: " + std::to_string(year));
    AliasInfo old;
    for (const auto& a : installation.aliases())
        if (a.id == aliasId)
            old = a;
    // When no alias has this id, old stays default-constructed; the extra test on the connection
    // also refuses a match that has no connection.
    if (old.id != aliasId || old.connection.empty())
        throw AdminError("Nema baze sa ID " + std::to_string(aliasId) + ".");

    NewYearResult result;
    try {
        auto previous = installation.attachWork(old);
        std::string company;
        int oldYear = 0;
        {
            auto tr = previous.start(fb::TxMode::Read);
            if (const auto v = fb::selectValue(tr, "SELECT FIRST 1 NAZIV FROM FIRMA"))
                company = fb::toText(*v).value_or("");
            if (const auto v = fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'godina'"))
                oldYear = std::atoi(fb::toText(*v).value_or("0").c_str());
            tr.commit();
        }
        if (company.empty())
            throw AdminError("Baza " + old.name + " nema naziv preduzeca.");
        // The old database must belong to exactly the year before: for year 2025 it must hold
        // 2024. A missing 'godina' parameter reads as 0 and is refused.
        if (oldYear != year - 1)
            throw AdminError("Baza " + old.name + " je baza godine " + std::to_string(oldYear) + ", ne " +
                             std::to_string(year - 1) + ".");
        // The lambda runs before the new database is registered and captures result by reference,
        // so summary is filled in there while the old attachment is still open.
        result.alias = installation.addCompany(company, year, log, [&](fb::Attachment& next) {
            if (log)
                log("Prenos podataka iz baze " + old.name + " ...");
            result.summary = assets::carryIntoNewYear(previous, next, year, step);
        });
    } catch (const assets::NewYearStopped& e) {
        throw AdminError(e.what());
    } catch (const fb::Error& e) {
        throw AdminError(std::string("Greska baze podataka: ") + e.what());
    }
    return result;
}

}  // namespace os::admin
