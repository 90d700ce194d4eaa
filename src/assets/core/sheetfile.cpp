/*
 * Turns a CSV byte buffer, or the first worksheet of an .xlsx archive, into a Sheet of numbered
 * rows of text cells, dropping rows whose cells are all blank. CSV text is decoded, its delimiter
 * is taken from the first record, and a single pass splits it while following quotes and line
 * ends. An .xlsx archive is opened with libzip. The workbook and its relations give the first
 * sheet's member, the shared strings are read once, and the sheet XML is walked row by row,
 * placing each cell by its reference. Every failure is a SheetError with text for the user.
 */
#include "assets/core/sheetfile.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>
#include <string>

namespace os::assets {

namespace {

// UTF-8 is tried first. A single invalid sequence anywhere makes the whole buffer be decoded again
// as Windows-1250, so no text is ever a mix of both encodings.
QString decode(const QByteArray& data)
{
    QByteArray bytes = data;
    // The byte order mark is cut off so that it does not end up at the start of the first header
    // cell.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1250("windows-1250");
    if (!cp1250.isValid())
        throw SheetError("Kodna strana windows-1250 nije dostupna.");
    return cp1250(bytes);
}

// The delimiter of the first record: the more frequent of ',' and ';'
// outside quotes.
QChar delimiterOf(const QString& text)
{
    // Only the first record is counted. For a;b,c;d there are two semicolons against one comma, so
    // ';' wins; a tie, including no delimiter at all, gives ','.
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    return semicolons > commas ? QChar(u';') : QChar(u',');
}

// Cells holding only whitespace count as empty, so a row of spaces is dropped like an empty line.
bool blank(const std::vector<QString>& cells)
{
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

}  // namespace

// Each row keeps the number of its record. The count grows at every line end outside quotes, blank
// records included, so a quoted cell spanning two lines stays one record.
Sheet parseCsv(const QByteArray& data)
{
    const QString text = decode(data);
    const QChar sep = delimiterOf(text);
    Sheet sheet;
    std::vector<QString> cells;
    QString cell;
    bool quoted = false;
    // wasQuoted stops a cell whose quoted part closed while still empty, as in "", from opening a
    // second quoted part at the next quote.
    bool wasQuoted = false;
    int record = 1;
    const auto endCell = [&] {
        cells.push_back(cell);
        cell.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endCell();
        if (!blank(cells))
            sheet.rows.push_back({record, std::move(cells)});
        cells.clear();
        ++record;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes, a doubled quote stands for one quote character and both are
                // consumed. A single quote ends the quoted part, and any text after it up to the
                // delimiter joins the same cell.
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"' && cell.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == sep) {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end, and a lone CR or LF also ends the record.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRecord();
        } else {
            cell += c;
        }
    }
    if (quoted)
        throw SheetError("Navodnici u zapisu " + std::to_string(record) + " nisu zatvoreni.");
    // The last record needs no line end. When the data does end with one, both cell and cells are
    // empty here, so no extra record is made.
    if (!cell.isEmpty() || !cells.empty())
        endRecord();
    return sheet;
}

namespace {

// zip_discard closes the archive without writing anything back, which suits an archive opened
// read-only.
struct ZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// One member of the archive; empty when it is not there.
QByteArray member(zip_t* z, const char* name, bool required)
{
    zip_stat_t st;
    zip_stat_init(&st);
    // A missing optional member gives an empty array, which callers cannot tell apart from a
    // member that exists but is empty.
    if (zip_stat(z, name, 0, &st) != 0) {
        if (required)
            throw SheetError(std::string("Fajl nije ispravan .xlsx (nema ") + name + ").");
        return {};
    }
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        throw SheetError(std::string("Ne mogu da procitam ") + name + " iz .xlsx fajla.");
    QByteArray out;
    out.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t got = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
        throw SheetError(std::string("Ne mogu da procitam ") + name + " iz .xlsx fajla.");
    return out;
}

void xmlFailed(const QXmlStreamReader& xml, const char* what)
{
    if (xml.hasError())
        throw SheetError(std::string("Neispravan XML u .xlsx fajlu (") + what + "): " +
                         xml.errorString().toStdString());
}

// "BC12" -> 54 (0-based column 'BC'); -1 when there are no letters.
int columnOf(QStringView ref)
{
    // Only capital letters count. "BC12" gives (2 x 26 + 3) - 1 = 54, while "12" gives -1 and the
    // caller puts the cell after the last one.
    int col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        if (c >= u'A' && c <= u'Z') {
            col = col * 26 + (c.unicode() - u'A' + 1);
            ++letters;
        } else {
            break;
        }
    }
    return letters == 0 ? -1 : col - 1;
}

// Letters are skipped and the rest is read as a number, so "BC12" gives 12. A reference with no
// digits gives 0, and the caller then numbers the row itself.
int rowOf(QStringView ref)
{
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    return ok ? r : 0;
}

// The path of the first worksheet, from the workbook and its relations.
QString firstSheetPath(zip_t* z)
{
    QString relId;
    {
        QXmlStreamReader xml(member(z, "xl/workbook.xml", true));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
                for (const auto& a : xml.attributes())
                    if (a.name() == u"id")
                        relId = a.value().toString();
                break;
            }
        }
        xmlFailed(xml, "workbook");
    }
    if (relId.isEmpty())
        throw SheetError("Fajl .xlsx nema nijedan list.");
    QXmlStreamReader xml(member(z, "xl/_rels/workbook.xml.rels", true));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship" &&
            xml.attributes().value(QStringLiteral("Id")) == relId) {
            QString target = xml.attributes().value(QStringLiteral("Target")).toString();
            // A Target starting with '/' is taken from the archive root; any other is relative to
            // xl/, so worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml.
            if (target.startsWith(u'/'))
                target = target.mid(1);
            else
                target = QStringLiteral("xl/") + target;
            // The member is looked up by name in the archive, never opened as
            // a path; still, refuse names that climb out.
            if (target.contains(QStringLiteral("..")))
                throw SheetError("Neispravna putanja lista u .xlsx fajlu.");
            return target;
        }
    }
    xmlFailed(xml, "relations");
    throw SheetError("Fajl .xlsx nema nijedan list.");
}

