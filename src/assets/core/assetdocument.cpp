/*
 * Reads and writes asset document headers in OSDOK and their items in OSKART on the work database.
 * Headers are made or read first; checkCanChange and checkItemsChangeable then gate changes by
 * rights, ownership, the lock flag and the lock date. createDocument inserts a header and retries
 * with a fresh number when another session takes it. addDocumentItem reads the header and the
 * asset in one write transaction, fills the item through pickerItemValues and inserts it under a
 * key from nextItemKey, retrying with retryPause between rounds. sumDocument and lockDocument run
 * the totals procedure and set the flag; every result is a DocumentOutcome, and some are also
 * shown through cx.messages.
 */
#include "assets/core/assetdocument.h"

#include "db/serverrefusal.h"

#include "assets/core/cardrecompute.h"
#include "assets/core/lockeditems.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "db/dbfunctions.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::assets {

namespace {

using Params = std::vector<std::pair<std::string, fb::Value>>;

// Both counts bound retry loops that pause with retryPause between rounds.
constexpr int kItemAttempts = 10;    // the picker's attempts at one item
constexpr int kHeaderAttempts = 10;  // numbers tried when others take them first

// The attachment of the work connection, on which every transaction in this file starts.
fb::Attachment& work(db::DbContext& cx)
{
    return cx.db.work().attachment();
}

// The VRDOK/BRDOK parameter pair shared by the header and item queries, with the kind widened to
// 64 bits.
Params docKey(int kind, std::int64_t number)
{
    return {{"VRDOK", std::int64_t{kind}}, {"BRDOK", number}};
}

// Reads at scale 2; a null or unconvertible value gives a default-constructed Money.
base::Money money(const fb::Value& v)
{
    auto d = fb::toDecimal(v, 2);
    return d ? base::Money::fromDecimal(*d) : base::Money{};
}

// Returns the status without showing anything; shownError below also puts the message in
// cx.messages.
DocumentOutcome fail(DocumentStatus status, std::string message = {})
{
    return {status, std::move(message)};
}

DocumentOutcome shownError(db::DbContext& cx, DocumentStatus status, std::string message)
{
    cx.messages.error(message);
    return {status, std::move(message)};
}

// Counts the items of one asset on one document; addDocumentItem uses it as its duplicate check,
// and a null result counts as 0.
std::int64_t countItemsOf(fb::Transaction& tr, int kind, std::int64_t number, const std::string& ib)
{
    Params p = docKey(kind, number);
    p.emplace_back("IB", ib);
    auto v = fb::selectValue(tr, "select count(oskartid) from oskart where vrdok = :VRDOK and brdok = :BRDOK and ib = :IB",
                             p);
    return v ? fb::toInt(*v).value_or(0) : 0;
}

// Gives nullopt when no row matches. A null VRDOK or BRDOK falls back to the values asked for,
// KONACNI and FLAG default to 0, and a null ZAPID leaves zapid unset.
std::optional<DocumentHeader> readHeader(fb::Transaction& tr, int kind, std::int64_t number)
{
    fb::Statement st(tr, "SELECT VRDOK, BRDOK, DATUM, OPIS, ZAPID, DUGUJE, POTRAZUJE, PRETDUG, PRETPOT, "
                         "KONACNI, FLAG FROM OSDOK WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK");
    for (const auto& [n, v] : docKey(kind, number)) st.set(n, v);
    st.open();
    if (!st.fetch()) return std::nullopt;
    DocumentHeader h;
    h.vrdok = static_cast<int>(st.getInt("VRDOK").value_or(kind));
    h.brdok = st.getInt("BRDOK").value_or(number);
    h.datum = st.getDate("DATUM");
    h.opis = st.getText("OPIS").value_or(std::string());
    if (auto z = st.getInt("ZAPID")) h.zapid = static_cast<int>(*z);
    h.duguje = money(st.value("DUGUJE"));
    h.potrazuje = money(st.value("POTRAZUJE"));
    h.pretdug = money(st.value("PRETDUG"));
    h.pretpot = money(st.value("PRETPOT"));
    h.konacni = static_cast<int>(st.getInt("KONACNI").value_or(0));
    h.flag = static_cast<int>(st.getInt("FLAG").value_or(0));
    return h;
}

}  // namespace

