#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "reports/export/mime.h"

namespace os::reports::mail {

struct SmtpSettings {
    QString host;
    int port = 25;
    // ByPort: 465 is TLS from the start, 587 must use STARTTLS. The others
    // name the same behaviour for a server on another port.
    enum class Security { ByPort, ImplicitTls, RequireStartTls };
    Security security = Security::ByPort;
    // Log in with user and password; only ever over TLS.
    bool authenticate = false;
    QString user;
    QString password;
    // Certificates to trust besides the system's ones (empty: the system's).
    QString caFile;
    int timeoutSeconds = 60;
};

struct SendResult {
    bool ok = false;
    QString error;  // why not, for the user
};

// Server replies and connection states, in the words the status bar shows.
using StatusFn = std::function<void(const QString& text)>;

// Sends one message. Port 465 is TLS from the start; every other port goes
// over STARTTLS when the server offers it, and must (else nothing is sent)
// on 587 or when logging in. Certificates and host names are always checked.
// Recipients the server refuses are skipped; the message goes to the rest.
// Blocks: call it off the user-interface thread.
SendResult sendMail(const SmtpSettings& settings, const MailMessage& message, const StatusFn& status = {});

}  // namespace os::reports::mail
