/*
 * Turns report rich text into a QTextDocument. Text starting with "{\rtf" goes through a small RTF
 * reader, and anything else is split into plain paragraphs. The reader walks the string once and
 * keeps the current character formatting in an RtfState. It saves a copy on each "{" so that the
 * matching "}" restores it. Every printed piece goes through put, which builds a char format from
 * that state over the base font and inserts it through one QTextCursor. fillRichText clears the
 * document first, so each call replaces what was there.
 */
#include "reports/engine/richtext.h"

#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace os::reports {

namespace {

// Formatting and reading mode of one RTF group; it is copied on "{" and restored on "}", so a
// change made inside a group ends with the group.
struct RtfState {
    bool bold = false, italic = false, underline = false;
    double pointSize = 0;  // 0 = the base font's
    bool skip = false;     // inside a destination that prints nothing
    int skipAfterUnicode = 1;
};

class RtfReader {
public:
    RtfReader(QTextDocument& doc, const QFont& base) : cursor_(&doc), base_(base) {}

    void run(const QString& s)
    {
        // Saved states of the enclosing groups; an unmatched "}" with nothing saved is ignored and
        // keeps the current state.
        std::vector<RtfState> stack;
        RtfState st;
        int pendingSkip = 0;  // characters to drop after \uN
        for (qsizetype i = 0; i < s.size();) {
            const QChar c = s[i];
            // The state is saved before the group's content is looked at. A group opening with
            // "\*" is skipped whole, and the "\*" itself is then read as a control symbol that
            // prints nothing.
            if (c == u'{') {
                stack.push_back(st);
                ++i;
                // "{\*\dest" and the known table destinations print nothing.
                if (s.mid(i, 2) == QLatin1String("\\*"))
                    st.skip = true;
                continue;
            }
            if (c == u'}') {
                if (!stack.empty()) {
                    st = stack.back();
                    stack.pop_back();
                }
                ++i;
                continue;
            }
            // Raw line breaks in RTF source are layout only; paragraphs come from \par.
            if (c == u'\r' || c == u'\n') {
                ++i;
                continue;
            }
            if (c != u'\\') {
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (!st.skip)
                    put(QString(c), st);
                ++i;
                continue;
            }
            // A control word or symbol.
            ++i;
            if (i >= s.size())
                break;
            const QChar n = s[i];
            if (!n.isLetter()) {
                ++i;
                if (n == u'\'') {
                    const int code = s.mid(i, 2).toInt(nullptr, 16);
                    i += 2;
                    if (pendingSkip > 0) {
                        --pendingSkip;
                    } else if (!st.skip) {
                        const char byte = static_cast<char>(code);
                        put(cp1250_.decode(QByteArray(&byte, 1)), st);
                    }
                } else if (n == u'~') {
                    if (!st.skip)
                        put(QString(QChar(0xA0)), st);
                } else if (n == u'\\' || n == u'{' || n == u'}') {
                    if (!st.skip)
                        put(QString(n), st);
                }
                continue;
            }
            QString word;
            while (i < s.size() && s[i].isLetter())
                word += s[i++];
            QString digits;
            // The numeric parameter may be negative. One space after it belongs to the control
            // word and is swallowed, so "\fs24 Hello" gives word fs, parameter 24 and text
            // starting at H.
            if (i < s.size() && (s[i] == u'-' || s[i].isDigit())) {
                digits += s[i++];
                while (i < s.size() && s[i].isDigit())
                    digits += s[i++];
            }
            if (i < s.size() && s[i] == u' ')
                ++i;
            const bool hasParam = !digits.isEmpty();
            const int param = digits.toInt();
            static const QStringList destinations = {
                QStringLiteral("fonttbl"), QStringLiteral("colortbl"), QStringLiteral("stylesheet"),
                QStringLiteral("info"), QStringLiteral("pict"), QStringLiteral("header"), QStringLiteral("footer"),
                QStringLiteral("listtable"), QStringLiteral("generator")};
            if (destinations.contains(word))
                st.skip = true;
            else if (word == QLatin1String("b"))
                st.bold = !hasParam || param != 0;
            else if (word == QLatin1String("i"))
                st.italic = !hasParam || param != 0;
            else if (word == QLatin1String("ul"))
                st.underline = !hasParam || param != 0;
            else if (word == QLatin1String("ulnone"))
                st.underline = false;
            else if (word == QLatin1String("fs") && hasParam && param > 0)
                st.pointSize = param / 2.0;
            else if (word == QLatin1String("plain"))
                st.bold = st.italic = st.underline = false, st.pointSize = 0;
            else if (word == QLatin1String("par") && !st.skip)
                cursor_.insertBlock();
            else if (word == QLatin1String("line") && !st.skip)
                put(QString(QChar::LineSeparator), st);
            else if (word == QLatin1String("tab") && !st.skip)
                put(QStringLiteral("\t"), st);
            else if (word == QLatin1String("uc") && hasParam)
                st.skipAfterUnicode = param;
            else if (word == QLatin1String("u") && hasParam) {
                if (!st.skip)
                    put(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))), st);
                pendingSkip = st.skipAfterUnicode;
            }
        }
    }

private:
    // Builds the format anew for each piece. The base font's bold, italic and underline stay on
    // whatever the RTF says, and a point size of 0 keeps the base size.
    void put(const QString& text, const RtfState& st)
    {
        QTextCharFormat f;
        QFont font = base_;
        font.setBold(st.bold || base_.bold());
        font.setItalic(st.italic || base_.italic());
        font.setUnderline(st.underline || base_.underline());
        if (st.pointSize > 0)
            font.setPointSizeF(st.pointSize);
        f.setFont(font);
        cursor_.insertText(text, f);
    }

    // Inserts in reading order at the document's end; \par inserts its blocks through this same
    // cursor.
    QTextCursor cursor_;
    QFont base_;
    // Decoder for \'hh bytes; each byte is decoded on its own.
    QStringDecoder cp1250_{"windows-1250"};
};

}  // namespace

bool isRtf(const QString& source)
{
    // Leading whitespace is ignored, and the check is case-sensitive.
    return source.trimmed().startsWith(QLatin1String("{\\rtf"));
}

void fillRichText(QTextDocument& doc, const QString& source, const QFont& base)
{
    // Clearing first makes each call replace the document; the base default font and the zero
    // margin apply on both paths.
    doc.clear();
    doc.setDefaultFont(base);
    doc.setDocumentMargin(0);
    if (!isRtf(source)) {
        QTextCursor cursor(&doc);
        QTextCharFormat f;
        f.setFont(base);
        QString text = source;
        // Windows line ends become single breaks. Each line after the first opens a new block, so
        // "a\r\nb" gives two paragraphs and an empty source gives one empty paragraph.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(lines[i], f);
        }
        return;
    }
    // The reader gets the trimmed text, so the leading "{" it sees is the one isRtf checked.
    RtfReader(doc, base).run(source.trimmed());
}

}  // namespace os::reports
