/*
 * Builds the filter condition over the OS register for assets acquired by a document's date, then
 * counts and lists those assets and adds one OSKART item per listed asset to an existing document.
 * massAddCondition feeds both selectMassAddAssets and countMassAddAssets, so the count in the
 * question and the list later added come from the same condition. massAddItems reads the document
 * header once, then for each asset checks whether it must be skipped and calls addOne, which runs
 * its own write transaction with retries. Progress and Stop are handled per asset.
 */
#include "assets/core/massadd.h"
#include "assets/core/assetdocument.h"

#include <chrono>
#include <random>
#include <thread>

#include "assets/core/cardwalk.h"
#include "assets/core/lockeditems.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::assets {

namespace massAddText {
QString question(std::int64_t count)
{
    return QStringLiteral("Dodati ukupno ") + QString::number(count) + QStringLiteral(" stavki. Nastavak?");
}

QString noAcquisition(const std::string& ib)
{
    return QStringLiteral("Osnovno sredstvo ") + QString::fromStdString(ib) +
           QStringLiteral(" nema stavku nabavke do datuma dokumenta: nije dodato u dokument.");
}

QString stepText(const std::string& ib)
{
    return QStringLiteral("Stavka ") + QString::fromStdString(ib);
}

QString connectionLost(int notReached)
{
    return QStringLiteral("Veza sa bazom je prekinuta; preostalih stavki nije dodato: ") +
           QString::number(notReached) + QStringLiteral(".");
}

QString failed(const std::string& ib, const std::string& why)
{
    return QStringLiteral("Stavka ") + QString::fromStdString(ib) + QStringLiteral(" nije dodata: ") +
           QString::fromStdString(why);
}
}  // namespace massAddText

// Starts from the date condition, which is always present, then appends one AND clause per set
// filter entry, using the column name as the parameter name. For example, a filter with only amg
// and zapid set gives "DATNAB <= :DATUM AND AMG = :AMG AND ZAPID = :ZAPID" with three parameters.
db::SqlWhere massAddCondition(const MassAddFilter& f, fb::Date documentDate)
{
    db::SqlWhere w{"DATNAB <= :DATUM", {{"DATUM", documentDate}}};
    auto addText = [&w](const std::optional<std::string>& v, const char* column) {
        // An unset or empty text entry adds no condition, so the filter never matches on an empty
        // value.
        if (!v || v->empty()) return;
        w.sql += std::string(" AND ") + column + " = :" + column;
        w.params.emplace_back(column, *v);
    };
    auto addNumber = [&w](const std::optional<int>& v, const char* column) {
        // Numbers have no empty form: zero is a real condition, and only an unset optional is
        // skipped.
        if (!v) return;
        w.sql += std::string(" AND ") + column + " = :" + column;
        w.params.emplace_back(column, static_cast<std::int64_t>(*v));
    };
    addText(f.ojid, "OJID");
    addText(f.amg, "AMG");
    addText(f.amgpid, "AMGPID");
    addText(f.grupaid, "GRUPAID");
    addNumber(f.podgrupa, "PODGRUPA");
    addNumber(f.lokacijaid, "LOKACIJAID");
    addNumber(f.zapid, "ZAPID");
    return w;
}

namespace {

// Binds every parameter by name, so the names must match the placeholders in the statement text.
void bind(fb::Statement& st, const db::SqlParams& params)
{
    for (const auto& [name, value] : params) st.set(name, value);
}

}  // namespace

// Reads in a short read transaction that is committed before returning. A NULL IB becomes an empty
// string rather than being dropped, so there is one entry per fetched row.
std::vector<std::string> selectMassAddAssets(fb::Attachment& work, const MassAddFilter& filter, fb::Date documentDate)
{
    const db::SqlWhere w = massAddCondition(filter, documentDate);
    auto tr = work.start(fb::TxMode::Read);
    fb::Statement st(tr, "SELECT IB FROM OS WHERE " + w.sql);
    bind(st, w.params);
    st.open();
    std::vector<std::string> ibs;
    while (st.fetch()) ibs.push_back(st.getText("IB").value_or(std::string()));
    st.close();
    tr.commit();
    return ibs;
}

// Uses the same condition as selectMassAddAssets. A missing or non-integer result counts as 0.
std::int64_t countMassAddAssets(fb::Attachment& work, const MassAddFilter& filter, fb::Date documentDate)
{
    const db::SqlWhere w = massAddCondition(filter, documentDate);
    auto tr = work.start(fb::TxMode::Read);
    auto v = fb::selectValue(tr, "SELECT COUNT(*) FROM OS WHERE " + w.sql, w.params);
    tr.commit();
    return v ? fb::toInt(*v).value_or(0) : 0;
}

