#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/core/cardwalk.h"
#include "fb/attachment.h"

namespace os::assets {

// The user stopped the carry-over; the caller throws the new database away.
class NewYearStopped : public std::runtime_error {
public:
    NewYearStopped() : std::runtime_error("Prenos je prekinut.") {}
};

// How an asset stood at the end of a year, as its card walk leaves it.
struct YearEndState {
    bool onHand = false;
    int quantity = 0;          // Q, units on hand
    Money NABVRED;             // one unit
    Money OTPVRED;             // all units on hand
    Money P_OTPVRED;
    fb::Date DATNAB{};         // acquisition date of the card
    fb::Date lastDate{};       // date of the last item the walk processed
    int lastKind = kind::kAcquisition;
    bool stopped = false;      // an appraisal with rate 0 stopped depreciation
    fb::Decimal acquisitionRate{0, 3};  // KOEF of the acquisition item
};

// The state after walking `items` (any order; items after the year end must
// already be left out). A card that cannot be walked gives the stored row's
// values with an appraisal as the last kind.
YearEndState yearEndState(const std::vector<CardItem>& items, const AssetRow& stored, PeriodMode mode,
                          bool* walkFailed = nullptr);

// The opening card that continues `s` exactly: an acquisition on the real
// acquisition date with the year-end values, and, when the walk's last item
// was not that acquisition, a closing item on the last date that changes no
// value but leaves the same last kind for the period rules (a depreciation
// at rate 0), or an appraisal carrying the stopped flag. `rate` is the rate
// an appraisal that does not stop keeps (never 0).
std::vector<CardItem> openingCard(const YearEndState& s, const fb::Decimal& rate);

// Writes opening cards in the caller's transaction: the documents of each
// kind and date (made locked on first use, numbered after the kind's highest
// number) and the items, keyed after the highest OSKARTID.
class OpeningCardWriter {
public:
    explicit OpeningCardWriter(fb::Transaction& tr);
    ~OpeningCardWriter();
    OpeningCardWriter(const OpeningCardWriter&) = delete;
    OpeningCardWriter& operator=(const OpeningCardWriter&) = delete;

    // The opening card of `s` as "Sredi karticu" leaves it: its asset row
    // is what OS gets (insert it before writeItems).
    CardWalkResult card(const YearEndState& s, const fb::Decimal& rate, PeriodMode mode);
    void writeItems(const std::string& ib, const std::string& amg, const CardWalkResult& walked);
    int documentFor(int kind, fb::Date date);
    int documents() const { return documents_; }
    // Locks the opening documents, after their last item: the server's rules
    // take no item into a locked document from a person's own account.
    void lockDocuments();

private:
    struct Statements;
    std::unique_ptr<Statements> st_;
    int documents_ = 0;
};

struct NewYearSummary {
    int assets = 0;          // opening cards written
    int skipped = 0;         // assets no longer on hand
    int brokenCards = 0;     // carried with the stored values
    int documents = 0;       // opening documents
    int taxGroups = 0;       // opening balances of tax groups
    std::vector<std::string> tables;  // registers copied
};

// Text of the opening documents' description.
inline constexpr const char* kOpeningText = "Pocetno stanje";

// Fills `next` (a new, empty working database of the same schema) from
// `previous`, the working database of year `year` - 1, which is only read:
// the registers, every asset on hand at the end of the old year with its
// opening card, and the tax groups' closing balances as an opening tax
// document. Everything is one transaction on `next`. `step(done, total)`
// is called per asset; false stops (NewYearStopped, nothing committed).
NewYearSummary carryIntoNewYear(fb::Attachment& previous, fb::Attachment& next, int year,
                                const std::function<bool(int, int)>& step = {});

}  // namespace os::assets
