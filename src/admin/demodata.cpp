/*
 * Fills a work database with a demo fixed-asset company built from one seed: registers and
 * partners, then assets with their acquisition, movement, depreciation and revaluation documents.
 * populateDemo fixes the order. It adds the persons and finds the business year, then writes the
 * registers. The Planner builds the whole plan in memory (fixed documents, acquisitions, events,
 * card walk, numbering), and writePlan inserts assets, headers and items in batches. After that
 * come the optional card recomputation, header sums, tax depreciation documents and the locking of
 * earlier years. Every random choice goes through one Rng in a fixed call order, so adding,
 * removing or moving one draw changes everything built after it from the same seed. The plan spans
 * the two years before the business year and its first half.
 */
#include "admin/demodata.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "admin/demotables.h"
#include "assets/core/cardrecompute.h"
#include "assets/core/taxdepreciation.h"
#include "base/money.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::admin {

namespace {

using Date = std::chrono::year_month_day;
using base::Money;

// Document kinds, written as VRDOK. walkCards orders same-day steps by these values, so on one day
// an acquisition comes before a revaluation, disposal, investment, depreciation and appraisal.
constexpr int kAcquisition = 200;
constexpr int kRevaluation = 202;
constexpr int kDisposal = 203;
constexpr int kInvestment = 204;
constexpr int kDepreciation = 208;
constexpr int kAppraisal = 210;
constexpr int kTaxDepreciation = 209;

// Person ids: populateDemo gives the demo logins ids from 1 by their index and adds kRightsGroup
// after them. The same ids are written as clerks and responsible persons.
constexpr int kMarko = 1;
constexpr int kJelena = 2;
constexpr int kNikola = 3;
constexpr int kRightsGroup = 4;

// Rows written before Batch commits and opens a new transaction.
constexpr int kRowsPerCommit = 5000;

// ---- Deterministic randomness ----

// The engine's sequence is fixed by the C++ standard, the distributions' are
// not: they are written out here so that a seed gives the same company with
// every compiler. Two draws never share one expression (the order of
// evaluation is left open).
class Rng {
public:
    // The engine gets a single 32-bit seed, so equal seeds give equal output sequences.
    explicit Rng(std::uint32_t seed) : g_(seed) {}

    std::uint64_t next64()
    {
        // Two separate statements keep the order of the draws defined: the first output becomes
        // the high half.
        const std::uint64_t hi = g_();
        const std::uint64_t lo = g_();
        return (hi << 32) | lo;
    }

    // Uniform in [lo, hi].
    std::int64_t between(std::int64_t lo, std::int64_t hi)
    {
        if (hi <= lo)
            return lo;
        // span counts the values in the range. limit is the largest multiple of span that fits in
        // 64 bits, and draws at or above it are thrown away, so x % span favours no value.
        const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
        const std::uint64_t limit = (UINT64_MAX / span) * span;
        std::uint64_t x = next64();
        while (x >= limit)
            x = next64();
        return lo + static_cast<std::int64_t>(x % span);
    }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next64() >> 11) / 9007199254740992.0; }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }

    template <typename T>
    const T& pick(const std::vector<T>& v)
    {
        return v[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(v.size()) - 1))];
    }

    // Walks the weights, taking each away from x: for {10, 15, 25}, total 50 and unit 0.5 give x =
    // 25, then 15, then 0, and index 2 is returned. The last return covers rounding at the top
    // end.
    std::size_t weighted(const std::vector<double>& weights)
    {
        double total = 0;
        for (double w : weights)
            total += w;
        double x = unit() * total;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (x < weights[i])
                return i;
            x -= weights[i];
        }
        return weights.size() - 1;
    }

private:
    std::mt19937 g_;
};

// ---- Dates ----

