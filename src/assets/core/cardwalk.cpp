/*
 * Recomputes an asset card's running values by sorting its items into card order and walking them
 * once, with a WalkState carrying unit value, written-off values, quantity on hand and the
 * previous item's date and kind from step to step. An acquisition sets that state. Each disposal,
 * investment, depreciation or appraisal needs an earlier acquisition, measures its period from the
 * previous item with periodLength, and rewrites its own values from the state before updating it.
 * Amounts are worked in checked 128-bit integers and rounded half up to cents. The final state is
 * then folded into a copy of the stored asset row, and items and row are each flagged where they
 * differ from what was stored.
 */
#include "assets/core/cardwalk.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace os::assets {

namespace {

// Wide holds products of Money units, quantities, periods and rate scaling that could exceed 64
// bits; __extension__ keeps pedantic builds quiet about the compiler-specific type.
__extension__ typedef __int128 Wide;

using std::chrono::sys_days;

Wide checkedMul(Wide a, Wide b)
{
    Wide r;
    // __builtin_mul_overflow reports whether the true product fits, so every product built through
    // here either fits in 128 bits or throws the same overflow_error.
    if (__builtin_mul_overflow(a, b, &r))
        throw std::overflow_error("amount out of range");
    return r;
}

// Repeated checked multiplication, so n of 0 or below gives 1.
Wide pow10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p = checkedMul(p, 10);
    return p;
}

// R(amount x numerator / denominator), straight from the exact quotient:
// rounding to four decimals first could move a value just under a half cent
// onto it.
Money roundedProduct(Money amount, Wide numerator, Wide denominator)
{
    // A positive denominator keeps the floor correction below valid; the sign moves to the
    // numerator instead.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const Wide a = checkedMul(amount.units(), numerator);
    // Dividing units x numerator by denominator x (units per cent) yields cents directly: with c
    // units per cent, 100 cents times 1/3 gives a = 100c, b = 3c, q = 33, r = c, and 2c < 3c
    // leaves 33 cents.
    const Wide b = checkedMul(denominator, Money::kUnitsPerOne / 100);
    Wide q = a / b;
    Wide r = a % b;
    // Integer division truncates toward zero, so a negative quotient is stepped down to the floor:
    // a = -7, b = 2 gives q = -3, r = -1, corrected to q = -4, r = 1, then rounded up to -3.
    if (r < 0) {
        --q;
        r += b;
    }
    if (2 * r >= b)  // exact halves upward
        ++q;
    // Cent counts beyond a hundredth of the 64-bit range are refused with the same overflow error
    // as the products above.
    if (q > std::numeric_limits<std::int64_t>::max() / 100 || q < std::numeric_limits<std::int64_t>::min() / 100)
        throw std::overflow_error("amount out of range");
    return Money::fromCents(static_cast<std::int64_t>(q));
}

// Written-off values are compared with unit values only after this rounding, which Money::rounded
// supplies.
Money R(Money m)
{
    return m.rounded();
}

// R(count x N)
Money valueOf(int count, Money unitValue)
{
    // The value of count units of value N, rounded the same way as written-off values.
    return R(unitValue * count);
}

// R(units x p / d x N x rate / 100): the depreciation of `units` units of
// value N over a period of p months (d = 12) or days (d = 365).
Money depreciation(int units, int p, PeriodMode mode, Money unitValue, const fb::Decimal& rate)
{
    // Rate is value x 10^-scale percent. For example, 2 units, 6 months and value 125, scale 1
    // (12.5%) give 1500 / 12000 = 0.125 of N, so 125.00 on a unit value of 1000.00.
    const int d = mode == PeriodMode::Months ? 12 : 365;
    Wide numerator = checkedMul(checkedMul(units, p), rate.value);
    Wide denominator = Wide(d) * 100;
    if (rate.scale >= 0)
        denominator = checkedMul(denominator, pow10(rate.scale));
    else
        numerator = checkedMul(numerator, pow10(-rate.scale));
    return roundedProduct(unitValue, numerator, denominator);
}

bool isZero(const fb::Decimal& d)
{
    return d.value == 0;
}

// Whether the month of the previous item counts too: after an acquisition on 1 January for a
// disposal, investment or appraisal, and after an item dated on day 1 to 15 for a depreciation
// following an acquisition or depreciation, or a disposal following a depreciation.
bool extraMonth(int itemKind, int lastKind, fb::Date last)
{
    using namespace std::chrono;
    const bool newYearsDay = last.month() == January && last.day() == day{1};
    const bool firstHalf = static_cast<unsigned>(last.day()) <= 15;
    switch (itemKind) {
    case kind::kDisposal:
        return (lastKind == kind::kAcquisition && newYearsDay) || (lastKind == kind::kDepreciation && firstHalf);
    case kind::kInvestment:
    case kind::kAppraisal:
        return lastKind == kind::kAcquisition && newYearsDay;
    case kind::kDepreciation:
        return (lastKind == kind::kAcquisition || lastKind == kind::kDepreciation) && firstHalf;
    default:
        return false;
    }
}

