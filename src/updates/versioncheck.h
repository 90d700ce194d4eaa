#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

#include "db/dbcontext.h"
#include "updates/infoclient.h"

namespace os::updates {

// The module number of the maker's shared file kept current with the program.
inline constexpr int kLibraryModule = 98;
// On Linux the maker's shared library is the client's data file "tarvo.dat",
// kept next to the program (or in the folder of the user setting
// "LocalTarvoDir"); its version is the version stamp inside it.
inline constexpr const char* kLibraryFileName = "tarvo.dat";
// Official files larger than this are refused.
inline constexpr std::int64_t kMaxUpdateFileSize = 512LL * 1024 * 1024;

// The maker's Ed25519 public key (base64 of the 32 raw bytes) from the
// machine setting "update_public_key" of "Software\TARVO Computers"; empty
// when not set, and then no new file is ever accepted.
QByteArray updatePublicKey();

// True when signature (64 raw bytes) is a valid Ed25519 signature of the
// file's bytes under the public key (base64 of 32 raw bytes): the official
// copies on the file share are signed this way.
bool verifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKeyBase64);

// "name.exe" / "name.dll" / "name" -> "name.old", in the same folder.
QString oldNameFor(const QString& path);

// The local copy of the shared file: the program's folder + "tarvo.dat"
// when it exists, else the folder in the user value "LocalTarvoDir" of the
// login's settings key + "tarvo.dat"; empty when that does not exist either.
QString localLibraryPath(const QString& programFolder, const QString& settingsKey);
// The same, and when the file is missing and the typed user is "SYSDBA",
// asks (through Interaction::current()) to find its folder; pickFolder shows
// the folder picker with the given title and returns the choice, empty when
// none. A chosen folder holding the file is stored in "LocalTarvoDir".
QString findLocalLibrary(const QString& programFolder, const QString& settingsKey, const QString& typedUser,
                         const std::function<QString(const QString& title)>& pickFolder);

// Puts a checked new file in place of target: the old file is renamed to
// its ".old" name, the new one moved to target's name; when that fails the
// ".old" file gets its name back. The new file is removed on failure.
// Returns an empty text on success, else the reason.
QString replaceWithNewFile(const QString& newFile, const QString& target);

// The version check of the login: asks the version server about the shared
// file and the program and installs a signed newer file; when the server
// cannot be reached or is not ready, compares with the official copies
// named in MODUL.FAJL. Messages and questions go through
// Interaction::current(), progress through the installed Progress.
class VersionCheck {
public:
    struct Options {
        QString programPath;      // the running program file
        QString libraryPath;      // the local shared file; empty when unknown
        QByteArray publicKey;     // base64 Ed25519 key; empty refuses every new file
        QString typedUser;        // the user name typed at login (upper case)
        int module = 2;           // this program's module number
    };

    struct Result {
        bool allowed = true;         // false ends the login dialog with Cancel
        bool restart = false;        // a new program file is in place: start it again
        bool libraryReplaced = false;
    };

    VersionCheck(db::DbContext& cx, TInfoClient& client);

    // Connects the client, runs CHECK and continues on the server path when
    // it answers ready, else on the file-share path.
    Result run(const Options& options);

    // The two paths on their own (run() chooses).
    Result runWithServer(const Options& options);
    Result runWithFileShare(const Options& options);

private:
    db::DbContext& cx_;
    TInfoClient& client_;
};

}  // namespace os::updates