// KOEF comes from the book group: when FIKSNA is 0 it uses the AMGGOD rate for :GODINA if that row
// exists, then the AMG rate, then 0. P_KOEF comes from the AMGP tax group, or 0. The joins are
// LEFT, so a missing group still inserts a row; only the absence of an OS row with that IB makes
// the insert write nothing.
const char* massAddInsertSql()
{
    // Casts give the parameters their types inside the select list.
    return "INSERT INTO OSKART (OSKARTID, IB, AMG, VRDOK, BRDOK, OPIS, KOL, PRNABVRED, PROTPVRED, NABVRED, "
           "OTPVRED, SADOTPIS, RASHKOL, KONACNI, BROJMES, ULAGANJE, UKSADOTPIS, KOEF, P_KOEF, KONTO) "
           "SELECT CAST(:OSKARTID AS INTEGER), O.IB, O.AMG, CAST(:VRDOK AS SMALLINT), CAST(:BRDOK AS INTEGER), "
           "NULL, COALESCE(O.KOM, 0), 0, 0, COALESCE(O.NABVRED, 0), COALESCE(O.OTPVRED, 0), 0, 0, 0, 0, 0, "
           "COALESCE(O.OTPVRED, 0), COALESCE(CASE WHEN A.FIKSNA = 0 THEN G.STOPA END, A.STOPA, 0), "
           "COALESCE(P.STOPA, 0), NULL "
           "FROM OS O LEFT JOIN AMG A ON A.AMGID = O.AMG LEFT JOIN AMGP P ON P.AMGPID = O.AMGPID "
           "LEFT JOIN AMGGOD G ON G.AMGID = O.AMG AND G.GODINA = CAST(:GODINA AS SMALLINT) "
           "WHERE O.IB = :IB";
}

namespace {

// Failed is the default, so any path that leaves the retry loop without success reports failure.
enum class Outcome { Added, AlreadyThere, Failed };

struct ItemAttempt {
    Outcome outcome = Outcome::Failed;
    std::string error;
    // Tells the caller to end the whole run, not just this asset.
    bool connectionLost = false;
};

// Each round opens a fresh write transaction, returns AlreadyThere if the asset already has any
// item on the document, and otherwise reads the next key and inserts. A database error keeps its
// message and, unless the connection is gone, pauses and retries. When every round fails, the last
// error comes back with outcome Failed.
ItemAttempt addOne(fb::Attachment& work, int vrdok, std::int64_t brdok, const std::string& ib, int year,
                   int attempts)
{
    ItemAttempt r;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        try {
            auto tr = work.start(fb::TxMode::Write);
            const std::vector<std::pair<std::string, fb::Value>> key{
                {"VRDOK", std::int64_t{vrdok}}, {"BRDOK", brdok}, {"IB", ib}};
            auto have = fb::selectValue(
                tr, "SELECT COUNT(OSKARTID) FROM OSKART WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK AND IB = :IB", key);
            // Any count above zero, however large, ends the attempt; the transaction is committed
            // before returning.
            if (have && fb::toInt(*have).value_or(0) > 0) {
                tr.commit();
                r.outcome = Outcome::AlreadyThere;
                return r;
            }
            // Read inside this round's transaction, so every retry works with a key read afresh.
            const std::int64_t next = nextItemKey(tr);
            fb::Statement ins(tr, massAddInsertSql());
            ins.set("OSKARTID", next).set("VRDOK", std::int64_t{vrdok}).set("BRDOK", brdok).set("IB", ib);
            ins.set("GODINA", std::int64_t{year});
            if (ins.execute() == 0) {
                // The asset row is gone; retrying cannot help.
                r.error = "nema osnovnog sredstva " + ib;
                return r;
            }
            tr.commit();
            r.outcome = Outcome::Added;
            return r;
        } catch (const fb::Error& e) {
            // The transaction was rolled back with its scope; the next round
            // looks the asset up again and reads a fresh key. Without the
            // connection no round can succeed.
            r.error = e.what();
            // Ping is tried only when the error itself does not report a lost connection, to tell
            // a conflict apart from a dropped link.
            if (e.isConnectionLost() || !work.ping()) {
                r.connectionLost = true;
                return r;
            }
        }
        // No pause after the last round, so a final failure returns at once; retryPause receives
        // the round number.
        if (attempt < attempts) retryPause(attempt);
    }
    return r;
}

}  // namespace

