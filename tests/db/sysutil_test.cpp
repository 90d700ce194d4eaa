/*
 * Checks the platform helpers. These cover the FileVersion type (parsing, ordering, presence) and
 * reading a version stamp out of a binary. They also cover file times, renaming with a retry
 * pause, and ending processes by executable path. The last two check date windows and the computer
 * name. The process test forks children that run copies of a system sleep binary. It watches /proc
 * to know when each child has switched to its file, and reaps every child it starts.
 */
#include "platform/sysutil.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace os::platform;
namespace fs = std::filesystem;

// Converts a filesystem path to the QString form the helpers take.
QString q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

TEST(SysUtil, FileVersionPartsTextAndOrder)
{
    const auto v = FileVersion::parse("1.2.3.4");
    ASSERT_TRUE(v);
    // The four parts pack as two 16-bit halves each: 1.2 gives ms = 65538 and 3.4 gives ls =
    // 196612.
    EXPECT_EQ(v->ms, (1u << 16) | 2u);
    EXPECT_EQ(v->ls, (3u << 16) | 4u);
    EXPECT_EQ(fileVersionText(*v), "1.2.3.4");
    EXPECT_EQ(fileVersionText(*FileVersion::parse("65535.0.10.65535")), "65535.0.10.65535");
    // Exactly four parts are accepted, each made of digits only and no larger than 65535.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.65536", "1.2.-3.4", "a.b.c.d", "1..3.4"})
        EXPECT_FALSE(FileVersion::parse(bad)) << bad;

    // Most significant half first, then the least significant one.
    EXPECT_LT(*FileVersion::parse("1.2.9.9"), *FileVersion::parse("1.3.0.0"));
    EXPECT_LT(*FileVersion::parse("1.2.3.4"), *FileVersion::parse("1.2.3.5"));
    EXPECT_LT(*FileVersion::parse("1.2.3.65535"), *FileVersion::parse("1.2.4.0"));
    EXPECT_FALSE(FileVersion{}.present());
    EXPECT_FALSE(FileVersion::parse("0.0.1.0")->present());
    EXPECT_TRUE(FileVersion::parse("0.1.0.0")->present());
}

TEST(SysUtil, FileVersionOfTheProgramAndItsCopies)
{
    os::test::TempDir tmp("ossysutil");
    EXPECT_EQ(programVersion(), *FileVersion::parse(OS_PROGRAM_VERSION));
    EXPECT_TRUE(programVersion().present());
    // /proc/self/exe is this test binary, so it must carry the program's stamp.
    EXPECT_EQ(fileVersion("/proc/self/exe"), programVersion());

    // A copy of the program (say on the update share) carries the same stamp.
    const fs::path copy = tmp.path() / "kopija";
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);
    EXPECT_EQ(fileVersion(q(copy)), programVersion());

    // A stamp of another version, cut by the reader's chunk border.
    const std::string prefix = std::string("@(#)osnovna-sredstva") + "-version ";
    const fs::path stamped = tmp.path() / "drugi";
    {
        std::ofstream out(stamped, std::ios::binary);
        // The prefix starts 12 bytes before the 1 MiB mark, so it straddles that offset. The NUL
        // ends the version text, and the bytes after it are ignored.
        out << std::string((1 << 20) - 12, 'x') << prefix << "2.3.4.5" << '\0' << "rep";
    }
    EXPECT_EQ(fileVersionText(fileVersion(q(stamped))), "2.3.4.5");

    std::ofstream(tmp.path() / "tekst.txt") << "nema verzije";
    // A file without a stamp, a directory and a missing path all give the default, absent version.
    EXPECT_EQ(fileVersion(q(tmp.path() / "tekst.txt")), FileVersion{});
    EXPECT_EQ(fileVersion(q(tmp.path())), FileVersion{});
    EXPECT_EQ(fileVersion(q(tmp.path() / "nema")), FileVersion{});
}

