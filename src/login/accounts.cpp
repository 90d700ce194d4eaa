/*
 * Builds and runs the server's user-management statements for persons' accounts, plus two reads of
 * the security tables. Account names pass through checked() before they are quoted as identifiers.
 * Passwords and the person id become quoted string literals. Writes run through executeImmediate
 * in write mode. Reads start a read transaction, fetch one value and commit.
 */
#include "login/accounts.h"

#include <stdexcept>

#include <QString>

#include "fb/sqllex.h"
#include "fb/statement.h"

namespace os::login {

namespace {

// Doubles each single quote and wraps the text in quotes, as an SQL string literal needs. Example:
// it's becomes 'it''s'.
std::string literal(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// Returns the same reference so it can sit inside an expression. An invalid name throws before any
// statement is built.
const std::string& checked(const std::string& account)
{
    if (!validAccount(account))
        throw std::invalid_argument("Neispravno korisnicko ime na serveru: " + account);
    return account;
}

// Only emptiness is checked here.
void requirePassword(const std::string& password)
{
    if (password.empty())
        throw std::invalid_argument("Lozinka nije zadata.");
}

}  // namespace

// The prefix and the name are each trimmed and upper-cased before joining. Example: prefix " ab"
// and name "pera " give ABPERA.
std::string accountFor(std::string_view prefix, std::string_view loginName)
{
    const std::string account =
        QString::fromUtf8(prefix.data(), qsizetype(prefix.size())).trimmed().toUpper().toStdString() +
        QString::fromUtf8(loginName.data(), qsizetype(loginName.size())).trimmed().toUpper().toStdString();
    checked(account);
    return account;
}

void createAccount(fb::Attachment& att, const std::string& account, const std::string& password, int zapid)
{
    requirePassword(password);
    // CREATE OR ALTER creates a new account or resets an existing one's password and active state.
    // The person id is stored as a text tag.
    att.executeImmediate("CREATE OR ALTER USER " + fb::quoteIdentifier(checked(account)) + " PASSWORD " +
                             literal(password) + " ACTIVE USING PLUGIN Srp TAGS (ZAPID = " +
                             literal(std::to_string(zapid)) + ")",
                         fb::TxMode::Write);
}

void setAccountActive(fb::Attachment& att, const std::string& account, bool active)
{
    att.executeImmediate("ALTER USER " + fb::quoteIdentifier(checked(account)) + (active ? " ACTIVE" : " INACTIVE") +
                             " USING PLUGIN Srp",
                         fb::TxMode::Write);
}

void setAccountPassword(fb::Attachment& att, const std::string& account, const std::string& password)
{
    requirePassword(password);
    att.executeImmediate("ALTER USER " + fb::quoteIdentifier(checked(account)) + " SET PASSWORD " + literal(password) +
                             " USING PLUGIN Srp",
                         fb::TxMode::Write);
}

void setAccountPerson(fb::Attachment& att, const std::string& account, int zapid)
{
    att.executeImmediate("ALTER USER " + fb::quoteIdentifier(checked(account)) + " USING PLUGIN Srp TAGS (ZAPID = " +
                             literal(std::to_string(zapid)) + ")",
                         fb::TxMode::Write);
}

bool accountExists(fb::Attachment& att, const std::string& account)
{
    auto tr = att.start(fb::TxMode::Read);
    // Unlike the DDL, this binds the name as a parameter and compares it as given, without
    // checked().
    const auto n = fb::selectValue(tr, "SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :U",
                                   {{"U", account}});
    tr.commit();
    return fb::toInt(*n).value_or(0) > 0;
}

std::optional<int> accountPerson(fb::Attachment& att, const std::string& account)
{
    auto tr = att.start(fb::TxMode::Read);
    const auto v = fb::selectValue(tr,
                                   "SELECT SEC$VALUE FROM SEC$USER_ATTRIBUTES "
                                   "WHERE SEC$USER_NAME = :U AND SEC$KEY = 'ZAPID'",
                                   {{"U", account}});
    tr.commit();
    // No attribute row gives nothing, and so does a tag that is not an integer after trimming.
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int id = QString::fromStdString(fb::toText(*v).value_or("")).trimmed().toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

void changeOwnPassword(fb::Attachment& own, const std::string& newPassword)
{
    requirePassword(newPassword);
    // The procedure runs only if the password change succeeded, because a throw from the first
    // statement skips it.
    own.executeImmediate("ALTER CURRENT USER SET PASSWORD " + literal(newPassword) + " USING PLUGIN Srp",
                         fb::TxMode::Write);
    own.executeImmediate("EXECUTE PROCEDURE OS_LOZINKA_PROMENJENA", fb::TxMode::Write);
}

}  // namespace os::login