// Q is the number of units on hand. started is set by the first acquisition, and stopped is set
// only by an appraisal with a zero rate, after which depreciation amounts stay at zero until a
// later appraisal clears it.
struct WalkState {
    Money N;  // unit value
    Money W;  // book written-off value of the units on hand
    Money T;  // tax written-off value, from the acquisition
    int Q = 0;
    int acquiredQuantity = 0;
    int disposedQuantity = 0;
    std::optional<fb::Date> acquisitionDate;
    fb::Date lastDate{};
    int lastKind = kind::kAcquisition;
    bool started = false;
    bool stopped = false;
};

}  // namespace

bool cardOrderLess(const CardItem& a, const CardItem& b)
{
    return std::tie(a.DATUM, a.VRDOK, a.BRDOK, a.OSKARTID) < std::tie(b.DATUM, b.VRDOK, b.BRDOK, b.OSKARTID);
}

int periodLength(int itemKind, fb::Date last, int lastKind, fb::Date date, PeriodMode mode)
{
    if (mode == PeriodMode::Months) {
        // The month difference ignores the year. For example, 15 March to October is 7, or 8 when
        // extraMonth holds. November to February of the next year is -9 + 12 = 3.
        int p = static_cast<int>(static_cast<unsigned>(date.month())) - static_cast<int>(static_cast<unsigned>(last.month()));
        if (extraMonth(itemKind, lastKind, last))
            ++p;
        p = std::min(p, 12);
        // Once, however many years lie between.
        if (date.year() > last.year())
            p += 12;
        return p;
    }
    // Both end days are counted, so 1 to 31 January gives 31.
    int p = static_cast<int>((sys_days(date) - sys_days(last)).count()) + 1;
    if (p > 365)
        p = 365;
    else if (itemKind == kind::kDisposal && p < 30)
        p = 0;
    return p;
}

