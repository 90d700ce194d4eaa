#pragma once

// The report settings file ("tcr"): one line per filter control of a window,
// "name@visible@value", written from the controls and applied back to them
// by name. Lookup boxes (combo boxes whose entries carry a key) store the key;
// a value that is no longer in its list, or does not convert, is skipped.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace os::forms {

// Appends the lines of every control inside the container (its direct
// children in order, containers walked; the toolbar "barDugmici" skipped).
QStringList& CollectFilterValues(QWidget* container, QStringList& lines);

// How a lookup box's value was written: its key, or (the list windows'
// files of old, kept in the program's folder) the index of its entry.
enum class LookupValue { Key, Index };

// Applies lines to the window's controls, firing the change handlers of
// combo boxes and check boxes so that dependent lists follow. An empty date
// of a date-range frame empties that date.
void ApplyFilterValues(QWidget* window, const QStringList& lines, LookupValue lookups = LookupValue::Key);

// Reads the lines of a file; nullopt when it does not exist or cannot be read.
std::optional<QStringList> ReadFilterLines(const QString& fileName);

// -1 without a message when the file does not exist (or cannot be read), else 0.
int LoadFilterValues(QWidget* window, const QString& fileName);
// False when the file cannot be written.
bool SaveFilterValues(const QStringList& lines, const QString& fileName);

// Active filters stand out: lookup boxes with a choice, edits with text and
// combo boxes with a chosen entry get the tooltip background.
void MarkFilterControls(QWidget* container);

// Where a person's report settings live (created when missing).
QString reportSettingsFolder();

// The file of a list window's remembered filter values, in the folder of
// the per-user settings.
QString listFilterFile(const QString& user, const QString& formName);
// Where the list windows kept it before (the program's folder).
QString legacyListFilterFile(const QString& programFolder, const QString& user, const QString& formName);

}  // namespace os::forms