// The number comes from the numbering with no row written. The date comes from the "danas"
// parameter only when "tkdanas" reads 1; otherwise, or when "danas" gives no date, it is today.
// The current user is the author.
DocumentHeader newDocumentHeader(db::DbContext& cx, int kind)
{
    DocumentHeader h;
    h.vrdok = kind;
    h.brdok = db::nextDocumentNumber(cx, kind, std::nullopt, -1);
    std::optional<fb::Date> date;
    if (db::parameterInt(db::readParameter(cx, "tkdanas"), 0) == 1)
        date = db::parameterDate(db::readParameter(cx, "danas"));
    h.datum = date ? *date : cx.today();
    h.zapid = cx.login.userId;
    return h;
}

std::optional<DocumentHeader> readDocumentHeader(db::DbContext& cx, int kind, std::int64_t number)
{
    try {
        auto tr = work(cx).start(fb::TxMode::Read);
        auto h = readHeader(tr, kind, number);
        tr.commit();
        return h;
    } catch (const fb::Error& e) {
        qWarning("readDocumentHeader: %s", e.what());
        return std::nullopt;
    }
}

// A header with no ZAPID belongs to nobody, so it is never one's own.
bool isOwnDocument(const db::DbContext& cx, const DocumentHeader& header)
{
    return header.zapid && *header.zapid == cx.login.userId;
}

// Gives 7 when the kind's lock date is on or after the document date, and 0 otherwise or when
// either date is missing. A document dated on the lock day itself also gives 7, because the
// comparison is >=.
int checkHeaderDate(db::DbContext& cx, const DocumentHeader& header)
{
    if (!header.datum) return 0;
    const auto lock = db::lockDate(cx, db::Db::Work, header.vrdok);
    return lock && *lock >= *header.datum ? 7 : 0;
}

// The first check needs the 'M' right on the kind; a document of another user also needs the
// second right, and failing it returns kOthersDocument. Neither refusal is shown here.
DocumentOutcome checkCanChange(db::DbContext& cx, const DocumentHeader& header)
{
    if (!db::checkRightForKind(cx, header.vrdok, 'M', {}, db::RightsBase::kDocuments))
        return fail(DocumentStatus::Refused, std::string(db::kRefusalMessage));
    if (!isOwnDocument(cx, header) &&
        !db::checkRightForKind(cx, header.vrdok, 'M', documentText::kOthersDocument, db::RightsBase::kOthersDocuments))
        return fail(DocumentStatus::Refused, documentText::kOthersDocument);
    return {};
}

// The checks run in order: number, rights, lock flag, lock date. Only the number and date failures
// are shown.
DocumentOutcome checkItemsChangeable(db::DbContext& cx, const DocumentHeader& header)
{
    if (header.brdok <= 0) return shownError(cx, DocumentStatus::NoDocument, documentText::kNoNumber);
    if (auto r = checkCanChange(cx, header); !r.ok()) return r;
    // A locked document silently takes nothing, as the window does.
    if (header.flag != 0) return fail(DocumentStatus::Locked);
    // New items change cards inside the locked period just as a header
    // date there would, so the same limit holds for them.
    if (checkHeaderDate(cx, header) == 7) return shownError(cx, DocumentStatus::DateLocked, documentText::kDateOutOfRange);
    return {};
}

