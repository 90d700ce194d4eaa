/*
 * Tests the update path: the update-server client, the version server run by the admin tool, the
 * login-time version check and the file-replacement helper. Some tests talk to a scripted loopback
 * peer (OddPeer) that replays fixed records, to cover replies the real server never gives. The
 * fixture tests publish signed files through the admin tool into an official folder and serve them
 * from a real child process. The client-side checks then run against a scratch client folder, and
 * the tests compare its files byte for byte and record every message and question through an
 * installed interaction. The share tests instead point the configuration database at a folder of
 * signed copies and give the client an address where no server answers.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "admin/versionserver.h"
#include "updates/infoclient.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "platform/secrets.h"
#include "base/interaction.h"
#include "platform/sysutil.h"
#include "updates/versioncheck.h"
#include "fb/statement.h"
#include "support/childprocess.h"
#include "support/command.h"
#include "support/installfixture.h"

using namespace os;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Path of the admin tool under the build tree; both the server and the signing command run from it
// as child processes.
std::string osAdmin()
{
    return (test::binaryDir() / "src/cli/os-admin").string();
}

// Binary mode and truncation make the file hold exactly `bytes`, so later byte-for-byte
// comparisons and signatures match.
void writeFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reads the whole file as raw bytes; a missing file gives an empty string instead of an error.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file carrying a version the way our builds do.
std::string stamped(const std::string& version, const std::string& body)
{
    return "\x7f" "ELF...@(#)osnovna-sredstva-version " + version + std::string(1, '\0') + body;
}

// Sorted names, so a folder can be compared with a fixed list no matter what order the directory
// iteration returns.
std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Swallows every database message, so tests that never reach a database get no output from the
// sink.
struct QuietSink : db::MessageSink {
    void error(const std::string&) override {}
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
};

// Stands in for the user: it keeps every message text and every confirm question, and answers each
// confirm with `answer`.
struct RecordingInteraction : base::Interaction {
    bool answer = true;
    QStringList messages, questions;
    void message(base::MessageKind, const QString& text, const QString&) override { messages << text; }
    bool confirm(const QString& text, const QString&) override
    {
        questions << text;
        return answer;
    }
    // Text prompts are always declined.
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    void setBusy(bool) override {}
};

// Keys, the official folder and a running version server on a free port.
class VersionServerFixture : public testing::Test {
protected:
    // Every path below sits in this temporary folder, so each test starts from an empty tree.
    test::TempDir tmp{"ostest-version"};
    fs::path official = tmp.path() / "official";
    fs::path client = tmp.path() / "client";
    fs::path key = tmp.path() / "maker.pem";
    fs::path otherKey = tmp.path() / "other.pem";
    // Public half of the signing key written to `key`; the client checks signatures against it.
    QByteArray publicKey;
    // Null once a start fails, in which case TearDown skips the stop.
    std::unique_ptr<test::ChildProcess> server;
    int port = 0;
    RecordingInteraction interaction;
    // The interaction that was installed before SetUp; TearDown puts it back.
    base::Interaction* previous = nullptr;

    // The order matters: the keys exist before anything is signed, and the server must be running
    // before any test connects to `port`.
    void SetUp() override
    {
        fs::create_directories(official);
        fs::create_directories(client);
        publicKey = QByteArray::fromStdString(admin::generateSigningKey(key));
        // A second key pair, used only to produce signatures the client must reject.
        admin::generateSigningKey(otherKey);
        server = startServer({}, "server.log", &port);
        ASSERT_TRUE(server);
        // Installed after the server start, so a failed start leaves the global interaction
        // untouched.
        previous = base::Interaction::install(&interaction);
    }
    // The previous interaction comes back before the server stops; a non-zero exit status is
    // reported together with the server's output.
    void TearDown() override
    {
        base::Interaction::install(previous);
        if (server) {
            EXPECT_EQ(server->stop(SIGTERM, seconds(10)), 0) << server->output();
        }
    }

    // A version server on the official folder; null when it did not start.
    std::unique_ptr<test::ChildProcess> startServer(const std::vector<std::string>& options, const std::string& log,
                                                    int* boundPort)
    {
        // Port 0 lets the system pick a free port; listening only on loopback keeps the server off
        // other interfaces.
        std::vector<std::string> argv = {osAdmin(), "version-server", official.string(), "--port", "0", "--listen",
                                         "127.0.0.1"};
        argv.insert(argv.end(), options.begin(), options.end());
        auto p = std::make_unique<test::ChildProcess>(argv, tmp.path() / log);
        // The server prints its listening line once it is bound; a 30 s wait with no line is
        // reported with whatever the server printed.
        if (!p->waitForOutput("slusa na portu", seconds(30))) {
            ADD_FAILURE() << p->output();
            return nullptr;
        }
        // The number right after the listening text is the bound port; 15 is the length of that
        // text including its trailing space.
        const std::string out = p->output();
        *boundPort = std::stoi(out.substr(out.find("slusa na portu ") + 15));
        return p;
    }

    // Publishes an official file through the administrator's command.
    void publish(int module, const std::string& name, const std::string& bytes, const fs::path& into = {})
    {
        // The source sits under tmp/src with the name it is published under, since the signing
        // command takes the file name from it.
        const fs::path src = tmp.path() / "src" / name;
        fs::create_directories(src.parent_path());
        writeFile(src, bytes);
        const fs::path dir = into.empty() ? official : into;
        // Signs into `into` when it is given, otherwise into the official folder; stderr is merged
        // so a failure shows everything the command printed.
        const auto r = test::run(test::quote(osAdmin()) + " version-sign " + test::quote(dir.string()) +
                                 " --module " + std::to_string(module) + " --key " + test::quote(key.string()) + " " +
                                 test::quote(src.string()) + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
    }

    // A 10 s read timeout covers a slow child server.
    void connectClient(updates::TInfoClient& c)
    {
        c.setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
        c.setReadTimeout(seconds(10));
        c.connect();
    }
};

}  // namespace

TEST(InfoClient, ServerAddress)
{
    struct Case {
        const char* value;
        const char* host;
        int port;
    };
    const std::vector<Case> cases = {
        {"", "localhost", 35555},
        {"srv", "srv", 35555},
        {"srv:4000", "srv", 4000},
        {"srv:abc", "srv", 35555},
        {"srv:", "srv", 35555},
        {"10.0.0.5:81:9", "10.0.0.5", 35555},
    };
    for (const auto& c : cases) {
        updates::TInfoClient client;
        client.setAddress(QString::fromUtf8(c.value));
        EXPECT_EQ(client.host(), QString::fromUtf8(c.host)) << c.value;
        EXPECT_EQ(client.port(), c.port) << c.value;
    }
}

// askVersion checks the module before the version, so each missing field gives its own message;
// fetchFile on a new client throws as well.
TEST(InfoClient, MissingModuleOrVersionRefusedWithoutContact)
{
    updates::TInfoClient client;  // never connected: any contact would fail otherwise
    try {
        client.askVersion();
        FAIL();
    } catch (const updates::EInfoClientException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ModulID nije postavljen"));
    }
    client.setModule(2);
    try {
        client.askVersion();
        FAIL();
    } catch (const updates::EInfoClientException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Verzija aplikacije nije postavljena"));
    }
    // A fresh client with no version answered has nothing to fetch, so fetchFile throws.
    updates::TInfoClient none;
    EXPECT_THROW(none.fetchFile(), updates::EInfoClientException);
}

// The message must start with the host followed by CRLF; the rest of the text is not checked.
TEST(InfoClient, ConnectionFailureMessage)
{
    // A port nobody listens on: bind one, close it, connect there.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 on loopback makes the kernel pick a port; closing the socket leaves that
    // port with no listener.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    updates::TInfoClient client;
    client.setHost("127.0.0.1");
    client.setPort(ntohs(a.sin_port));
    // connect must throw; returning normally fails the test.
    try {
        client.connect();
        FAIL();
    } catch (const updates::EInfoClientException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nije uspela konekcija na server: 127.0.0.1.\r\n")))
            << e.what();
    }
}

// A peer that answers each request with a fixed record (and bytes), for the
// replies our own server never gives; it keeps the requests it got.
class OddPeer {
public:
    // One scripted answer; the peer reads one whole request before it sends each reply.
    struct Reply {
        updates::InfoRecord record;
        std::string trailing;
        bool silent = false;  // reads the request and never answers
        int trickleMs = 0;    // sends the record a byte at a time, this far apart
    };

    // Binds loopback port 0 and reads back the port the kernel chose, then serves a single
    // connection on its own thread.
    explicit OddPeer(std::vector<Reply> replies) : replies_(std::move(replies))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // Shutting down the listening socket wakes an accept that is still waiting, so join returns
    // even if no client ever connected.
    ~OddPeer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    // Raw requests in arrival order; a request cut short by the client is still recorded, with
    // zeros in the part that never came.
    std::vector<updates::InfoRecordBytes> requests;

private:
    // Accepts exactly one connection and walks the replies in order; it stops early on a silent or
    // trickled reply.
    void run()
    {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        for (const auto& r : replies_) {
            updates::InfoRecordBytes in{};
            std::size_t got = 0;
            // A request is always a full fixed-size record; a short recv is followed by more recv
            // calls until the record is complete or the peer closes.
            while (got < in.size()) {
                const ssize_t n = ::recv(c, in.data() + got, in.size() - got, 0);
                if (n <= 0)
                    break;
                got += std::size_t(n);
            }
            requests.push_back(in);
            // Sleeping 1.5 s while keeping the connection open makes the client's read timeout
            // fire before the socket closes.
            if (r.silent) {
                std::this_thread::sleep_for(milliseconds(1500));
                break;
            }
            const auto out = r.record.encode();
            // A trickled reply is always the last one. A send that fails because the client closed
            // ends the loop early.
            if (r.trickleMs > 0) {
                for (const unsigned char b : out) {
                    if (::send(c, &b, 1, MSG_NOSIGNAL) != 1)
                        break;  // the client gave up
                    std::this_thread::sleep_for(milliseconds(r.trickleMs));
                }
                break;
            }
            ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
            ::send(c, r.trailing.data(), r.trailing.size(), MSG_NOSIGNAL);
        }
        ::close(c);
    }

    std::vector<Reply> replies_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The GETF data is "size:name". Only a positive decimal size no larger than the cap, together with
// a bare file name (no folder, drive, slash or backslash), leads to a written file. A reply to
// GETF under any other command is refused too.
TEST(InfoClient, FetchRefusesUnsafeReplies)
{
    test::TempDir dir{"ostest-fetch"};
    writeFile(dir.path() / "prog", "old");
    struct Case {
        const char* name;
        updates::InfoRecord reply;
        std::string trailing;
        std::int64_t cap;
        bool written;
    };
    // For example, "over the cap" announces 5 bytes against a cap of 4, so fetchFile returns false
    // even though all five bytes arrive.
    const std::vector<Case> cases = {
        {"five bytes", {"GETF", "", "5:prog"}, "12345", 1000, true},
        {"size zero", {"GETF", "", "0:prog"}, "", 1000, false},
        {"not a number", {"GETF", "", "x:prog"}, "", 1000, false},
        {"blank name", {"GETF", "", "5:  "}, "12345", 1000, false},
        {"folder part", {"GETF", "", "5:../prog"}, "12345", 1000, false},
        {"absolute path", {"GETF", "", "5:/tmp/prog"}, "12345", 1000, false},
        {"drive", {"GETF", "", "5:C:prog"}, "12345", 1000, false},
        {"backslash", {"GETF", "", "5:a\\prog"}, "12345", 1000, false},
        {"over the cap", {"GETF", "", "5:prog"}, "12345", 4, false},
        {"other command", {"VERSN", "", "5:prog"}, "12345", 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // askVersion uses the first two replies (CHECK then VERSN), and fetchFile consumes the
        // third.
        OddPeer peer({{{"CHECK", "", "OK"}, ""}, {{"VERSN", "", "NEW"}, ""}, {c.reply, c.trailing}});
        updates::TInfoClient client;
        client.setHost("127.0.0.1");
        client.setPort(peer.port());
        client.setModule(2);
        client.setVersion("1.0.0.1");
        client.setFolder(QString::fromStdString(dir.path().string()));
        client.setMaxFileSize(c.cap);
        client.setReadTimeout(seconds(5));
        client.connect();
        client.askVersion();
        ASSERT_EQ(client.state(), updates::TInfoClient::NewVersion);
        EXPECT_EQ(client.fetchFile(), c.written);
        if (c.written) {
            EXPECT_EQ(readFile(client.fetchedPath().toStdString()), "12345");
            EXPECT_EQ(client.fetchedName(), QStringLiteral("prog"));
            // The fetched file is removed so the folder check below sees only the original.
            fs::remove(client.fetchedPath().toStdString());
        }
        // Nothing is replaced by the fetch itself, nothing else is written.
        EXPECT_EQ(readFile(dir.path() / "prog"), "old");
        // The fetched bytes go to a separate path and never over "prog"; a refused reply leaves no
        // partial file.
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"prog"});
        // A "../prog" name would have landed here had the folder part not been refused.
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "prog"));
    }
}

// A reply whose command does not match the request is ignored, so the state stays where the last
// matching reply put it.
TEST(InfoClient, RepliesWithOtherCommandLeaveTheState)
{
    OddPeer peer({{{"CHECK", "", "OK"}, ""}, {{"CHECK", "", "NEW"}, ""}, {{"CHECK", "", "NOREADY"}, ""}});
    updates::TInfoClient client;
    client.setHost("127.0.0.1");
    client.setPort(peer.port());
    client.setModule(2);
    client.setVersion("1.0.0.1");
    client.setReadTimeout(seconds(5));
    client.connect();
    client.askVersion();  // CHECK "OK", then VERSN answered with "CHECK"
    // Ready comes from the CHECK "OK"; the mismatched VERSN reply does not turn it into
    // NewVersion.
    EXPECT_EQ(client.state(), updates::TInfoClient::Ready);
    client.check();
    EXPECT_EQ(client.state(), updates::TInfoClient::NotReady);
}

TEST(InfoClient, SilentServerTimesOutAndPaddingIsZero)
{
    // The second reply is silent: the peer reads VERSN and never answers.
    OddPeer peer({{{"CHECK", "", "OK"}, ""}, {{}, "", true}});
    updates::TInfoClient client;
    client.setHost("127.0.0.1");
    client.setPort(peer.port());
    client.setModule(98);
    // With module 98 the VERSN data is "98:" plus 60 nines, 63 characters, which tests padding
    // after a long field.
    client.setVersion(QString(60, QLatin1Char('9')));
    client.setReadTimeout(milliseconds(300));
    client.connect();
    const auto start = steady_clock::now();
    // The 300 ms read timeout has to fire well before the peer closes the connection 1.5 s later.
    EXPECT_THROW(client.askVersion(), updates::EInfoClientException);  // VERSN unanswered
    EXPECT_LT(steady_clock::now() - start, seconds(1));
    client.disconnect();

    // The second request (VERSN with 63 characters of data) followed a CHECK
    // with none; every byte after each text is zero.
    ASSERT_EQ(peer.requests.size(), 2u);
    // Each record holds three fields, each a length byte followed by kInfoFieldSize bytes.
    for (const auto& rec : peer.requests)
        for (int f = 0; f < 3; ++f) {
            // Start of field f. Its first byte is the text length n, so the bytes after the text
            // run from at+1+n to at+kInfoFieldSize.
            const int at = f * (1 + updates::kInfoFieldSize);
            for (int i = 1 + rec[std::size_t(at)]; i <= updates::kInfoFieldSize; ++i)
                ASSERT_EQ(rec[std::size_t(at + i)], 0) << "field " << f << " byte " << i;
        }
    // The version data is the module number, a colon and the version text.
    EXPECT_EQ(updates::InfoRecord::decode(peer.requests[1]).data, "98:" + QByteArray(60, '9'));
}

// The read timeout limits the wait for each byte, while the request deadline limits the whole
// reply. At 50 ms per byte every single read succeeds, so only the 700 ms deadline can stop the
// request.
TEST(InfoClient, ATricklingServerMeetsTheRequestDeadline)
{
    // Each byte comes well within the read time-out; the whole would take 15 s.
    OddPeer peer({{{"CHECK", "", "OK"}, "", false, 50}});
    updates::TInfoClient client;
    client.setHost("127.0.0.1");
    client.setPort(peer.port());
    client.setReadTimeout(seconds(2));
    client.setRequestDeadline(milliseconds(700));
    client.connect();
    const auto start = steady_clock::now();
    try {
        client.check();
        FAIL();
    } catch (const updates::EInfoClientException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Server nije završio odgovor na vreme."));
    }
    // The check must end near the deadline, well before the 2 s read timeout could matter.
    EXPECT_LT(steady_clock::now() - start, milliseconds(1500));
    // A reply cut off by the deadline changes no state.
    EXPECT_EQ(client.state(), updates::TInfoClient::NeverAsked);
    client.disconnect();
}

TEST_F(VersionServerFixture, ProtocolAnswers)
{
    publish(2, "osnovna-sredstva", stamped("1.0.0.9", "novi program"));
    updates::TInfoClient c;
    connectClient(c);
    c.check();
    EXPECT_EQ(c.state(), updates::TInfoClient::Ready);
    struct Case {
        int module;
        const char* version;
        int state;
    };
    // An older version gets NewVersion and an equal or newer one gets Current. Text that is not a
    // version counts as older, and an unpublished module gives NoData.
    const std::vector<Case> cases = {
        {2, "1.0.0.1", updates::TInfoClient::NewVersion},
        {2, "1.0.0.9", updates::TInfoClient::Current},
        {2, "1.0.1.0", updates::TInfoClient::Current},
        {2, "neka verzija", updates::TInfoClient::NewVersion},
        {98, "1.0.0.1", updates::TInfoClient::NoData},
    };
    for (const auto& k : cases) {
        c.setModule(k.module);
        c.setVersion(QString::fromUtf8(k.version));
        c.askVersion();
        EXPECT_EQ(c.state(), k.state) << k.module << " " << k.version;
    }
}

// Each case rebuilds the client folder and what the server serves, runs the full check, and
// compares the result flags, the program bytes, the backup and any leftover files.
TEST_F(VersionServerFixture, ServerPathReplacesOnlyWhatTheManifestVouchesFor)
{
    const std::string oldProgram = stamped("1.0.0.1", "stari program");
    const std::string midProgram = stamped("1.0.0.5", "srednji program");
    const std::string newProgram = stamped("1.0.0.9", "novi program");
    const std::string library = stamped("1.0.0.5", "podaci");
    // The library is published unchanged and the client always holds the same bytes, so no case
    // replaces it.
    publish(98, "tarvo.dat", library);
    publish(2, "osnovna-sredstva", newProgram);
    // Earlier releases, correctly signed, as a replaying server keeps them.
    const fs::path earlier = tmp.path() / "earlier";
    publish(2, "osnovna-sredstva", oldProgram, earlier / "old");
    publish(2, "osnovna-sredstva", midProgram, earlier / "mid");
    const fs::path program = client / "osnovna-sredstva";
    // Server layout: the file, a manifest, and a signature over the manifest; per-file ".sig"
    // files are not used.
    const fs::path served = official / "2" / "osnovna-sredstva";
    const fs::path manifest = official / "2" / "osnovna-sredstva.manifest";
    const fs::path sig = official / "2" / "osnovna-sredstva.manifest.sig";
    const std::string goodManifest = readFile(manifest);
    const std::string goodSig = readFile(sig);
    // Each manifest signature is 64 bytes.
    ASSERT_EQ(goodSig.size(), 64u);
    EXPECT_FALSE(fs::exists(official / "2" / "osnovna-sredstva.sig"));

    // What the server holds for module 2 besides "official", which always
    // offers 1.0.0.9, so the server answers "NEW" to anything older.
    enum class Served { Good, OtherKey, Tampered, NoSignature, Oldest, Middle, OtherModule };
    // Each call first restores the good file, manifest and signature, so one case's tampering
    // never carries over into the next.
    const auto serve = [&](Served what) {
        writeFile(served, newProgram);
        writeFile(manifest, goodManifest);
        writeFile(sig, goodSig);
        // Copies a release signed earlier over the served file, manifest and signature; each is
        // still validly signed, only older.
        const auto replay = [&](const fs::path& from) {
            for (const char* suffix : {"", ".manifest", ".manifest.sig"})
                fs::copy_file(from / ("osnovna-sredstva" + std::string(suffix)),
                              official / "2" / ("osnovna-sredstva" + std::string(suffix)),
                              fs::copy_options::overwrite_existing);
        };
        switch (what) {
        case Served::Good:
            break;
        case Served::OtherKey:
            writeFile(sig, admin::signBytes(otherKey, goodManifest));
            break;
        case Served::Tampered:  // the bytes changed after signing
            writeFile(served, stamped("1.0.0.9", "novi program + nesto"));
            break;
        case Served::NoSignature:
            fs::remove(sig);
            break;
        case Served::Oldest:
            replay(earlier / "old" / "2");
            break;
        case Served::Middle:
            replay(earlier / "mid" / "2");
            break;
        // This manifest is genuinely signed, but it vouches for module 98's file, so it must not
        // be accepted for module 2.
        case Served::OtherModule:  // the shared file's signed manifest and bytes
            writeFile(served, library);
            fs::copy_file(official / "98" / "tarvo.dat.manifest", manifest, fs::copy_options::overwrite_existing);
            fs::copy_file(official / "98" / "tarvo.dat.manifest.sig", sig, fs::copy_options::overwrite_existing);
            break;
        }
    };

    struct Case {
        const char* name;
        std::string local;
        Served served;
        bool answer;
        bool allowed, restart;
        std::string after;
        bool oldCopy;
    };
    // Only a good signed newer file gets installed: the program is replaced, a ".old" backup
    // appears and a restart is asked for. Any rejected download leaves the local program as it was
    // and the login allowed. A declined update ends the login without a restart.
    const std::vector<Case> cases = {
        {"current: OK lets the login on", newProgram, Served::Good, true, true, false, newProgram, false},
        {"new and signed", oldProgram, Served::Good, true, false, true, newProgram, true},
        {"new, user declines", oldProgram, Served::Good, false, false, false, oldProgram, false},
        {"signed by another key", oldProgram, Served::OtherKey, true, true, false, oldProgram, false},
        {"SHA-256 differs from the manifest", oldProgram, Served::Tampered, true, true, false, oldProgram, false},
        {"no signature", oldProgram, Served::NoSignature, true, true, false, oldProgram, false},
        {"older signed build offered", midProgram, Served::Oldest, true, true, false, midProgram, false},
        {"the running version offered again", midProgram, Served::Middle, true, true, false, midProgram, false},
        {"another module's manifest", oldProgram, Served::OtherModule, true, true, false, oldProgram, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client folder per case, so backups from an earlier case cannot satisfy this
        // one's checks.
        fs::remove_all(client);
        fs::create_directories(client);
        writeFile(program, c.local);
        // Owner rwx on the local program, so a replacement can be checked for keeping it
        // executable.
        fs::permissions(program, fs::perms::owner_all);
        writeFile(client / "tarvo.dat", library);
        serve(c.served);
        interaction.answer = c.answer;
        interaction.messages.clear();

        // The database objects are left empty; the check must reach its answer from the server
        // alone.
        db::Connections conns;  // the server path never reads the databases
        db::LoginState login;
        db::Rights rights;
        db::NumberRanges ranges;
        QuietSink sink;
        db::DbContext cx{conns, login, rights, ranges, sink};
        updates::TInfoClient infoClient;
        infoClient.setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
        updates::VersionCheck check(cx, infoClient);
        updates::VersionCheck::Options o;
        o.programPath = QString::fromStdString(program.string());
        o.libraryPath = QString::fromStdString((client / "tarvo.dat").string());
        o.publicKey = publicKey;
        o.typedUser = "PERA";
        // Runs the whole check; `answer` decides the confirm about updating.
        const auto r = check.run(o);

        EXPECT_EQ(r.allowed, c.allowed);
        EXPECT_EQ(r.restart, c.restart);
        // Both library copies are always identical here.
        EXPECT_FALSE(r.libraryReplaced);
        EXPECT_EQ(readFile(program), c.after);
        // A backup exists only after a successful replacement and holds the program as it was
        // before.
        EXPECT_EQ(fs::exists(client / "osnovna-sredstva.old"), c.oldCopy);
        if (c.oldCopy) {
            EXPECT_EQ(readFile(client / "osnovna-sredstva.old"), c.local);
            EXPECT_TRUE((fs::status(program).permissions() & fs::perms::owner_exec) != fs::perms::none);
        }
        // No temporary file is left behind.
        std::vector<std::string> expected = {"osnovna-sredstva", "tarvo.dat"};
        // Inserting at position 1 keeps the list in the sorted order filesIn returns.
        if (c.oldCopy)
            expected.insert(expected.begin() + 1, "osnovna-sredstva.old");
        EXPECT_EQ(filesIn(client), expected);
        // Every rejected download shows the copy-failed message naming the program; a good server
        // state never does, including the declined case.
        const bool failedCopy = c.served != Served::Good;
        EXPECT_EQ(interaction.messages.contains(
                      QStringLiteral("Kopiranje fajla \"%1\" nije uspelo").arg(QString::fromStdString(program.string()))),
                  failedCopy)
            << interaction.messages.join('|').toStdString();
    }
}

// A server with a client limit of 50 and an idle time of 2 gets 500 connections that never finish
// a request. It must create no thread for them, still answer a real client quickly, and close the
// idle sockets once their time is up.
TEST_F(VersionServerFixture, IdleClientsLeaveTheServerBoundedAndAnswering)
{
    int boundedPort = 0;
    // Its own server, started with the limit options; the fixture's server stays untouched.
    auto bounded = startServer({"--max-clients", "50", "--idle", "2"}, "bounded.log", &boundedPort);
    ASSERT_TRUE(bounded);
    // Counts the entries under /proc/<pid>/task, one per thread of the child on Linux.
    const auto threads = [&] {
        int n = 0;
        for ([[maybe_unused]] const auto& t : fs::directory_iterator("/proc/" + std::to_string(bounded->pid()) + "/task"))
            ++n;
        return n;
    };
    const int before = threads();

    // 500 connections that never finish a request: half send nothing, half
    // the start of a record.
    std::vector<int> idle;
    // Odd-numbered sockets send the first four bytes of a record, so the server sees a request
    // that was started but never finished.
    for (int i = 0; i < 500; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(boundedPort));
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << i;
        if (i % 2)
            ::send(s, "\x05" "CHE", 4, MSG_NOSIGNAL);
        idle.push_back(s);
    }
    // The pause gives the server time to react to the 500 connections before threads are counted.
    std::this_thread::sleep_for(milliseconds(300));
    // An unchanged count means the idle connections did not get a thread each.
    EXPECT_EQ(threads(), before);

    updates::TInfoClient c;
    c.setAddress(QStringLiteral("127.0.0.1:%1").arg(boundedPort));
    c.setReadTimeout(seconds(5));
    const auto start = steady_clock::now();
    c.connect();
    c.check();
    // A full CHECK must still be answered within 1 s despite the 500 idle sockets.
    EXPECT_LT(steady_clock::now() - start, seconds(1));
    EXPECT_EQ(c.state(), updates::TInfoClient::Ready);
    EXPECT_EQ(threads(), before);

    // The newest idle connections are closed once their idle time is up.
    const int last = idle.back();
    // The newest idle socket is expected to become readable within 5 s because the server closes
    // it.
    pollfd p{last, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char byte;
    // recv returning 0 means an orderly close from the server rather than an error.
    EXPECT_EQ(::recv(last, &byte, 1, 0), 0);
    for (const int s : idle)
        ::close(s);
    EXPECT_EQ(bounded->stop(SIGTERM, seconds(10)), 0) << bounded->output();
}

TEST_F(VersionServerFixture, NewLibraryReplacedBeforeTheProgramIsAsked)
{
    const std::string program = stamped("1.0.0.9", "program");
    publish(2, "osnovna-sredstva", program);
    publish(98, "tarvo.dat", stamped("1.0.0.6", "novi podaci"));
    writeFile(client / "osnovna-sredstva", program);
    writeFile(client / "tarvo.dat", stamped("1.0.0.5", "stari podaci"));

    db::Connections conns;
    db::LoginState login;
    db::Rights rights;
    db::NumberRanges ranges;
    QuietSink sink;
    db::DbContext cx{conns, login, rights, ranges, sink};
    updates::TInfoClient infoClient;
    infoClient.setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    updates::VersionCheck check(cx, infoClient);
    // The options in order: program path, library path, public key, typed user, module 2.
    updates::VersionCheck::Options o{QString::fromStdString((client / "osnovna-sredstva").string()),
                                QString::fromStdString((client / "tarvo.dat").string()), publicKey, "PERA", 2};
    const auto r = check.run(o);
    EXPECT_TRUE(r.allowed);
    EXPECT_TRUE(r.libraryReplaced);
    EXPECT_EQ(readFile(client / "tarvo.dat"), stamped("1.0.0.6", "novi podaci"));
    // The library's backup replaces the extension (".old" instead of ".dat") rather than adding to
    // the name the way the program's backup does.
    EXPECT_EQ(readFile(client / "tarvo.old"), stamped("1.0.0.5", "stari podaci"));
}

// Uses the configuration database to point modules 2 and 98 at files in a share folder. Those
// copies carry a per-file ".sig" rather than a signed manifest, and the server address leads
// nowhere, so only the share decides.
TEST(VersionCheck, FileShareUsesSignedOfficialCopies)
{
    test::TestInstallation t;
    test::TempDir tmp{"ostest-share"};
    const fs::path share = tmp.path() / "share";
    const fs::path client = tmp.path() / "client";
    fs::create_directories(share);
    const fs::path key = tmp.path() / "maker.pem";
    const QByteArray publicKey = QByteArray::fromStdString(admin::generateSigningKey(key));
    const std::string oldProgram = stamped("1.0.0.1", "stari");
    const std::string newProgram = stamped("1.0.0.9", "novi");
    writeFile(share / "osnovna-sredstva", newProgram);
    writeFile(share / "tarvo.dat", stamped("1.0.0.5", "podaci"));
    // A signature over the program, kept so each case can write either it or a false one.
    const std::string goodSig = admin::signFile(key, share / "osnovna-sredstva");
    writeFile(share / "tarvo.dat.sig", admin::signFile(key, share / "tarvo.dat"));
    {
        // The scoped block commits and drops the write transaction before the check opens its own
        // connection.
        auto config = t.attachConfig();
        auto tr = config.start(fb::TxMode::Write);
        // The FAJL column holds the full path of each module's official file in the share.
        fb::Statement st(tr, "UPDATE MODUL SET FAJL = :F WHERE ID = :ID");
        st.set("F", (share / "osnovna-sredstva").string()).set("ID", std::int64_t{2}).execute();
        st.set("F", (share / "tarvo.dat").string()).set("ID", std::int64_t{98}).execute();
        tr.commit();
    }
    db::Connections conns;
    conns.connectConfig(t.inst->configConnection(), {"SYSDBA", t.inst->secret(platform::SecretStore::kSysPass), ""});
    db::LoginState login;
    db::Rights rights;
    db::NumberRanges ranges;
    QuietSink sink;
    db::DbContext cx{conns, login, rights, ranges, sink};
    RecordingInteraction interaction;
    auto* previous = base::Interaction::install(&interaction);

    struct Case {
        const char* name;
        bool goodSignature;
        bool restart;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"signed official copy", true, true, newProgram},
        {"bad signature", false, false, oldProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(client);
        fs::create_directories(client);
        writeFile(client / "osnovna-sredstva", oldProgram);
        writeFile(client / "tarvo.dat", stamped("1.0.0.5", "podaci"));
        // 64 'x' bytes have the size of a signature but do not verify, so only the good case
        // installs the file.
        writeFile(share / "osnovna-sredstva.sig", c.goodSignature ? goodSig : std::string(64, 'x'));
        updates::TInfoClient unreachable;  // no server: the share decides
        unreachable.setAddress("127.0.0.1:1");
        updates::VersionCheck check(cx, unreachable);
        const auto r = check.run({QString::fromStdString((client / "osnovna-sredstva").string()),
                                  QString::fromStdString((client / "tarvo.dat").string()), publicKey, "PERA", 2});
        EXPECT_FALSE(r.allowed);  // a newer official program always ends this login
        EXPECT_EQ(r.restart, c.restart);
        EXPECT_EQ(readFile(client / "osnovna-sredstva"), c.after);
        // A backup appears only when the signed copy was installed.
        EXPECT_EQ(fs::exists(client / "osnovna-sredstva.old"), c.goodSignature);
        // Three files mean the program, its backup and the library; two mean nothing new was
        // written.
        EXPECT_EQ(filesIn(client).size(), c.goodSignature ? 3u : 2u);
    }
    base::Interaction::install(previous);
}

// No key is given and no server answers, yet the person must be let in with no message and no
// question at all.
TEST(VersionCheck, AFreshInstallationLetsAPersonIn)
{
    // init names its own official copy of the shared file; a client built
    // from the same sources carries the same version and is let in quietly.
    test::TestInstallation t;
    test::TempDir tmp{"ostest-fresh"};
    const fs::path client = tmp.path() / "client";
    fs::create_directories(client);
    // Both files carry exactly the running build's version stamp, so neither counts as older than
    // the official copies.
    writeFile(client / "osnovna-sredstva", platform::versionStampBytes().toStdString());
    writeFile(client / "tarvo.dat", platform::versionStampBytes().toStdString());
    db::Connections conns;
    conns.connectConfig(t.inst->configConnection(), {"SYSDBA", t.inst->secret(platform::SecretStore::kSysPass), ""});
    db::LoginState login;
    db::Rights rights;
    db::NumberRanges ranges;
    QuietSink sink;
    db::DbContext cx{conns, login, rights, ranges, sink};
    RecordingInteraction interaction;
    auto* previous = base::Interaction::install(&interaction);
    updates::TInfoClient unreachable;
    unreachable.setAddress("127.0.0.1:1");
    updates::VersionCheck check(cx, unreachable);
    const auto r = check.run({QString::fromStdString((client / "osnovna-sredstva").string()),
                              QString::fromStdString((client / "tarvo.dat").string()), QByteArray(), "PERA", 2});
    base::Interaction::install(previous);
    EXPECT_TRUE(r.allowed);
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(interaction.questions.isEmpty());
}

// replaceWithNewFile returns an empty string on success, or otherwise a reason, and in every case
// it leaves no ".novi" behind. The target changes only on success, and only then does the backup
// hold the old content.
TEST(VersionCheck, FailedReplacementKeepsTheOriginal)
{
    test::TempDir dir{"ostest-replace"};
    const fs::path target = dir.path() / "osnovna-sredstva";
    const fs::path fresh = dir.path() / ".novi";
    const fs::path old = dir.path() / "osnovna-sredstva.old";
    struct Case {
        const char* name;
        bool newFileThere;
        bool oldIsBusy;  // the ".old" name is held by something that cannot be removed
        QString reasonStart;
    };
    // The busy case puts a non-empty folder at the ".old" name; it cannot be removed as a file, so
    // the backup step fails.
    const std::vector<Case> cases = {
        {"replaced", true, false, ""},
        {"new file gone before the rename", false, false, "Nije moguće postaviti novu verziju fajla"},
        {"old copy cannot be removed", true, true, "Nije moguće obrisati fajl:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears any backup or folder left by the previous case.
        fs::remove_all(old);
        writeFile(target, "stari");
        if (c.newFileThere)
            writeFile(fresh, "novi");
        if (c.oldIsBusy)
            fs::create_directories(old / "zauzeto");
        // The arguments are the new file, then the file it replaces.
        const QString why = updates::replaceWithNewFile(QString::fromStdString(fresh.string()),
                                                   QString::fromStdString(target.string()));
        EXPECT_TRUE(c.reasonStart.isEmpty() ? why.isEmpty() : why.startsWith(c.reasonStart)) << why.toStdString();
        EXPECT_EQ(readFile(target), c.reasonStart.isEmpty() ? "novi" : "stari");
        // The new file is gone afterwards whether it was moved into place or never there.
        EXPECT_FALSE(fs::exists(fresh));
        if (c.reasonStart.isEmpty()) {
            EXPECT_EQ(readFile(old), "stari");
        } else if (!c.oldIsBusy) {
            EXPECT_FALSE(fs::exists(old));
        }
    }
}
