/*
 * Keeps the library file and the running program at the official version during login. It works
 * through the version server, or, when the server is unreachable or not ready, through official
 * copies whose paths come from the database. Both paths handle the library module first and the
 * caller's module second. Every new file must pass an Ed25519 check before replaceWithNewFile
 * moves the old file to its .old name and renames the new one into place. The Result says whether
 * login may go on, whether the library was replaced and whether the program must restart.
 */
#include "updates/versioncheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

#include "db/dbfunctions.h"
#include "base/progress.h"
#include "platform/settings.h"
#include "platform/settingsworkstation.h"
#include "platform/sysutil.h"
#include "base/interaction.h"
#include "updates/updatemanifest.h"

namespace os::updates {

namespace {

const QString kLibraryLost = QStringLiteral("Lokacija fajla Tarvo.dll je nepoznata.");

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The message helpers go through the current Interaction, so they reach whatever front end is
// installed there.
void error(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Error, text);
}

void warning(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Warning, text);
}

void information(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Information, text);
}

// Reads a signature file: 64 raw bytes, or their base64 text.
QByteArray readSignatureFile(const QString& path)
{
    // Files over 4096 bytes are refused unread. Exactly 64 bytes are taken as the raw signature;
    // anything else must be strict base64 of 64 bytes. Base64 of 64 bytes is 88 characters, so the
    // two forms cannot clash. Any other content gives empty bytes, which verification rejects.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
        return {};
    const QByteArray data = f.readAll();
    if (data.size() == 64)
        return data;
    const auto decoded = QByteArray::fromBase64Encoding(data.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 64 ? decoded.decoded : QByteArray();
}

// Newer by the versions when both have one, else by the file dates.
bool officialIsNewer(const QString& official, const QString& local)
{
    // With both versions present the comparison is strict, so equal versions are not newer;
    // otherwise only a strictly later modification time counts.
    const platform::FileVersion vo = platform::fileVersion(official);
    const platform::FileVersion vl = platform::fileVersion(local);
    if (vo.present() && vl.present())
        return vl < vo;
    return QFileInfo(official).lastModified() > QFileInfo(local).lastModified();
}

// A unique temporary file next to target, holding a copy of source; the
// bar steps with the copied share. Empty on failure, with the reason.
QString copyToTemporary(const QString& source, const QString& target, QString* why)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return {};
    }
    // An oversized source is refused before any byte is copied.
    if (in.size() > kMaxUpdateFileSize) {
        *why = QStringLiteral("fajl je prevelik");
        return {};
    }
    const QFileInfo t(target);
    // The hidden, uniquely named temporary file sits in the target's own folder, so the later
    // rename into place stays inside that folder.
    QTemporaryFile out(t.absoluteDir().filePath(QLatin1Char('.') + t.fileName() + QStringLiteral(".XXXXXX")));
    if (!out.open()) {
        *why = out.errorString();
        return {};
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            *why = out.errorString();
            return {};
        }
    }
    // On every early return the QTemporaryFile still has auto-remove on, so the partial copy is
    // deleted.
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        *why = in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
        return {};
    }
    // Only a complete copy turns auto-remove off; from here the caller owns removing the file.
    out.setAutoRemove(false);
    return out.fileName();
}

QString settingsText(const QString& key, const QString& name)
{
    return platform::Settings::current().text(platform::SettingsScope::User, key, name);
}

}  // namespace

QByteArray updatePublicKey()
{
    // The key is taken from machine-wide settings, not the user's, and is used as base64 text.
    return platform::Settings::current().text(platform::SettingsScope::Machine, platform::kTarvoKey, QStringLiteral("update_public_key")).toLatin1();
}

bool verifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKeyBase64)
{
    QFile f(path);
    // Files over the update size cap fail before mapping. An empty file is verified directly as an
    // empty message rather than mapped.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxUpdateFileSize)
        return false;
    if (f.size() == 0)
        return verifyEd25519("", 0, signature, publicKeyBase64);
    // Mapped, not read: a large file costs no memory of its own.
    const uchar* data = f.map(0, f.size());
    if (!data)
        return false;
    const bool ok = verifyEd25519(reinterpret_cast<const char*>(data), std::size_t(f.size()), signature, publicKeyBase64);
    f.unmap(const_cast<uchar*>(data));
    return ok;
}

QString oldNameFor(const QString& path)
{
    const QFileInfo info(path);
    // For exe, dll and dat the extension is replaced: dir/app.dll gives dir/app.old. Any other
    // name gets .old appended: a.txt gives a.txt.old.
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("exe") || suffix == QLatin1String("dll") || suffix == QLatin1String("dat"))
        return info.dir().filePath(info.completeBaseName() + QStringLiteral(".old"));
    return path + QStringLiteral(".old");
}