// Needs the 'I' right. A header without a positive number gets one here, and a second non-positive
// result fails the save before any insert.
DocumentOutcome createDocument(db::DbContext& cx, DocumentHeader& h)
{
    if (!db::checkRightForKind(cx, h.vrdok, 'I', {}, db::RightsBase::kDocuments))
        return fail(DocumentStatus::Refused, std::string(db::kRefusalMessage));
    if (h.brdok <= 0) h.brdok = db::nextDocumentNumber(cx, h.vrdok, std::nullopt, -1);
    if (h.brdok <= 0) return shownError(cx, DocumentStatus::Failed, documentText::kSaveFailed);
    if (checkHeaderDate(cx, h) == 7) return shownError(cx, DocumentStatus::DateLocked, documentText::kDateOutOfRange);

    std::string why;
    for (int attempt = 1; attempt <= kHeaderAttempts; ++attempt) {
        try {
            auto tr = work(cx).start(fb::TxMode::Write);
            fb::Statement ins(tr, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, OPIS, ZAPID, DUGUJE, POTRAZUJE, PRETDUG, "
                                  "PRETPOT, KONACNI, FLAG) VALUES (:VRDOK, :BRDOK, :DATUM, :OPIS, :ZAPID, :DUGUJE, "
                                  ":POTRAZUJE, :PRETDUG, :PRETPOT, :KONACNI, :FLAG)");
            ins.set("VRDOK", std::int64_t{h.vrdok}).set("BRDOK", h.brdok);
            ins.set("DATUM", h.datum ? fb::Value(*h.datum) : fb::Value());
            ins.set("OPIS", h.opis.empty() ? fb::Value() : fb::Value(h.opis));
            ins.set("ZAPID", h.zapid ? fb::Value(std::int64_t{*h.zapid}) : fb::Value());
            ins.set("DUGUJE", h.duguje.toDecimal()).set("POTRAZUJE", h.potrazuje.toDecimal());
            ins.set("PRETDUG", h.pretdug.toDecimal()).set("PRETPOT", h.pretpot.toDecimal());
            ins.set("KONACNI", std::int64_t{h.konacni}).set("FLAG", std::int64_t{h.flag});
            // The server's insert trigger moves the kind's counter on.
            ins.execute();
            tr.commit();
            return {};
        } catch (const fb::Error& e) {
            // A refusal by the server's rules ends the attempts at once and is shown.
            if (const auto refusal = db::serverRefusal(e))
                return shownError(cx, DocumentStatus::Refused, *refusal);
            why = e.what();
            // Only a unique violation or a lock conflict is retried; any other error leaves the
            // loop with its text kept in why.
            if (!e.isUniqueViolation() && !e.isLockConflict()) break;
        }
        // Another user took the number: the next free one, after a pause so
        // that people saving at once do not keep colliding in step.
        retryPause(attempt);
        std::int64_t next = db::nextDocumentNumber(cx, h.vrdok, std::nullopt, -1);
        try {
            auto tr = work(cx).start(fb::TxMode::Read);
            auto top = fb::selectValue(tr, "SELECT MAX(BRDOK) FROM OSDOK WHERE VRDOK = :VRDOK",
                                       {{"VRDOK", std::int64_t{h.vrdok}}});
            if (top) next = std::max(next, fb::toInt(*top).value_or(0) + 1);
        } catch (const fb::Error&) {
            // A read: the numbering's own next number stands.
        }
        // The next try takes the largest of the numbering's next number, the stored MAX(BRDOK)+1
        // and the last try plus 1. Example: tried 41, numbering gives 41, MAX is 45, so next
        // becomes 46 and max(46, 42) gives 46.
        h.brdok = std::max(next, h.brdok + 1);
    }
    // Reached after all attempts, or after a non-retried error, with the last server text
    // appended.
    return shownError(cx, DocumentStatus::Failed, std::string(documentText::kSaveFailed) + "\n" + why);
}

