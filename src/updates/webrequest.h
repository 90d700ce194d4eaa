#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace os::updates {

using FormFields = QList<QPair<QString, QString>>;

// name=value pairs joined by "&", names and values percent-encoded (every
// byte outside A-Z a-z 0-9 - . _ ~, so "+" and "&" survive).
QString encodeFormFields(const FormFields& fields);

// The url with the fields appended to its query string, encoded as above.
QString urlWithQuery(const QString& url, const FormFields& fields);

struct WebResponse {
    bool ok = false;
    int httpStatus = 0;
    QString body;
    QString error;
};

inline constexpr int kDefaultReadTimeoutMs = 30000;

// One HTTP(S) request, blocking the caller while the event loop keeps
// running. A GET carries the fields in its query string, a POST as an
// "application/x-www-form-urlencoded" body. readTimeoutMs (<= 0: 30 s) ends
// a request that stays silent that long; an HTTP error status is a failure.
// Needs a QCoreApplication.
WebResponse webFetch(const QString& url, int readTimeoutMs, bool post, const FormFields& fields = {});

// The response body, or empty on any failure; with showError the failure
// is shown as "Upit: " url "\n\r" "Greska: " error. Shows the busy cursor
// while it runs.
QString webRequest(const QString& url, int readTimeoutMs, bool showError, bool post, const FormFields& fields = {});

}  // namespace os::updates
