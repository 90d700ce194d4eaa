/*
 * Saves a partner's bank account in TEKUCIRACUN and its opening balance and overdraft in
 * STANJE_RACUNA. When an account's number or bank changes, its statement documents in DOKUMENT can
 * be moved to the new key. checkStatements tells the caller beforehand whether statements exist
 * and whether any of them sit in another branch's warehouse. saveAccount then writes the account
 * and its follow-ups in one write transaction, committed only when every step succeeds.
 */
#include "registers/core/bankaccounts.h"

#include <chrono>
#include <stdexcept>

#include "db/connections.h"
#include "fb/statement.h"

namespace os::registers {

namespace {

// The VRDOK value by which every statement query here filters and moves documents.
constexpr std::int64_t kStatementKind = 90;

fb::Value optionalInt(const std::optional<int>& v)
{
    // An empty optional is bound as NULL.
    return v ? fb::Value{std::int64_t{*v}} : fb::Value{};
}

}  // namespace

base::Money availableBalance(const base::Money& balance, const base::Money& overdraft, const std::optional<fb::Date>& until,
                           const fb::Date& today)
{
    // The overdraft counts only before its end date. With no date the balance stands alone: a
    // balance of 100 with an overdraft of 50 gives 150 up to the day before the end date and 100
    // from that day on.
    if (!until || std::chrono::sys_days{today} >= std::chrono::sys_days{*until})
        return balance;
    return balance + overdraft;
}

QList<int> otherBranchWarehouses(db::DbContext& cx)
{
    QList<int> out;
    auto& tr = cx.db.work().current();
    const auto company = fb::selectValue(tr, "SELECT FIRST 1 COALESCE(EKSPID, 0) FROM FIRMA");
    // The branch is FIRMA's EKSPID, or 0 when it is NULL or FIRMA has no row.
    const std::int64_t branch = company ? fb::toInt(*company).value_or(0) : 0;
    // Selects warehouses whose branch, with NULL read as 0, is neither this branch nor one
    // EKSPOZITURA lists under it through NEKSPID.
    fb::Statement st(tr, "SELECT MAGACINID FROM MAGACIN M WHERE COALESCE(M.EKSPID, 0) <> :E "
                         "AND COALESCE(M.EKSPID, 0) NOT IN (SELECT X.EKSPID FROM EKSPOZITURA X WHERE X.NEKSPID = :E)");
    st.set("E", branch);
    st.open();
    while (st.fetch())
        out << static_cast<int>(st.getInt("MAGACINID").value_or(0));
    return out;
}

StatementCheck checkStatements(db::DbContext& cx, const AccountKey& old)
{
    auto& tr = cx.db.work().current();
    const std::vector<std::pair<std::string, fb::Value>> key{
        {"VRDOK", kStatementKind}, {"RACUN", old.racun.toStdString()}, {"BANKA", std::int64_t{old.bankaId}}};
    const QList<int> others = otherBranchWarehouses(cx);
    // Statements are scanned only when such warehouses exist. The first statement found in one of
    // them returns at once.
    if (!others.isEmpty()) {
        // The ids go in one by one as bound values.
        fb::Statement st(tr, "SELECT MAGACINID FROM DOKUMENT WHERE VRDOK = :VRDOK AND OPISUPL = :RACUN AND MAGID = :BANKA");
        for (const auto& [name, value] : key)
            st.set(name, value);
        st.open();
        while (st.fetch())
            if (others.contains(static_cast<int>(st.getInt("MAGACINID").value_or(0))))
                return StatementCheck::OtherBranches;
    }
    // Follow when any statement carries the old key, None otherwise.
    return hasStatements(cx, old) ? StatementCheck::Follow : StatementCheck::None;
}

bool hasStatements(db::DbContext& cx, const AccountKey& key)
{
    const auto v = fb::selectValue(cx.db.work().current(),
                                   "SELECT COUNT(*) FROM DOKUMENT WHERE VRDOK = :VRDOK AND OPISUPL = :RACUN AND MAGID = :BANKA",
                                   {{"VRDOK", kStatementKind}, {"RACUN", key.racun.toStdString()},
                                    {"BANKA", std::int64_t{key.bankaId}}});
    // A missing count reads as no statements.
    return v && fb::toInt(*v).value_or(0) > 0;
}

void writeAccountFollowUps(fb::Transaction& tr, const BankAccount& a, const std::optional<AccountKey>& old,
                           bool moveStatements)
{
    const std::string racun = a.racun.trimmed().toStdString();
    try {
        // The row is matched on PPID and the trimmed new number, so a renumbered account writes
        // its balance under its new number.
        fb::Statement st(tr, "UPDATE OR INSERT INTO STANJE_RACUNA (PPID, RACUN, POC_DUGUJE, POC_POTRAZUJE, "
                             "DOZVOLJENI_MINUS, DM_VAZI_DO, KASAID) VALUES (:PPID, :RACUN, :PD, :PP, :DM, :DO, :KASA) "
                             "MATCHING (PPID, RACUN)");
        st.set("PPID", std::int64_t{a.ppid}).set("RACUN", racun);
        st.set("PD", a.openingDebit.toDecimal()).set("PP", a.openingCredit.toDecimal());
        st.set("DM", a.overdraft.toDecimal());
        // No end date is stored as NULL.
        st.set("DO", a.overdraftUntil ? fb::Value{*a.overdraftUntil} : fb::Value{});
        st.set("KASA", optionalInt(a.kasaId));
        st.execute();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Nije uspeo upis pocetnog stanja racuna!\n\r") + e.what());
    }
    // Statements move only when an old key is given and the caller asked for it. They are found by
    // the old number and bank, and the database error text is replaced by a fixed message.
    if (old && moveStatements) {
        try {
            fb::Statement st(tr, "UPDATE DOKUMENT SET OPISUPL = :RACUN, MAGID = :BANKA WHERE VRDOK = :VRDOK "
                                 "AND OPISUPL = :OLD AND MAGID = :OLDBANKA");
            st.set("RACUN", racun).set("BANKA", std::int64_t{a.bankaId}).set("VRDOK", kStatementKind);
            st.set("OLD", old->racun.toStdString()).set("OLDBANKA", std::int64_t{old->bankaId});
            st.execute();
        } catch (const std::exception&) {
            throw std::runtime_error("Nije uspela izmena dokumenata izvoda");
        }
    }
}

QString saveAccount(db::DbContext& cx, const BankAccount& a, const std::optional<AccountKey>& old, bool moveStatements)
{
    const std::string racun = a.racun.trimmed().toStdString();
    try {
        db::WriteScope scope(cx.db.work());
        auto& tr = scope.transaction();
        try {
            // The update is keyed by PPID and the old number as given, untrimmed. Anything other
            // than one row returns a message before the commit.
            if (old) {
                fb::Statement st(tr, "UPDATE TEKUCIRACUN SET RACUN = :RACUN, BANKAID = :BANKAID, VALUTA = :VALUTA, "
                                     "MAGACINID = :MAGACINID WHERE PPID = :PPID AND RACUN = :OLD");
                st.set("OLD", old->racun.toStdString());
                st.set("RACUN", racun).set("BANKAID", std::int64_t{a.bankaId}).set("PPID", std::int64_t{a.ppid});
                // An empty currency is stored as NULL.
                st.set("VALUTA", a.valuta.isEmpty() ? fb::Value{} : fb::Value{a.valuta.toStdString()});
                st.set("MAGACINID", optionalInt(a.magacinId));
                if (st.execute() != 1)
                    return QStringLiteral("Tekuci racun %1 vise ne postoji.").arg(old->racun);
            } else {
                // A new account starts with STANJE 0.
                fb::Statement st(tr, "INSERT INTO TEKUCIRACUN (RACUN, PPID, BANKAID, STANJE, VALUTA, MAGACINID) "
                                     "VALUES (:RACUN, :PPID, :BANKAID, 0, :VALUTA, :MAGACINID)");
                st.set("RACUN", racun).set("BANKAID", std::int64_t{a.bankaId}).set("PPID", std::int64_t{a.ppid});
                st.set("VALUTA", a.valuta.isEmpty() ? fb::Value{} : fb::Value{a.valuta.toStdString()});
                st.set("MAGACINID", optionalInt(a.magacinId));
                st.execute();
            }
        } catch (const std::exception& e) {
            // Failures are returned as text, not thrown. Each return before scope.commit() skips
            // the commit.
            return QString::fromStdString(e.what());
        }
        try {
            writeAccountFollowUps(tr, a, old, moveStatements);
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
        scope.commit();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    // An empty string means the account was saved.
    return {};
}

}  // namespace os::registers