// The result is indexed by position: the n-th si element is shared string n. Its text is all of
// its t elements joined, with phonetic runs left out.
std::vector<QString> sharedStrings(zip_t* z)
{
    std::vector<QString> out;
    const QByteArray data = member(z, "xl/sharedStrings.xml", false);
    if (data.isEmpty())
        return out;  // inline strings only
    QXmlStreamReader xml(data);
    QString current;
    bool inSi = false;
    bool inRun = false;  // phonetic runs (rPh) are not part of the text
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (xml.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (xml.name() == u"rPh") {
                inRun = true;
            } else if (xml.name() == u"t" && inSi && !inRun) {
                current += xml.readElementText();
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (xml.name() == u"si") {
                out.push_back(current);
                inSi = false;
            } else if (xml.name() == u"rPh") {
                inRun = false;
            }
        }
    }
    xmlFailed(xml, "sharedStrings");
    return out;
}

}  // namespace

// Row numbers come from each row's r attribute. When it is missing or unreadable, the row takes
// the previous row's number plus one, starting at 1.
Sheet readXlsx(const QString& path)
{
    int error = 0;
    std::unique_ptr<zip_t, ZipClose> z(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!z)
        throw SheetError("Fajl " + path.toStdString() + " nije ispravan .xlsx fajl.");
    const QString sheetPath = firstSheetPath(z.get());
    const std::vector<QString> strings = sharedStrings(z.get());

    Sheet sheet;
    sheet.xlsx = true;
    QXmlStreamReader xml(member(z.get(), sheetPath.toUtf8().constData(), true));
    SheetRow row;
    int nextRow = 1;
    bool inRow = false;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::StartElement && xml.name() == u"row") {
            const int r = rowOf(xml.attributes().value(QStringLiteral("r")));
            row = SheetRow{r > 0 ? r : nextRow, {}};
            nextRow = row.number + 1;
            inRow = true;
        } else if (t == QXmlStreamReader::EndElement && xml.name() == u"row") {
            if (inRow && !blank(row.cells))
                sheet.rows.push_back(std::move(row));
            inRow = false;
        } else if (t == QXmlStreamReader::StartElement && xml.name() == u"c" && inRow) {
            const auto attrs = xml.attributes();
            int col = columnOf(attrs.value(QStringLiteral("r")));
            if (col < 0)
                col = static_cast<int>(row.cells.size());
            const QString type = attrs.value(QStringLiteral("t")).toString();
            QString value;
            while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t"))
                    value += xml.readElementText();
            }
            // For type s the value is an index into the shared strings, so "3" picks the fourth
            // one. A value that is not a number, or an index past the end, throws with the row
            // number.
            if (type == u"s") {
                bool ok = false;
                const int i = value.toInt(&ok);
                if (!ok || i < 0 || static_cast<std::size_t>(i) >= strings.size())
                    throw SheetError("Neispravan deljeni tekst u celiji reda " + std::to_string(row.number) + ".");
                value = strings[static_cast<std::size_t>(i)];
            }
            // The row is widened up to the cell's column, so skipped columns stay as empty
            // strings. A later cell with the same reference overwrites the earlier one.
            if (static_cast<int>(row.cells.size()) <= col)
                row.cells.resize(static_cast<std::size_t>(col) + 1);
            row.cells[static_cast<std::size_t>(col)] = value;
        }
    }
    xmlFailed(xml, "worksheet");
    return sheet;
}

Sheet readSheet(const QString& path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QStringLiteral(".xlsx")))
        return readXlsx(path);
    if (!lower.endsWith(QStringLiteral(".csv")))
        throw SheetError("Podrzani su samo .xlsx i .csv fajlovi.");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError("Ne mogu da otvorim fajl " + path.toStdString() + ".");
    return parseCsv(f.readAll());
}

}  // namespace os::assets
