/*
 * Builds a complete e-mail message as bytes with CRLF line ends. It holds the headers and a UTF-8
 * body in base64. When there are attachments, it becomes a multipart/mixed container with each
 * file read and base64 encoded. headerSafe strips line breaks from header values, encodeWord turns
 * non-ASCII text into encoded words, and formatMailbox joins a display name with an address.
 * buildMessage calls these in header order and fails on the first attachment it cannot read.
 */
#include "reports/export/mime.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

namespace os::reports::mail {

namespace {

// Printable ASCII only; control characters such as tab also count as needing encoding.
bool isPlainAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Base64 split into lines of 76 characters, each ending in CRLF; empty data gives nothing.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

QByteArray rfc2822Date(const QDateTime& when)
{
    const QDateTime t = when.isValid() ? when : QDateTime::currentDateTime();
    // The offset in minutes is written as sign, hours and minutes: 7200 seconds give "+0200", and
    // -90 minutes give "-0130".
    const int offset = t.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    // The C locale gives English day and month names whatever the user's locale.
    return (QLocale::c().toString(t, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray contentType(const QString& file)
{
    // Chosen by file suffix, ignoring case; unknown suffixes get the generic binary type.
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("xlsx"))
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (ext == QLatin1String("xls"))
        return "application/vnd.ms-excel";
    if (ext == QLatin1String("pdf"))
        return "application/pdf";
    if (ext == QLatin1String("txt"))
        return "text/plain";
    if (ext == QLatin1String("rtf"))
        return "application/rtf";
    return "application/octet-stream";
}

// filename="..." for old readers (encoded word when needed) and the RFC 2231
// form for the rest.
QByteArray fileNameParams(const QString& name)
{
    QString ascii = headerSafe(name);
    // Quotes and backslashes would end or escape the quoted parameter, so they become "_".
    ascii.replace(QLatin1Char('"'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    QByteArray out = "filename=\"" + (isPlainAscii(ascii) ? ascii.toLatin1() : encodeWord(ascii)) + "\"";
    if (!isPlainAscii(ascii))
        out += ";\r\n filename*=UTF-8''" + ascii.toUtf8().toPercentEncoding();
    return out;
}

}  // namespace

QString headerSafe(const QString& value)
{
    QString s = value;
    // CR and LF become spaces so a value cannot start a new header line.
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QByteArray encodeWord(const QString& text)
{
    const QString safe = headerSafe(text);
    if (isPlainAscii(safe))
        return safe.toLatin1();
    // Encoded words are at most 75 characters: 45 bytes of UTF-8 each, never
    // splitting a character.
    QByteArray out;
    // Each word is "=?UTF-8?B?", the base64 and "?="; 45 bytes encode to 60 characters, 72 in all.
    // Words after the first go on folded lines.
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < safe.size(); ++i) {
        QString one(safe[i]);
        // A surrogate pair is encoded as one character so it never lands in two words.
        if (safe[i].isHighSurrogate() && i + 1 < safe.size())
            one += safe[++i];
        const QByteArray bytes = one.toUtf8();
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
    }
    flush();
    return out;
}

QByteArray formatMailbox(const Mailbox& box)
{
    const QByteArray address = headerSafe(box.address).trimmed().toLatin1();
    const QString name = headerSafe(box.name).trimmed();
    // Without a name only the bracketed address is written.
    if (name.isEmpty())
        return "<" + address + ">";
    if (isPlainAscii(name)) {
        QString quoted = name;
        // Backslash and quote are escaped inside the quoted name.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return "\"" + quoted.toLatin1() + "\" <" + address + ">";
    }
    return encodeWord(name) + " <" + address + ">";
}

bool buildMessage(const MailMessage& m, QByteArray* out, QString* error)
{
    QByteArray msg;
    auto header = [&](const char* name, const QByteArray& value) {
        msg += name;
        msg += ": ";
        msg += value;
        msg += "\r\n";
    };
    auto addressList = [](const QStringList& list) {
        QByteArray v;
        for (const QString& a : list) {
            if (!v.isEmpty())
                v += ",\r\n ";
            v += headerSafe(a).trimmed().toLatin1();
        }
        return v;
    };
    header("Date", rfc2822Date(m.date));
    header("From", formatMailbox(m.from));
    if (!m.to.isEmpty())
        header("To", addressList(m.to));
    if (!m.cc.isEmpty())
        header("Cc", addressList(m.cc));
    if (!m.replyTo.trimmed().isEmpty())
        header("Reply-To", headerSafe(m.replyTo).trimmed().toLatin1());
    header("Subject", encodeWord(m.subject));
    // The Message-ID domain is what follows "@" in the sender address, or "localhost" when there
    // is none.
    const QByteArray domain = m.from.address.section(QLatin1Char('@'), 1).toLatin1();
    const QByteArray id = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "." +
                          QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    header("Message-ID", "<" + id + "@" + (domain.isEmpty() ? QByteArray("localhost") : domain) + ">");
    header("X-Mailer", encodeWord(m.mailer));
    header("MIME-Version", "1.0");

    QString body = m.body;
    // Line ends are first folded to LF, then all turned into CRLF, so text mixing CRLF and LF ends
    // up with CRLF only.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bodyPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n" +
                                base64Lines(body.toUtf8());
    // Without attachments, the body part's own Content-Type lines follow the headers directly and
    // the message is single-part.
    if (m.attachments.isEmpty()) {
        msg += bodyPart;
        *out = msg;
        return true;
    }
    // The boundary contains "_", which base64 never produces, so it cannot occur inside the
    // encoded parts.
    const QByteArray boundary = "=_Koralin_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    // The empty line ends the headers; the text before the first boundary is shown only by readers
    // without MIME.
    msg += "\r\nThis is a multi-part message in MIME format.\r\n";
    msg += "--" + boundary + "\r\n" + bodyPart;
    for (const QString& path : m.attachments) {
        QFile f(path);
        // An unreadable attachment fails the whole message, and *out is left as it was.
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Ne mogu da procitam prilog ") + path + QStringLiteral(": ") + f.errorString();
            return false;
        }
        const QString name = QFileInfo(path).fileName();
        msg += "--" + boundary + "\r\n";
        msg += "Content-Type: " + contentType(path) + "\r\n";
        msg += "Content-Transfer-Encoding: base64\r\n";
        msg += "Content-Disposition: attachment; " + fileNameParams(name) + "\r\n\r\n";
        msg += base64Lines(f.readAll());
    }
    // The closing boundary carries the trailing "--".
    msg += "--" + boundary + "--\r\n";
    *out = msg;
    return true;
}

}  // namespace os::reports::mail