ItemValues pickerItemValues(int kind, const PickedAsset& a, const ItemEntry& e)
{
    const fb::Decimal bookRate = a.bookRate.rescaled(3);
    const bool appraisal = kind == 210;
    // The picker's prefill of the entry row, overridden by what was typed.
    const int kol = e.kol.value_or(1);
    const int rashkol = e.rashkol.value_or(1);
    const fb::Decimal koef = e.koef ? e.koef->rescaled(3) : (kind == 202 ? fb::Decimal{0, 3} : bookRate);
    const base::Money ulaganje = e.ulaganje.value_or(base::Money{});
    const base::Money nabvred = e.nabvred.value_or(appraisal ? a.nabvred : base::Money{});
    const base::Money otpvred = e.otpvred.value_or(appraisal ? a.otpvred : base::Money{});
    const base::Money pOtpvred = e.pOtpvred.value_or(appraisal ? a.otpvred : base::Money{});

    ItemValues v;
    v.koef = bookRate;
    switch (kind) {
    case 200:
        // Only this kind takes the typed quantity, which defaults to 1; the others take the
        // asset's KOM.
        v.kol = kol;
        v.nabvred = nabvred;
        v.otpvred = otpvred;
        v.pOtpvred = pOtpvred;
        break;
    case 202:
    case 208:
        v.kol = a.kom;
        v.koef = koef;
        break;
    case 203:
        v.kol = a.kom;
        v.rashkol = rashkol;
        break;
    case 204:
        v.kol = a.kom;
        v.ulaganje = ulaganje;
        break;
    case 210:
        v.kol = a.kom;
        v.nabvred = nabvred;
        v.otpvred = otpvred;
        break;
    default: break;
    }
    return v;
}