QString localLibraryPath(const QString& programFolder, const QString& settingsKey)
{
    // The file beside the program wins. The folder stored as LocalTarvoDir is only a fallback, and
    // a stored folder without the file gives empty.
    const QString beside = QDir(programFolder).filePath(QString::fromLatin1(kLibraryFileName));
    if (QFileInfo(beside).isFile())
        return beside;
    const QString folder = settingsText(settingsKey, QStringLiteral("LocalTarvoDir"));
    if (folder.isEmpty())
        return {};
    const QString stored = QDir(folder).filePath(QString::fromLatin1(kLibraryFileName));
    return QFileInfo(stored).isFile() ? stored : QString();
}

QString findLocalLibrary(const QString& programFolder, const QString& settingsKey, const QString& typedUser,
                         const std::function<QString(const QString& title)>& pickFolder)
{
    QString found = localLibraryPath(programFolder, settingsKey);
    // Only a user typed as SYSDBA, compared trimmed and case-insensitively, is asked to locate the
    // file, and only when a folder picker is given. Everyone else gets the plain lookup result,
    // which may be empty.
    if (!found.isEmpty() || typedUser.trimmed().toUpper() != QLatin1String("SYSDBA") || !pickFolder)
        return found;
    QString folder = settingsText(settingsKey, QStringLiteral("LocalTarvoDir"));
    if (folder.isEmpty())
        folder = programFolder;
    base::Interaction& user = base::Interaction::current();
    // Loops until the user declines the first question, or confirms giving up after choosing
    // nothing, or picks a folder holding the file. That folder is then stored for later lookups; a
    // folder without the file just asks again.
    for (;;) {
        if (!user.confirm(QStringLiteral("Fajl Tarvo.dll na Vašem racunaru nije u fascikli:\n\r") + folder +
                          QStringLiteral("\n\r") + QStringLiteral("Pronađite fasciklu u kojoj se nalazi?")))
            return {};
        const QString chosen = pickFolder(QStringLiteral("Izaberite fasciklu..."));
        if (chosen.isEmpty()) {
            if (user.confirm(QStringLiteral("Niste izabrali fasciklu gde se nalazi trenutna verzija fajla "
                                            "Tarvo.dll!\n\rNe želite kopiranje fajla?")))
                return {};
            continue;
        }
        folder = QDir(chosen).absolutePath();
        const QString candidate = QDir(folder).filePath(QString::fromLatin1(kLibraryFileName));
        if (QFileInfo(candidate).isFile()) {
            platform::Settings::current().setValue(platform::SettingsScope::User, settingsKey, QStringLiteral("LocalTarvoDir"), folder);
            return candidate;
        }
    }
}

QString replaceWithNewFile(const QString& newFile, const QString& target)
{
    // The previous .old file is removed, then the target is renamed to .old, and only then does
    // the new file take the target's name. Every failure deletes the new file and returns a
    // message starting with "Nije moguće", a prefix fetchSigned relies on. An empty return means
    // success.
    const QString old = oldNameFor(target);
    const auto dropNew = [&] { QFile::remove(newFile); };
    if (QFileInfo::exists(old) && !QFile::remove(old)) {
        dropNew();
        return QStringLiteral("Nije moguće obrisati fajl:") + quoted(old);
    }
    const bool hadTarget = QFileInfo::exists(target);
    if (hadTarget) {
        // The new file runs like the one it replaces.
        QFile::setPermissions(newFile, QFile::permissions(target));
        // A failed move to .old leaves the target untouched and returns the advice to run as
        // administrator.
        if (!platform::renameWithRetry(target, old, 3000)) {
            dropNew();
            return QStringLiteral("Nije moguće preimenovati fajl %1\n\rPokusajte da program pokrenete kao "
                                  "Administrator\n\r(desnim tasterom na ikonicu programa ->Run as (Pokreni kao) "
                                  "Administrator)")
                .arg(quoted(target));
        }
    }
    // When the new file cannot take the name, the old file is renamed back to the target name.
    if (!QFile::rename(newFile, target)) {
        dropNew();
        if (hadTarget)
            QFile::rename(old, target);
        return QStringLiteral("Nije moguće postaviti novu verziju fajla ") + quoted(target);
    }
    return {};
}

// Only references are kept, so the database context and the client must outlive this object.
VersionCheck::VersionCheck(db::DbContext& cx, TInfoClient& client) : cx_(cx), client_(client) {}

