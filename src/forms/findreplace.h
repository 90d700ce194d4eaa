#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace os::db {
class Dataset;
}

// Rewriting one text field over all shown rows of a list: find and replace,
// upper case, lower case, removing spaces.

namespace os::forms {

enum class FindReplaceOperation { Replace = 0, ToUpper = 1, ToLower = 2, RemoveSpaces = 3 };

struct FindReplaceOptions {
    FindReplaceOperation operation = FindReplaceOperation::Replace;
    QString find;
    QString replacement;
    // "Osetljivo na veličinu slova": both the test and the replacement.
    bool caseSensitive = false;
    // "Samo reč": only whole words (not inside a longer word), at the start
    // and end of the text as well as between other characters.
    bool wordOnly = false;
};

// The operations as "Sta radim" offers them, in enum order.
QStringList findReplaceOperationNames();

// The text after the operation, or nullopt when it does not change it.
std::optional<QString> findReplaceText(const QString& text, const FindReplaceOptions& options);

// Fields the window offers: tag 1 and a text type.
QStringList replaceableFields(const db::Dataset& dataset);

// "Da li zelite zamenu teksta: "x" tekstom "y" u polju: F prikazanih podataka?"
QString findReplaceQuestion(const FindReplaceOptions& options, const QString& fieldName);
// The progress text made of the question ("Zamena ...!", at most 255 characters).
QString findReplaceProgressText(const QString& question);

// Runs the operation on field over every row of dataset (all rows read
// first), from the first row on, posting each changed row. Shows the
// progress window, lets pending events run between rows and stops when Stop
// was pressed. Returns the number of changed rows; a failing post is passed
// on after the progress window is hidden (the row stays in edit).
int runFindReplace(db::Dataset& dataset, const QString& field, const FindReplaceOptions& options);

}  // namespace os::forms
