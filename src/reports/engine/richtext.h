#pragma once

#include <QFont>
#include <QString>

class QTextDocument;

namespace os::reports {

// Fills doc from rich text: a text starting with "{\rtf" is read as RTF
// (bold, italic, underline, font size, paragraphs and line breaks, tabs,
// "\'hh" characters of code page 1250, "\uN" characters; font and colour
// tables and other destinations are skipped); anything else is plain text
// whose line breaks make paragraphs. base is the font where the text sets
// nothing.
void fillRichText(QTextDocument& doc, const QString& source, const QFont& base);

bool isRtf(const QString& source);

}  // namespace os::reports
