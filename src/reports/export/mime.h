#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace os::reports::mail {

struct Mailbox {
    QString name;     // display name, may be empty
    QString address;  // plain address
};

struct MailMessage {
    Mailbox from;
    QStringList to, cc, bcc;  // plain addresses
    QString replyTo;
    QString subject;
    QString body;              // plain text, lines separated by "\n" or "\r\n"
    QStringList attachments;   // files attached, in order
    QString mailer = QStringLiteral("Koralin");
    QDateTime date;            // empty: now
};

// A header value with CR and LF removed, so nothing typed into a field can
// start a header of its own.
QString headerSafe(const QString& value);

// RFC 2047 encoded words (UTF-8, base64) for a header value that is not plain
// ASCII; plain ASCII comes back as it is.
QByteArray encodeWord(const QString& text);

// "Name" <address>, the name encoded when needed.
QByteArray formatMailbox(const Mailbox& box);

// The whole message as sent: headers, a UTF-8 text part and one base64 part
// per attachment. False with the reason when an attachment cannot be read.
bool buildMessage(const MailMessage& message, QByteArray* out, QString* error);

}  // namespace os::reports::mail