DocumentOutcome addDocumentItem(db::DbContext& cx, int kind, std::int64_t number, const std::string& ib,
                                const ItemEntry& entry, std::int64_t* newKey)
{
    // A non-positive number is refused before any transaction starts.
    if (number <= 0) return shownError(cx, DocumentStatus::NoDocument, documentText::kNoNumber);
    // One transaction from the header's checks to the commit: each start
    // costs the server a write of its header page, which every session
    // saving at the same moment waits for.
    std::string why;
    try {
        auto tr = work(cx).start(fb::TxMode::Write);
        const auto header = readHeader(tr, kind, number);
        // The header is read inside the same transaction, so the checks see the state the insert
        // is made against.
        if (!header) return shownError(cx, DocumentStatus::NoDocument, documentText::kNoNumber);
        if (auto r = checkItemsChangeable(cx, *header); !r.ok()) return r;

        PickedAsset asset;
        {
            // A rate that is not fixed follows the group's rate of the document's year.
            fb::Statement st(tr, "SELECT O.IB, O.AMG, O.KOM, O.NABVRED, O.OTPVRED, "
                                 "COALESCE(CASE WHEN A.FIKSNA = 0 THEN G.STOPA END, A.STOPA) AS STOPA FROM OS O "
                                 "LEFT JOIN AMG A ON A.AMGID = O.AMG "
                                 "LEFT JOIN AMGGOD G ON G.AMGID = O.AMG AND G.GODINA = :GODINA WHERE O.IB = :IB");
            // The year is 0 when the header has no date. Unless the group's flag is 0 and an
            // AMGGOD row exists for that year, the group's own rate stands. An asset with no group
            // reads a null rate, which becomes 0 at scale 2.
            st.set("IB", ib).set("GODINA", std::int64_t{header->datum ? static_cast<int>(header->datum->year()) : 0});
            st.open();
            // A missing asset fails quietly with NoAsset.
            if (!st.fetch()) return fail(DocumentStatus::NoAsset);
            asset.ib = st.getText("IB").value_or(ib);
            asset.amg = st.getText("AMG").value_or(std::string());
            asset.kom = static_cast<int>(st.getInt("KOM").value_or(0));
            asset.nabvred = money(st.value("NABVRED"));
            asset.otpvred = money(st.value("OTPVRED"));
            asset.bookRate = st.getDecimal("STOPA", 2).value_or(fb::Decimal{0, 2});
        }
        // An item of this asset held on or after the document date stops the insert, with the
        // message naming the asset.
        if (const auto held = lockedItemOnOrAfter(tr, asset.ib, header->datum))
            return shownError(cx, DocumentStatus::Held,
                              lockedItemText(QString::fromStdString(asset.ib), *held).toStdString());
        const ItemValues v = pickerItemValues(kind, asset, entry);

        for (int attempt = 1; attempt <= kItemAttempts; ++attempt) {
            try {
                // Checked in every round, so that an item another session committed meanwhile is
                // found before a second insert.
                if (countItemsOf(tr, kind, number, asset.ib) > 0) {
                    cx.messages.warning(documentText::kDuplicate);
                    return fail(DocumentStatus::Duplicate, documentText::kDuplicate);
                }
                const std::int64_t key = nextItemKey(tr);
                fb::Statement ins(tr, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, RASHKOL, ULAGANJE, "
                                      "KOEF, PRNABVRED, PROTPVRED, NABVRED, OTPVRED, SADOTPIS, P_OTPVRED, BROJMES, "
                                      "UKSADOTPIS, KONACNI, KONTO) VALUES (:OSKARTID, :VRDOK, :BRDOK, :IB, :AMG, :KOL, "
                                      ":RASHKOL, :ULAGANJE, :KOEF, 0, 0, :NABVRED, :OTPVRED, 0, :P_OTPVRED, 0, 0, 0, "
                                      "NULL)");
                ins.set("OSKARTID", key).set("VRDOK", std::int64_t{kind}).set("BRDOK", number).set("IB", asset.ib);
                ins.set("AMG", asset.amg.empty() ? fb::Value() : fb::Value(asset.amg));
                ins.set("KOL", std::int64_t{v.kol}).set("RASHKOL", std::int64_t{v.rashkol});
                ins.set("ULAGANJE", v.ulaganje.toDecimal()).set("KOEF", v.koef);
                ins.set("NABVRED", v.nabvred.toDecimal()).set("OTPVRED", v.otpvred.toDecimal());
                ins.set("P_OTPVRED", v.pOtpvred.toDecimal());
                ins.execute();
                tr.commit();
                // The optional key output is written only after the commit succeeds.
                if (newKey) *newKey = key;
                return {};
            } catch (const fb::Error& e) {
                // The server's rules refuse for good. Any other failure undid
                // only the failed statement: the next round, in the same
                // read-committed transaction, reads a fresh key and sees an
                // item another user committed meanwhile.
                if (const auto refusal = db::serverRefusal(e))
                    return shownError(cx, DocumentStatus::Refused, *refusal);
                why = e.what();
                // A lost connection ends the retries, since no further round can reach the server.
                if (e.isConnectionLost()) break;
            }
            // No pause follows the last round.
            if (attempt < kItemAttempts)
                retryPause(attempt);
        }
    } catch (const fb::Error& e) {
        // Catches failures outside the insert loop: starting the transaction, reading the header
        // or the asset, or the held-item check.
        return shownError(cx, DocumentStatus::Failed, db::errorText(e));
    }
    // Reached when the attempts run out or the connection is lost; why is appended straight after
    // kItemSaveFailed.
    return shownError(cx, DocumentStatus::Failed, std::string(documentText::kItemSaveFailed) + why);
}

// Reads the generator's next value and the largest stored key in one statement. If the generator
// is already past the stored keys, its value is used. Otherwise the generator is advanced to
// top+1. Example: key 10 and top 15 give step 6, so GEN_ID moves from 10 to 16, which is top+1. A
// null result also falls back to top+1.
std::int64_t nextItemKey(fb::Transaction& tr)
{
    std::int64_t key = 0, top = 0;
    {
        fb::Statement st(tr, "SELECT GEN_ID(GEN_OSKARTID, 1), (SELECT MAX(OSKARTID) FROM OSKART) FROM RDB$DATABASE");
        st.open();
        if (st.fetch()) {
            key = fb::toInt(st.value(std::size_t{0})).value_or(0);
            top = fb::toInt(st.value(std::size_t{1})).value_or(0);
        }
    }
    if (key > top)
        return key;
    fb::Statement st(tr, "SELECT GEN_ID(GEN_OSKARTID, CAST(:STEP AS BIGINT)) FROM RDB$DATABASE");
    st.set("STEP", top - key + 1).open();
    st.fetch();
    return fb::toInt(st.value(std::size_t{0})).value_or(top + 1);
}