VersionCheck::Result VersionCheck::run(const Options& options)
{
    try {
        // runWithServer runs inside the try, so a client exception during askVersion or a fetch
        // also falls back to the file share, as does any state other than Ready after check.
        client_.connect();
        client_.check();
        if (client_.state() == TInfoClient::Ready)
            return runWithServer(options);
    } catch (const EInfoClientException&) {
        // An unreachable server: the official copies on the share decide.
    }
    return runWithFileShare(options);
}

namespace {

// Fetches the module's new file from the server and puts it in place of
// target when the signed manifest names this module, a version above the
// running one, and the size and SHA-256 of the bytes received. A failed
// rename of the old file is told apart: it is reported with its own message.
struct Fetched {
    // Empty failure means success. renameFailed marks failures from replaceWithNewFile, whose text
    // is shown as it is; callers replace other failures with a generic message.
    QString failure;  // empty on success
    bool renameFailed = false;
};

Fetched fetchSigned(TInfoClient& client, const QString& target, const QByteArray& publicKey,
                    const platform::FileVersion& running)
{
    // The client places its temporary download in the target's folder.
    client.setFolder(QFileInfo(target).absolutePath());
    const TInfoClient::SignedManifest signedManifest = client.fetchManifest();
    // The manifest is fetched and verified before the file, so an offer without a valid signature
    // is refused without any download.
    const auto manifest = verifiedManifest(signedManifest.text, signedManifest.signature, publicKey);
    if (!manifest)
        return {QStringLiteral("potpis fajla nije ispravan")};
    if (manifest->module != client.module())
        return {QStringLiteral("fajl je potpisan za drugi modul")};
    const auto offered = platform::FileVersion::parse(manifest->version);
    if (!offered || *offered <= running)
        return {QStringLiteral("ponuđena verzija nije novija od postojeće")};
    // A larger announced size is refused before a byte is read.
    client.setMaxFileSize(std::min(manifest->size, kMaxUpdateFileSize));
    // The download lands in a temporary file whose size and hash are compared with the manifest
    // before the target is touched; a mismatch deletes it.
    if (!client.fetchFile())
        return {QStringLiteral("server nije poslao fajl")};
    const QString fetched = client.fetchedPath();
    if (QFileInfo(fetched).size() != manifest->size || client.fetchedSha256() != manifest->sha256) {
        QFile::remove(fetched);
        return {QStringLiteral("sadržaj fajla ne odgovara potpisu")};
    }
    const QString why = replaceWithNewFile(fetched, target);
    // renameFailed is derived from the message prefix; an empty why gives success with
    // renameFailed false.
    return {why, why.startsWith(QStringLiteral("Nije moguće"))};
}

}  // namespace

VersionCheck::Result VersionCheck::runWithServer(const Options& o)
{
    Result result;
    // Without a library path or a readable library version, login is refused before the server is
    // asked anything.
    if (o.libraryPath.isEmpty()) {
        error(kLibraryLost);
        result.allowed = false;
        return result;
    }
    const platform::FileVersion libraryVersion = platform::fileVersion(o.libraryPath);
    if (!libraryVersion.present()) {
        warning(QStringLiteral("Verzija Tarvo.dll fajla je neodgovarajuća."));
        result.allowed = false;
        return result;
    }
    // The library is asked about first, under its own module number, with its current version.
    client_.setModule(kLibraryModule);
    client_.setVersion(platform::fileVersionText(libraryVersion));
    client_.setFolder(QFileInfo(o.libraryPath).absolutePath());
    client_.askVersion();
    if (client_.state() == TInfoClient::NewVersion) {
        base::ProgressGuard guard;
        base::showProgress(QStringLiteral("Kopiranje"),
                     QStringLiteral("Kopiranje nove verzije fajla Tarvo.dll na Vas računar je u toku..."), false,
                     false);
        const Fetched f = fetchSigned(client_, o.libraryPath, o.publicKey, libraryVersion);
        base::hideProgress();
        if (!f.failure.isEmpty()) {
            // A failed library update always refuses login.
            error(f.renameFailed ? f.failure : QStringLiteral("Kopiranje fajla Tarvo.dll nije uspelo"));
            result.allowed = false;
            return result;
        }
        result.libraryReplaced = true;
    }

    // The program is then asked about under the caller's module. Any state other than NewVersion
    // returns the result as it stands, with the library possibly already replaced.
    const platform::FileVersion programVersion = platform::fileVersion(o.programPath);
    if (!programVersion.present()) {
        warning(QStringLiteral("Verzija fajla %1 je neodgovarajuća.").arg(quoted(o.programPath)));
        result.allowed = false;
        return result;
    }
    client_.setModule(o.module);
    client_.setVersion(platform::fileVersionText(programVersion));
    client_.setFolder(QFileInfo(o.programPath).absolutePath());
    client_.askVersion();
    if (client_.state() != TInfoClient::NewVersion)
        return result;
    // Declining the download refuses login.
    if (!base::Interaction::current().confirm(
            QStringLiteral("Verzija programa na Vašem računaru je neodgovarajuća i mora se zameniti!\r\n"
                           "Preuzeti zvaničnu verziju?"))) {
        result.allowed = false;
        return result;
    }
    base::ProgressGuard guard;
    base::showProgress(QStringLiteral("Kopiranje"),
                 QStringLiteral("Kopiranje nove verzije programa na Vas računar je u toku..."), false, false);
    const Fetched f = fetchSigned(client_, o.programPath, o.publicKey, programVersion);
    base::hideProgress();
    // A failed replacement refuses login, while a failed check or download lets login go on with
    // the old program.
    if (f.renameFailed) {
        error(f.failure);
        result.allowed = false;
        return result;
    }
    if (!f.failure.isEmpty()) {
        // The old program keeps its name and the login goes on with it.
        error(QStringLiteral("Kopiranje fajla %1 nije uspelo").arg(quoted(o.programPath)));
        return result;
    }
    // Success sets restart and clears allowed, so the caller starts again from the new file rather
    // than continuing.
    information(QStringLiteral("Nova verzija je uspešno preuzeta.\r\nProgram će ponovo biti pokrenut!"));
    result.restart = true;
    result.allowed = false;
    return result;
}

