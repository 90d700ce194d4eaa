/*
 * Holds the rules for partner records that sit outside the edit window: labels and cycling for the
 * person-kind code, packing category ticks into a 64-bit set, the checks run before a partner is
 * posted or deleted, and the next place id. partnerPostIssues collects every issue rather than
 * stopping at the first, tagging each with a kind and the field it concerns. It reads through the
 * working connection's current transaction and uses the two number-requirement modes that
 * readPartnerRules supplies. partnerDeleteRefusal, by contrast, returns only the first reason it
 * finds.
 */
#include "registers/core/partners.h"

#include <set>

#include "db/connections.h"
#include "db/dbfunctions.h"
#include "db/numbering.h"
#include "fb/statement.h"

namespace os::registers {

namespace {

// Runs a single-value query with the id bound as PPID; no row, a NULL or a non-integer result
// counts as 0.
std::int64_t countOf(fb::Transaction& tr, const char* sql, std::int64_t ppid)
{
    const auto v = fb::selectValue(tr, sql, {{"PPID", ppid}});
    return v ? fb::toInt(*v).value_or(0) : 0;
}

// Another partner holding the same number in `column` (compared in upper
// case): its id and name.
std::optional<std::pair<std::int64_t, QString>> duplicateOf(fb::Transaction& tr, const char* column,
                                                             const PartnerRecord& p, const QString& number)
{
    // The column comes from code only (PIB or MBROJ).
    std::string sql = std::string("SELECT MAX(PPID) FROM PARTNER WHERE UPPER(") + column + ") = UPPER(:NUM)";
    std::vector<std::pair<std::string, fb::Value>> params{{"NUM", number.toStdString()}};
    // When editing, the partner's own row is excluded, so its stored number is not reported as a
    // duplicate of itself.
    if (!p.inserting) {
        sql += " AND PPID <> :PPID";
        params.emplace_back("PPID", p.ppid);
    }
    const auto v = fb::selectValue(tr, sql, params);
    // MAX gives NULL when no other partner matches, which means no duplicate; when several match,
    // the highest id is reported.
    if (!v || fb::isNull(*v))
        return std::nullopt;
    const std::int64_t other = fb::toInt(*v).value_or(0);
    const auto name = fb::selectValue(tr, "SELECT NAZIV FROM PARTNER WHERE PPID = :PPID", {{"PPID", other}});
    // A missing name lookup leaves the name empty, but the id is still reported.
    return std::make_pair(other, name ? QString::fromStdString(fb::toText(*name).value_or("")) : QString());
}

void addDuplicateIssue(std::vector<PartnerIssue>& out, const QString& found, int rule, PartnerField field)
{
    // Modes 1 and 3 require a unique number, so a duplicate becomes a Warning; other modes make it
    // a Question that also asks whether to save this partner.
    if (rule == 1 || rule == 3)
        out.push_back({PartnerIssueKind::Warning, found, field});
    else
        out.push_back({PartnerIssueKind::Question, found + QStringLiteral("\r\nSnimiti ovog partnera?"), field});
}

QString partnerRef(std::int64_t ppid, const QString& naziv)
{
    return QStringLiteral("Partner: [%1] - %2").arg(ppid).arg(naziv);
}

}  // namespace

bool isNaturalPerson(int pol)
{
    // Codes 1 and 2 are the two natural-person kinds; every other value, including 0, is treated
    // as a legal entity.
    return pol == 1 || pol == 2;
}

QString partnerNumberWord(int pol)
{
    return isNaturalPerson(pol) ? QStringLiteral("JMBG") : QStringLiteral("PIB");
}

QString partnerNumberLabel(int pol)
{
    return isNaturalPerson(pol) ? QStringLiteral("MB/PIB") : QStringLiteral("PIB");
}

QString personKindHint(int pol)
{
    // Codes outside 1 to 5, including 0 and negative values, get the plain legal-entity hint.
    switch (pol) {
    case 1: return QStringLiteral("Fizicko lice MUSKOG pola (kliknite da izmenite)");
    case 2: return QStringLiteral("Fizicko lice ZENSKOG pola (kliknite da izmenite)");
    case 3: return QStringLiteral("INTERNO PRAVNO LICE (kliknite da izmenite)");
    case 4: return QStringLiteral("MATICNO ili ZAVISNO PRAVNO LICE (kliknite da izmenite)");
    case 5: return QStringLiteral("Ostalo POVEZANO PRAVNO LICE (kliknite da izmenite)");
    default: return QStringLiteral("PRAVNO LICE (kliknite da izmenite)");
    }
}

int nextPersonKind(int pol)
{
    // Cycles 0, 1, 2, 3, 4, 5 and back to 0; for example, 4 gives 5, while 5, 9 or -1 give 0.
    return pol >= 5 || pol < 0 ? 0 : pol + 1;
}

// Tick i sets bit i, so ticks true, false, true give 5. Ticks past the 64th are ignored, and the
// unsigned set is cast back to a signed value, so a tick at index 63 yields a negative number.
std::int64_t categorySet(const std::vector<bool>& ticks)
{
    std::uint64_t set = 0;
    for (std::size_t i = 0; i < ticks.size() && i < 64; ++i)
        if (ticks[i])
            set |= std::uint64_t{1} << i;
    return static_cast<std::int64_t>(set);
}

// Reverses categorySet for the first count bits: 5 with count 3 gives true, false, true. A
// negative count gives an empty list, and entries past index 63 stay false.
std::vector<bool> categoryTicks(std::int64_t set, int count)
{
    std::vector<bool> ticks(std::size_t(std::max(count, 0)), false);
    const auto bits = static_cast<std::uint64_t>(set);
    for (int i = 0; i < count && i < 64; ++i)
        ticks[std::size_t(i)] = (bits >> i) & 1U;
    return ticks;
}

PartnerRules readPartnerRules(db::DbContext& cx)
{
    // Reads obavezan_pib and then obavezan_mb as integers, in the field order of PartnerRules.
    return {int(db::parameterInt(db::readParameter(cx, "obavezan_pib"))),
            int(db::parameterInt(db::readParameter(cx, "obavezan_mb")))};
}

std::vector<PartnerIssue> partnerPostIssues(db::DbContext& cx, const PartnerRecord& p, const PartnerRules& rules)
{
    std::vector<PartnerIssue> out;
    auto& tr = cx.db.work().current();
    const QString word = partnerNumberWord(p.pol);
    const bool natural = isNaturalPerson(p.pol);
    const bool editing = !p.inserting;

    // The number is required only for a head partner under modes 1 or 2, and never for a natural
    // person; fewer than 8 characters after trimming counts as missing.
    if (p.isHead() && (rules.obavezanPib == 1 || rules.obavezanPib == 2) && p.pib.trimmed().size() < 8 && !natural)
        out.push_back({PartnerIssueKind::Error, word + QStringLiteral(" partnera mora biti unet!!"), PartnerField::Pib});
    // The duplicate check runs on any non-empty number, even when the requirement check above has
    // already failed.
    if (!p.pib.isEmpty()) {
        if (const auto dup = duplicateOf(tr, "PIB", p, p.pib))
            addDuplicateIssue(out,
                              QStringLiteral("Uneti ") + word + QStringLiteral(" vec postoji u bazi partnera!\r\n") +
                                  partnerRef(dup->first, dup->second),
                              rules.obavezanPib, PartnerField::Pib);
    }
    if (p.isHead() && (rules.obavezanMb == 1 || rules.obavezanMb == 2) && p.mbroj.trimmed().size() < 8 && !natural)
        out.push_back({PartnerIssueKind::Error, QStringLiteral("Maticni broj partnera mora biti unet!!"), PartnerField::Mbroj});
    if (!p.mbroj.isEmpty()) {
        if (const auto dup = duplicateOf(tr, "MBROJ", p, p.mbroj))
            addDuplicateIssue(out,
                              QStringLiteral("Uneti maticni broj vec postoji u bazi partnera!\r\n") +
                                  partnerRef(dup->first, dup->second),
                              rules.obavezanMb, PartnerField::Mbroj);
    }
    // Any change to an existing partner's number asks for confirmation; the number is compared,
    // untrimmed, with its value when the edit began.
    if (editing && p.pib != p.pibWhenEditBegan)
        out.push_back({PartnerIssueKind::Question,
                       QStringLiteral("Jeste li sigurni da zelite da promenite ") + word + QStringLiteral(" partnera?"),
                       PartnerField::Pib});
    if (p.naziv.trimmed().isEmpty())
        out.push_back({PartnerIssueKind::Error, QStringLiteral("Naziv partnera mora biti unet!!"), PartnerField::Naziv});
    if (p.kategorija == 0)
        out.push_back({PartnerIssueKind::Error, QStringLiteral("Partner mora biti neke kategorije!"),
                       PartnerField::Kategorija});
    // The remaining checks need a stored partner id, so a new partner stops here.
    if (!editing)
        return out;
    if (!db::inReservedRange(cx, "ppid", p.ppid))
        out.push_back({PartnerIssueKind::Information,
                       QStringLiteral("Nije dozvoljena izmena! Partner ne pripada Vasoj ekspozituri!"), PartnerField::None});
    // A head partner has no parent chain, so only subordinate partners are checked for a cycle.
    if (!p.isHead() && partnerParentCycle(tr, p.ppid, p.nppid))
        out.push_back({PartnerIssueKind::Error, QStringLiteral("Rekurzija u nadredjivanju partnera!"), PartnerField::None});
    if (natural) {
        // Counts documents in warehouses whose kind is not 2; IS DISTINCT FROM also counts
        // warehouses whose kind is NULL.
        const std::int64_t docs = countOf(tr,
                                          "SELECT COUNT(*) FROM DOKUMENT D JOIN MAGACIN M ON M.MAGACINID = D.MAGACINID "
                                          "WHERE D.PPID = :PPID AND M.VRSTA IS DISTINCT FROM 2",
                                          p.ppid);
        if (docs > 0)
            out.push_back({PartnerIssueKind::Error,
                           QStringLiteral("Poslovni partner ne moze biti fizicko lice!\n\rNalazi se na %1 veleprodajnih "
                                          "dokumenata.")
                               .arg(docs),
                           PartnerField::None});
    }
    return out;
}

bool partnerParentCycle(fb::Transaction& tr, std::int64_t ppid, std::int64_t newParent)
{
    // Walks up from the proposed parent, recording each id it passes; reaching the edited partner
    // or any id already seen means a loop. Example: editing 5 with new parent 7, where 7's parent
    // is 5, returns true.
    std::set<std::int64_t> passed{ppid};
    std::int64_t current = newParent;
    fb::Statement parentOf(tr, "SELECT NPPID FROM PARTNER WHERE PPID = :PPID");
    while (true) {
        if (passed.count(current))
            return true;
        passed.insert(current);
        // The same statement is rebound and reopened for each step, and it is closed before moving
        // on.
        parentOf.set("PPID", current).open();
        std::optional<std::int64_t> parent;
        if (parentOf.fetch())
            parent = fb::toInt(parentOf.value(0));
        parentOf.close();
        // A partner that is missing, has no parent or is its own parent
        // ends the chain.
        if (!parent || *parent == current || *parent == 0)
            return false;
        current = *parent;
    }
}

std::optional<QString> partnerDeleteRefusal(db::DbContext& cx, std::int64_t ppid, const QString& naziv)
{
    // Checks run in order and the first reason is returned; nullopt means the partner may be
    // deleted.
    auto& tr = cx.db.work().current();
    if (countOf(tr, "SELECT COUNT(*) FROM FIRMA WHERE PPID = :PPID", ppid) > 0)
        return QStringLiteral("Za partnera: [%1] - %2\r\nsu vezani tekuci racuni fime.\r\nNije dozvoljeno brisanje!")
            .arg(ppid)
            .arg(naziv);
    if (!db::inReservedRange(cx, "ppid", ppid))
        return QStringLiteral("Nije dozvoljeno brisanje! Partner ne pripada Vasoj ekspozituri!");
    // The partner itself is excluded, since a partner can be stored as its own parent.
    if (countOf(tr, "SELECT COUNT(*) FROM PARTNER WHERE NPPID = :PPID AND PPID <> :PPID", ppid) > 0)
        return QStringLiteral("Nije dozvoljeno brisanje! Partner ima podredjene partnere!");
    if (countOf(tr, "SELECT COUNT(*) FROM ROBA WHERE PPID = :PPID", ppid) > 0)
        return QStringLiteral("Nije dozvoljeno brisanje! Partner ima vezane artikle!");
    if (countOf(tr, "SELECT COUNT(*) FROM VOZILA WHERE PPID = :PPID", ppid) > 0)
        return QStringLiteral("Nije dozvoljeno brisanje! Partner je vlasnik objekata na servisu!");
    return std::nullopt;
}

QString nextPlaceId(fb::Transaction& tr)
{
    // Reads every MESTOID as text and skips values that are not whole numbers, so "1", "12" and
    // "abc" give "13"; an empty table gives "1".
    std::int64_t highest = 0;
    fb::Statement ids(tr, "SELECT MESTOID FROM MESTA");
    ids.open();
    while (ids.fetch()) {
        bool ok = false;
        const qlonglong n = QString::fromStdString(fb::toText(ids.value(0)).value_or("")).trimmed().toLongLong(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return QString::number(highest + 1);
}

}  // namespace os::registers
