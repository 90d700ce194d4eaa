#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "assets/core/cardwalk.h"
#include "base/money.h"
#include "fb/attachment.h"
#include "fb/value.h"

namespace os::assets {

// The user-visible texts of the tax depreciation computation.
namespace taxText {
inline const QString kCommand = QStringLiteral("Dodaj poreske grupe i izracunaj vrednosti");
inline const QString kAskReplace = QStringLiteral(
    "Sigurno zelite da dodate i izracunate stavke poreske amortizacije?\r\n"
    "Pocetni saldo grupe koji ne daje prethodni dokument ostaje onakav kakav je unet.");
inline const QString kWriteFailed = QStringLiteral("Greska pri azuriranju podataka");
}  // namespace taxText

// One line of a tax depreciation document (OS_AMORT_P), one per tax group.
struct TaxLine {
    std::string AMGPID;
    Money POCSTA;
    Money NABAVKA;
    Money OTPIS;
    fb::Decimal STOPA{0, 2};  // yearly rate in percent
    Money AMORTIZACIJA;

    // "Neotpisana vred." and "Sadasnja vred." of the line.
    Money neotpisanaVred() const { return POCSTA + NABAVKA - OTPIS; }
    Money sadasnjaVred() const { return neotpisanaVred() - AMORTIZACIJA; }

    friend bool operator==(const TaxLine&, const TaxLine&) = default;
};

// An item of the year up to the document date, of an asset of the group:
// an acquisition (200), a disposal (203) or an investment (204). Other kinds
// count nothing.
struct TaxMovement {
    int VRDOK = 0;
    int KOL = 0;
    Money NABVRED;   // unit value on an acquisition
    Money ULAGANJE;  // per unit on an investment
    Money RASHNAB;   // disposed units' acquisition value
};

// An asset of the group acquired (OS.DATNAB) from 1 January of the
// document's year up to the document date.
struct TaxAcquisition {
    fb::Date DATNAB{};
    int KOM = 0;
    Money NABVRED;  // one unit
};

// What one group's line is computed from.
struct TaxGroupInput {
    std::string AMGPID;
    fb::Decimal STOPA{0, 2};
    std::optional<TaxLine> previous;  // the group's line in the previous tax document
    std::vector<TaxMovement> movements;
    std::vector<TaxAcquisition> acquisitions;
    // The previous document is of the same year: it shares this document's
    // opening balance instead of handing on its closing one.
    bool previousSameYear = false;
    // POCSTA already on this document's line of the group (typed in), kept
    // when no previous document gives the opening balance.
    std::optional<Money> current;
};

// DANA of an acquisition for a document dated `date`: month boundaries
// between the two dates, or days counting both ends.
int taxPeriod(fb::Date datnab, fb::Date date, PeriodMode mode);

// R(DANA x KOM x NABVRED x rate / 100 / 12), or / 365 by days; rounded once
// from the exact value.
Money acquisitionTaxDepreciation(const TaxAcquisition& a, const fb::Decimal& rate, fb::Date date, PeriodMode mode);

// The opening balance's part of a line's depreciation, for the year up to
// `date`: R(max(0, POCSTA - OTPIS) x STOPA / 100 x F), F = month / 12 by
// months, (days since 1 January, both counted) / 365 by days, at most 1.
Money openingTaxDepreciation(Money pocsta, Money otpis, const fb::Decimal& rate, fb::Date date, PeriodMode mode);

// POCSTA := the previous line's POCSTA + NABAVKA - OTPIS - AMORTIZACIJA, or
// its POCSTA when the previous document is of the same year, or the line's
// current POCSTA when there is no previous line;
// NABAVKA := acquisitions KOL x NABVRED plus investments ULAGANJE x KOL;
// OTPIS := disposals RASHNAB;
// AMORTIZACIJA := openingTaxDepreciation plus the depreciation of the
// year's acquisitions.
//
// Throws std::overflow_error when an amount leaves the fixed-point range.
TaxLine computeTaxLine(const TaxGroupInput& group, fb::Date date, PeriodMode mode);

// AMORTIZACIJA of group `amgpid`'s line on a document dated `date` after
// POCSTA or OTPIS were typed: the same formula as computeTaxLine, the
// acquisitions read from OS. Throws fb::Error or std::overflow_error.
Money taxLineDepreciation(fb::Attachment& work, const std::string& amgpid, Money pocsta, Money otpis,
                          const fb::Decimal& rate, fb::Date date, PeriodMode mode);

// Header totals of the lines: DUGUJE the undepreciated value, POTRAZUJE the
// depreciation, PRETPOT the present value.
struct TaxTotals {
    Money DUGUJE;
    Money POTRAZUJE;
    Money PRETPOT;
    friend bool operator==(const TaxTotals&, const TaxTotals&) = default;
};
TaxTotals taxTotals(const std::vector<TaxLine>& lines);

enum class TaxStatus {
    Done,        // the lines were replaced and the header totals refreshed
    NoDocument,  // no tax depreciation document of that number
    Locked,      // the document is locked (FLAG 1); nothing written
    NoDate,      // the header has no date; nothing written
    Failed,      // a read or a write failed; nothing written (message)
};

struct TaxResult {
    TaxStatus status = TaxStatus::Done;
    QString message;              // the text to show for Failed
    std::vector<TaxLine> lines;   // the lines stored, by AMGPID
    TaxTotals totals;             // the header totals as stored
    bool ok() const { return status == TaxStatus::Done; }
};

// Whether the document already has lines: the caller then asks
// taxText::kAskReplace before computing.
bool taxDocumentHasLines(fb::Attachment& work, int brdok);

// "Dodaj poreske grupe i izracunaj vrednosti" for tax depreciation document
// 209/brdok: replaces its lines by one line per tax group and refreshes the
// header totals (PRESABERIOSDOKUMENT), all in one write transaction.
TaxResult computeTaxDepreciation(fb::Attachment& work, int brdok, PeriodMode mode);

}  // namespace os::assets