// Items are taken by value, so sorting them leaves the caller's vector as it was.
CardWalkResult walkCard(std::vector<CardItem> items, const AssetRow& stored, PeriodMode mode)
{
    CardWalkResult result;
    result.asset = stored;
    if (items.empty())
        return result;

    std::sort(items.begin(), items.end(), cardOrderLess);

    WalkState s;
    std::vector<WalkedItem> walked;
    walked.reserve(items.size());

    for (const CardItem& in : items) {
        // Each output starts as a copy, so items of kinds not walked come out unchanged and
        // unflagged.
        CardItem out = in;
        const int k = in.VRDOK;
        const bool movement = k == kind::kDisposal || k == kind::kInvestment || k == kind::kDepreciation ||
                              k == kind::kAppraisal;

        // Everything is reset here, including the disposed count, but not the stopped flag.
        if (k == kind::kAcquisition) {
            // Not rewritten; a second acquisition starts the card again.
            s.N = in.NABVRED;
            s.W = in.OTPVRED;
            s.T = in.P_OTPVRED;
            s.Q = in.KOL;
            s.acquiredQuantity = s.Q;
            s.disposedQuantity = 0;
            s.acquisitionDate = in.DATUM;
            s.lastDate = in.DATUM;
            s.lastKind = kind::kAcquisition;
            s.started = true;
        } else if (movement) {
            // Returning here leaves result.items empty, which tells the caller there is nothing to
            // write.
            if (!s.started) {
                result.error = CardWalkError::NoOpeningState;
                result.errorItem = in.OSKARTID;
                return result;
            }
            const int p = periodLength(k, s.lastDate, s.lastKind, in.DATUM, mode);
            // The previous values and quantity record the state before this item.
            out.PRNABVRED = s.N;
            out.PROTPVRED = s.W;
            out.BROJMES = p;
            out.KOL = s.Q;

            if (k == kind::kDisposal) {
                const int r = in.RASHKOL;
                // A negative count, a count above the units on hand, or nothing on hand stops the
                // walk.
                if (s.Q <= 0 || r < 0 || r > s.Q) {
                    result.error = CardWalkError::NothingOnHand;
                    result.errorItem = in.OSKARTID;
                    return result;
                }
                // A is the period's depreciation of all units on hand, and S is the disposed
                // units' part of it. Both stay at their defaults when the units are already
                // written off or depreciation is stopped.
                Money A, S;
                const Money value = valueOf(s.Q, s.N);
                if (value > R(s.W)) {
                    if (!s.stopped) {
                        A = depreciation(s.Q, p, mode, s.N, in.KOEF);
                        S = depreciation(r, p, mode, s.N, in.KOEF);
                    }
                    // A is capped so that the written-off value does not pass the value of the
                    // units on hand.
                    if (value < R(s.W + A))
                        A = value - R(s.W);
                    S = std::min(S, valueOf(r, s.N));
                }
                // The disposed units leave with their share of the written-off
                // value and their depreciation of the period, never more than
                // their value, and never so little that the units kept would
                // be written off above theirs.
                const Money before = R(s.W) + A;
                // Example: W 300.00, Q 3, r 1, S 10.00 gives 110.00. With A 30.00 and N 150.00,
                // before is 330.00 and the floor is 330.00 - 300.00 = 30.00. The cap is 150.00, so
                // 110.00 leaves and W becomes 220.00.
                Money disposedOff = roundedProduct(s.W, r, s.Q) + S;
                disposedOff = std::max(disposedOff, before - valueOf(s.Q - r, s.N));
                disposedOff = std::min(disposedOff, valueOf(r, s.N));

                out.SADOTPIS = A;
                out.RASHNAB = valueOf(r, s.N);
                out.RASHOTP = disposedOff;
                out.P_SADOTPIS = Money();
                out.P_OTPVRED = s.T;
                // While stopped, the item's rate is written as zero.
                if (s.stopped)
                    out.KOEF = fb::Decimal{0, 3};
                // Disposing of every unit clears unit value and written-off value, so the row ends
                // at zero.
                if (r == s.Q) {
                    s.N = Money();
                    s.W = Money();
                } else {
                    s.W = before - disposedOff;
                }
                out.NABVRED = s.N;
                out.OTPVRED = s.W;
                s.disposedQuantity += r;
                s.Q -= r;
            } else if (k == kind::kInvestment) {
                // The period before the investment is depreciated whole, even
                // past the remaining value and when depreciation is stopped.
                const Money D4 = depreciation(s.Q, p, mode, s.N, in.KOEF);
                // The depreciation above used the unit value before the investment is added.
                s.N = s.N + in.ULAGANJE;
                s.W = s.W + D4;
                out.NABVRED = s.N;
                out.OTPVRED = s.W;
                out.SADOTPIS = D4;
                out.P_SADOTPIS = Money();
                out.P_OTPVRED = Money();
            } else if (k == kind::kDepreciation) {
                Money A;
                const Money value = valueOf(s.Q, s.N);
                // Depreciation is capped so that the written-off value ends exactly at the value
                // on hand. For example, a value of 1000.00, W of 980.00 and a computed 50.00 give
                // A = 20.00 and W = 1000.00.
                if (value > R(s.W)) {
                    if (!s.stopped)
                        A = depreciation(s.Q, p, mode, s.N, in.KOEF);
                    Money after = s.W + A;
                    if (value < R(after)) {
                        A = value - s.W;
                        after = value;
                    }
                    s.W = after;
                }
                out.NABVRED = s.N;
                out.OTPVRED = s.W;
                out.SADOTPIS = A;
                // Depreciation items carry no disposed count.
                out.RASHKOL = 0;
                if (s.stopped)
                    out.KOEF = fb::Decimal{0, 3};
            } else {  // appraisal: the entered values stand
                // The entered values become the state. With no units on hand they are cleared to
                // zero.
                s.N = in.NABVRED;
                s.W = in.OTPVRED;
                s.stopped = isZero(in.KOEF);
                out.SADOTPIS = Money();
                out.P_SADOTPIS = Money();
                out.P_OTPVRED = Money();
                if (s.Q == 0) {
                    s.N = Money();
                    s.W = Money();
                }
            }
            // Only acquisitions and movements move the period start; other kinds do not.
            s.lastDate = in.DATUM;
            s.lastKind = k;
        }
        // Other kinds (revaluation, tax depreciation, ...) are passed over.
        const bool changed = !(out == in);
        walked.push_back({std::move(out), changed});
    }

    result.items = std::move(walked);
    // Without an acquisition the walked items are still returned, but the row is left as stored.
    if (!s.started)
        return result;  // nothing to start from: the row stays as it is

    AssetRow row = stored;
    row.NABVRED = s.N;
    row.OTPVRED = s.W;
    row.P_OTPVRED = s.T;
    row.KOM = s.acquiredQuantity;
    row.KOMRASHOD = s.disposedQuantity;
    // items was sorted in place, so back() is the last item in card order, whatever its kind.
    row.VRDOK = items.back().VRDOK;
    row.BRDOK = items.back().BRDOK;
    row.DATPROM = s.lastDate;
    // After a full disposal both sides are zero, so the asset also counts as written off.
    row.AMORTIZOVAN = valueOf(s.Q, s.N) == R(s.W) ? 1 : 0;
    // The quantities compared come from the latest acquisition onward.
    row.RASHODOVAN = s.disposedQuantity == s.acquiredQuantity ? 1 : 0;
    row.DATNAB = s.acquisitionDate;
    result.assetChanged = !(row == stored);
    result.asset = row;
    return result;
}

// The inventory number is inserted only for NothingOnHand and LockedDocument, and None gives an
// empty string.
QString cardWalkErrorText(CardWalkError error, const QString& ib)
{
    switch (error) {
    case CardWalkError::NoOpeningState:
        return QStringLiteral("Greska : osnovno sredstvo nema pocetno stanje!");
    case CardWalkError::NothingOnHand:
        return QStringLiteral("Greska : pokusaj rashoda osnovnog sredstva: [") + ib +
               QStringLiteral("] kog nema na stanju!");
    case CardWalkError::LockedDocument:
        return QStringLiteral("Greska : kartica osnovnog sredstva [") + ib +
               QStringLiteral("] menja stavku zakljucanog dokumenta!");
    case CardWalkError::None:
        break;
    }
    return {};
}

}  // namespace os::assets