namespace {

// Copies an official file over a local one after checking its signature
// (official + ".sig"). Empty text on success, else the failure message.
struct ShareCopy {
    // exception marks a failed copy to the temporary file. Other failures are a bad signature, a
    // version that is not newer, a failed replacement or a failed time stamp.
    QString failure;
    bool exception = false;
};

ShareCopy copyOfficial(const QString& official, const QString& local, const QByteArray& publicKey)
{
    ShareCopy r;
    QString why;
    // All checks run on the local copy, not on the share, so the bytes verified are the bytes
    // installed.
    const QString temp = copyToTemporary(official, local, &why);
    if (temp.isEmpty()) {
        r.failure = why;
        r.exception = true;
        return r;
    }
    // The signature is read from official + ".sig" on the share; a missing or malformed one gives
    // empty bytes and fails.
    if (!verifyFileSignature(temp, readSignatureFile(official + QStringLiteral(".sig")), publicKey)) {
        QFile::remove(temp);
        r.failure = QStringLiteral("potpis fajla nije ispravan");
        return r;
    }
    // The copy itself must be newer: the official file may have been swapped
    // for an older signed one after it was compared.
    const platform::FileVersion localVersion = platform::fileVersion(local);
    if (localVersion.present() && !(localVersion < platform::fileVersion(temp))) {
        QFile::remove(temp);
        r.failure = QStringLiteral("ponuđena verzija nije novija od postojeće");
        return r;
    }
    base::stepProgress({}, true);
    const QString replaced = replaceWithNewFile(temp, local);
    if (!replaced.isEmpty()) {
        r.failure = replaced;
        return r;
    }
    // The installed file takes the official file's modification time. A later date comparison in
    // officialIsNewer then finds them equal and does not offer the same copy again. A failure here
    // is reported after the file is already in place.
    QFile f(local);
    if (!f.open(QIODevice::ReadWrite) ||
        !f.setFileTime(QFileInfo(official).lastModified(), QFileDevice::FileModificationTime))
        r.failure = f.errorString();
    return r;
}

}  // namespace