TEST(SysUtil, FileDateTime)
{
    os::test::TempDir tmp("ossysutil");
    const fs::path file = tmp.path() / "a.txt";
    std::ofstream(file) << "x";
    // Local time with whole seconds, so the read-back value can compare equal.
    const QDateTime when(QDate(2023, 5, 17), QTime(10, 20, 30));
    {
        QFile f(q(file));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const FileTime t = fileDateTime(q(file));
    EXPECT_EQ(t.kind, FileTime::Kind::File);
    EXPECT_EQ(t.modified, when);
    EXPECT_EQ(fileDateTime(q(tmp.path())).kind, FileTime::Kind::Folder);
    EXPECT_EQ(fileDateTime(q(tmp.path() / "nema")).kind, FileTime::Kind::Missing);
}

TEST(SysUtil, RenameWithRetry)
{
    os::test::TempDir tmp("ossysutil");
    const fs::path a = tmp.path() / "prog", b = tmp.path() / "prog.old";
    std::ofstream(a) << "novi";
    // The third argument is the pause in milliseconds between the two tries.
    EXPECT_TRUE(renameWithRetry(q(a), q(b), 10));
    EXPECT_FALSE(fs::exists(a));

    // An existing target is never replaced; the pause is waited once.
    std::ofstream(a) << "novi";
    const auto start = std::chrono::steady_clock::now();
    // Elapsed time of at least 150 ms proves the pause happened; the source is left in place.
    EXPECT_FALSE(renameWithRetry(q(a), q(b), 150));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_TRUE(fs::exists(a));

    // The second try succeeds once the obstacle is gone.
    fs::remove(b);
    fs::remove(a);
    // The source appears after 50 ms, so the first try fails and the second, after a 300 ms pause,
    // succeeds.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ofstream(a) << "stigao";
    });
    EXPECT_TRUE(renameWithRetry(q(a), q(b), 300));
    later.join();
    EXPECT_TRUE(fs::exists(b));
}

// The child optionally switches user and then runs exe with the argument 30. Exit code 126 marks a
// failed setuid and 127 a failed exec. _exit skips the parent's exit handlers inside the child.
pid_t spawn(const fs::path& exe, uid_t asUser = ::getuid())
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (asUser != ::getuid() && ::setuid(asUser) != 0)
            ::_exit(126);
        ::execl(exe.c_str(), exe.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Running the given file, per /proc.
bool runs(pid_t pid, const fs::path& exe)
{
    // Right after fork, the child still shows this test binary, so /proc/<pid>/exe is polled up to
    // 200 times 10 ms until it names exe.
    for (int i = 0; i < 200; ++i) {
        std::error_code ec;
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == exe)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Reaps the child and returns the signal that ended it, or 0 after a normal exit.
int endSignal(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(SysUtil, KillProcessesByNameEndsOnlyOwnCopiesOfThatFile)
{
    os::test::TempDir tmp("ossysutil");
    // Group and others need read and execute on the folder so another user's process can run the
    // copy inside it.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path prog = tmp.path() / "osnovna-sredstva";
    const fs::path other = tmp.path() / "osnovna-sredstva-2";
    fs::copy_file("/bin/sleep", prog);
    fs::copy_file("/bin/sleep", other);

    // Two processes run prog; the third runs a file whose name merely starts with prog's name.
    const pid_t a = spawn(prog), b = spawn(prog), c = spawn(other);
    ASSERT_TRUE(runs(a, prog) && runs(b, prog) && runs(c, other));
    pid_t foreign = -1;
    // Only root can start a child under another user, here uid 65534.
    if (::getuid() == 0) {
        foreign = spawn(prog, 65534);  // nobody
        ASSERT_TRUE(runs(foreign, prog));
    }

    // The return value is the number of processes ended: a and b.
    EXPECT_EQ(killProcessesByName(q(prog)), 2);
    EXPECT_EQ(endSignal(a), SIGTERM);
    EXPECT_EQ(endSignal(b), SIGTERM);

    // Signal 0 only checks that the process still exists.
    EXPECT_EQ(::kill(c, 0), 0) << "another file with a similar name survives";
    ::kill(c, SIGKILL);
    endSignal(c);
    if (foreign > 0) {
        EXPECT_EQ(::kill(foreign, 0), 0) << "another user's copy survives";
        ::kill(foreign, SIGKILL);
        endSignal(foreign);
    }

    // (Not tried on this test's own file: parallel runs of it would be ended.)
    EXPECT_EQ(killProcessesByName(""), 0);
}

TEST(SysUtil, DateInWindow)
{
    // none is a null QDate, used for an open bound.
    const QDate d(2024, 6, 15), none;
    struct Case {
        QDate to, from;
        bool inside;
    };
    // The bounds are passed as to then from. A null bound is open, and both bounds are inclusive.
    const std::vector<Case> cases = {
        {none, none, true},
        {QDate(2024, 6, 15), none, true},
        {QDate(2024, 6, 14), none, false},
        {none, QDate(2024, 6, 15), true},
        {none, QDate(2024, 6, 16), false},
        {QDate(2024, 6, 30), QDate(2024, 6, 1), true},
        {QDate(2024, 6, 15), QDate(2024, 6, 15), true},
        {QDate(2024, 6, 14), QDate(2024, 6, 1), false},
        {QDate(2024, 6, 30), QDate(2024, 6, 16), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateInWindow(d, c.to, c.from), c.inside) << c.to.toString().toStdString() << " "
                                                         << c.from.toString().toStdString();
}

TEST(SysUtil, ComputerName)
{
    const QString name = computerName();
    EXPECT_FALSE(name.isEmpty());
    // Only the short host name, without a domain part.
    EXPECT_FALSE(name.contains('.'));
}

}  // namespace