Date makeDate(int y, unsigned m, unsigned d)
{
    return Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

long dayNumber(const Date& d)
{
    // Days since the system clock's epoch; dates are compared, sorted and stepped as plain
    // integers through this.
    return static_cast<long>(std::chrono::sys_days{d}.time_since_epoch().count());
}

Date fromDayNumber(long n)
{
    return Date{std::chrono::sys_days{std::chrono::days{n}}};
}

int yearOf(const Date& d) { return static_cast<int>(d.year()); }
unsigned monthOf(const Date& d) { return static_cast<unsigned>(d.month()); }
unsigned dayOf(const Date& d) { return static_cast<unsigned>(d.day()); }

bool isWorkingDay(const Date& d)
{
    // Weekends and the fixed holidays below are not working days; every drawn document date and
    // purchase date passes this test.
    const std::chrono::weekday wd{std::chrono::sys_days{d}};
    if (wd == std::chrono::Saturday || wd == std::chrono::Sunday)
        return false;
    // Fixed public holidays (Easter moves and is left alone).
    const unsigned m = monthOf(d), day = dayOf(d);
    return !((m == 1 && (day <= 2 || day == 7)) || (m == 2 && (day == 15 || day == 16)) ||
             (m == 5 && day <= 2) || (m == 11 && day == 11));
}

std::string formatDate(const Date& d)
{
    char buf[16];
    // Two-digit day and month and a four-digit year, separated by dots.
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", dayOf(d), monthOf(d), yearOf(d));
    return buf;
}

// ---- Money and identifiers ----

// A computed amount in dinars, to the para as every amount the program stores.
Money amount(double dinars) { return Money::fromDouble(dinars).rounded(); }

// Whole multiples of `step` dinars below m: prices and investments look typed in.
Money wholeBelow(Money m, std::int64_t step)
{
    // Integer division cuts toward zero: 12 345,67 dinars with step 100 becomes 12 300,00.
    const std::int64_t unit = step * Money::kUnitsPerOne;
    return Money::fromUnits(m.units() / unit * unit);
}

// Amounts go to the database as decimals with two places.
fb::Value money(Money m) { return m.toDecimal(2); }
// A value in thousandths is sent as a decimal with three places: 62 becomes 0.062.
fb::Value rate3(std::int64_t thousandths) { return fb::Decimal{thousandths, 3}; }
fb::Value integer(std::int64_t v) { return v; }
// An empty string is written as NULL.
fb::Value text(const std::string& s) { return s.empty() ? fb::Value{} : fb::Value{s}; }

// Check digit of a tax number (PIB): ISO 7064 MOD 11,10 over the first 8 digits.
int pibCheckDigit(const std::string& eight)
{
    // Worked case: for "10000000", p goes 2, 4, 8, 5, 10, 9, 7, 3 (the sixth step has s = 0, taken
    // as 10), and the check digit is (11 - 3) % 10 = 8.
    int p = 10;
    for (char c : eight) {
        int s = (c - '0' + p) % 10;
        if (s == 0)
            s = 10;
        p = (2 * s) % 11;
    }
    return (11 - p) % 10;
}

// Company registration number (MB): 7 digits and a MOD 11 check digit with
// weights 2, 7, 6, 5, 4, 3, 2.
int mbCheckDigit(const std::string& seven)
{
    static const int weights[7] = {2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += (seven[static_cast<std::size_t>(i)] - '0') * weights[i];
    // A remainder of 0 or 1 gives k of 11 or 10, written as 0. For "2000000" the sum is 4 and k is
    // 7.
    const int k = 11 - sum % 11;
    return k > 9 ? 0 : k;
}

std::string randomDigits(Rng& rng, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + rng.between(0, 9));
    return s;
}

std::string makePib(Rng& rng)
{
    // Nine digits: a leading 1, seven random digits and the check digit.
    std::string s = "1" + randomDigits(rng, 7);
    return s + static_cast<char>('0' + pibCheckDigit(s));
}

std::string makeMb(Rng& rng)
{
    // Eight digits: a leading 2, six random digits and the check digit.
    std::string s = "2" + randomDigits(rng, 6);
    return s + static_cast<char>('0' + mbCheckDigit(s));
}

// Bank account "bbb-aaaaaaaaaaaaa-kk": control number by ISO 7064 MOD 97-10.
std::string makeBankAccount(const std::string& bank, std::int64_t account)
{
    char acc[16];
    // The account part is zero-padded to 13 digits.
    std::snprintf(acc, sizeof acc, "%013lld", static_cast<long long>(account));
    // The two appended zeros make room for the control number. Taking the remainder digit by digit
    // keeps rem below 97, and 98 - rem is printed with two digits, between 02 and 98.
    const std::string digits = bank + acc + "00";
    int rem = 0;
    for (char c : digits)
        rem = (rem * 10 + (c - '0')) % 97;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s-%s-%02d", bank.c_str(), acc, 98 - rem);
    return buf;
}

using namespace demo;

// ---- The plan of the company ----

struct Event {
    int kind = 0;
    Date date{};
    double factor = 0;   // investment or appraisal: share of the unit value; partial disposal: share disposed
    double wornOut = 0;  // appraisal: share of the written-off value
    bool full = false;   // disposal of every unit left
    bool stop = false;   // appraisal that stops depreciation
};

struct Asset {
    // ib is the inventory number, given in the order of acquisition once the plan is renumbered.
    std::string ib, name, technical, note;
    int kind = 0;
    int supplier = 0;  // index into kSuppliers
    std::string orgUnit;
    int location = 0;
    int responsible = 0;
    Date acquired{};         // date of the acquisition document
    Date bought{};           // when the asset was really bought (before the opening state for taken-over ones)
    int quantity = 1;
    Money unitValue;
    Money writtenOff;  // entered on the acquisition item (opening state)
    Money taxWrittenOff;
    std::vector<Event> events;
    // The state after its card.
    int disposed = 0;
    // Unit value after the last step, 0 once every unit is gone.
    Money finalUnit;
    // Index of the document holding the asset's last card item; its kind and number go on the
    // asset row.
    int lastDoc = -1;
    // Date of the last non-revaluation step.
    Date lastProcessed{};
};

struct Item {
    // Index into plan.assets after renumbering; items of a document are written sorted by it.
    int asset = 0;
    // Units on hand when the item is written; for an acquisition, the units acquired.
    int quantity = 0;
    int disposedQuantity = 0;
    Money investment;
    std::int64_t rate = 0;     // thousandths of a percent (KOEF)
    std::int64_t taxRate = 0;  // P_KOEF
    Money previousUnit;
    Money unit;
    Money writtenOff;
    Money taxWrittenOff;
    // Set only on revaluations, to 12.
    int months = 0;
};

struct Document {
    int kind = 0;
    // Per-kind number from numberDocuments; a document without items keeps 0 and is never written.
    int number = 0;
    Date date{};
    std::string note;
    int clerk = kMarko;
    int sequence = 0;  // creation order: ties of the date keep it
    std::vector<Item> items;
    std::vector<int> groups;       // revaluation: the groups it covers
    std::int64_t coefficient = 0;  // and its coefficient in thousandths
};

struct Plan {
    // Business year: the plan covers year - 2 to the end of June of year.
    int year = 0;
    std::vector<Asset> assets;
    std::vector<Document> documents;
    std::vector<int> depreciation;  // document indexes of kind 208
    std::vector<int> revaluation;   // and of kind 202
};

class Planner {
public:
    // Only days after the opening state and before end_ are drawn. The two year-end depreciation
    // dates are also left out, so purchases and movements never share a date with the fixed
    // documents.
    Planner(Plan& plan, Rng& rng, int count) : plan_(plan), rng_(rng), count_(count)
    {
        const int y = plan_.year;
        opening_ = makeDate(y - 2, 1, 1);
        end_ = makeDate(y, 6, 30);
        // Movements and purchases keep off the dates of the opening state and
        // of the depreciation documents.
        fixedDays_ = {dayNumber(opening_), dayNumber(makeDate(y - 2, 12, 31)), dayNumber(makeDate(y - 1, 12, 31)),
                      dayNumber(end_)};
        for (long d = dayNumber(opening_) + 1; d < dayNumber(end_); ++d) {
            const Date date = fromDayNumber(d);
            if (isWorkingDay(date) && std::find(fixedDays_.begin(), fixedDays_.end(), d) == fixedDays_.end())
                workingDays_.push_back(date);
        }
    }

    void run()
    {
        // Order matters: events read each asset's final acquisition date, walkCards needs events,
        // acquisition documents and fixed documents, and numbering skips documents that stayed
        // empty.
        makeFixedDocuments();
        makeAcquisitions();
        makeEvents();
        walkCards();
        numberDocuments();
    }

private:
    int newDocument(int kind, Date date, std::string note, int clerk)
    {
        Document d;
        d.kind = kind;
        d.date = date;
        d.note = std::move(note);
        d.clerk = clerk;
        // sequence records creation order, which numberDocuments uses to break ties between
        // documents of one date. The index returned stays valid because documents are only
        // appended.
        d.sequence = static_cast<int>(plan_.documents.size());
        plan_.documents.push_back(std::move(d));
        return static_cast<int>(plan_.documents.size()) - 1;
    }

    void makeFixedDocuments()
    {
        const int y = plan_.year;
        // The fixed documents are made first, so on their dates they number before anything made
        // later.
        plan_.depreciation.push_back(newDocument(kDepreciation, makeDate(y - 2, 12, 31),
                                                 "Godišnja amortizacija " + std::to_string(y - 2) + ".", kMarko));
        plan_.depreciation.push_back(newDocument(kDepreciation, makeDate(y - 1, 12, 31),
                                                 "Godišnja amortizacija " + std::to_string(y - 1) + ".", kMarko));
        plan_.depreciation.push_back(
            newDocument(kDepreciation, end_, "Amortizacija I-VI " + std::to_string(y) + ".", kMarko));
        // Buildings are revalued every year end, vehicles once.
        int r = newDocument(kRevaluation, makeDate(y - 2, 12, 31),
                            "Revalorizacija objekata " + std::to_string(y - 2) + ".", kMarko);
        // Each coefficient is in thousandths and becomes an item's KOEF through rate3.
        plan_.documents[static_cast<std::size_t>(r)].groups = {GObj};
        plan_.documents[static_cast<std::size_t>(r)].coefficient = 62;
        plan_.revaluation.push_back(r);
        r = newDocument(kRevaluation, makeDate(y - 1, 12, 31), "Revalorizacija " + std::to_string(y - 1) + ".",
                        kMarko);
        plan_.documents[static_cast<std::size_t>(r)].groups = {GObj, GPutv, GTerv};
        plan_.documents[static_cast<std::size_t>(r)].coefficient = 48;
        plan_.revaluation.push_back(r);
    }

    Date randomWorkingDay() { return rng_.pick(workingDays_); }

    // A purchase: several assets of one category from one supplier.
    struct Purchase {
        int supplier = 0;
        bool opening = false;
        Date date{};
        std::vector<int> assets;
    };

    int pickKind(Category c)
    {
        std::vector<int> ids;
        std::vector<double> w;
        const auto& kinds = assetKinds();
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i].category == c) {
                ids.push_back(static_cast<int>(i));
                w.push_back(kinds[i].weight);
            }
        // ids maps the position drawn among the filtered kinds back to an index into assetKinds.
        return ids[rng_.weighted(w)];
    }

    int pickSupplier(Category c)
    {
        std::vector<int> ids;
        for (std::size_t i = 0; i < kSuppliers.size(); ++i)
            if (kSuppliers[i].category == c)
                ids.push_back(static_cast<int>(i));
        return rng_.pick(ids);
    }

    int kindOf(Category c, int subgroupInGroup, int group)
    {
        const auto& kinds = assetKinds();
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i].category == c && kinds[i].group == group && kinds[i].subgroup == subgroupInGroup)
                return static_cast<int>(i);
        // When no kind has exactly this group and subgroup, a weighted kind of the category is
        // drawn instead, which uses one more draw.
        return pickKind(c);
    }

    void makeAcquisitions()
    {
        std::vector<Purchase> purchases;
        int planned = 0;
        // What every company of this kind has had for years: its three buildings,
        // two cars, a truck, a forklift, a CNC machine and a server.
        struct Core {
            Category c;
            int group, subgroup;
            const char* name;
            int location;
        };
        // The cores are planned first and always as opening state; with count_ below nine, only
        // the first count_ of them are made.
        const std::vector<Core> cores = {
            {CatBuildings, GObj, 0, "Poslovna zgrada Sedište, Beograd", 1},
            {CatBuildings, GObj, 1, "Proizvodna hala Pogon Novi Sad", 6},
            {CatBuildings, GObj, 2, "Magacinski objekat Niš", 8},
            {CatCars, GPutv, 0, nullptr, 0},
            {CatCars, GPutv, 0, nullptr, 0},
            {CatTrucks, GTerv, 0, nullptr, 0},
            {CatWarehouse, GMag, 0, nullptr, 0},
            {CatMachines, GMas, 0, nullptr, 0},
            {CatIt, GRac, 3, nullptr, 0},
        };
        for (const Core& c : cores) {
            if (planned >= count_)
                break;
            Purchase p;
            p.supplier = pickSupplier(c.c);
            p.opening = true;
            // planned is the asset's index before renumbering, the index that supplierOf and
            // openingByGroup use.
            p.assets.push_back(planned);
            plan_.assets.emplace_back();
            Asset& a = plan_.assets.back();
            a.kind = kindOf(c.c, c.subgroup, c.group);
            if (c.name) {
                a.name = c.name;
                a.location = c.location;
            }
            ++planned;
            purchases.push_back(std::move(p));
        }
        while (planned < count_) {
            const auto c = static_cast<Category>(rng_.weighted(kCategoryWeights));
            Purchase p;
            p.supplier = pickSupplier(c);
            // 35% of the remaining purchases go into the opening state and get no date of their
            // own.
            p.opening = rng_.chance(0.35);
            int n = 1;
            if (c == CatCars || c == CatTrucks || c == CatBuildings || c == CatMachines) {
                if (rng_.chance(0.3))
                    n = static_cast<int>(rng_.between(2, 3));
            } else {
                // Other categories take an exponential count with mean 3.5, plus one, cut down:
                // unit 0.5 gives 1 + floor(0.693 * 3.5) = 3.
                n = 1 + static_cast<int>(-std::log(1.0 - rng_.unit()) * 3.5);
            }
            // At most 20 per purchase, and never more than the assets still to plan.
            n = std::min({n, 20, count_ - planned});
            for (int i = 0; i < n; ++i) {
                p.assets.push_back(planned + i);
                plan_.assets.emplace_back();
                plan_.assets.back().kind = pickKind(c);
            }
            planned += n;
            if (!p.opening)
                p.date = randomWorkingDay();
            purchases.push_back(std::move(p));
        }

        // Inventory numbers follow the order of acquisition: the opening state
        // first (by group), then the purchases by date.
        std::vector<int> order;
        std::vector<std::vector<int>> openingByGroup(kGroups.size());
        for (std::size_t i = 0; i < purchases.size(); ++i) {
            if (purchases[i].opening) {
                for (int a : purchases[i].assets) {
                    const int kind = plan_.assets[static_cast<std::size_t>(a)].kind;
                    const int group = assetKinds()[static_cast<std::size_t>(kind)].group;
                    openingByGroup[static_cast<std::size_t>(group)].push_back(a);
                }
            } else {
                order.push_back(static_cast<int>(i));
            }
        }
        // The stable sort keeps planning order for purchases of one date, which then becomes their
        // inventory order.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            return dayNumber(purchases[static_cast<std::size_t>(x)].date) <
                   dayNumber(purchases[static_cast<std::size_t>(y)].date);
        });

        std::vector<int> supplierOf(plan_.assets.size());
        for (const auto& p : purchases)
            for (int a : p.assets)
                supplierOf[static_cast<std::size_t>(a)] = p.supplier;

        // The planned assets are renumbered into that order.
        std::vector<Asset> ordered;
        ordered.reserve(plan_.assets.size());
        // At least six digits: 2500 assets give "000001", 1234567 assets give seven digits.
        const int width = std::max(6, static_cast<int>(std::to_string(count_).size()));
        // ordered.size() before the push is the new index, so ib starts at 1 and
        // acquisitionDoc_[i] belongs to ordered[i].
        auto take = [&](int planIndex, int doc) {
            acquisitionDoc_.push_back(doc);
            Asset a = std::move(plan_.assets[static_cast<std::size_t>(planIndex)]);
            a.supplier = supplierOf[static_cast<std::size_t>(planIndex)];
            char buf[32];
            std::snprintf(buf, sizeof buf, "%0*d", width, static_cast<int>(ordered.size()) + 1);
            a.ib = buf;
            a.acquired = plan_.documents[static_cast<std::size_t>(doc)].date;
            a.lastDoc = doc;
            ordered.push_back(std::move(a));
        };
        for (std::size_t g = 0; g < kGroups.size(); ++g) {
            const auto& list = openingByGroup[g];
            // Opening assets of one group are split into documents of at most 1000 items: 2350
            // assets give three documents of 1000, 1000 and 350.
            for (std::size_t from = 0; from < list.size(); from += 1000) {
                const int doc = newDocument(kAcquisition, opening_,
                                            std::string("Početno stanje - ") + kGroups[g].shortName, kMarko);
                for (std::size_t k = from; k < std::min(list.size(), from + 1000); ++k)
                    take(list[k], doc);
            }
        }
        for (int pi : order) {
            const Purchase& p = purchases[static_cast<std::size_t>(pi)];
            char note[40];
            // The invoice note carries the last two digits of the purchase year.
            std::snprintf(note, sizeof note, "Račun br. %d/%02d", static_cast<int>(rng_.between(100, 9999)),
                          yearOf(p.date) % 100);
            const int clerk = rng_.chance(0.6) ? kMarko : kJelena;
            const int doc = newDocument(kAcquisition, p.date, note, clerk);
            for (int a : p.assets)
                take(a, doc);
        }
        // From here on, asset indexes are the final ones; suppliers were read by planning index
        // before the move.
        plan_.assets = std::move(ordered);

        for (auto& a : plan_.assets)
            describe(a, a.acquired == opening_);
    }

    // A town code, a number from 100 to 9999 and two capital letters.
    std::string plate()
    {
        static const std::vector<const char*> towns = {"BG", "NS", "NI", "KG"};
        const char* t = rng_.pick(towns);
        const int num = static_cast<int>(rng_.between(100, 9999));
        const char l1 = static_cast<char>('A' + rng_.between(0, 25));
        const char l2 = static_cast<char>('A' + rng_.between(0, 25));
        char buf[24];
        std::snprintf(buf, sizeof buf, "%s %d-%c%c", t, num, l1, l2);
        return buf;
    }

    std::string serial()
    {
        // 33 characters, so between(0, 32) reaches all of them.
        static const char* alphabet = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789";
        std::string s;
        for (int i = 0; i < 10; ++i)
            s += alphabet[rng_.between(0, 32)];
        return s;
    }

    // The org unit follows the kind's place. An asset with a preset location (the named buildings)
    // takes that location's unit, replacing the one drawn; the draw for office assets is still
    // made.
    std::string placeIn(Asset& a, const AssetKind& k)
    {
        const Place place = k.place;
        static const std::vector<double> officeWeights = {10, 15, 25, 20, 10, 20};
        std::string unit;
        switch (place) {
        case PlaceOffice:
            unit = kOrgUnits[rng_.weighted(officeWeights)].id;
            break;
        case PlaceIt:
            unit = "IT";
            break;
        case PlaceProduction:
            unit = "PROIZ";
            break;
        case PlaceWarehouse:
            unit = rng_.chance(0.8) ? "MAG" : "PROIZ";
            break;
        case PlaceCars:
            unit = rng_.chance(0.35) ? "UPR" : "PROD";
            break;
        case PlaceTrucks:
            unit = "MAG";
            break;
        case PlaceBuilding:
            unit = k.subgroup == 1 ? "PROIZ" : k.subgroup == 2 ? "MAG" : "PROD";
            break;
        }
        // A new location is picked among those of the chosen unit.
        if (a.location == 0) {
            std::vector<int> ids;
            for (const auto& l : kLocations)
                if (unit == l.orgUnit)
                    ids.push_back(l.id);
            a.location = rng_.pick(ids);
        } else {
            for (const auto& l : kLocations)
                if (l.id == a.location)
                    unit = l.orgUnit;
        }
        return unit;
    }

    void describe(Asset& a, bool opening)
    {
        const AssetKind& k = assetKinds()[static_cast<std::size_t>(a.kind)];
        if (a.name.empty()) {
            if (k.place == PlaceBuilding) {
                static const std::vector<const char*> streets = {"Kralja Petra I", "Kneza Miloša", "Vojvode Mišića",
                                                                 "Industrijska", "Cara Dušana", "Nemanjina"};
                const Town& t = kTowns[static_cast<std::size_t>(rng_.between(0, 7))];
                const char* street = rng_.pick(streets);
                const int number = static_cast<int>(rng_.between(1, 120));
                // A building's name is the kind's first name, a town, a street and a house number.
                a.name = std::string(k.names.front()) + " " + t.name + ", " + street + " " + std::to_string(number);
            } else {
                a.name = rng_.pick(k.names);
            }
        }
        a.orgUnit = placeIn(a, k);
        // Production and warehouse assets go to kNikola, RAC and UPR assets to kMarko or kJelena,
        // the rest to any of the three.
        if (a.orgUnit == "PROIZ" || a.orgUnit == "MAG")
            a.responsible = kNikola;
        else if (a.orgUnit == "RAC" || a.orgUnit == "UPR")
            a.responsible = rng_.chance(0.5) ? kMarko : kJelena;
        else
            a.responsible = static_cast<int>(rng_.between(kMarko, kNikola));

        if (k.maxQuantity > 1 && rng_.chance(k.multiChance))
            a.quantity = static_cast<int>(rng_.between(2, k.maxQuantity));

        std::int64_t value = rng_.between(k.minValue, k.maxValue);
        // Values are made to look typed in: 1 234 567 becomes 1 230 000, 45 678 becomes 45 600 and
        // 5 678 becomes 5 670.
        value = value >= 1000000 ? value / 10000 * 10000 : value >= 10000 ? value / 100 * 100 : value / 10 * 10;
        // value is in whole dinars, so it is multiplied by 100 for cents.
        a.unitValue = Money::fromCents(value * 100);
        // Below a million, 30% of values get 1 to 99 para added.
        if (value < 1000000 && rng_.chance(0.3))
            a.unitValue += Money::fromCents(rng_.between(1, 99));

        std::string technical;
        if (k.place == PlaceCars || k.place == PlaceTrucks) {
            technical = "Reg. oznaka " + plate();
        } else if (k.place == PlaceBuilding) {
            const auto area = rng_.between(200, 3000);
            const auto parcel = rng_.between(100, 9999);
            const auto part = rng_.between(1, 30);
            technical = "Površina " + std::to_string(area) + " m2, parcela " + std::to_string(parcel) + "/" +
                        std::to_string(part);
        } else if (!k.technical.empty()) {
            technical = rng_.pick(k.technical);
        }
        // A serial number is added only when a single unit is recorded.
        if (k.serial && a.quantity == 1)
            technical += (technical.empty() ? "" : ", ") + std::string("S/N ") + serial();
        a.technical = technical;

        if (opening) {
            // Taken over with the written-off value reached by the end of the year
            // before the opening state; depreciation counts from the month after
            // purchase (or the month itself when bought on day 1 to 15).
            const long from = dayNumber(makeDate(plan_.year - 2 - k.maxAge, 1, 1));
            const long to = dayNumber(makeDate(plan_.year - 3, 12, 31));
            long d = rng_.between(from, to);
            while (!isWorkingDay(fromDayNumber(d)))
                ++d;
            a.bought = fromDayNumber(d);
            a.note = "Nabavljeno " + formatDate(a.bought) + ".";
            // Bought on day 10 of month 3 in year - 5: (2 * 12) + (12 - 3) + 1 = 34 months by the
            // end of year - 3.
            const int months = (plan_.year - 3 - yearOf(a.bought)) * 12 + (12 - static_cast<int>(monthOf(a.bought))) +
                               (dayOf(a.bought) <= 15 ? 1 : 0);
            const Money total = a.unitValue * a.quantity;
            const int rate = kBookGroups[static_cast<std::size_t>(k.bookGroup)].rate;
            const int taxRate = taxRateOf(kGroups[static_cast<std::size_t>(k.group)].taxGroup);
            // rate is yearly, in hundredths of a percent. A total of 120 000 at rate 1500 over 34
            // months gives 120 000 * 1500 * 34 / 120 000 = 51 000, never more than the total.
            a.writtenOff = std::min(total, total.mulDiv(std::int64_t{rate} * months, 10000 * 12).rounded());
            a.taxWrittenOff = std::min(total, total.mulDiv(std::int64_t{taxRate} * months, 10000 * 12).rounded());
        } else {
            a.bought = a.acquired;
            if (k.serial && rng_.chance(0.3))
                a.note = "Garancija " + std::to_string(rng_.between(1, 3) * 12) + " meseci";
        }
    }

    // Document dates of the movements: a kind's documents fall on a few dates,
    // and each asset's movement takes one of them after its acquisition.
    std::vector<Date> datePool(double expected)
    {
        // One date for about every six expected movements, between 4 and 500 dates. Duplicate
        // draws are dropped, so the pool can be smaller. The pool is sorted for pickDate.
        const int size = std::clamp(static_cast<int>(expected / 6.0), 4, 500);
        std::vector<Date> pool;
        for (int i = 0; i < size; ++i) {
            const Date d = randomWorkingDay();
            if (std::find(pool.begin(), pool.end(), d) == pool.end())
                pool.push_back(d);
        }
        std::sort(pool.begin(), pool.end(), [](const Date& x, const Date& y) { return dayNumber(x) < dayNumber(y); });
        return pool;
    }

    bool pickDate(const std::vector<Date>& pool, long after, Date& out)
    {
        // Finds the first pool date after the given day, then picks any date from there to the
        // end. When none exists the event is dropped, though its draws have already been made.
        auto it = std::upper_bound(pool.begin(), pool.end(), after,
                                   [](long n, const Date& d) { return n < dayNumber(d); });
        if (it == pool.end())
            return false;
        out = *(it + rng_.between(0, (pool.end() - it) - 1));
        return true;
    }

    void makeEvents()
    {
        const double n = static_cast<double>(plan_.assets.size());
        // 1000 assets expect 50 investments, which gives a pool of 8 dates.
        const auto investments = datePool(n * 0.05);
        const auto appraisals = datePool(n * 0.01 + 3);
        const auto disposals = datePool(n * 0.08);
        for (auto& a : plan_.assets) {
            const AssetKind& k = assetKinds()[static_cast<std::size_t>(a.kind)];
            const long start = dayNumber(a.acquired);
            std::vector<Event> ev;
            Event e;
            // Each event's values are drawn before its date is looked up, so the draw sequence
            // does not depend on whether a date is found.
            if (rng_.chance(0.05)) {
                e = Event{};
                e.kind = kInvestment;
                e.factor = rng_.range(0.05, 0.3);
                if (pickDate(investments, start + 30, e.date))
                    ev.push_back(e);
            }
            const double appraisalChance =
                k.place == PlaceBuilding ? 0.35 : (k.place == PlaceCars || k.place == PlaceTrucks) ? 0.05 : 0.007;
            if (rng_.chance(appraisalChance)) {
                e = Event{};
                e.kind = kAppraisal;
                e.factor = rng_.range(0.85, 1.35);
                e.wornOut = rng_.range(0.6, 1.0);
                e.stop = rng_.chance(0.15);
                if (pickDate(appraisals, start + 60, e.date))
                    ev.push_back(e);
            }
            if (a.quantity >= 2 && rng_.chance(0.2)) {
                e = Event{};
                e.kind = kDisposal;
                e.factor = rng_.range(0.1, 0.6);
                if (pickDate(disposals, start + 30, e.date))
                    ev.push_back(e);
            }
            if (k.place != PlaceBuilding && rng_.chance(0.03)) {
                e = Event{};
                e.kind = kDisposal;
                e.full = true;
                if (pickDate(disposals, start + 60, e.date))
                    ev.push_back(e);
            }
            // The stable sort keeps the order investment, appraisal, partial disposal, full
            // disposal for events of one day, and the loop below keeps the first of them.
            std::stable_sort(ev.begin(), ev.end(),
                             [](const Event& x, const Event& y) { return dayNumber(x.date) < dayNumber(y.date); });
            // One movement a day, and nothing after the last unit is gone.
            for (const Event& x : ev) {
                if (!a.events.empty() && a.events.back().date == x.date)
                    continue;
                a.events.push_back(x);
                if (x.full)
                    break;
            }
        }
    }

    // One document for each kind and date, shared by every asset with an event that day. It is
    // made when the card walk first needs it, so its note and clerk draws happen in walk order.
    int documentFor(int kind, Date date)
    {
        const auto key = std::make_pair(kind, dayNumber(date));
        auto it = movementDocs_.find(key);
        if (it != movementDocs_.end())
            return it->second;
        std::string note;
        int clerk = kMarko;
        if (kind == kDisposal) {
            static const std::vector<const char*> notes = {"Rashod po odluci komisije", "Rashod - dotrajalo",
                                                           "Rashod - prodaja", "Rashod - oštećenje"};
            note = rng_.pick(notes);
            clerk = rng_.chance(0.5) ? kJelena : kNikola;
        } else if (kind == kInvestment) {
            static const std::vector<const char*> notes = {"Dodatno ulaganje", "Adaptacija i rekonstrukcija",
                                                           "Nadogradnja opreme", "Generalni remont"};
            note = rng_.pick(notes);
            clerk = rng_.chance(0.5) ? kNikola : kMarko;
        } else {
            static const std::vector<const char*> notes = {"Procena ovlašćenog veštaka", "Procena vrednosti",
                                                           "Procena po odluci uprave"};
            note = rng_.pick(notes);
        }
        const int doc = newDocument(kind, date, note, clerk);
        movementDocs_.emplace(key, doc);
        return doc;
    }

    // The card of every asset, walked in the order the card recomputation reads
    // it (document date, then kind), to know the quantity on hand, the unit value
    // and the entered values of each item. The running values (values before the
    // item, period, depreciation, written-off values) are left to the card
    // recomputation.
    void walkCards()
    {
        struct Step {
            long day;
            int kind;
            int doc;
            const Event* event;
        };
        for (std::size_t ai = 0; ai < plan_.assets.size(); ++ai) {
            Asset& a = plan_.assets[ai];
            const AssetKind& k = assetKinds()[static_cast<std::size_t>(a.kind)];
            const int group = k.group;
            // Book rates are in hundredths of a percent and KOEF takes thousandths: 1500 (15.00%)
            // becomes 15000 (15.000).
            const std::int64_t bookRate = kBookGroups[static_cast<std::size_t>(k.bookGroup)].rate * 10;
            const std::int64_t taxRate = taxRateOf(kGroups[static_cast<std::size_t>(group)].taxGroup) * 10;
            const long start = dayNumber(a.acquired);
            // Day of full disposal. Depreciation and revaluation documents on or after it are left
            // off the card.
            long gone = LONG_MAX;
            for (const Event& e : a.events)
                if (e.full)
                    gone = dayNumber(e.date);

            std::vector<Step> steps;
            steps.push_back({start, kAcquisition, acquisitionDoc_[ai], nullptr});
            for (const Event& e : a.events)
                steps.push_back({dayNumber(e.date), e.kind, -1, &e});
            for (int d : plan_.depreciation) {
                const long day = dayNumber(plan_.documents[static_cast<std::size_t>(d)].date);
                if (start <= day && day < gone)
                    steps.push_back({day, kDepreciation, d, nullptr});
            }
            for (int d : plan_.revaluation) {
                const Document& doc = plan_.documents[static_cast<std::size_t>(d)];
                const long day = dayNumber(doc.date);
                if (start <= day && day < gone &&
                    std::find(doc.groups.begin(), doc.groups.end(), group) != doc.groups.end())
                    steps.push_back({day, kRevaluation, d, nullptr});
            }
            // Same-day steps follow the kind order that the card recomputation reads.
            std::stable_sort(steps.begin(), steps.end(), [](const Step& x, const Step& y) {
                return x.day != y.day ? x.day < y.day : x.kind < y.kind;
            });

            int onHand = a.quantity;
            Money unit = a.unitValue;
            a.disposed = 0;
            for (const Step& s : steps) {
                Item it;
                it.asset = static_cast<int>(ai);
                it.quantity = onHand;
                it.rate = bookRate;
                int doc = s.doc;
                switch (s.kind) {
                case kAcquisition:
                    it.quantity = a.quantity;
                    it.unit = a.unitValue;
                    it.writtenOff = a.writtenOff;
                    it.taxWrittenOff = a.taxWrittenOff;
                    break;
                case kDisposal: {
                    // A disposal with nothing left, or a partial one with a single unit left,
                    // writes no item.
                    if (onHand <= 0 || (!s.event->full && onHand < 2))
                        continue;
                    // With 5 on hand and factor 0.3, lround(1.5) = 2, clamped to 1..4, so 2 are
                    // disposed; a partial disposal always leaves at least one.
                    const int q = s.event->full ? onHand
                                                : std::clamp(static_cast<int>(std::lround(s.event->factor * onHand)),
                                                             1, onHand - 1);
                    it.disposedQuantity = q;
                    onHand -= q;
                    a.disposed += q;
                    if (onHand == 0)
                        unit = Money{};
                    break;
                }
                case kInvestment: {
                    // With unit 80 000 and factor 0.2, 16 000 is added; an investment is never
                    // below 1 000 dinars.
                    const Money add =
                        std::max(Money::fromCents(100000), wholeBelow(amount(unit.toDouble() * s.event->factor), 100));
                    it.investment = add;
                    unit += add;
                    break;
                }
                case kAppraisal: {
                    Money appraised = amount(unit.toDouble() * s.event->factor);
                    // Appraisals of 100 000 dinars and up are rounded down to hundreds, smaller
                    // ones to whole dinars.
                    appraised = wholeBelow(appraised, appraised >= Money::fromCents(10000000) ? 100 : 1);
                    const double years = static_cast<double>(s.day - dayNumber(a.bought)) / 365.25;
                    // bookRate / 100000 is the yearly share: 15000 gives 0.15. After 4 years with
                    // wornOut 0.8 that is 0.48 of the value times the units on hand, capped at
                    // 0.95.
                    const double share =
                        std::min(0.95, static_cast<double>(bookRate) / 100000.0 * years * s.event->wornOut);
                    it.unit = appraised;
                    it.writtenOff = amount(appraised.toDouble() * onHand * share);
                    // An appraisal that stops depreciation writes rate 0.
                    it.rate = s.event->stop ? 0 : bookRate;
                    unit = appraised;
                    break;
                }
                case kDepreciation:
                    it.unit = unit;
                    it.taxRate = taxRate;
                    break;
                case kRevaluation:
                    // A revaluation item writes the document's coefficient as KOEF and leaves the
                    // unit value unchanged.
                    it.rate = plan_.documents[static_cast<std::size_t>(doc)].coefficient;
                    it.taxRate = taxRate;
                    it.previousUnit = unit;
                    it.unit = unit;
                    it.months = 12;
                    break;
                }
                if (doc < 0)
                    doc = documentFor(s.kind, fromDayNumber(s.day));
                plan_.documents[static_cast<std::size_t>(doc)].items.push_back(it);
                a.lastDoc = doc;
                if (s.kind != kRevaluation)
                    a.lastProcessed = fromDayNumber(s.day);
            }
            a.finalUnit = unit;
        }
    }

    void numberDocuments()
    {
        std::vector<int> order(plan_.documents.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        // Numbers run from 1 per kind in date order, ties kept by creation order.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const Document& a = plan_.documents[static_cast<std::size_t>(x)];
            const Document& b = plan_.documents[static_cast<std::size_t>(y)];
            if (a.date != b.date)
                return dayNumber(a.date) < dayNumber(b.date);
            return a.sequence < b.sequence;
        });
        std::map<int, int> next;
        for (int i : order) {
            Document& d = plan_.documents[static_cast<std::size_t>(i)];
            // Fixed documents that no asset reached keep number 0 and are skipped by writePlan.
            if (!d.items.empty())
                d.number = ++next[d.kind];
        }
    }

    Plan& plan_;
    Rng& rng_;
    int count_;
    Date opening_, end_;
    std::vector<long> fixedDays_;
    std::vector<Date> workingDays_;
    std::vector<int> acquisitionDoc_;
    std::map<std::pair<int, long>, int> movementDocs_;
};

