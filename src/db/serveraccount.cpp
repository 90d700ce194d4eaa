#include "db/serveraccount.h"

#include <QString>

#include <regex>
#include <stdexcept>

#include "platform/secrets.h"

namespace os::db {

bool validAccount(std::string_view account)
{
    static const std::regex re("^[A-Z][A-Z0-9_]{0,30}$");
    return std::regex_match(account.begin(), account.end(), re);
}

Credentials personCredentials(const std::string& accountText, const std::string& sysPassword,
                              const std::string& installationSecret)
{
    const std::string account = QString::fromStdString(accountText).trimmed().toUpper().toStdString();
    if (account.empty())
        throw std::invalid_argument("the person has no server account");
    Credentials c;
    c.user = account;
    if (account == "SYSDBA") {
        c.password = sysPassword;
        return c;
    }
    c.password = platform::deriveDbPassword(account, installationSecret);
    c.role = kPersonRole;
    return c;
}

}  // namespace os::db
