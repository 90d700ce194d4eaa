#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

class QObject;

namespace os::db {
struct DbContext;
class SqlDataset;
}

// What the list and edit forms need from their surroundings: the database
// context and the three-way question before unsaved changes are lost.

namespace os::forms {

// The context of the running program's data module; nullptr when there is
// no data module (the forms then skip every rights and branch check).
db::DbContext* formContext();

enum class SaveAnswer { Yes, No, Cancel };

// Asks "Yes/No/Cancel" with a message box, or through the installed
// answerer (batch runs and tests answer without a window).
SaveAnswer askYesNoCancel(QWidget* parent, const QString& text);
using YesNoCancelAnswerer = std::function<SaveAnswer(const QString& text)>;
// Returns the previous answerer; an empty one restores the message box.
YesNoCancelAnswerer installYesNoCancelAnswerer(YesNoCancelAnswerer answerer);

// CheckBranchUpdate for the object: true when the branch may change it
// (always without a data module).
bool formBranchAllows(int object, bool showMessage);
// The logged-in user's right on an object, silently or with the refusal
// message; always granted without a data module.
bool formHasRight(int object, char letter);
bool formCheckRight(int object, char letter, const QString& message);
// The rows the dataset's statement selects with its parameters, counted by
// the server; throws when the statement cannot be counted.
std::int64_t countStatementRows(db::SqlDataset& dataset);
// A parameter of the working database as text; empty when it is not set
// or there is no data module.
QString formParameterText(const char* name);

// A dataset on the working database that reads through its read
// transaction and posts through its write transaction, committed after each
// change (the record queries of the edit forms, the lists' queries).
// Without a connected working database it stays unbound: nullptr.
db::SqlDataset* makeWorkDataset(QObject* parent);
// The same on the configuration database.
db::SqlDataset* makeConfigDataset(QObject* parent);

// The program's folder (filters and other per-workstation files live below it).
QString programFolder();

}  // namespace os::forms
