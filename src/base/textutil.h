#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemModel;

namespace os::base {

// Text with fill put in front (padLeft) or behind (padRight) as many times as
// needed for at least `length` characters; an empty fill changes nothing.
QString padLeft(const QString& text, const QString& fill, int length);
QString padRight(const QString& text, const QString& fill, int length);

// Non-empty and only the digits 0-9.
bool isAllDigits(const QString& text);

// "160-0000000012345-67" -> "160-12345-67": split at the first two "-",
// leading zeros dropped from the first two parts, empty parts left out.
// A text without "-" comes back unchanged.
QString normalizeAccountNumber(const QString& text);

// "2024-03-15" (any separators) -> "15.03.2024". A text shorter than ten
// characters comes back unchanged.
QString isoDateToLocal(const QString& text);

// Every listed character removed; with spacesToUnderscore each space then
// becomes "_" (file names made from titles).
QString cleanFileName(const QString& text, const QString& characters, bool spacesToUnderscore);
QString removeChars(const QString& text, const QString& characters);

// needle occurs in text, compared in upper case.
bool textContains(const QString& needle, const QString& text);

// exact: an item equals text; otherwise: a non-empty item occurs in text.
bool listContains(const QString& text, const QStringList& list, bool exact);
int listIndexOf(const QString& text, const QStringList& list, bool exact);

// The trimmed, non-empty items of a list of e-mail addresses separated by
// ";" or ",".
QStringList splitAddressList(const QString& text);

// Rows of the column whose check state is Checked (a check list).
int countMarkedItems(const QAbstractItemModel& model, int column = 0);

}  // namespace os::base
