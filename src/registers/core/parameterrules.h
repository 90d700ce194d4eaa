#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "db/dbcontext.h"

// What the parameters window knows about a parameter by its name: which
// editor its value cell takes, its option list, how a value is shown and
// stored back, and the checks before the parameters are saved. Reading and
// writing PARAMETRI and the workstation-only values is here too, so that the
// window only shows.

namespace os::registers {

enum class EditorKind {
    Text,
    Date,         // "danas"
    Options,      // a drop-down of the name's option list
    Folder,       // folder chooser
    File,         // file-open dialog
    FieldChoice,  // "qr_dekl_2": the field-choice menu
    WholeNumber,  // zero or more
    Decimal,
    Year,         // "godina": only user 0 edits it
    Password,     // masked, set through the password dialog
};

// The first rule that matches the name wins (table in parameterrules.cpp).
EditorKind editorKind(const QString& name);
// Check-box parameters get a check box in their value cell.
bool isCheckBoxParameter(const QString& name);

// The group that holds per-workstation values, kept in the settings store.
inline constexpr int kWorkstationGroup = 9;
// The captions of the group list; the index is the GRUPAID it selects.
const QStringList& parameterGroupCaptions();

// Where an option list's rows come from beyond its fixed options.
struct OptionQuery {
    QString sql;       // value in the first column, text in the second
    bool config = false;  // the configuration database instead of the working one
};

// The fixed options of a name ("[value] text") and its query, if any; an
// unknown name has neither.
QStringList fixedOptions(const QString& name);
std::optional<OptionQuery> optionQuery(const QString& name);
// NapuniCombo: the fixed options followed by the query's rows; a query that
// fails adds nothing.
QStringList optionList(db::DbContext& cx, const QString& name);

// VrednostUCombu: the first option that starts with "[" value "] ", else the
// bare value.
QString displayForm(const QStringList& options, const QString& stored);
// VrednostUTabeli: the text between "[" and the first "] ", trimmed, when the
// text starts with "[" and holds "] "; otherwise the text unchanged.
QString storedForm(const QString& shown);

// The field choice of "qr_dekl_2".
const QStringList& declarationFields();
// Whether the text names the field as one of its ";"-separated names.
bool hasField(const QString& text, const QString& field);
struct FieldToggle {
    QString text;
    QString error;  // not empty: refused, text unchanged
};
// Removes the field when named, else appends it with its ";".
FieldToggle toggleField(const QString& text, const QString& field);

// The checks before saving. storedValue gives the stored form of a parameter
// shown in the grid, nullopt for one that is not shown (then its check is
// skipped). Returns the first failure's message.
std::optional<QString> checkParameters(const std::function<std::optional<QString>(const QString&)>& storedValue);

// One row of PARAMETRI as the window shows it.
struct ParameterRow {
    QString name;         // NAZIV, trimmed
    QString value;        // VREDNOST (for group 9 the workstation's value)
    QString type;         // TIP
    QString description;  // OPIS, trimmed
    QString order;        // MODUL_<module>
    int group = 0;        // GRUPAID
    QString databaseValue;  // VREDNOST as the database holds it
};

// Which rows the grid shows.
struct ParameterSelection {
    int module = 2;
    int group = 0;            // 0 all, else the GRUPAID
    bool customerGroup = false;  // the company-name item: GRUPAID = -customer
    int customer = 0;
    QString filter;           // part of the name, description or value
};

// The settings-store key of the per-workstation values of a module.
QString workstationKey(int module);

// Reads the rows (ordered by the module column, then the description). Group
// 9 values come from the settings store; one seen for the first time there
// is copied into it from the database. Throws on a database error.
std::vector<ParameterRow> loadParameters(db::DbContext& cx, const ParameterSelection& selection);

// One value to write back.
struct ParameterChange {
    QString name;
    QString value;  // the stored form
    QString order;  // the module column's text
    int group = 0;
};

struct SaveOutcome {
    bool ok = false;
    QString error;  // why not (the check's message or the database's text)
};

// Runs the checks on the given rows (only those), then writes the database
// rows in one transaction and the group 9 values into the settings store.
// Nothing is written when a check fails or the transaction fails.
SaveOutcome saveParameters(db::DbContext& cx, int module, const std::vector<ParameterChange>& changes);

// Parameters the client reads each time it uses them: a change takes effect
// in running clients without a restart. Others read once at login ("godina")
// need the user to log in again.
bool needsNewLogin(const QString& name);

}  // namespace os::registers
