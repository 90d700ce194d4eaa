/*
 * Reads version stamps from program files, reports file times, renames with one retry, signals
 * this user's processes that run a given executable, checks date windows and gives the host name.
 * The running program's version comes straight from its own kVersionStamp. For any other file, the
 * file is scanned in 1 MiB chunks for the same stamp prefix followed by a NUL-terminated dotted
 * number. FileVersion::parse and fileVersionText convert between that text and the two packed
 * 32-bit halves. Process matching walks /proc and filters by the real user id in each status file.
 */
#include "platform/sysutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "base/interaction.h"

namespace fs = std::filesystem;

namespace os::platform {

// Stamped into every build that links this library (in the generated
// version.cpp), so that fileVersion can read the version of a copy of the
// program (the "what" string convention).
extern const char kVersionStamp[];
extern const std::size_t kVersionStampSize;

namespace {

// A stamp is this 29-character prefix, then the dotted version, then a NUL. The prefix is taken
// from this build's own stamp, so scans look for exactly the same bytes.
constexpr std::size_t kStampPrefixLength = sizeof("@(#)osnovna-sredstva-version ") - 1;
constexpr std::uintmax_t kMaxScannedBytes = 512ull * 1024 * 1024;

std::string_view stampPrefix()
{
    return std::string_view(kVersionStamp, kStampPrefixLength);
}

// The version right after a stamp prefix, if the bytes there form one.
std::optional<FileVersion> versionAt(const std::string& buffer, std::size_t pos)
{
    // At most 24 digits or dots are taken, and a NUL must follow them directly. A version cut off
    // at the buffer's end fails here and is found again once the next chunk is appended.
    std::size_t end = pos;
    while (end < buffer.size() && end - pos < 24 && (std::isdigit(static_cast<unsigned char>(buffer[end])) || buffer[end] == '.'))
        ++end;
    if (end >= buffer.size() || buffer[end] != '\0')
        return std::nullopt;
    return FileVersion::parse(QString::fromLatin1(buffer.data() + pos, qsizetype(end - pos)));
}

FileVersion scanForStamp(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in)
        return {};
    const std::string_view prefix = stampPrefix();
    constexpr std::size_t kChunk = 1 << 20;
    // A cut stamp needs at most 29 prefix bytes, 24 version characters and the NUL, 54 bytes in
    // all, so keeping 64 bytes of the previous chunk is enough.
    constexpr std::size_t kKeep = 64;  // a stamp cut at a chunk border
    std::string buffer;
    std::uintmax_t read = 0;
    std::vector<char> chunk(kChunk);
    while (in && read < kMaxScannedBytes) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        read += got;
        buffer.append(chunk.data(), got);
        // Every occurrence of the prefix is tried, because the same bytes may appear where no
        // valid version follows. The first one that parses wins.
        for (std::size_t pos = buffer.find(prefix); pos != std::string::npos; pos = buffer.find(prefix, pos + 1)) {
            if (auto v = versionAt(buffer, pos + prefix.size()))
                return *v;
        }
        if (buffer.size() > kKeep)
            buffer.erase(0, buffer.size() - kKeep);
    }
    return {};
}

bool sameFile(const QString& a, const QString& b)
{
    // stat follows symbolic links, so /proc/self/exe compares as the running executable's file, by
    // device and inode.
    struct stat sa {}, sb {};
    return ::stat(a.toLocal8Bit().constData(), &sa) == 0 && ::stat(b.toLocal8Bit().constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void waitKeepingEventsAlive(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::min<qint64>(deadline.remainingTime(), 50)));
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 10)));
    }
}