// ---- Writing ----

class Progress {
public:
    Progress(const std::function<void(const std::string&)>& log, std::string label, std::size_t total)
        : log_(log), label_(std::move(label)), total_(total), step_(std::max<std::size_t>(5000, (total / 10 + 4999) / 5000 * 5000))
    {
    }
    void tick()
    {
        ++done_;
        if (log_ && (done_ % step_ == 0 || done_ == total_))
            log_(label_ + ": " + std::to_string(done_) + " / " + std::to_string(total_));
    }

private:
    // A reference: the function passed in must outlive the Progress.
    const std::function<void(const std::string&)>& log_;
    std::string label_;
    std::size_t total_;
    std::size_t step_;
    std::size_t done_ = 0;
};

// Commits every few thousand rows; the statements stay prepared across the
// transactions.
class Batch {
public:
    explicit Batch(fb::Attachment& att) : att_(att), tr_(att.start(fb::TxMode::Write)) {}
    fb::Transaction& tr() { return tr_; }
    void row()
    {
        // After kRowsPerCommit rows the transaction is committed and a new one started.
        if (++rows_ >= kRowsPerCommit) {
            tr_.commit();
            tr_ = att_.start(fb::TxMode::Write);
            rows_ = 0;
        }
    }
    void commit() { tr_.commit(); }

private:
    fb::Attachment& att_;
    fb::Transaction tr_;
    int rows_ = 0;
};

