#pragma once

// The report settings file ("tcr"): one line per filter control of a window,
// "name@visible@value", written from the controls and applied back to them
// by name. Lookup boxes (combo boxes whose entries carry a key) store the key;
// a value that is no longer in its list, or does not convert, is skipped.

#include <QString>
#include <QStringList>

class QWidget;

namespace os::forms {

// Appends the lines of every control inside the container (its direct
// children in order, containers walked; the toolbar "barDugmici" skipped).
QStringList& CollectFilterValues(QWidget* container, QStringList& lines);

// Applies lines to the window's controls, firing the change handlers of
// combo boxes and check boxes so that dependent lists follow.
void ApplyFilterValues(QWidget* window, const QStringList& lines);

// -1 without a message when the file does not exist (or cannot be read), else 0.
int LoadFilterValues(QWidget* window, const QString& fileName);
// False when the file cannot be written.
bool SaveFilterValues(const QStringList& lines, const QString& fileName);

// Active filters stand out: lookup boxes with a choice, edits with text and
// combo boxes with a chosen entry get the tooltip background.
void MarkFilterControls(QWidget* container);

// Where a person's report settings live (created when missing).
QString reportSettingsFolder();

}  // namespace os::forms
