/*
 * Checks that the wire must be encrypted in both directions. This project's client must refuse a
 * server started with WireCrypt disabled. The private server must refuse an isql-fb client whose
 * own configuration disables it, and must accept one that enables it. Each refusal is recognised
 * by "encryption" appearing in the error text, in any case.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "fb/attachment.h"
#include "fb/error.h"
#include "support/command.h"
#include "support/fbenv.h"
#include "support/testenv.h"

using namespace os;

namespace {

std::string lower(std::string s)
{
    // The character is passed through as unsigned char so that tolower never gets a negative value
    // for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A Firebird client configuration of its own: how isql-fb connects.
void writeClientConfig(const std::filesystem::path& dir, const std::string& wireCrypt)
{
    // Builds a client root of its own, with a lock directory, links to the installed plugins,
    // intl, message file and plugins.conf, and a firebird.conf holding only WireCrypt. Link errors
    // go to ec, so an existing link does not throw.
    std::filesystem::create_directories(dir / "lock");
    for (const char* f : {"plugins", "intl", "firebird.msg", "plugins.conf"}) {
        std::error_code ec;
        std::filesystem::create_symlink(std::filesystem::path("/usr/lib/x86_64-linux-gnu/firebird/3.0") / f, dir / f, ec);
    }
    std::ofstream(dir / "firebird.conf") << "WireCrypt = " << wireCrypt << "\n";
}

}  // namespace

TEST(WireCrypt, OurClientRefusesAServerThatWillNotEncrypt)
{
    test::TempDir dir("ostest-plainsrv");
    // Port and password are taken from the process id, so concurrent runs get different ones. The
    // port lies between 20000 and 39999.
    const int port = 20000 + (::getpid() + 7919) % 20000;
    const std::string password = "p" + std::to_string(::getpid());
    const std::string script = (test::sourceDir() / "scripts/fbserver.sh").string();
    const auto started = test::run("WIRECRYPT=Disabled " + script + " start " + test::quote(dir.file("srv")) + " " +
                                   std::to_string(port) + " " + password + " 2>&1");
    ASSERT_EQ(started.status, 0) << started.output;
    // Once the start has succeeded, the destructor stops the server however the test ends, a FAIL
    // included.
    struct Stop {
        std::string cmd;
        ~Stop() { test::run(cmd); }
    } stop{script + " stop " + test::quote(dir.file("srv"))};

    fb::ConnectParams p;
    // The "host/port:path" form reaches the server on its own port. The file is that server's
    // security3.fdb.
    p.database = "127.0.0.1/" + std::to_string(port) + ":" + dir.file("srv") + "/security3.fdb";
    p.user = "SYSDBA";
    p.password = password;
    try {
        fb::Attachment::attach(p);
        FAIL() << "attached without encryption";
    } catch (const fb::Error& e) {
        EXPECT_NE(lower(e.what()).find("encryption"), std::string::npos) << e.what();
    }
}

TEST(WireCrypt, TheProjectsServerRefusesAClientThatWillNotEncrypt)
{
    test::TempDir dir("ostest-wirecrypt");
    const auto& srv = test::privateServer();
    const std::string database = srv.host + ":" + dir.file("x.fdb");
    {
        fb::ConnectParams p;
        p.database = database;
        p.password = srv.password;
        fb::Attachment::create(p);
    }
    struct Case {
        const char* clientSetting;
        bool connects;
    };
    // A client configured with Disabled must fail and one with Enabled must connect, so the
    // refusal comes from the setting and from nothing else in the setup.
    for (const Case c : {Case{"Disabled", false}, Case{"Enabled", true}}) {
        SCOPED_TRACE(c.clientSetting);
        const auto conf = dir.path() / (std::string("client-") + c.clientSetting);
        writeClientConfig(conf, c.clientSetting);
        // FIREBIRD and FIREBIRD_LOCK point isql-fb at the root just written. The query's joined
        // result appears in the output only when the connection worked, and the $ is escaped for
        // the shell.
        const auto r = test::run("echo \"SELECT 'ODGOVOR' || 42 FROM RDB\\$DATABASE;\" | FIREBIRD=" + test::quote(conf.string()) +
                                 " FIREBIRD_LOCK=" + test::quote((conf / "lock").string()) +
                                 " ISC_USER=SYSDBA ISC_PASSWORD=" + test::quote(srv.password) + " isql-fb -q " +
                                 test::quote(database) + " 2>&1");
        EXPECT_EQ(r.output.find("ODGOVOR42") != std::string::npos, c.connects) << r.output;
        if (!c.connects) {
            EXPECT_NE(lower(r.output).find("encryption"), std::string::npos) << r.output;
        }
    }
}