VersionCheck::Result VersionCheck::runWithFileShare(const Options& o)
{
    Result result;
    // SYSDBA may go on when an official copy is missing; other users are refused.
    const bool sysdba = o.typedUser.trimmed().toUpper() == QLatin1String("SYSDBA");
    // The official path of a module is the FAJL value of the MODUL row with that ID, trimmed; a
    // value with no text gives empty.
    const auto officialOf = [&](int module) {
        const fb::Value v = db::selectConfigValue(cx_, "FAJL", "MODUL", {"ID = :ID", {{"ID", std::int64_t{module}}}});
        return QString::fromStdString(fb::toText(v).value_or("")).trimmed();
    };

    const QString officialLibrary = officialOf(kLibraryModule);
    // A missing library path reports the error and returns without touching allowed or checking
    // the program.
    if (o.libraryPath.isEmpty()) {
        error(kLibraryLost);
        return result;
    }
    if (!officialLibrary.isEmpty() && QFileInfo(officialLibrary).isFile()) {
        // Any replacement attempt refuses login whether it succeeds or not; on success the message
        // asks for a new start.
        if (officialIsNewer(officialLibrary, o.libraryPath)) {
            base::ProgressGuard guard;
            base::showProgress(QStringLiteral("Proces preuzimanja nove verzije fajla Tarvo.dll"),
                         QStringLiteral("Brisanje old verzije je u toku..."), false, true, 0, 3, 1);
            base::stepProgress(QStringLiteral("Kopiranje nove verzije fajla Tarvo.dll:") + officialLibrary +
                             QStringLiteral(" na Vas racunar je u toku..."),
                         true);
            const ShareCopy c = copyOfficial(officialLibrary, o.libraryPath, o.publicKey);
            base::hideProgress();
            if (c.failure.isEmpty()) {
                information(QStringLiteral(
                    "Verzija fajla Tarvo.dll na Vasem racunaru je izmenjena!\r\nMorate ponovo pokrenuti program."));
                result.libraryReplaced = true;
            } else if (c.exception) {
                error(QStringLiteral("Greska u proceduri pruzimanja nove verzije fajla Tarvo.dll!\r\nNova verzija ne "
                                     "moze da se kopira na Vas racunar.\n\rGreska: ") +
                      c.failure);
            } else {
                error(QStringLiteral("Greska u proceduri pruzimanja nove verzije fajla Tarvo.dll!\r\nGreska:") +
                      c.failure + QStringLiteral("\r\n") + QStringLiteral("Novoj verziji nije moguce promeniti datum."));
            }
            result.allowed = false;
        }
    } else {
        // An unknown or missing official library refuses non-SYSDBA users, but the program check
        // still runs.
        warning(QStringLiteral("Najnovija verzija fajla Tarvo.dll nije dostupna!"));
        if (!sysdba)
            result.allowed = false;
    }

    const QString officialProgram = officialOf(o.module);
    if (officialProgram.isEmpty() || !QFileInfo(officialProgram).isFile()) {
        warning(QStringLiteral("Najnovija verzija programa nije dostupna!"));
        if (!sysdba)
            result.allowed = false;
        return result;
    }
    // When the official program is not newer by version or date, the result is returned unchanged.
    if (!officialIsNewer(officialProgram, o.programPath))
        return result;
    // From here login is refused whatever happens; only a successful copy adds restart.
    result.allowed = false;
    const QString running = platform::fileVersionText(platform::fileVersion(o.programPath));
    const QString offered = platform::fileVersionText(platform::fileVersion(officialProgram));
    if (!base::Interaction::current().confirm(
            QStringLiteral("Verzija programa na Vasem racunaru je neodgovarajuca i mora se zameniti!\r\nVasa verzija: ") +
            running + QStringLiteral("\r\n") + QStringLiteral("Zvanicna verzija: ") + offered + QStringLiteral("\r\n") +
            QStringLiteral("Preuzeti zvanicnu verziju?")))
        return result;
    base::ProgressGuard guard;
    base::showProgress(QStringLiteral("Proces preuzimanja nove verzije"),
                 QStringLiteral("Promena imena postojeceg fajla: ") + o.programPath + QStringLiteral(" u: ") +
                     oldNameFor(o.programPath) + QStringLiteral(" je u toku..."),
                 false, true, 0, 2, 1);
    base::stepProgress(QStringLiteral("Kopiranje nove verzije:") + officialProgram +
                     QStringLiteral(" na Vas racunar je u toku..."),
                 true);
    // The same checked copy as for the library; its failures are reported by kind, and the user's
    // answer above has already been given.
    const ShareCopy c = copyOfficial(officialProgram, o.programPath, o.publicKey);
    base::hideProgress();
    if (c.failure.isEmpty()) {
        information(QStringLiteral("Nova verzija je uspesno preuzeta.\r\nProgram ce ponovo biti pokrenut!"));
        result.restart = true;
    } else if (c.exception) {
        error(QStringLiteral("Greska u proceduri pruzimanja nove verzije!\r\nNova verzija ne moze da se kopira na Vas "
                             "racunar.\n\rGreska: ") +
              c.failure);
    } else {
        error(QStringLiteral("Greska u proceduri pruzimanja nove verzije!\r\nGreska:") + c.failure);
    }
    return result;
}

}  // namespace os::updates
