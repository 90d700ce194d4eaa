/*
 * Turns a table into delimited text lines and writes them as a Windows-1250 file.
 * buildDelimitedLines walks the titles and rows into one string per line and stops at the first
 * title or value that contains the separator. writeDelimitedFile encodes each line with
 * toWindows1250 and ends it with CR LF. Both conversions share kHigh, one lookup table for bytes
 * 0x80 to 0xFF, used by index when decoding and searched when encoding.
 */
#include "reports/export/textexport.h"

#include <QSaveFile>

#include <array>

namespace os::reports::exporting {

namespace {

// Bytes 0x80..0xFF of Windows-1250; 0xFFFD marks the unused ones.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

}  // namespace

// ASCII code units pass through as the same byte. Any other unit is searched for in kHigh and
// becomes 0x80 plus its index, or '?' when it is absent. U+FFFD is excluded so the table's markers
// for unused bytes never match, and it too becomes '?'. Each UTF-16 unit is handled alone and
// yields one byte.
QByteArray toWindows1250(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        char b = '?';
        for (int i = 0; i < 128; ++i)
            if (kHigh[i] == u && u != 0xFFFD) {
                b = static_cast<char>(0x80 + i);
                break;
            }
        out += b;
    }
    return out;
}

// One character per byte. Bytes with no assignment come back as U+FFFD, which toWindows1250 turns
// into '?', not into the original byte.
QString fromWindows1250(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

bool buildDelimitedLines(const ExportTable& table, const TextOptions& options, QStringList* lines, QString* error)
{
    const QChar sep = options.separator;
    // Lines collect here and reach the caller only when every title and value passed, so a failed
    // export leaves *lines as it was.
    QStringList out;
    out.reserve(static_cast<int>(table.rows.size()) + 1);
    // Each field is followed by a separator. When endCharacter is off the last one is cut, so
    // "A\tB\t" becomes "A\tB"; a line with no fields stays empty.
    auto finish = [&](QString line) {
        if (!options.endCharacter && !line.isEmpty())
            line.chop(1);
        out << line;
    };
    if (options.titles) {
        QString line;
        for (const ExportColumn& c : table.columns) {
            if (c.title.contains(sep)) {
                if (error)
                    *error = QStringLiteral("Nedozvoljen karakter: ") + sep + QStringLiteral(" u naslovu kolone: ") +
                             c.title;
                return false;
            }
            line += c.title + sep;
        }
        finish(line);
    }
    for (const ExportRow& r : table.rows) {
        QString line;
        // A row shorter than the column list gets empty fields for the missing cells; cells beyond
        // the columns are ignored.
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const QString value = i < r.size() ? plainText(r[i]) : QString();
            // The check runs on the value before trimming, so a separator in leading or trailing
            // space still stops the export.
            if (value.contains(sep)) {
                if (error)
                    *error = QStringLiteral("Nedozvoljen karakter: ") + sep + QStringLiteral(" polju: ") + value;
                return false;
            }
            line += value.trimmed() + sep;
        }
        finish(line);
    }
    *lines = std::move(out);
    return true;
}

bool writeDelimitedFile(const QStringList& lines, const QString& path, QString* error)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit; if the function
    // returns before that, the target is untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Ne mogu da otvorim fajl ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    for (const QString& line : lines) {
        file.write(toWindows1250(line));
        file.write("\r\n", 2);
    }
    // commit also reports an earlier write that failed, so a failed write in the loop above shows
    // up here.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Ne mogu da snimim fajl ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

}  // namespace os::reports::exporting