int businessYear(fb::Attachment& att, const DemoOptions& options)
{
    // A positive year in the options wins. Next comes the 'godina' parameter, if it parses and
    // lies between 1990 and 2200. Otherwise the current year of the system clock is used.
    if (options.year > 0)
        return options.year;
    auto tr = att.start(fb::TxMode::Read);
    if (auto v = fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'godina'")) {
        if (auto s = fb::toText(*v)) {
            try {
                const int y = std::stoi(*s);
                if (y >= 1990 && y <= 2200)
                    return y;
            } catch (const std::exception&) {
                // Not a number: the year of today stands.
            }
        }
    }
    return static_cast<int>(
        std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())}.year());
}

void writeRegisters(fb::Attachment& att, Rng& rng, int year)
{
    // Every register is written in this one transaction.
    auto tr = att.start(fb::TxMode::Write);

    {
        fb::Statement st(tr, "INSERT INTO AMG (AMGID, NAZIV, STOPA, KONTO, FIKSNA) VALUES (:ID, :N, :S, :K, 1)");
        fb::Statement god(tr, "INSERT INTO AMGGOD (AMGID, GODINA, STOPA) VALUES (:ID, :G, :S)");
        for (const auto& g : kBookGroups) {
            st.set("ID", std::string(g.id)).set("N", std::string(g.name)).set("S", fb::Decimal{g.rate, 2});
            st.set("K", std::string(g.account)).execute();
            // The yearly rate rows cover the three years of the plan.
            for (int y = year - 2; y <= year; ++y)
                god.set("ID", std::string(g.id)).set("G", integer(y)).set("S", fb::Decimal{g.rate, 2}).execute();
        }
    }
    {
        fb::Statement st(tr, "INSERT INTO AMGP (AMGPID, NAZIV, STOPA) VALUES (:ID, :N, :S)");
        for (const auto& g : kTaxGroups)
            st.set("ID", std::string(g.id)).set("N", std::string(g.name)).set("S", fb::Decimal{g.rate, 2}).execute();
    }
    {
        fb::Statement st(tr, "INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA, NGRUPAID, AMGPID, EKSPID, CENAPODIM, "
                             "NIKADPOPUST, PROMET_ZA_POPUST, ROKPLACANJA, WEB_UPDATE) "
                             "VALUES (:ID, :N, 7, :ID, :P, 0, 0, 0, 1, 0, 1)");
        fb::Statement sub(tr, "INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES (:G, :ID, :N)");
        for (std::size_t g = 0; g < kGroups.size(); ++g) {
            // NGRUPAID repeats the group's own id.
            st.set("ID", std::string(kGroups[g].id)).set("N", std::string(kGroups[g].name));
            st.set("P", std::string(kGroups[g].taxGroup)).execute();
            for (std::size_t s = 0; s < kGroups[g].subgroups.size(); ++s)
                sub.set("G", std::string(kGroups[g].id))
                    .set("ID", integer(subgroupId(static_cast<int>(g), static_cast<int>(s))))
                    .set("N", std::string(kGroups[g].subgroups[s]))
                    .execute();
        }
    }
    {
        fb::Statement st(tr, "INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES (:ID, :N)");
        fb::Statement mt(tr, "INSERT INTO MESTOTROSKA (ORGJED, MTID, NAZIV) VALUES (:OJ, :ID, :N)");
        int n = 0;
        for (const auto& o : kOrgUnits) {
            st.set("ID", std::string(o.id)).set("N", std::string(o.name)).execute();
            char id[16];
            // Cost centres are named MT01, MT02, ... in the order of the org units.
            std::snprintf(id, sizeof id, "MT%02d", ++n);
            mt.set("OJ", std::string(o.id)).set("ID", std::string(id)).set("N", std::string(o.name)).execute();
        }
        fb::Statement loc(tr, "INSERT INTO OJ_LOKACIJA (ORGJED, LOKACIJAID, NAZIV) VALUES (:OJ, :ID, :N)");
        for (const auto& l : kLocations)
            loc.set("OJ", std::string(l.orgUnit)).set("ID", integer(l.id)).set("N", std::string(l.name)).execute();
    }
    {
        fb::Statement ok(tr, "INSERT INTO OKRUG (OKRUGID, NAZIV) VALUES (:ID, :N)");
        for (std::size_t i = 0; i < kDistricts.size(); ++i)
            ok.set("ID", integer(static_cast<std::int64_t>(i) + 1)).set("N", std::string(kDistricts[i])).execute();
        fb::Statement st(tr, "INSERT INTO MESTA (MESTOID, NAZIV, OKRUGID) VALUES (:ID, :N, :O)");
        for (const auto& t : kTowns)
            st.set("ID", std::string(t.id)).set("N", std::string(t.name)).set("O", integer(t.district)).execute();
    }
    {
        // :P is bound once and fills both POSTA and MESTOID with the town id.
        fb::Statement st(tr, "INSERT INTO PARTNER (PPID, NAZIV, ADRESA, POSTA, MESTO, MESTOID, TELEFON, EMAIL, "
                             "KONTAKT, MBROJ, SDEL, PIB, PRAVNOLICE, PDVO, DRZAVAID, VALUTA, AKTIVAN, ZAPID) "
                             "VALUES (:ID, :N, :A, :P, :M, :P, :T, :E, :K, :MB, :SD, :PIB, 1, 1, 0, 'RSD', 1, :Z)");
        for (std::size_t i = 0; i < kSuppliers.size(); ++i) {
            const Supplier& s = kSuppliers[i];
            const Town& t = kTowns[static_cast<std::size_t>(s.town)];
            // The draws for each supplier are made in this fixed order.
            const int phoneA = static_cast<int>(rng.between(200, 7999));
            const int phoneB = static_cast<int>(rng.between(100, 999));
            char phone[32];
            std::snprintf(phone, sizeof phone, "%s/%d-%03d", t.areaCode, phoneA, phoneB);
            const std::string first = rng.pick(kFirstNames);
            const std::string last = rng.pick(kLastNames);
            const std::string pib = makePib(rng);
            const std::string mb = makeMb(rng);
            st.set("ID", integer(static_cast<std::int64_t>(i) + 1))
                .set("N", std::string(s.name))
                .set("A", std::string(s.address))
                .set("P", std::string(t.id))
                .set("M", std::string(t.name))
                .set("T", std::string(phone))
                .set("E", std::string("prodaja@") + s.domain)
                .set("K", first + " " + last)
                .set("MB", mb)
                .set("SD", std::string(s.activity))
                .set("PIB", pib)
                .set("Z", integer(rng.chance(0.5) ? kMarko : kJelena))
                .execute();
        }
    }
    {
        const std::string pib = makePib(rng);
        const std::string mb = makeMb(rng);
        // The company's identifiers are drawn after all suppliers, so they depend on how many
        // draws came before.
        fb::Statement(tr, "UPDATE FIRMA SET ADRESA = :A, POSTA = :P, MESTOID = :P, OPSTINA = :O, TELEFON = :T, "
                          "FAX = :F, EMAIL = :E, WWW_ADDRESS = :W, MBROJ = :MB, PIB = :PIB, SDEL = :SD, "
                          "ZIRORACUN = :Z, DRZAVAID = 0")
            .set("A", std::string("Bulevar kralja Aleksandra 73"))
            .set("P", std::string("11000"))
            .set("O", std::string("Zvezdara"))
            .set("T", std::string("011/3820-455"))
            .set("F", std::string("011/3820-456"))
            .set("E", std::string("office@demo-preduzece.example"))
            .set("W", std::string("www.demo-preduzece.example"))
            .set("MB", mb)
            .set("PIB", pib)
            .set("SD", std::string("2562"))
            .set("Z", makeBankAccount("160", rng.between(100000, 9999999)))
            .execute();
    }
    // Numbering of new inventory numbers goes on from the demo's "000001".
    fb::Statement(tr, "UPDATE PARAMETRI SET VREDNOST = '1' WHERE NAZIV = 'newib'").execute();
    tr.commit();
}

