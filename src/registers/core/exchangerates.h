#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "db/dbcontext.h"
#include "fb/value.h"

// The central bank's daily rate lists, fetched through the support company's
// web service, and the rate rules of the currency register.

namespace os::registers {

// One currency of a downloaded list, as the service writes it.
struct DownloadedRate {
    QString numericCode;   // CurrencyCodeNumChar
    QString code;          // CurrencyCodeAlfaChar
    QString unit;          // Unit
    QString buying;        // BuyingRate
    QString selling;       // SellingRate
    QString middle;        // MiddleRate
    QString countryEng;    // CountryNameEng
    QString countrySerLat; // CountryNameSerLat
};

// List types of the buttons: 1 foreign currency, 2 cash, 3 middle rate.
inline constexpr int kRateListForeign = 1;
inline constexpr int kRateListCash = 2;
inline constexpr int kRateListMiddle = 3;
inline constexpr int kRateReadTimeoutMs = 5000;

// The request address under the service's root ("korvel_api_root").
QString rateListUrl(const QString& root, int listType);

struct RateAnswer {
    std::vector<DownloadedRate> rates;
    QString error;  // not empty: what to show after "Greska: "
    bool ok() const { return error.isEmpty(); }
};

// Reads the service's answer: an object with "Error" and "Result", the
// result a JSON text holding the array "ExchangeRate". A service error, a
// malformed answer and an empty list are errors.
RateAnswer parseRateAnswer(const QByteArray& body);

// Fetches the list from the service (HTTPS, read time-out 5 s) and reads it;
// a failed request is an error naming the reason.
RateAnswer fetchRates(const QString& root, int listType);

// The text shown before storing (heading, then one line per currency).
QString rateReport(int listType, const std::vector<DownloadedRate>& rates);
// The question after the report, empty for the cash list (never stored).
QString rateQuestion(int listType);

struct RateStoreOutcome {
    int count = 0;   // currencies stored
    QString error;   // not empty: nothing was stored
};

// Stores the selling (list 1) or middle (list 3) rate of every listed
// currency that the register has, dated `date`: the row of that date is
// updated, else a new one is added. All in one transaction.
RateStoreOutcome storeRates(db::DbContext& cx, int listType, const std::vector<DownloadedRate>& rates,
                            const fb::Date& date, int branch);

// "Azuriran kurs N valuta" / "valute".
QString ratesStoredMessage(int count);

// Before posting a rate: an empty or zero second and third rate take the rate.
struct RateRow {
    std::optional<fb::Decimal> kurs, kursZaUvoz, kurs3;
};
void completeRate(RateRow& row);

// Whether a row of a branch may be changed from the current branch.
bool belongsToBranch(int rowBranch, int currentBranch);

}  // namespace os::registers