// The real user id of a process, from /proc/PID/status.
std::optional<uid_t> processUser(const fs::path& procDir)
{
    std::ifstream status(procDir / "status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 tests whether the line starts with "Uid:". stoul skips the tab and
        // reads the first number, the real user id.
        if (line.rfind("Uid:", 0) == 0) {
            try {
                return static_cast<uid_t>(std::stoul(line.substr(4)));
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileVersion> FileVersion::parse(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t n[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok);
        // The first-character test refuses any part that does not begin with a digit, whatever
        // toUInt makes of it. Each part must also fit in 16 bits.
        if (!ok || v > 0xFFFF || parts[i].isEmpty() || !parts[i][0].isDigit())
            return std::nullopt;
        n[i] = v;
    }
    return FileVersion{(n[0] << 16) | n[1], (n[2] << 16) | n[3]};
}

QString fileVersionText(const FileVersion& v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v.ms >> 16).arg(v.ms & 0xFFFF).arg(v.ls >> 16).arg(v.ls & 0xFFFF);
}

FileVersion programVersion()
{
    // The version text starts right after the prefix and ends at the stamp's NUL. A stamp that
    // does not parse gives the zero version, which present() reports as absent.
    return FileVersion::parse(QString::fromLatin1(kVersionStamp + kStampPrefixLength)).value_or(FileVersion{});
}

QByteArray versionStampBytes()
{
    return QByteArray(kVersionStamp, qsizetype(kVersionStampSize));
}

FileVersion fileVersion(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    if (sameFile(path, QStringLiteral("/proc/self/exe")))
        return programVersion();
    return scanForStamp(path);
}

FileTime fileDateTime(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return {FileTime::Kind::Folder, {}};
    return {FileTime::Kind::File, info.lastModified()};
}

bool renameWithRetry(const QString& from, const QString& to, int pauseMs)
{
    if (QFile::rename(from, to))
        return true;
    // Negative pauses become 0, because a QDeadlineTimer with a negative time never expires.
    waitKeepingEventsAlive(std::max(pauseMs, 0));
    return QFile::rename(from, to);
}

int killProcessesByName(const QString& executable)
{
    if (executable.isEmpty())
        return 0;
    const QFileInfo info(executable);
    // A path that exists is compared in canonical form, with links resolved, because /proc/PID/exe
    // links to the resolved path of the running file.
    const std::string wanted =
        (info.exists() ? info.canonicalFilePath() : info.absoluteFilePath()).toStdString();
    struct stat target {};
    const bool haveTarget = ::stat(wanted.c_str(), &target) == 0;
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    constexpr std::string_view kDeleted = " (deleted)";

    int signalled = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        // A process whose status cannot be read gives no user id and is skipped, like other users'
        // processes.
        if (pid == self || processUser(entry.path()) != me)
            continue;
        std::error_code linkError;
        std::string exe = fs::read_symlink(entry.path() / "exe", linkError).string();
        if (linkError)
            continue;  // not readable: not ours to judge
        // The kernel appends " (deleted)" to the link target once the executable was removed or
        // replaced, so the suffix is stripped before the paths are compared.
        if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
            exe.resize(exe.size() - kDeleted.size());
        bool match = exe == wanted;
        if (!match && haveTarget) {
            struct stat running {};
            // stat on the exe link follows it to the running image, so a process started through
            // another path or a hard link still matches by device and inode.
            match = ::stat((entry.path() / "exe").c_str(), &running) == 0 && running.st_dev == target.st_dev
                    && running.st_ino == target.st_ino;
        }
        if (match && ::kill(pid, SIGTERM) == 0)
            ++signalled;
    }
    return signalled;
}

bool dateInWindow(const QDate& date, const QDate& to, const QDate& from)
{
    const bool hasTo = !to.isNull();
    const bool hasFrom = !from.isNull();
    if (!hasTo && !hasFrom)
        return true;
    if (hasTo && !hasFrom)
        return date <= to;
    if (!hasTo && hasFrom)
        return date >= from;
    return date >= from && date <= to;
}

QString computerName()
{
    char buffer[256] = {};
    // The buffer is zeroed and gethostname is given one byte less, so the name always ends in a
    // NUL. An empty name counts as a failure, reported as EINVAL when errno is still 0.
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0 || buffer[0] == '\0') {
        const int error = buffer[0] == '\0' && errno == 0 ? EINVAL : errno;
        base::Interaction::current().message(base::MessageKind::Error,
                                       QStringLiteral("Ime racunara se ne moze odrediti. Greska: ") + QString::number(error),
                                       QStringLiteral("Greska"));
        return {};
    }
    const QString name = QString::fromLocal8Bit(buffer);
    // "pc1.office.lan" becomes "pc1"; a name without a dot is kept whole.
    return name.section(QLatin1Char('.'), 0, 0);
}

}  // namespace os::platform