void writePlan(fb::Attachment& att, const Plan& plan, const std::function<void(const std::string&)>& log)
{
    // newib_brojnula: the width of the inventory numbers given here.
    {
        auto tr = att.start(fb::TxMode::Write);
        // All inventory numbers share one width, so the first one gives it.
        const std::string width = plan.assets.empty() ? "6" : std::to_string(plan.assets.front().ib.size());
        fb::Statement(tr, "UPDATE PARAMETRI SET VREDNOST = :V WHERE NAZIV = 'newib_brojnula'").set("V", width).execute();
        tr.commit();
    }
    const auto& kinds = assetKinds();

    Batch batch(att);
    {
        // The asset rows carry the state after their cards, except the
        // written-off values and the fully-written-off flag: those come from the
        // card recomputation, which also fills the running values of the items.
        fb::Statement st(batch.tr(),
                         "INSERT INTO OS (IB, NAZIV, NAP, AMG, AMGPID, GRUPAID, PODGRUPA, PPID, DATNAB, NABVRED, "
                         "OTPVRED, P_OTPVRED, KOM, KOMRASHOD, AMORTIZOVAN, RASHODOVAN, VRDOK, BRDOK, DATPROM, TK, "
                         "OJID, LOKACIJAID, ZAPID) VALUES (:IB, :NAZIV, :NAP, :AMG, :AMGP, :G, :PG, :PP, :DN, :NV, "
                         "0, 0, :KOM, :KR, 0, :R, :VD, :BD, :DP, :TK, :OJ, :L, :Z)");
        Progress progress(log, "Osnovna sredstva", plan.assets.size());
        for (const Asset& a : plan.assets) {
            const AssetKind& k = kinds[static_cast<std::size_t>(a.kind)];
            const AssetGroup& g = kGroups[static_cast<std::size_t>(k.group)];
            // The document of the asset's last card item, which now has its number.
            const Document& last = plan.documents[static_cast<std::size_t>(a.lastDoc)];
            st.set("IB", a.ib)
                .set("NAZIV", a.name)
                .set("NAP", text(a.note))
                .set("AMG", std::string(kBookGroups[static_cast<std::size_t>(k.bookGroup)].id))
                .set("AMGP", std::string(g.taxGroup))
                .set("G", std::string(g.id))
                .set("PG", integer(subgroupId(k.group, k.subgroup)))
                .set("PP", integer(a.supplier + 1))
                .set("DN", a.acquired)
                .set("NV", money(a.finalUnit))
                .set("KOM", integer(a.quantity))
                .set("KR", integer(a.disposed))
                .set("R", integer(a.disposed == a.quantity ? 1 : 0))
                .set("VD", integer(last.kind))
                .set("BD", integer(last.number))
                .set("DP", a.lastProcessed)
                .set("TK", text(a.technical))
                .set("OJ", a.orgUnit)
                .set("L", integer(a.location))
                .set("Z", integer(a.responsible))
                .execute();
            batch.row();
            progress.tick();
        }
    }

    std::vector<const Document*> docs;
    for (const auto& d : plan.documents)
        if (!d.items.empty())
            docs.push_back(&d);
    // Headers are written in date, kind and number order.
    std::stable_sort(docs.begin(), docs.end(), [](const Document* a, const Document* b) {
        if (a->date != b->date)
            return dayNumber(a->date) < dayNumber(b->date);
        if (a->kind != b->kind)
            return a->kind < b->kind;
        return a->number < b->number;
    });
    {
        fb::Statement st(batch.tr(), "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, OPIS, ZAPID, FLAG) "
                                     "VALUES (:VD, :BD, :D, :O, :Z, :F)");
        Progress progress(log, "Dokumenti", docs.size());
        for (const Document* d : docs) {
            st.set("VD", integer(d->kind))
                .set("BD", integer(d->number))
                .set("D", d->date)
                .set("O", text(d->note))
                .set("Z", integer(d->clerk))
                .set("F", integer(0))  // earlier years are locked once their cards are recomputed
                .execute();
            batch.row();
            progress.tick();
        }
    }
    {
        std::size_t total = 0;
        for (const Document* d : docs)
            total += d->items.size();
        fb::Statement st(batch.tr(),
                         "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, RASHKOL, ULAGANJE, KOEF, P_KOEF, "
                         "PRNABVRED, NABVRED, OTPVRED, P_OTPVRED, BROJMES, UKSADOTPIS, KONACNI) VALUES (:ID, :VD, "
                         ":BD, :IB, :AMG, :KOL, :RK, :U, :KOEF, :PK, :PN, :NV, :OV, :POV, :BM, 0, 0)");
        Progress progress(log, "Stavke dokumenata", total);
        // Item ids run from 1 in the order written.
        std::int64_t id = 0;
        for (const Document* d : docs) {
            std::vector<const Item*> items;
            for (const auto& it : d->items)
                items.push_back(&it);
            // Items of a document are listed by inventory number.
            std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) { return a->asset < b->asset; });
            for (const Item* it : items) {
                const Asset& a = plan.assets[static_cast<std::size_t>(it->asset)];
                st.set("ID", integer(++id))
                    .set("VD", integer(d->kind))
                    .set("BD", integer(d->number))
                    .set("IB", a.ib)
                    .set("AMG", std::string(kBookGroups[static_cast<std::size_t>(
                                                            kinds[static_cast<std::size_t>(a.kind)].bookGroup)]
                                                .id))
                    .set("KOL", integer(it->quantity))
                    .set("RK", integer(it->disposedQuantity))
                    .set("U", money(it->investment))
                    .set("KOEF", rate3(it->rate))
                    .set("PK", rate3(it->taxRate))
                    .set("PN", money(it->previousUnit))
                    .set("NV", money(it->unit))
                    .set("OV", money(it->writtenOff))
                    .set("POV", money(it->taxWrittenOff))
                    .set("BM", integer(it->months))
                    .execute();
                batch.row();
                progress.tick();
            }
        }
    }
    // Commits whatever is left after the last full batch.
    batch.commit();
}

