#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "reports/export/exporttable.h"

namespace os::reports::exporting {

struct TextOptions {
    QChar separator = QLatin1Char('\t');
    bool titles = true;      // a first line of column titles
    bool endCharacter = true;  // the separator also ends every line
};

// The lines of a delimited-text export. A separator inside a title or a value
// stops the export: false, no lines, and the message for the user in error.
bool buildDelimitedLines(const ExportTable& table, const TextOptions& options, QStringList* lines, QString* error);

// Text in Windows-1250 (the code page of the program's users); characters it
// has no place for become "?".
QByteArray toWindows1250(const QString& text);
QString fromWindows1250(const QByteArray& bytes);

// Writes the lines in Windows-1250, each ended by CR LF, replacing the file
// whole (a reader never sees half a file).
bool writeDelimitedFile(const QStringList& lines, const QString& path, QString* error);

}  // namespace os::reports::exporting
