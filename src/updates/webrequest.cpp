/*
 * Runs blocking HTTP(S) requests on Qt's network stack. Form fields are percent-encoded either
 * into the query string (GET) or into a urlencoded body (POST). webFetch sends one request inside
 * a local event loop and decodes the body by the charset in its Content-Type. webRequest wraps it
 * with the busy cursor and an optional error message. For https targets, extra certificate
 * authorities named by a machine setting are added to the request before it is sent.
 */
#include "updates/webrequest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "platform/settings.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"

namespace os::updates {

namespace {

const QByteArray kUserAgent = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; SLCC1";

// Uses the charset named in the Content-Type, e.g. 'text/html; charset="windows-1250"' captures
// windows-1250. A missing charset, or one QStringDecoder does not know, falls back to UTF-8.
QString decodeBody(const QByteArray& bytes, const QString& contentType)
{
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = charsetRe.match(contentType);
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Certificates trusted besides the system's (a private or test authority),
// named by the workstation setting; verification always stays on.
void addTrustedAuthorities(QNetworkRequest& request)
{
    const QString file = platform::Settings::current().text(platform::SettingsScope::Machine, platform::kTarvoKey,
                                                            platform::kWebCaCertificatesValue);
    if (file.isEmpty())
        return;
    // A missing or unreadable file, or one holding no PEM certificate, leaves only the system's
    // authorities.
    QFile pem(file);
    if (!pem.open(QIODevice::ReadOnly))
        return;
    const auto extra = QSslCertificate::fromData(pem.readAll(), QSsl::Pem);
    if (extra.isEmpty())
        return;
    // Adding to a copy of the request's configuration keeps the authorities already in it.
    QSslConfiguration ssl = request.sslConfiguration();
    ssl.addCaCertificates(extra);
    request.setSslConfiguration(ssl);
}

}  // namespace

QString encodeFormFields(const FormFields& fields)
{
    QByteArray out;
    for (const auto& [name, value] : fields) {
        // The separator goes only between pairs, so two fields give "a=1&b=2". The percent-encoded
        // bytes are plain ASCII, which is why they are read back as Latin-1.
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(out);
}

QString urlWithQuery(const QString& url, const FormFields& fields)
{
    if (fields.isEmpty())
        return url;
    // The fragment is cut off and put back after the new fields, so "x?a=1#top" with b=2 becomes
    // "x?a=1&b=2#top". A query already ending in "?" or "&" gets no extra joiner.
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    const QString base = hash < 0 ? url : url.left(hash);
    const QString fragment = hash < 0 ? QString() : url.mid(hash);
    QString joiner = QStringLiteral("?");
    if (base.contains(QLatin1Char('?')))
        joiner = base.endsWith(QLatin1Char('?')) || base.endsWith(QLatin1Char('&')) ? QString() : QStringLiteral("&");
    return base + joiner + encodeFormFields(fields) + fragment;
}

WebResponse webFetch(const QString& url, int readTimeoutMs, bool post, const FormFields& fields)
{
    WebResponse result;
    // Without an application object the call fails at once with an error text and sends nothing.
    if (!QCoreApplication::instance()) {
        result.error = QStringLiteral("no application event loop");
        return result;
    }
    // A POST carries the fields in its body, so its url is used as given. StrictMode refuses
    // malformed addresses, and an address without scheme or host is refused as well.
    const QUrl target(post ? url : urlWithQuery(url, fields), QUrl::StrictMode);
    if (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty()) {
        result.error = QStringLiteral("invalid address");
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setTransferTimeout(readTimeoutMs > 0 ? readTimeoutMs : kDefaultReadTimeoutMs);
    if (target.scheme() == QLatin1String("https"))
        addTrustedAuthorities(request);

    QNetworkReply* reply = nullptr;
    if (post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, encodeFormFields(fields).toLatin1());
    } else {
        reply = manager.get(request);
    }
    // Waiting only while the reply is unfinished avoids waiting for a finished signal that has
    // already gone. Excluding user input keeps the windows from being used meanwhile.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // The status is read on failure too, so an HTTP error keeps its code next to the error text.
    // It is 0 when no HTTP answer came.
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError) {
        result.ok = true;
        result.body = decodeBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString());
    } else {
        result.error = reply->errorString();
    }
    delete reply;
    return result;
}

QString webRequest(const QString& url, int readTimeoutMs, bool showError, bool post, const FormFields& fields)
{
    WebResponse response;
    {
        // The busy cursor ends before any message is shown.
        base::BusyScope busy;
        response = webFetch(url, readTimeoutMs, post, fields);
    }
    if (response.ok)
        return response.body;
    if (showError) {
        // RemoveUserInfo keeps a user name and password in the url out of the message.
        const QString shown = QUrl(url).toDisplayString(QUrl::RemoveUserInfo);
        base::Interaction::current().confirm(QStringLiteral("Upit: ") + shown + QStringLiteral("\n\r") +
                                       QStringLiteral("Greska: ") + response.error);
    }
    return {};
}

}  // namespace os::updates
