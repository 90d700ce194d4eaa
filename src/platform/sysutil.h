#pragma once

#include <QDate>
#include <QDateTime>
#include <QByteArray>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace os::platform {

// A four-part file version as two 32-bit halves (most significant first).
struct FileVersion {
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;

    // A version counts as present when its most significant half is not 0.
    bool present() const { return ms != 0; }
    // "a.b.c.d", each part 0-65535.
    static std::optional<FileVersion> parse(const QString& text);

    friend constexpr bool operator==(const FileVersion&, const FileVersion&) = default;
    friend constexpr auto operator<=>(const FileVersion&, const FileVersion&) = default;
};

// "%d.%d.%d.%d" of the four 16-bit parts.
QString fileVersionText(const FileVersion& version);

// The version this program was built with.
FileVersion programVersion();
// The version stamp of this build as a file carries it (text and its NUL).
QByteArray versionStampBytes();

// The version a file carries: the running program answers programVersion();
// any other file the version stamped into our own builds (a copy of the
// program on a share), else zero. Linux files have no version resource.
FileVersion fileVersion(const QString& path);

// Last-write time of a path.
struct FileTime {
    enum class Kind { Missing, Folder, File };
    Kind kind = Kind::Missing;
    QDateTime modified;  // valid for Kind::File only
};
FileTime fileDateTime(const QString& path);

// Renames; when that fails, waits `pauseMs` (pending events keep running)
// and tries once more. An existing target is never replaced.
bool renameWithRetry(const QString& from, const QString& to, int pauseMs);

// Ends (SIGTERM) the processes of the calling user that run the given
// executable file, except the calling process; returns how many were
// signalled. A process matches when the kernel reports the same path for
// its executable or its executable is the same file.
int killProcessesByName(const QString& executable);

// True when both bounds are null, only `to` is set and date is not after it,
// only `from` is set and date is not before it, or date lies between them.
bool dateInWindow(const QDate& date, const QDate& to, const QDate& from);

// The computer's name (host name up to the first "."); on failure shows
// "Ime racunara se ne moze odrediti. Greska: " with the error number and
// returns an empty text.
QString computerName();

}  // namespace os::platform
