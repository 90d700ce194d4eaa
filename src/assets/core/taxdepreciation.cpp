/*
 * Computes the lines of a tax depreciation document, one per tax group, and stores them. The pure
 * functions work from a TaxGroupInput: taxPeriod and the two depreciation helpers give the
 * amounts, and computeTaxLine combines the opening balance, the movements and the acquisitions
 * into a TaxLine. computeTaxDepreciation reads the header, the groups, the previous document and
 * the year's items in one write transaction, and computes every line. It then replaces the stored
 * lines and lets the server procedure refresh the header totals, which it reads back.
 * taxLineDepreciation recomputes one line's depreciation after a manual edit.
 */
#include "assets/core/taxdepreciation.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::assets {

namespace {

std::int64_t pow10(int n)
{
    // A rate scale outside 0..9 throws overflow_error, which computeTaxDepreciation reports as
    // Failed.
    if (n < 0 || n > 9)
        throw std::overflow_error("rate scale out of range");
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// R(amount x numerator / denominator) from the exact value: Money keeps four
// decimals, so the hundredth of the value rounded to four decimals is the
// value rounded to two.
Money roundedMulDiv(Money amount, std::int64_t numerator, std::int64_t denominator)
{
    // For 1000.00 x 1 / 3 = 333.333..., the extra /100 makes mulDiv give 3.3333 at four decimals,
    // and x 100 gives 333.33.
    return amount.mulDiv(numerator, denominator * 100) * 100;
}

int monthIndex(fb::Date d)
{
    // Counts months from year 0, so a difference counts month boundaries crossed. November of one
    // year to February of the next gives (12 + 2) - 11 = 3, whatever the days.
    return static_cast<int>(d.year()) * 12 + static_cast<int>(static_cast<unsigned>(d.month()));
}

}  // namespace

int taxPeriod(fb::Date datnab, fb::Date date, PeriodMode mode)
{
    if (mode == PeriodMode::Months)
        return monthIndex(date) - monthIndex(datnab);
    const auto days = std::chrono::sys_days(date) - std::chrono::sys_days(datnab);
    // Both ends count, so an acquisition on the document date itself gives 1.
    return static_cast<int>(days.count()) + 1;
}

Money acquisitionTaxDepreciation(const TaxAcquisition& a, const fb::Decimal& rate, fb::Date date, PeriodMode mode)
{
    const std::int64_t dana = taxPeriod(a.DATNAB, date, mode);
    const std::int64_t perYear = mode == PeriodMode::Months ? 12 : 365;
    // With NABVRED 1200.00, KOM 1, rate 20.00 (value 2000, scale 2) and 3 months, the result is
    // 1200 x 3 x 2000 / (12 x 100 x 100) = 60.00.
    return roundedMulDiv(a.NABVRED, dana * a.KOM * rate.value, perYear * 100 * pow10(rate.scale));
}

Money openingTaxDepreciation(Money pocsta, Money otpis, const fb::Decimal& rate, fb::Date date, PeriodMode mode)
{
    // What left the group during the year is not depreciated; a negative
    // base gives nothing.
    const Money base = std::max(Money(), pocsta - otpis);
    // By months the fraction is the document's month over 12, so the balance counts as held from 1
    // January. By days, the count is capped at 365, so the 366th day of a leap year still gives a
    // whole year.
    std::int64_t part = 12;
    std::int64_t whole = 12;
    if (mode == PeriodMode::Months) {
        part = static_cast<unsigned>(date.month());
    } else {
        const fb::Date yearStart = date.year() / std::chrono::January / std::chrono::day{1};
        whole = 365;
        part = std::min<std::int64_t>(whole, taxPeriod(yearStart, date, PeriodMode::Days));
    }
    // A base of 10000.00 at 20.00 percent on a June document, by months, gives 10000 x 2000 x 6 /
    // (100 x 100 x 12) = 1000.00.
    return roundedMulDiv(base, rate.value * part, 100 * pow10(rate.scale) * whole);
}

TaxLine computeTaxLine(const TaxGroupInput& group, fb::Date date, PeriodMode mode)
{
    TaxLine line;
    line.AMGPID = group.AMGPID;
    line.STOPA = group.STOPA;
    // A previous line wins: it gives its own POCSTA within the same year, or its closing present
    // value across a year end. Only without one is the typed POCSTA kept; with neither, POCSTA
    // stays zero.
    if (group.previous)
        line.POCSTA = group.previousSameYear ? group.previous->POCSTA : group.previous->sadasnjaVred();
    else if (group.current)
        line.POCSTA = *group.current;
    for (const TaxMovement& m : group.movements) {
        // Acquisitions and investments are multiplied by KOL, while a disposal's RASHNAB already
        // covers all disposed units.
        switch (m.VRDOK) {
        case kind::kAcquisition:
            line.NABAVKA += m.NABVRED * m.KOL;
            break;
        case kind::kInvestment:
            line.NABAVKA += m.ULAGANJE * m.KOL;
            break;
        case kind::kDisposal:
            line.OTPIS += m.RASHNAB;
            break;
        default:
            break;
        }
    }
    // NABAVKA never enters the opening base; the year's acquisitions are depreciated separately
    // over their own periods.
    line.AMORTIZACIJA = openingTaxDepreciation(line.POCSTA, line.OTPIS, group.STOPA, date, mode);
    for (const TaxAcquisition& a : group.acquisitions)
        line.AMORTIZACIJA += acquisitionTaxDepreciation(a, group.STOPA, date, mode);
    return line;
}

TaxTotals taxTotals(const std::vector<TaxLine>& lines)
{
    TaxTotals t;
    for (const TaxLine& l : lines) {
        t.DUGUJE += l.neotpisanaVred();
        t.POTRAZUJE += l.AMORTIZACIJA;
        t.PRETPOT += l.sadasnjaVred();
    }
    return t;
}

namespace {

Money money(const fb::Value& v)
{
    return fb::isNull(v) ? Money() : Money::fromDecimal(*fb::toDecimal(v, 2));
}

int integer(const fb::Value& v)
{
    return fb::isNull(v) ? 0 : static_cast<int>(*fb::toInt(v));
}

fb::Value amount(Money m)
{
    return m.toDecimal(2);
}

constexpr const char* kHeaderSql = "SELECT DATUM, FLAG FROM OSDOK WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK";

constexpr const char* kGroupsSql = "SELECT AMGPID, STOPA FROM AMGP ORDER BY AMGPID";

constexpr const char* kCurrentSql =
    "SELECT AMGPID, POCSTA FROM OS_AMORT_P WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK";

constexpr const char* kPreviousSql =
    "SELECT POCSTA, NABAVKA, OTPIS, AMORTIZACIJA FROM OS_AMORT_P "
    "WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK AND AMGPID = :AMGPID";

// The period is on the header date.
constexpr const char* kMovementsSql =
    "SELECT K.VRDOK, K.KOL, K.NABVRED, K.ULAGANJE, K.RASHNAB FROM OSKART K "
    "JOIN OS O ON O.IB = K.IB "
    "JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK "
    "WHERE O.AMGPID = :AMGPID AND K.VRDOK IN (200, 203, 204) AND D.DATUM BETWEEN :OD AND :DO";

constexpr const char* kAcquisitionsSql =
    "SELECT DATNAB, KOM, NABVRED FROM OS WHERE AMGPID = :AMGPID AND DATNAB BETWEEN :OD AND :DO";

constexpr const char* kDeleteSql = "DELETE FROM OS_AMORT_P WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK";

constexpr const char* kInsertSql =
    "INSERT INTO OS_AMORT_P (VRDOK, BRDOK, AMGPID, POCSTA, NABAVKA, OTPIS, STOPA, AMORTIZACIJA) "
    "VALUES (:VRDOK, :BRDOK, :AMGPID, :POCSTA, :NABAVKA, :OTPIS, :STOPA, :AMORTIZACIJA)";

constexpr const char* kTotalsSql =
    "SELECT DUGUJE, POTRAZUJE, PRETPOT FROM OSDOK WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK";

}  // namespace

Money taxLineDepreciation(fb::Attachment& work, const std::string& amgpid, Money pocsta, Money otpis,
                          const fb::Decimal& rate, fb::Date date, PeriodMode mode)
{
    // Uses the same two parts as computeTaxLine, but the caller supplies pocsta and otpis, and the
    // acquisitions are read in a read transaction of their own.
    Money total = openingTaxDepreciation(pocsta, otpis, rate, date, mode);
    auto tr = work.start(fb::TxMode::Read);
    fb::Statement st(tr, kAcquisitionsSql);
    st.set("AMGPID", amgpid)
        .set("OD", fb::Date{date.year() / std::chrono::January / std::chrono::day{1}})
        .set("DO", date)
        .open();
    while (st.fetch()) {
        const auto& r = st.row();
        total += acquisitionTaxDepreciation({*fb::toDate(r[0]), integer(r[1]), money(r[2])}, rate, date, mode);
    }
    st.close();
    tr.commit();
    return total;
}

bool taxDocumentHasLines(fb::Attachment& work, int brdok)
{
    auto tr = work.start(fb::TxMode::Read);
    const auto v = fb::selectValue(tr, "SELECT FIRST 1 1 FROM OS_AMORT_P WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK",
                                   {{"VRDOK", std::int64_t{kind::kTaxDepreciation}}, {"BRDOK", std::int64_t{brdok}}});
    tr.commit();
    // FIRST 1 1 returns a row only when the document has at least one line.
    return v.has_value();
}

TaxResult computeTaxDepreciation(fb::Attachment& work, int brdok, PeriodMode mode)
{
    const fb::Value vrdok = std::int64_t{kind::kTaxDepreciation};
    TaxResult result;
    try {
        // Reads and writes in one transaction: a failure anywhere leaves the
        // document's lines and totals as they were.
        auto tr = work.start(fb::TxMode::Write);

        fb::Statement header(tr, kHeaderSql);
        header.set("VRDOK", vrdok).set("BRDOK", std::int64_t{brdok}).open();
        // These early returns happen before anything is written; the uncommitted transaction rolls
        // back as it leaves scope.
        if (!header.fetch()) {
            result.status = TaxStatus::NoDocument;
            return result;
        }
        const auto datum = fb::toDate(header.value("DATUM"));
        const int flag = integer(header.value("FLAG"));
        header.close();
        // FLAG is checked before the date, so a locked document without a date reports Locked.
        if (flag == 1) {
            result.status = TaxStatus::Locked;
            return result;
        }
        if (!datum) {
            result.status = TaxStatus::NoDate;
            return result;
        }
        const fb::Date date = *datum;
        const fb::Date yearStart = date.year() / std::chrono::January / std::chrono::day{1};

        std::vector<TaxGroupInput> groups;
        {
            fb::Statement st(tr, kGroupsSql);
            st.open();
            while (st.fetch()) {
                TaxGroupInput g;
                g.AMGPID = st.getText("AMGPID").value_or(std::string());
                const auto rate = st.getDecimal("STOPA", 2);
                // A group without a rate gets 0.00: its line is still written, with no
                // depreciation.
                g.STOPA = rate ? rate->rescaled(2) : fb::Decimal{0, 2};
                groups.push_back(std::move(g));
            }
        }

        // The previous document's date decides whether it hands on its
        // closing balance (an earlier year) or shares its opening one.
        bool previousSameYear = false;
        {
            fb::Statement st(tr, kHeaderSql);
            // The previous document is number brdok - 1. previousSameYear stays false when that
            // document is absent or has no date.
            st.set("VRDOK", vrdok).set("BRDOK", std::int64_t{brdok} - 1).open();
            if (st.fetch()) {
                const auto d = fb::toDate(st.value("DATUM"));
                previousSameYear = d && d->year() == date.year();
            }
        }
        // Holds the POCSTA values already stored on this document, by group. Null ones are left
        // out, so those groups get no current value.
        std::map<std::string, Money> current;
        {
            fb::Statement st(tr, kCurrentSql);
            st.set("VRDOK", vrdok).set("BRDOK", std::int64_t{brdok}).open();
            while (st.fetch())
                if (!fb::isNull(st.value("POCSTA")))
                    current[st.getText("AMGPID").value_or(std::string())] = money(st.value("POCSTA"));
        }

        // These statements are prepared once with their fixed parameters and reopened for each
        // group with only AMGPID changed.
        fb::Statement previous(tr, kPreviousSql);
        previous.set("VRDOK", vrdok).set("BRDOK", std::int64_t{brdok} - 1);
        fb::Statement movements(tr, kMovementsSql);
        movements.set("OD", yearStart).set("DO", date);
        fb::Statement acquisitions(tr, kAcquisitionsSql);
        acquisitions.set("OD", yearStart).set("DO", date);

        for (TaxGroupInput& g : groups) {
            g.previousSameYear = previousSameYear;
            if (const auto it = current.find(g.AMGPID); it != current.end())
                g.current = it->second;
            previous.set("AMGPID", g.AMGPID).open();
            if (previous.fetch()) {
                TaxLine p;
                p.POCSTA = money(previous.value("POCSTA"));
                p.NABAVKA = money(previous.value("NABAVKA"));
                p.OTPIS = money(previous.value("OTPIS"));
                p.AMORTIZACIJA = money(previous.value("AMORTIZACIJA"));
                g.previous = p;
            }
            previous.close();

            movements.set("AMGPID", g.AMGPID).open();
            while (movements.fetch()) {
                const auto& r = movements.row();
                g.movements.push_back({integer(r[0]), integer(r[1]), money(r[2]), money(r[3]), money(r[4])});
            }
            movements.close();

            acquisitions.set("AMGPID", g.AMGPID).open();
            while (acquisitions.fetch()) {
                const auto& r = acquisitions.row();
                g.acquisitions.push_back({*fb::toDate(r[0]), integer(r[1]), money(r[2])});
            }
            acquisitions.close();
        }

        std::vector<TaxLine> lines;
        lines.reserve(groups.size());
        // Every line is computed before the delete, so an overflow in any group stops the run
        // before anything is written.
        for (const TaxGroupInput& g : groups)
            lines.push_back(computeTaxLine(g, date, mode));

        // All existing lines are removed, and one line is inserted for every group, including
        // groups without movements.
        fb::Statement(tr, kDeleteSql).set("VRDOK", vrdok).set("BRDOK", std::int64_t{brdok}).execute();
        fb::Statement insert(tr, kInsertSql);
        insert.set("VRDOK", vrdok).set("BRDOK", std::int64_t{brdok});
        for (const TaxLine& l : lines) {
            insert.set("AMGPID", l.AMGPID)
                .set("POCSTA", amount(l.POCSTA))
                .set("NABAVKA", amount(l.NABAVKA))
                .set("OTPIS", amount(l.OTPIS))
                .set("STOPA", l.STOPA)
                .set("AMORTIZACIJA", amount(l.AMORTIZACIJA))
                .execute();
        }
        fb::Statement(tr, "EXECUTE PROCEDURE PRESABERIOSDOKUMENT (:VRDOK, :BRDOK)")
            .set("VRDOK", vrdok)
            .set("BRDOK", std::int64_t{brdok})
            .execute();

        // The totals returned are what the procedure stored in the header, not values from
        // taxTotals.
        fb::Statement totals(tr, kTotalsSql);
        totals.set("VRDOK", vrdok).set("BRDOK", std::int64_t{brdok}).open();
        if (totals.fetch()) {
            result.totals.DUGUJE = money(totals.value("DUGUJE"));
            result.totals.POTRAZUJE = money(totals.value("POTRAZUJE"));
            result.totals.PRETPOT = money(totals.value("PRETPOT"));
        }
        totals.close();
        tr.commit();
        result.lines = std::move(lines);
    } catch (const std::exception&) {
        // fb::Error from the database, std::overflow_error from an amount out
        // of range; the transaction rolls back as it goes out of scope.
        result = TaxResult{};
        result.status = TaxStatus::Failed;
        result.message = taxText::kWriteFailed;
    }
    return result;
}

}  // namespace os::assets