// Header totals as the server sums them from the items; those of the kinds
// whose totals come from running values stay 0 until the cards are recomputed.
void sumDocuments(fb::Attachment& att, const std::function<void(const std::string&)>& log)
{
    if (log)
        log("Sabiranje dokumenata...");
    // Runs PRESABERIDOKUMENT for every header in the database, the tax documents excepted, since
    // they are written only afterwards.
    att.executeImmediate("EXECUTE BLOCK AS DECLARE V SMALLINT; DECLARE B INTEGER; BEGIN "
                         "FOR SELECT VRDOK, BRDOK FROM OSDOK INTO :V, :B DO "
                         "EXECUTE PROCEDURE PRESABERIDOKUMENT(:V, :B); END",
                         fb::TxMode::Write);
}

// One tax depreciation document a year, at the dates of the book
// depreciation, its lines computed as the client computes them. Returns how
// many were written.
int writeTaxDocuments(fb::Attachment& att, int year, const std::function<void(const std::string&)>& log)
{
    if (log)
        log("Poreska amortizacija...");
    const struct {
        Date date;
        std::string note;
    } docs[] = {
        {makeDate(year - 2, 12, 31), "Poreska amortizacija " + std::to_string(year - 2) + "."},
        {makeDate(year - 1, 12, 31), "Poreska amortizacija " + std::to_string(year - 1) + "."},
        {makeDate(year, 6, 30), "Poreska amort. I-VI " + std::to_string(year) + "."},
    };
    {
        fb::Transaction tr(att, fb::TxMode::Write);
        // All three headers are written and committed before any lines are computed.
        fb::Statement st(tr, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, OPIS, ZAPID, FLAG) VALUES (:VD, :BD, :D, :O, :Z, 0)");
        std::int64_t number = 0;
        for (const auto& d : docs)
            st.set("VD", integer(kTaxDepreciation))
                .set("BD", integer(++number))
                .set("D", d.date)
                .set("O", text(d.note))
                .set("Z", integer(kMarko))
                .execute();
        tr.commit();
    }
    // In date order: each takes its opening balance from the one before.
    for (int number = 1; number <= static_cast<int>(std::size(docs)); ++number) {
        // A failed computation throws with the computation's message, or with a stock text when
        // the message is empty.
        const auto r = assets::computeTaxDepreciation(att, number, assets::PeriodMode::Months);
        if (!r.ok())
            throw std::runtime_error("Poreska amortizacija " + std::to_string(number) + ": " +
                                     (r.message.isEmpty() ? std::string("nije izracunata") : r.message.toStdString()));
    }
    return static_cast<int>(std::size(docs));
}

}  // namespace

