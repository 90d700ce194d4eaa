/*
 * Builds the TestInstallation fixture in its temporary folder, checks whether an account opens
 * with a password, and runs a statement with its effect rolled back.
 */
#include "support/installfixture.h"

#include "fb/error.h"
#include "fb/statement.h"
#include "support/fbenv.h"

namespace os::test {

TestInstallation::TestInstallation(bool onServer, const std::string& company, int year)
{
    admin::InitOptions o;
    o.dir = dir.path() / "inst";
    o.company = company;
    o.year = year;
    if (onServer) {
        // privateServer may start the server on its first call.
        o.server = privateServer().host;
        o.serverPassword = privateServer().password;
    }
    inst = std::make_unique<admin::Installation>(admin::Installation::create(o));
    // The first alias the installation lists becomes the work database.
    work = inst->aliases().front();
}

bool TestInstallation::accountOpens(const std::string& account, const std::string& password) const
{
    fb::ConnectParams p;
    p.database = inst->configConnection();
    p.user = account;
    p.password = password;
    try {
        // The attachment is dropped at once. Any fb::Error, not only a wrong password, counts as
        // refused.
        fb::Attachment::attach(p).detach();
        return true;
    } catch (const fb::Error&) {
        return false;
    }
}

std::optional<std::string> tryStatement(fb::Attachment& att, const std::string& sql)
{
    try {
        auto tr = att.start(fb::TxMode::Write);
        // Errors from starting the transaction and from executing both come back as text.
        fb::Statement(tr, sql).execute();
        tr.rollback();
        return std::nullopt;
    } catch (const fb::Error& e) {
        return std::string(e.what());
    }
}

}  // namespace os::test
