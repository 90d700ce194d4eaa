// Who is attached to a database.

#include <QDebug>

#include <optional>

#include "db/datamodule.h"
#include "base/interaction.h"
#include "fb/monitor.h"

namespace os::db {

namespace {

const QString kNoPath = QStringLiteral("Nije navedena putanja do baze.");
const QString kErrorTitle = QStringLiteral("Greška");

// The failed step's text first, the library's below it.
[[noreturn]] void fail(const char* step, const fb::Error& e)
{
    // The library error's gds code and SQL state are carried into the new error. The message reads
    // as the step text, a line break, and then the library's own text.
    throw fb::Error(std::string(step) + "\r\n" + e.what(), e.gdsCode(), e.sqlState());
}

// A fresh transaction: the monitoring tables keep one snapshot per
// transaction, the shared read transaction would show an old one.
std::vector<fb::AttachedUser> usersOn(fb::Attachment& att)
{
    // The transaction is local and committed on success. Each call therefore reports the
    // attachments as they are at that moment.
    fb::Transaction tr(att, fb::TxMode::Read);
    auto users = fb::attachedUsers(tr);
    tr.commit();
    return users;
}

}  // namespace

QStringList DataModule::listAttachedUsers(const std::string& database, const std::string& user,
                                          const std::string& password)
{
    // If any credential is missing, no connection is attempted and an empty list comes back. This
    // is the same result as a database with no attached users.
    if (database.empty() || user.empty() || password.empty())
        return {};
    fb::ConnectParams params;
    params.database = database;
    params.user = user;
    params.password = password;
    // Held in an optional so the attach can happen inside the try block while the attachment is
    // still usable after it.
    std::optional<fb::Attachment> att;
    try {
        att.emplace(fb::Attachment::attach(params));
    } catch (const fb::Error& e) {
        fail("Konekcija na bazu nije uspela", e);
    }
    QStringList names;
    try {
        for (const fb::AttachedUser& u : usersOn(*att))
            names << QString::fromStdString(u.user);
    } catch (const fb::Error& e) {
        fail("Greska - Database Info", e);
    }
    try {
        att->detach();
    } catch (const fb::Error& e) {
        fail("Prekid konekcije sa bazom nije uspeo", e);
    }
    return names;
}

int DataModule::countUserConnections(const std::string& database, const std::string& userName)
{
    // -1 means the connections could not be counted. A missing path is reported to the user; every
    // other failure is only logged.
    if (database.empty()) {
        base::Interaction::current().message(base::MessageKind::Error, kNoPath, kErrorTitle);
        return -1;
    }
    // Names are compared trimmed and upper-cased, so " sysdba" and "SYSDBA" count as the same
    // user.
    const QString wanted = QString::fromStdString(userName).trimmed().toUpper();
    auto count = [&](const std::vector<fb::AttachedUser>& users) {
        int n = 0;
        for (const fb::AttachedUser& u : users)
            if (QString::fromStdString(u.user).trimmed().toUpper() == wanted)
                ++n;
        return n;
    };
    try {
        // An already-open connection is reused only when its database string is exactly equal to
        // the one asked about. No new attachment is made in that case, so nothing is subtracted.
        for (Db which : {Db::Work, Db::Config}) {
            Connection& c = connections_.get(which);
            if (c.connected() && c.database() == database)
                return count(usersOn(c.attachment()));
        }
        // Another database: asked under the working connection's account,
        // whose own attachment for asking is not counted.
        const Credentials own = connections_.work().credentials();
        fb::ConnectParams params;
        params.database = database;
        params.user = own.user;
        params.password = own.password;
        params.role = own.role;
        // If this attach fails it throws, and the exception handler below turns that into -1.
        fb::Attachment att = fb::Attachment::attach(params);
        int n = count(usersOn(att));
        att.detach();
        // The attachment made just to ask is listed among the users. For example, own user SYSDBA,
        // asking about "sysdba", with three attachments listed, returns 2.
        if (QString::fromStdString(own.user).trimmed().toUpper() == wanted)
            --n;
        return n;
    } catch (const std::exception& e) {
        qWarning().noquote() << "Prikljuceni korisnici nisu procitani:" << e.what();
        return -1;
    }
}

}  // namespace os::db