// Sleeps a random 1 to 5+10×attempt ms: 1–15 ms after the first attempt, 1–95 ms after the ninth.
// The generator is seeded once per thread.
void retryPause(int attempt)
{
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> ms(1, 5 + 10 * attempt);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms(rng)));
}

// The header is read in its own transaction before the write one; a missing or locked document
// fails with no message.
DocumentOutcome sumDocument(db::DbContext& cx, int kind, std::int64_t number)
{
    if (number <= 0) return fail(DocumentStatus::NoDocument);
    // A locked document keeps the totals it was locked with.
    const auto header = readDocumentHeader(cx, kind, number);
    if (!header) return fail(DocumentStatus::NoDocument);
    if (header->flag != 0) return fail(DocumentStatus::Locked);
    try {
        auto tr = work(cx).start(fb::TxMode::Write);
        fb::Statement st(tr, "EXECUTE PROCEDURE PRESABERIDOKUMENT (:VRDOK, :BRDOK)");
        st.set("VRDOK", std::int64_t{kind}).set("BRDOK", number);
        st.execute();
        tr.commit();
        return {};
    } catch (const fb::Error& e) {
        return shownError(cx, DocumentStatus::Failed, db::errorText(e));
    }
}

// Order: header, change rights, lock right, card check, date, write. The first failure returns,
// and nothing is written before the final update.
DocumentOutcome lockDocument(db::DbContext& cx, int kind, std::int64_t number)
{
    auto header = number > 0 ? readDocumentHeader(cx, kind, number) : std::nullopt;
    if (!header) return fail(DocumentStatus::NoDocument);
    if (auto r = checkCanChange(cx, *header); !r.ok()) return r;
    if (!db::checkRightForKind(cx, kind, 'M', {}, db::RightsBase::kLock))
        return fail(DocumentStatus::Refused, std::string(db::kRefusalMessage));
    try {
        // Any card of the document that fails the check under the current period mode blocks the
        // lock; its IB and message are shown.
        if (const auto bad = firstInvalidCardOfDocument(work(cx), kind, static_cast<int>(number), readPeriodMode(cx)))
            return shownError(cx, DocumentStatus::InvalidCard,
                              documentText::kLockInvalidCard + bad->ib + " !\r\n" + bad->message.toStdString());
    } catch (const fb::Error& e) {
        return shownError(cx, DocumentStatus::Failed, db::errorText(e));
    }

    // The flag is set only in memory; a failure of the date check below writes nothing.
    header->flag = 1;
    const fb::Value moves = db::selectValue(cx, "KLJUCMENJADATUM", "VRSTADOK",
                                            {"VRDOK = :VRDOK", {{"VRDOK", std::int64_t{kind}}}});
    // When the kind's KLJUCMENJADATUM is 1, the document is moved to today before the lock-date
    // check, so that check applies to the new date.
    if (fb::toInt(moves).value_or(0) == 1) header->datum = cx.today();
    if (checkHeaderDate(cx, *header) == 7)
        return shownError(cx, DocumentStatus::DateLocked, documentText::kDateOutOfRange);
    try {
        auto tr = work(cx).start(fb::TxMode::Write);
        fb::Statement st(tr, "UPDATE OSDOK SET FLAG = 1, DATUM = :DATUM WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK");
        st.set("DATUM", header->datum ? fb::Value(*header->datum) : fb::Value());
        st.set("VRDOK", std::int64_t{kind}).set("BRDOK", number);
        st.execute();
        tr.commit();
        return {};
    } catch (const fb::Error& e) {
        // A refusal by the server's rules is shown as it stands; any other error is shown after
        // the save-failed text.
        return shownError(cx, DocumentStatus::Failed, db::serverRefusal(e).value_or(std::string(documentText::kSaveFailed) + "\n" + e.what()));
    }
}

}  // namespace os::assets
