#pragma once

#include <QString>

namespace os::base {

// What checkPersonalNumber answers.
inline const QString kPersonalNumberValid = QStringLiteral("-1");
inline const QString kPersonalNumberLength = QStringLiteral("GREŠKA: dužina različita od 13!");
inline const QString kPersonalNumberDate = QStringLiteral("GREŠKA: podatak o datumu neispravan!");
inline const QString kPersonalNumberMonth = QStringLiteral("GREŠKA: podatak o mesecu neispravan!");
inline const QString kPersonalNumberYear = QStringLiteral("GREŠKA: podatak o godini neispravan!");
inline const QString kPersonalNumberCheck = QStringLiteral("GREŠKA: neispravan kontrolni broj ili datum!");

// A syntactically valid address: atoms or quoted strings separated by single
// dots, "@", then at least two dot-separated domain labels of letters and
// digits, "-" only inside a label.
bool isValidEmail(const QString& address);

// Tax number (PIB): at least nine characters after trimming; the first
// eight digits and the ninth their ISO 7064 MOD 11,10 check digit.
bool checkTaxNumber(const QString& text);

// Personal number (JMBG): kPersonalNumberValid, or one of the messages
// above. A non-digit among the date digits (1-7) gives the date message,
// among the others the check-digit message. currentYear 0 means this year.
QString checkPersonalNumber(const QString& text, int currentYear = 0);

}  // namespace os::base