// A missing or locked header returns before progress is shown and before any asset is touched,
// with only selected filled in.
MassAddResult massAddItems(fb::Attachment& work, int vrdok, std::int64_t brdok, const std::vector<std::string>& ibs,
                           base::Progress& progress, int attempts)
{
    MassAddResult res;
    res.selected = static_cast<int>(ibs.size());
    // Guarantees addOne tries each asset at least once.
    if (attempts < 1) attempts = 1;

    std::optional<fb::Date> date;
    // Without a saved header (brdok 0 or less), date stays unset, year is 0, and the loop below
    // only steps the progress bar.
    if (brdok > 0) {
        auto tr = work.start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT COALESCE(FLAG, 0), DATUM FROM OSDOK WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK");
        st.set("VRDOK", std::int64_t{vrdok}).set("BRDOK", brdok).open();
        if (!st.fetch()) {
            res.documentMissing = true;
            return res;
        }
        const std::int64_t flag = fb::toInt(st.row()[0]).value_or(0);
        // A NULL DATUM leaves date unset, so both skip checks run without a date and the insert
        // gets year 0.
        if (!fb::isNull(st.row()[1]))
            date = fb::toDate(st.row()[1]);
        st.close();
        tr.commit();
        // Any nonzero FLAG counts as locked.
        if (flag != 0) {
            res.documentLocked = true;
            return res;
        }
    }
    const int year = date ? static_cast<int>(date->year()) : 0;
    // Why an asset may not get an item; nullopt when it may.
    const auto skipReason = [&](const std::string& ib) -> std::optional<QString> {
        auto tr = work.start(fb::TxMode::Read);
        // The locked-item check comes first, so such an asset is listed with the lock text even on
        // a depreciation document.
        if (const auto held = lockedItemOnOrAfter(tr, ib, date))
            return lockedItemText(QString::fromStdString(ib), *held);
        // Without a date, any item of VRDOK 200 for the asset is enough; with a date, the item
        // must be on a document dated on or before it.
        if (vrdok == kind::kDepreciation) {
            const auto acquired =
                date ? fb::selectValue(tr,
                                       "SELECT FIRST 1 1 FROM OSKART K JOIN OSDOK D ON D.VRDOK = K.VRDOK AND "
                                       "D.BRDOK = K.BRDOK WHERE K.IB = :IB AND K.VRDOK = 200 AND D.DATUM <= :DATUM",
                                       {{"IB", ib}, {"DATUM", *date}})
                     : fb::selectValue(tr, "SELECT FIRST 1 1 FROM OSKART WHERE IB = :IB AND VRDOK = 200", {{"IB", ib}});
            if (!acquired)
                return massAddText::noAcquisition(ib);
        }
        tr.commit();
        return std::nullopt;
    };

    // Keeps failed, failedIbs and messages in step for each asset that fails on its own.
    const auto fail = [&res](const std::string& ib, const std::string& why) {
        ++res.failed;
        res.failedIbs.push_back(ib);
        res.messages.push_back(massAddText::failed(ib, why));
    };
    // The bar runs from 0 to the number of assets, one step each, with Stop enabled.
    progress.show(massAddText::kTitle, massAddText::kItem, true, true, 0, res.selected, 1);
    for (std::size_t i = 0; i < ibs.size(); ++i) {
        const std::string& ib = ibs[i];
        // Stop is tested only between assets, so an asset already being added is finished first.
        if (progress.stopped()) {
            res.stopped = true;
            break;
        }
        std::optional<QString> skip;
        ItemAttempt a;
        if (brdok > 0) {
            try {
                skip = skipReason(ib);
                if (!skip)
                    a = addOne(work, vrdok, brdok, ib, year, attempts);
            } catch (const fb::Error& e) {
                // A lookup that fails is a failure to add, not a reason to leave
                // the asset out.
                a.error = e.what();
                a.connectionLost = e.isConnectionLost() || !work.ping();
            }
        }
        // A skipped asset counts as neither added nor failed.
        if (skip) {
            res.skippedIbs.push_back(ib);
            res.skipped.push_back(*skip);
        } else if (brdok > 0) {
            switch (a.outcome) {
            case Outcome::Added: ++res.added; break;
            case Outcome::AlreadyThere: ++res.alreadyOnDocument; break;
            case Outcome::Failed: fail(ib, a.error); break;
            }
        }
        if (a.connectionLost) {
            // Every asset not reached fails the same way: one message for all.
            res.connectionLost = true;
            // Example: with 10 assets and the connection lost at index 3, fail has already counted
            // asset 3, and rest adds 10 - 3 - 1 = 6 more.
            const auto rest = ibs.size() - i - 1;
            res.failed += static_cast<int>(rest);
            res.failedIbs.insert(res.failedIbs.end(), ibs.begin() + static_cast<std::ptrdiff_t>(i + 1), ibs.end());
            res.messages.push_back(massAddText::connectionLost(static_cast<int>(rest)));
            break;
        }
        // Not reached after a break, so the bar ends at the last asset finished.
        progress.step(massAddText::stepText(ib), true);
    }
    // Also runs after Stop and after a lost connection, since both only break the loop.
    progress.hide();
    return res;
}

}  // namespace os::assets
