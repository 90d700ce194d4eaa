#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "db/dbcontext.h"

// The company register of the central bank, read through the support
// company's web service: one entry per bank account of a firm, taken into a
// partner's row, its place, municipality, accounts and founding date.

namespace os::registers {

inline constexpr int kCompanyRegisterTimeoutMs = 5000;

// One entry of "CompanyAccountOrigin".
struct CompanyAccountOrigin {
    QString companyName, nationalIdentificationNumber, taxIdentificationNumber, address, city, municipalityCode,
        municipalityName, activityCode, activityName, initializationDate, account, bankName, bankCode;
};

// A registration number (MBROJ) goes into the address only as 8 digits.
bool isRegistrationNumber(const QString& mbroj);
// The request address under the service's root; nothing for a number that
// is not a registration number.
std::optional<QString> companyRegisterUrl(const QString& root, const QString& mbroj);

struct CompanyAnswer {
    // The firm's entries without those of "COV " names, in the service's order.
    std::vector<CompanyAccountOrigin> entries;
    QString error;          // not empty: "Greska: ..." to show as an error
    bool notFound = false;  // the firm is not in the register: a warning
    bool ok() const { return error.isEmpty() && !notFound; }
};
inline const QString kCompanyNotFound =
    QStringLiteral("Ups!\r\nIzgleda da uneti maticni broj ne postoji u evidenciji NBS.");

// Reads the service's answer: an object with "Error" and "Result", the
// result a text holding "CompanyAccountOrigin" as an array or one object.
CompanyAnswer parseCompanyAnswer(const QByteArray& body);

// Fetches and reads (HTTPS, read time-out 5 s); a failed request is an error.
CompanyAnswer fetchCompany(const QString& root, const QString& mbroj);

// The question shown before anything is stored: the firm block of the last
// entry, one line per account, and "Zapamtiti prikazane podatke?".
QString companyQuestion(const std::vector<CompanyAccountOrigin>& entries);

struct CompanyImportOutcome {
    QString error;          // not empty: nothing was stored
    QString placeId;
    int municipalityId = 0;
    int accountsAdded = 0;
    bool placesChanged = false, municipalitiesChanged = false, banksChanged = false;
};

// Stores the answer for partner ppid in one transaction: its place (asking
// through `ask` before taking a place found only by the municipality code),
// municipality, name for print, PIB, address and activity, the accounts it
// does not have yet (new banks as needed) and the founding date. Needs the
// right to change partners.
CompanyImportOutcome importCompany(db::DbContext& cx, std::int64_t ppid, const QString& naziv,
                                   const std::vector<CompanyAccountOrigin>& entries,
                                   const std::function<bool(const QString& question)>& ask);

}  // namespace os::registers
