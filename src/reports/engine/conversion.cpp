/*
 * Converts the text forms found in stored report definitions into engine values: enum names,
 * integers, colors, fonts, pens, brushes, frames and the bytes of a record. Every name converter
 * goes through one case-insensitive table lookup that returns a fixed fallback for unknown names,
 * so a bad name never stops loading. The compound parsers build on each other: frameFromText uses
 * penFromText, and penFromText, fontFromText and brushFromText use colorFromText. colorOf later
 * turns a stored color into a QColor for painting.
 */
#include "reports/engine/conversion.h"

#include <QStringConverter>

#include <array>
#include <utility>

namespace os::reports {

namespace {

// Linear scan over a small fixed table. The name is trimmed and compared without regard to case,
// and the first matching key wins.
template <typename T, std::size_t N>
T lookup(const std::array<std::pair<const char*, T>, N>& table, const QString& name, T fallback)
{
    const QString n = name.trimmed();
    for (const auto& [key, value] : table)
        if (n.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return value;
    return fallback;
}

}  // namespace

// Unknown names give Title, so the result is the same for a bad name as for rbTitle.
BandType bandTypeFromName(const QString& name)
{
    static const std::array<std::pair<const char*, BandType>, 11> t{{
        {"rbTitle", BandType::Title},
        {"rbPageHeader", BandType::PageHeader},
        {"rbDetail", BandType::Detail},
        {"rbPageFooter", BandType::PageFooter},
        {"rbSummary", BandType::Summary},
        {"rbGroupHeader", BandType::GroupHeader},
        {"rbGroupFooter", BandType::GroupFooter},
        {"rbSubDetail", BandType::SubDetail},
        {"rbColumnHeader", BandType::ColumnHeader},
        {"rbOverlay", BandType::Overlay},
        {"rbChild", BandType::Child},
    }};
    return lookup(t, name, BandType::Title);
}

Alignment alignmentFromName(const QString& name)
{
    static const std::array<std::pair<const char*, Alignment>, 3> t{{
        {"taLeftJustify", Alignment::Left},
        {"taRightJustify", Alignment::Right},
        {"taCenter", Alignment::Center},
    }};
    return lookup(t, name, Alignment::Left);
}

CodeOrientation barOrientationFromName(const QString& name)
{
    static const std::array<std::pair<const char*, CodeOrientation>, 4> t{{
        {"toLeftRight", CodeOrientation::LeftRight},
        {"toRightLeft", CodeOrientation::RightLeft},
        {"toTopBottom", CodeOrientation::TopBottom},
        {"toBottomTop", CodeOrientation::BottomTop},
    }};
    return lookup(t, name, CodeOrientation::LeftRight);
}

CodeOrientation codeOrientationFromName(const QString& name)
{
    static const std::array<std::pair<const char*, CodeOrientation>, 4> t{{
        {"boLeftRight", CodeOrientation::LeftRight},
        {"boRightLeft", CodeOrientation::RightLeft},
        {"boTopBottom", CodeOrientation::TopBottom},
        {"boBottomTop", CodeOrientation::BottomTop},
    }};
    return lookup(t, name, CodeOrientation::LeftRight);
}

BarcodeTextShow textShowFromName(const QString& name)
{
    static const std::array<std::pair<const char*, BarcodeTextShow>, 4> t{{
        {"tsNone", BarcodeTextShow::None},
        {"tsBarCode", BarcodeTextShow::BarCode},
        {"tsBarType", BarcodeTextShow::BarType},
        {"tsBoth", BarcodeTextShow::Both},
    }};
    return lookup(t, name, BarcodeTextShow::BarCode);
}

// Unknown names fall back to PageNumber.
SystemData systemDataFromName(const QString& name)
{
    static const std::array<std::pair<const char*, SystemData>, 7> t{{
        {"qrsTime", SystemData::Time},
        {"qrsDate", SystemData::Date},
        {"qrsDateTime", SystemData::DateTime},
        {"qrsPageNumber", SystemData::PageNumber},
        {"qrsReportTitle", SystemData::ReportTitle},
        {"qrsDetailCount", SystemData::DetailCount},
        {"qrsDetailNo", SystemData::DetailNo},
    }};
    return lookup(t, name, SystemData::PageNumber);
}

PenStyle penStyleFromName(const QString& name)
{
    static const std::array<std::pair<const char*, PenStyle>, 7> t{{
        {"psSolid", PenStyle::Solid},
        {"psDash", PenStyle::Dash},
        {"psDot", PenStyle::Dot},
        {"psDashDot", PenStyle::DashDot},
        {"psDashDotDot", PenStyle::DashDotDot},
        {"psClear", PenStyle::Clear},
        {"psInsideFrame", PenStyle::InsideFrame},
    }};
    return lookup(t, name, PenStyle::Solid);
}

BrushStyle brushStyleFromName(const QString& name)
{
    static const std::array<std::pair<const char*, BrushStyle>, 8> t{{
        {"bsSolid", BrushStyle::Solid},
        {"bsClear", BrushStyle::Clear},
        {"bsHorizontal", BrushStyle::Horizontal},
        {"bsVertical", BrushStyle::Vertical},
        {"bsFDiagonal", BrushStyle::FDiagonal},
        {"bsBDiagonal", BrushStyle::BDiagonal},
        {"bsCross", BrushStyle::Cross},
        {"bsDiagCross", BrushStyle::DiagCross},
    }};
    return lookup(t, name, BrushStyle::Solid);
}

// Unknown shape names fall back to HorLine.
ShapeType shapeFromName(const QString& name)
{
    static const std::array<std::pair<const char*, ShapeType>, 6> t{{
        {"qrsRectangle", ShapeType::Rectangle},
        {"qrsCircle", ShapeType::Circle},
        {"qrsVertLine", ShapeType::VertLine},
        {"qrsHorLine", ShapeType::HorLine},
        {"qrsTopAndBottom", ShapeType::TopAndBottom},
        {"qrsRightAndLeft", ShapeType::RightAndLeft},
    }};
    return lookup(t, name, ShapeType::HorLine);
}

PageOrientation orientationFromName(const QString& name)
{
    static const std::array<std::pair<const char*, PageOrientation>, 2> t{{
        {"poPortrait", PageOrientation::Portrait},
        {"poLandscape", PageOrientation::Landscape},
    }};
    return lookup(t, name, PageOrientation::Portrait);
}

// Returns the stored paper number of a name. The numbers are not contiguous (there is no 18, and
// Custom is 69), and unknown names give paper::A4.
int paperSizeFromName(const QString& name)
{
    static const std::array<std::pair<const char*, int>, 27> t{{
        {"Default", 0},   {"Letter", 1},   {"LetterSmall", 2}, {"Tabloid", 3}, {"Ledger", 4},
        {"Legal", 5},     {"Statement", 6}, {"Executive", 7}, {"A3", 8},       {"A4", 9},
        {"A4Small", 10},  {"A5", 11},      {"B4", 12},        {"B5", 13},      {"Folio", 14},
        {"Quarto", 15},   {"qr10X14", 16}, {"qr11X17", 17},   {"Env9", 19},    {"Env10", 20},
        {"Env11", 21},    {"Env12", 22},   {"Env14", 23},     {"CSheet", 24},  {"DSheet", 25},
        {"ESheet", 26},   {"Custom", 69},
    }};
    return lookup(t, name, paper::A4);
}

// The fallback EAN 13 is the same type that typeInfo falls back to.
BarType barTypeFromName(const QString& name)
{
    static const std::array<std::pair<const char*, BarType>, 23> t{{
        {"bcCode_2_5_interleaved", BarType::Code25Interleaved},
        {"bcCode_2_5_industrial", BarType::Code25Industrial},
        {"bcCode_2_5_matrix", BarType::Code25Matrix},
        {"bcCode39", BarType::Code39},
        {"bcCode39Extended", BarType::Code39Extended},
        {"bcCode128A", BarType::Code128A},
        {"bcCode128B", BarType::Code128B},
        {"bcCode128C", BarType::Code128C},
        {"bcCode93", BarType::Code93},
        {"bcCode93Extended", BarType::Code93Extended},
        {"bcCodeMSI", BarType::CodeMSI},
        {"bcCodePostNet", BarType::CodePostNet},
        {"bcCodeCodabar", BarType::CodeCodabar},
        {"bcCodeEAN8", BarType::CodeEAN8},
        {"bcCodeEAN13", BarType::CodeEAN13},
        {"bcCodeUPC_A", BarType::CodeUPC_A},
        {"bcCodeUPC_E0", BarType::CodeUPC_E0},
        {"bcCodeUPC_E1", BarType::CodeUPC_E1},
        {"bcCodeUPC_Supp2", BarType::CodeUPC_Supp2},
        {"bcCodeUPC_Supp5", BarType::CodeUPC_Supp5},
        {"bcCodeEAN128A", BarType::CodeEAN128A},
        {"bcCodeEAN128B", BarType::CodeEAN128B},
        {"bcCodeEAN128C", BarType::CodeEAN128C},
    }};
    return lookup(t, name, BarType::CodeEAN13);
}

// Surrounding spaces are ignored. Text that is empty or not a whole integer gives the fallback;
// for example " 12 " gives 12 and "12pt" gives the fallback.
int intFromText(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

EngineColor colorFromText(const QString& text, EngineColor fallback)
{
    // Stored as the engine's signed 32-bit value (system colors are negative).
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // Both signed and unsigned 32-bit spellings are accepted, from -2147483648 up to 4294967295.
    // Keeping the low 32 bits turns a negative value into its unsigned bit pattern; for example
    // -2147483643 becomes 0x80000005, which colorOf reads as system color 5.
    if (!ok || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return fallback;
    return static_cast<EngineColor>(static_cast<quint32>(v & 0xFFFFFFFF));
}

// Parses "name»color@size[styles]charset", where the » part is optional; for example
// "Serif@10[fsBold]238" gives Serif, size 10, bold and charset 238. When there is no '@' after the
// first character, the default FontSpec is returned unchanged.
FontSpec fontFromText(const QString& text)
{
    FontSpec f;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return f;
    const QString nameColor = text.left(at);
    const qsizetype guil = nameColor.indexOf(QChar(0x00BB));
    if (guil < 0) {
        f.name = nameColor.trimmed();
    } else {
        f.name = nameColor.left(guil).trimmed();
        f.color = colorFromText(nameColor.mid(guil + 1), 0);
    }
    // An empty name, as in "@9", falls back to a fixed default face.
    if (f.name.isEmpty())
        f.name = QStringLiteral("MS Sans Serif");
    const QString rest = text.mid(at + 1);
    const qsizetype open = rest.indexOf(QLatin1Char('['));
    // The size is the text up to '[' or to the end; a missing or bad size gives 8.
    f.size = intFromText(open < 0 ? rest : rest.left(open), 8);
    if (open >= 0) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'), open);
        // An unclosed '[' takes the rest of the text as style names and leaves the charset at its
        // default.
        const QString styles = close < 0 ? rest.mid(open + 1) : rest.mid(open + 1, close - open - 1);
        // Styles are found as substrings, so their separators and order do not matter.
        f.bold = styles.contains(QLatin1String("fsBold"), Qt::CaseInsensitive);
        f.italic = styles.contains(QLatin1String("fsItalic"), Qt::CaseInsensitive);
        f.underline = styles.contains(QLatin1String("fsUnderline"), Qt::CaseInsensitive);
        f.strikeOut = styles.contains(QLatin1String("fsStrikeOut"), Qt::CaseInsensitive);
        if (close >= 0)
            f.charset = intFromText(rest.mid(close + 1), 1);
    }
    return f;
}

// Parses "color&width@style", where both "&width" and "@style" are optional; for example
// "255&2@psDash" gives color 255, width 2 and a dashed pen. The color ends at the first '&', the
// first '@' or the end of the text.
PenSpec penFromText(const QString& text)
{
    PenSpec p;
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    const qsizetype colorEnd = amp >= 0 ? amp : (at >= 0 ? at : text.size());
    p.color = colorFromText(text.left(colorEnd), 0);
    if (amp >= 0) {
        // When '@' comes before '&', everything after '&' is taken as the width; that text does
        // not parse as an integer and gives 1.
        const QString width = at > amp ? text.mid(amp + 1, at - amp - 1) : text.mid(amp + 1);
        p.width = intFromText(width, 1);
    }
    if (at >= 0)
        p.style = penStyleFromName(text.mid(at + 1));
    return p;
}

BrushSpec brushFromText(const QString& text)
{
    BrushSpec b;
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    // The text is "color&style". Without '&' the whole text is the color and the style is solid.
    b.color = colorFromText(amp >= 0 ? text.left(amp) : text, 0);
    b.style = amp >= 0 ? brushStyleFromName(text.mid(amp + 1)) : BrushStyle::Solid;
    return b;
}

// Parses "flags/pen", where the flag characters stand in order for bottom, left, right and top,
// and '1' means on; for example "1001/0" sets bottom and top with a pen of color 0.
FrameSpec frameFromText(const QString& text)
{
    FrameSpec f;
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const QString flags = slash >= 0 ? text.left(slash) : text;
    f.bottom = flagAt(flags, 1);
    f.left = flagAt(flags, 2);
    f.right = flagAt(flags, 3);
    f.top = flagAt(flags, 4);
    if (slash >= 0)
        f.pen = penFromText(text.mid(slash + 1));
    return f;
}

// Positions are 1-based. A position past the end of the flags returns beyond, so a short string
// such as "1" leaves the later sides at that value.
bool flagAt(const QString& flags, int position, bool beyond)
{
    if (position < 1 || position > flags.size())
        return beyond;
    return flags.at(position - 1) == QLatin1Char('1');
}

QColor colorOf(EngineColor color)
{
    // A value whose high byte is 0x80 is a system color with its index in the low byte; indices
    // not listed are drawn black.
    if ((color & 0xFF000000u) == 0x80000000u) {
        // System colors by index: the usual light theme.
        switch (color & 0xFF) {
        case 5: return QColor(Qt::white);                // window
        case 15: return QColor(0xF0, 0xF0, 0xF0);        // button face
        case 8: case 18: return QColor(Qt::black);       // window text, button text
        case 16: return QColor(0xA0, 0xA0, 0xA0);        // button shadow
        case 14: case 20: return QColor(Qt::white);      // highlight text, button highlight
        case 13: return QColor(0x33, 0x99, 0xFF);        // highlight
        default: return QColor(Qt::black);
        }
    }
    // Otherwise the low three bytes are red, green and blue in that order; for example 0x0000FF is
    // pure red.
    if (color == 0x1FFFFFFFu)  // "none"
        return QColor(Qt::transparent);
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Strict UTF-8 is tried first. On any invalid sequence the whole buffer is decoded again byte by
// byte through a fixed single-byte table, so the result is never a mix of the two.
QString decodeRecordBytes(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Maps bytes 0x80 to 0xFF to characters; 0xFFFD marks bytes that have no character.
    static const char16_t high[128] = {
        0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A,
        0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
        0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
        0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
        0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
        0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
        0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
        0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
        0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
        0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
    };
    text.clear();
    text.reserve(bytes.size());
    // Bytes below 0x80 map to the same code point, and every byte gives exactly one character.
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b < 0x80 ? QChar(b) : QChar(high[b - 0x80]));
    }
    return text;
}

}  // namespace os::reports
