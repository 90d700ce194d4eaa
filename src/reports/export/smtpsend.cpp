/*
 * Sends one prepared message over SMTP with libcurl's easy interface. sendMail checks the
 * recipients and the host, then has buildMessage produce the whole message into an Upload. It sets
 * up a curl handle whose read callback, readChunk, hands that buffer out piece by piece, while
 * debugLine forwards the server's lines to the optional status callback through a Trace. The TLS
 * mode comes from the security setting and the port. The recipient list, the handle and the login
 * copies are released or cleared after the single transfer, before the result is filled in.
 */
#include "reports/export/smtpsend.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace os::reports::mail {

namespace {

// The finished message and how much of it libcurl has already taken; pos only grows, from 0 up to
// data.size().
struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

// Copies as much of the rest as fits in libcurl's buffer of size*count bytes. For a 1000-byte
// message and a 16384-byte buffer, the first call returns 1000 and the next returns 0, which
// libcurl takes as the end of the upload.
size_t readChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size * count), up->data.size() - up->pos);
    std::memcpy(buffer, up->data.constData() + up->pos, static_cast<size_t>(n));
    up->pos += n;
    return static_cast<size_t>(n);
}

// State for debugLine: the status callback, which may be empty, and whether a server line has been
// seen. The connection notice is shown once, and the disconnect notice only after a connection.
struct Trace {
    const StatusFn* status = nullptr;
    bool connected = false;
};

// Only what the server says reaches the status bar; what the client says may
// carry the login.
int debugLine(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* trace = static_cast<Trace*>(user);
    if (type != CURLINFO_HEADER_IN || !trace->status || !*trace->status)
        return 0;
    // The first server line marks the connection, so its notice comes before the line itself.
    if (!trace->connected) {
        trace->connected = true;
        (*trace->status)(QStringLiteral("Zakačen na e-mail server"));
    }
    (*trace->status)(QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed());
    return 0;
}

// curl_global_init must run once per process before any handle is made; call_once keeps two sends
// on different threads from both running it.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

SendResult sendMail(const SmtpSettings& s, const MailMessage& message, const StatusFn& status)
{
    SendResult result;
    // All three lists become envelope recipients. Empty entries are dropped, so a message whose
    // addresses are all empty is refused before anything is built.
    QStringList recipients = message.to + message.cc + message.bcc;
    recipients.removeAll(QString());
    if (recipients.isEmpty()) {
        result.error = QStringLiteral("Pismo nema ispravnu email adresu primaoca!");
        return result;
    }
    if (s.host.trimmed().isEmpty()) {
        result.error = QStringLiteral("Nije zadat e-mail server.");
        return result;
    }
    Upload up;
    if (!buildMessage(message, &up.data, &result.error))
        return result;

    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = QStringLiteral("Ne mogu da pripremim vezu sa e-mail serverom.");
        return result;
    }
    using Security = SmtpSettings::Security;
    // With ByPort on 465 the URL is smtps. With ByPort on 587, or any port with authenticate set,
    // it is smtp with STARTTLS required (CURLUSESSL_ALL), so curl fails rather than go on in
    // clear. With ByPort on 25 and no login, STARTTLS is tried and the send goes on without it if
    // the server does not offer it.
    const bool implicitTls =
        s.security == Security::ImplicitTls || (s.security == Security::ByPort && s.port == 465);
    const bool requireTls = s.authenticate || s.security == Security::RequireStartTls ||
                            (s.security == Security::ByPort && s.port == 587);
    const QByteArray url = (implicitTls ? QStringLiteral("smtps://%1:%2") : QStringLiteral("smtp://%1:%2"))
                               .arg(s.host.trimmed())
                               .arg(s.port)
                               .toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // With implicit TLS the connection is encrypted from the start, so no STARTTLS level is set.
    if (!implicitTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL,
                         requireTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = s.caFile.toUtf8();
    // An empty caFile leaves libcurl's default certificate store in place.
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    QByteArray user = s.user.toUtf8();
    QByteArray password = s.password.toUtf8();
    if (s.authenticate) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // The envelope sender and each recipient are wrapped in angle brackets, as SMTP's MAIL FROM
    // and RCPT TO expect.
    const QByteArray from = "<" + message.from.address.trimmed().toUtf8() + ">";
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    std::vector<QByteArray> rcptText;
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients) {
        rcptText.push_back("<" + r.trimmed().toUtf8() + ">");
        rcpt = curl_slist_append(rcpt, rcptText.back().constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    // With failed recipients allowed, the transfer goes on as long as the server accepts at least
    // one recipient.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The size is known up front because the whole message is built before connecting.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(up.data.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(s.timeoutSeconds));
    // Without signals, libcurl does not rely on alarms for its timeouts, which matters when this
    // runs on a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Trace trace{&status};
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugLine);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &trace);
    // Verbose output is what makes libcurl call debugLine at all; debugLine then lets only
    // incoming header lines through.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);

    // Blocks until the message is sent or refused, or the timeout expires.
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    // The local UTF-8 copies of the login are overwritten once the handle is gone.
    password.fill('\0');
    user.fill('\0');
    if (trace.connected && status)
        status(QStringLiteral("Otkačen sa e-mail servera"));
    if (rc != CURLE_OK) {
        // errbuf holds libcurl's detailed message when it wrote one; otherwise the generic text
        // for the code is used.
        result.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace os::reports::mail
