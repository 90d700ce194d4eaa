#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace os::platform {

// Keys and value names of the workstation registry.
inline const QString kTarvoKey = QStringLiteral("Software\\TARVO Computers");
inline const QString kReportFoldersKey = QStringLiteral("SOFTWARE\\Tarvo Registry\\FascikleIzvestaja\\");
inline const QString kServerNameValue = QStringLiteral("server_name");
inline const QString kSysFileValue = QStringLiteral("sys_file");
inline const QString kCustomerValue = QStringLiteral("cust_id");
// A PEM file of certificate authorities that web requests trust besides the
// system's (a private authority of the installation, or a test's).
inline const QString kWebCaCertificatesValue = QStringLiteral("web_ca_certificates");
inline const QString kConfigAliasName = QStringLiteral("DovedaDOZ");

// The server name (machine value, else the user's older copy, which is then
// copied to the machine). Besides a host name or "local" it may name an
// embedded installation by its folder (an absolute path). A name set with
// setSessionServerName wins and is not read from the registry.
QString readServerName();

// Stores the server name and the shared settings-file path; tells the user
// the outcome. False when the name could not be stored.
bool setServerName(const QString& name);

bool writeSysFilePath(const QString& path);

// For this process only (the client's --installation, os-admin): the server
// name readServerName answers, without touching the registry. Empty clears.
void setSessionServerName(const QString& name);

// Server installations: the key of reversibly stored passwords, as the
// server hands it to the logged-in person (the workstation keeps no secret).
// Empty: the installation's secrets file.
void setSessionScrambleSecret(std::string secret);

// The installation folder a server name names, if it names one.
std::optional<std::filesystem::path> installationFolder(const QString& serverName);

// Points the Firebird client of this process at the installation's private
// configuration (DIR/firebird, whose databases.conf publishes DovedaDOZ).
// Must run before the first Firebird call; an explicit FIREBIRD in the
// environment is left alone.
void useInstallationFirebird(const std::filesystem::path& folder);

// The connection string of the configuration database: "localhost:DovedaDOZ"
// for "local" (any case), "DovedaDOZ" for an installation folder (embedded),
// else server + ":DovedaDOZ". An empty server means readServerName().
QString configAlias(const QString& server = {});

// The owner-only secrets file that belongs to a server name: the
// installation folder's secrets.conf, or the workstation's own.
std::filesystem::path secretsFileFor(const QString& serverName);

// The database administrator's password from the installation's secrets;
// asks for a server name first when none is stored. Empty on any failure.
QString getSysPassword();

// Writes one value into the workstation's secrets file (created 0600).
// Throws std::runtime_error on failure.
void storeWorkstationSecret(std::string_view key, const QString& value);

// The customer number of this installation; 0 when none is set.
int installationCustomer();

// Last output folder of a report, per value name (machine scope).
QString readReportFolder(const QString& valueName, const QString& reportName);
bool writeReportFolder(const QString& valueName, const QString& reportName, const QString& folder);

// The password of an employee's server account: derived from the name with
// the installation secret, first `length` characters. Throws
// std::runtime_error when the installation has no secret.
QString dbPasswordFor(const QString& accountName, int length = 8);

// Reversible storage of passwords the program sends on (e-mail, password
// parameters), keyed by the installation secret. scramblePassword throws
// std::runtime_error without a secret; descramblePassword gives "Error" for
// anything that does not authenticate or when there is no secret.
QString scramblePassword(const QString& plain);
QString descramblePassword(const QString& stored);

// MD5 of the text's UTF-8 bytes, 32 lower-case hexadecimal digits.
QString md5HexText(const QString& text);

}  // namespace os::platform
