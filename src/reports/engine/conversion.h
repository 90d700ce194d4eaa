#pragma once

// Stored names and value encodings of definition records turned into the
// engine's values. Unknown names fall back to a fixed value.

#include <QByteArray>
#include <QColor>
#include <QString>

#include "reports/engine/definition.h"

namespace os::reports {

BandType bandTypeFromName(const QString& name);          // unknown: Title
Alignment alignmentFromName(const QString& name);        // unknown: Left
CodeOrientation barOrientationFromName(const QString& name);  // "to..."; unknown: LeftRight
CodeOrientation codeOrientationFromName(const QString& name); // "bo..."; unknown: LeftRight
BarcodeTextShow textShowFromName(const QString& name);   // unknown: BarCode
SystemData systemDataFromName(const QString& name);      // unknown: PageNumber
PenStyle penStyleFromName(const QString& name);          // unknown: Solid
BrushStyle brushStyleFromName(const QString& name);      // unknown: Solid
ShapeType shapeFromName(const QString& name);            // unknown: HorLine
PageOrientation orientationFromName(const QString& name);  // unknown: Portrait
int paperSizeFromName(const QString& name);              // unknown: A4
BarType barTypeFromName(const QString& name);            // unknown: EAN-13

// Font: name»color@size[styles]charset.
FontSpec fontFromText(const QString& text);
// Pen: color&width@style.
PenSpec penFromText(const QString& text);
// Brush: color&style.
BrushSpec brushFromText(const QString& text);
// Frame: four flags (bottom, left, right, top) then "/" and a pen.
FrameSpec frameFromText(const QString& text);
// Flag at a 1-based position; beyond the end: `beyond`.
bool flagAt(const QString& flags, int position, bool beyond = false);
// A decimal integer; `fallback` when the text does not convert.
int intFromText(const QString& text, int fallback);
EngineColor colorFromText(const QString& text, EngineColor fallback = 0);

// The stored color as a screen color (system colors by their usual look).
QColor colorOf(EngineColor color);

// Stored record bytes: UTF-8 when they are valid UTF-8, else Windows-1250.
QString decodeRecordBytes(const QByteArray& bytes);

}  // namespace os::reports