const std::vector<DemoLogin>& demoLogins()
{
    return kDemoLogins;
}

void populateDemo(Installation& inst, const AliasInfo& alias, const DemoOptions& options,
                  const std::function<void(const std::string&)>& log)
{
    const auto say = [&](const std::string& s) {
        if (log)
            log(s);
    };
    Rng rng(options.seed);

    say("Zaposleni i prijave...");
    static const char* const units[] = {"RAC", "RAC", "PROIZ"};
    static const char* const mails[] = {"marko.petrovic", "jelena.jovanovic", "nikola.nikolic"};
    for (std::size_t i = 0; i < kDemoLogins.size(); ++i) {
        const DemoLogin& l = kDemoLogins[i];
        // Each login becomes a person with the id of its position plus one, its unit and its
        // e-mail.
        inst.addPerson(Person{static_cast<int>(i) + 1, l.name, l.login, l.login, l.password, units[i],
                              std::string(mails[i]) + "@demo-preduzece.example", 0});
    }
    inst.addPerson(Person{kRightsGroup, "Knjigovodstvo", "", "", "", "RAC", "", 1});

    auto att = inst.attachWork(alias);
    const int year = businessYear(att, options);
    {
        auto tr = att.start(fb::TxMode::Write);
        // Passes kRightsGroup to POSLEDNJI_PODIGNI under 'zapid'.
        fb::Statement(tr, "EXECUTE PROCEDURE POSLEDNJI_PODIGNI('zapid', :ID)").set("ID", integer(kRightsGroup)).execute();
        tr.commit();
    }

    say("Sifarnici, organizacija i poslovni partneri...");
    writeRegisters(att, rng, year);

    say("Priprema podataka za " + std::to_string(options.assets) + " osnovnih sredstava...");
    Plan plan;
    plan.year = year;
    // At least one asset is planned, even when the options ask for none.
    Planner(plan, rng, std::max(1, options.assets)).run();
    writePlan(att, plan, log);
    if (options.recomputeCards) {
        say("Sredjivanje kartica...");
        // Nothing in a freshly written demo can make a card invalid; a failure is an error of the demo itself.
        struct Failing : assets::RecomputeMessages {
            void error(const QString& text) override { throw std::runtime_error(text.toStdString()); }
            void warning(const QString& text) override { throw std::runtime_error(text.toStdString()); }
        } messages;
        assets::recomputeAllCards(att, assets::PeriodMode::Months, messages);
    }
    // The sums come after the recomputation, so headers whose totals use running values are filled
    // when cards were recomputed.
    sumDocuments(att, log);
    // Tax documents come after the book cards and the sums.
    const int taxDocuments = writeTaxDocuments(att, year, log);
    if (options.recomputeCards) {
        // The documents of earlier years are closed, as a company that has used the program would have them;
        // locked only now, since a locked item is never rewritten by a recomputation.
        fb::Transaction tr(att, fb::TxMode::Write);
        fb::Statement(tr, "UPDATE OSDOK SET FLAG = 1 WHERE DATUM < :D").set("D", makeDate(year, 1, 1)).execute();
        tr.commit();
    }

    // The document count includes the tax depreciation documents, which have no items in the plan.
    std::size_t docs = static_cast<std::size_t>(taxDocuments), items = 0;
    for (const auto& d : plan.documents)
        if (!d.items.empty()) {
            ++docs;
            items += d.items.size();
        }
    say("Demo podaci: " + std::to_string(plan.assets.size()) + " osnovnih sredstava, " + std::to_string(docs) +
        " dokumenata, " + std::to_string(items) + " stavki (" + std::to_string(year - 2) + "-" +
        std::to_string(year) + ").");
}

}  // namespace os::admin
