// Sending through a real SMTP server on loopback (aiosmtpd) with a CA and
// certificates made for the test run.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

#include "reports/export/mime.h"
#include "reports/export/smtpsend.h"
#include "support/childprocess.h"
#include "support/qtapp.h"
#include "support/testenv.h"

namespace {

using namespace os::reports::mail;
using Security = SmtpSettings::Security;

// Runs a program to the end with stdout and stderr merged, waiting at most 60 s. It returns true
// only on a normal exit with code 0. out is filled whenever the process finished in time, failures
// included, so callers can print what went wrong.
bool run(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Two CAs: the one that signed the server's certificate and a stranger.
class Certificates {
public:
    explicit Certificates(const QString& dir) : dir_(dir)
    {
        const QString ext = dir + QStringLiteral("/san.ext");
        QFile f(ext);
        f.open(QIODevice::WriteOnly);
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        f.close();
        auto ossl = [&](const QStringList& a) {
            QString out;
            ok_ = ok_ && run(QStringLiteral("openssl"), a, &out);
            if (!ok_)
                ADD_FAILURE() << out.toStdString();
        };
        // Both CAs are made the same way. Only "ca" signs the server certificate below, so a
        // client told to trust "other.pem" has to reject the server.
        for (const QString& ca : {QStringLiteral("ca"), QStringLiteral("other")})
            ossl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Test " + ca,
                  "-keyout", path(ca + ".key"), "-out", path(ca + ".pem")});
        ossl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", path("server.key"),
              "-out", path("server.csr")});
        ossl({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
              "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", path("server.pem")});
    }
    QString path(const QString& name) const { return dir_ + QLatin1Char('/') + name; }
    bool ok() const { return ok_; }

private:
    QString dir_;
    bool ok_ = true;
};

// Listening on port 0 makes the OS pick an unused loopback port. The listener closes when s leaves
// scope on return, which leaves the port for the server script to bind.
int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class SmtpServer {
public:
    // The port is fixed before the script starts and is passed on its command line with the mode,
    // the server certificate and key, and the output directory. The script's output goes to outDir
    // + ".log", and the constructor waits up to 30 s for it to print READY. ready() tells whether
    // it did, and tests assert on it before sending.
    SmtpServer(const Certificates& certs, const QString& mode, const QString& outDir)
        : port_(freePort()), out_(outDir)
    {
        const std::string script = (os::test::sourceDir() / "tests/mail/smtpserver.py").string();
        proc_ = std::make_unique<os::test::ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", script, mode.toStdString(), std::to_string(port_),
                                     certs.path("server.pem").toStdString(), certs.path("server.key").toStdString(),
                                     outDir.toStdString()},
            (outDir + QStringLiteral(".log")).toStdString());
        ready_ = proc_->waitForOutput("READY", std::chrono::seconds(30));
        if (!ready_)
            ADD_FAILURE() << proc_->output();
    }
    // SIGTERM with a 10 s wait, so each server stops when its scope ends, before the next case or
    // test starts another.
    ~SmtpServer() { proc_->stop(SIGTERM, std::chrono::seconds(10)); }
    int port() const { return port_; }
    bool ready() const { return ready_; }
    // Names of the .eml files the script stored, sorted by name; an empty list means no message
    // was delivered.
    QStringList messages() const
    {
        return QDir(out_).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    }
    // Reads a file the script wrote, such as auth.log or msg-1.env. A missing file gives an empty
    // string, so a run with no login at all compares as an empty auth.log.
    QString file(const QString& name) const
    {
        QFile f(out_ + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

private:
    int port_;
    QString out_;
    bool ready_ = false;
    std::unique_ptr<os::test::ChildProcess> proc_;
};

class SmtpTest : public ::testing::Test {
protected:
    // Keys take a while on a busy machine: one set for all the cases.
    static void SetUpTestSuite()
    {
        os::test::ensureApplication();
        // Both objects are created on the heap and kept in static pointers so they outlive single
        // tests. TearDownTestSuite deletes the certificates before the directory that holds their
        // files.
        certDir_ = new QTemporaryDir;
        certs_ = new Certificates(certDir_->path());
    }
    static void TearDownTestSuite()
    {
        delete certs_;
        delete certDir_;
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // A failed openssl step fails every test here at once, rather than later with a confusing
        // TLS error.
        ASSERT_TRUE(certs_->ok());
    }

    // The client trusts the test CA, and the user and password are sent only when auth is true.
    // With timeoutSeconds at 30, a stuck connection ends the send instead of hanging the test.
    SmtpSettings settings(int port, Security security, bool auth = false) const
    {
        SmtpSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        s.security = security;
        s.caFile = certs_->path("ca.pem");
        s.authenticate = auth;
        s.user = QStringLiteral("korisnik");
        s.password = QStringLiteral("lozinka");
        s.timeoutSeconds = 30;
        return s;
    }

    // The display name is non-ASCII and holds a comma, and the subject and body are non-ASCII.
    // That makes the builder quote and encode headers and convert body line ends.
    MailMessage message(const QStringList& to = {QStringLiteral("primalac@example.com")}) const
    {
        MailMessage m;
        m.from = {QStringLiteral("Đorđe Šćepanović, Preduzeće d.o.o."), QStringLiteral("posiljalac@example.com")};
        m.to = to;
        m.subject = QStringLiteral("Pregled osnovnih sredstava – čćžšđ ČĆŽŠĐ");
        m.body = QStringLiteral("Poštovani,\nu prilogu je spisak.\nŽivo i čačkalica.");
        return m;
    }

    // Each server's output directory sits inside this test's own temp dir, so no test sees
    // messages from another.
    QString outDir(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }

    QTemporaryDir dir_;
    static inline QTemporaryDir* certDir_ = nullptr;
    static inline Certificates* certs_ = nullptr;
};

TEST_F(SmtpTest, MessageWithTwoAttachmentsArrivesWithItsHeadersAndBodies)
{
    SmtpServer server(*certs_, QStringLiteral("starttls"), outDir("in"));
    ASSERT_TRUE(server.ready());
    const QString a1 = dir_.path() + QStringLiteral("/Spisak_sredstava.xlsx");
    const QString a2 = dir_.path() + QStringLiteral("/napomena č.txt");
    QFile f1(a1), f2(a2);
    ASSERT_TRUE(f1.open(QIODevice::WriteOnly) && f2.open(QIODevice::WriteOnly));
    QByteArray binary;
    // Since 7 is odd, i * 7 % 256 passes through all 256 byte values before repeating; for example
    // i = 37 gives 259 % 256 = 3. Any base64 or line-end damage to the attachment therefore
    // changes its SHA-256.
    for (int i = 0; i < 5000; ++i)
        binary += static_cast<char>(i * 7 % 256);
    f1.write(binary);
    // Text with CR LF line ends has to arrive byte for byte; the checksum comparison at the end
    // would catch a conversion.
    f2.write("tekst\r\nredovi\r\n");
    f1.close();
    f2.close();

    MailMessage m = message({QStringLiteral("primalac@example.com")});
    m.cc = {QStringLiteral("kopija@example.com")};
    m.bcc = {QStringLiteral("skrivena@example.com")};
    m.replyTo = QStringLiteral("odgovor@example.com");
    m.attachments = {a1, a2};
    QStringList status;
    // The callback gathers each progress text in order, and only the first and last are checked.
    const SendResult r = sendMail(settings(server.port(), Security::RequireStartTls, true), m,
                                  [&](const QString& s) { status << s; });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(status.first(), QStringLiteral("Zakačen na e-mail server"));
    EXPECT_EQ(status.last(), QStringLiteral("Otkačen sa e-mail servera"));
    ASSERT_EQ(server.messages().size(), 1);
    // Exactly one login, recorded by the script as happening over an encrypted connection after
    // STARTTLS.
    EXPECT_EQ(server.file(QStringLiteral("auth.log")), QStringLiteral("AUTH encrypted=True\n"));
    const QString env = server.file(QStringLiteral("msg-1.env"));
    // Bcc and Cc recipients have to be in the envelope the server recorded, even though Bcc is
    // left out of the headers (checked below).
    EXPECT_TRUE(env.contains(QStringLiteral("to=skrivena@example.com")));
    EXPECT_TRUE(env.contains(QStringLiteral("to=kopija@example.com")));

    // Python's own mail parser reads the message back.
    const QString parse = QStringLiteral(R"PY(
import sys, email, hashlib, json
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
parts = [p for p in m.iter_attachments()]
print(json.dumps({
  'subject': str(m['subject']), 'from': str(m['from']), 'to': str(m['to']), 'cc': str(m['cc']),
  'bcc': m['bcc'], 'reply': str(m['reply-to']), 'mailer': str(m['x-mailer']),
  'body': m.get_body(('plain',)).get_content(),
  'names': [p.get_filename() for p in parts],
  'sha': [hashlib.sha256(p.get_payload(decode=True)).hexdigest() for p in parts],
  'defects': len(m.defects)}, ensure_ascii=False))
)PY");
    QString json;
    ASSERT_TRUE(run(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), parse, outDir("in") + QStringLiteral("/msg-1.eml")}, &json))
        << json.toStdString();
    // EXPECT rather than ASSERT, so every missing field is reported in one run together with the
    // whole JSON.
    auto has = [&](const QString& s) {
        EXPECT_TRUE(json.contains(s)) << s.toStdString() << "\n in " << json.toStdString();
    };
    has(QStringLiteral(R"("subject": "Pregled osnovnih sredstava – čćžšđ ČĆŽŠĐ")"));
    has(QStringLiteral(R"("from": "\"Đorđe Šćepanović, Preduzeće d.o.o.\" <posiljalac@example.com>")"));
    has(QStringLiteral(R"("to": "primalac@example.com")"));
    has(QStringLiteral(R"("cc": "kopija@example.com")"));
    // Python's parser returns None for an absent header, which json.dumps writes as null. So this
    // proves no Bcc header was written.
    has(QStringLiteral(R"("bcc": null)"));
    has(QStringLiteral(R"("reply": "odgovor@example.com")"));
    has(QStringLiteral(R"("mailer": "Koralin")"));
    // Text parts travel in canonical form, lines ended by CR LF.
    has(QStringLiteral(R"("body": "Poštovani,\r\nu prilogu je spisak.\r\nŽivo i čačkalica.")"));
    has(QStringLiteral(R"("names": ["Spisak_sredstava.xlsx", "napomena č.txt"])"));
    has(QStringLiteral(R"("defects": 0)"));
    QString sha;
    // sha256sum prints "hash  path" on each line, and the first field of each line has to appear
    // in the parser's sha list. The two lines come in the same order as the attachments.
    run(QStringLiteral("sha256sum"), {a1, a2}, &sha);
    for (const QString& line : sha.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        has(line.section(QLatin1Char(' '), 0, 0));
}

TEST_F(SmtpTest, ImplicitTlsWithLogin)
{
    SmtpServer server(*certs_, QStringLiteral("implicit"), outDir("in"));
    ASSERT_TRUE(server.ready());
    // Implicit TLS encrypts from the first byte, and the login that follows has to be recorded as
    // encrypted too.
    const SendResult r = sendMail(settings(server.port(), Security::ImplicitTls, true), message());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.file(QStringLiteral("auth.log")), QStringLiteral("AUTH encrypted=True\n"));
}

// Every way a connection must not carry the message: nothing arrives and the
// login is never sent in the clear.
TEST_F(SmtpTest, RefusedConnections)
{
    // ca is the CA file the client trusts. "other.pem" did not sign the server certificate, while
    // "ca.pem" did.
    struct Case {
        const char* name;
        const char* mode;
        Security security;
        bool auth;
        const char* ca;
    } cases[] = {
        {"untrusted certificate (STARTTLS)", "starttls", Security::ByPort, false, "other.pem"},
        {"untrusted certificate (implicit TLS)", "implicit", Security::ImplicitTls, true, "other.pem"},
        {"login on a server without TLS", "plain", Security::ByPort, true, "ca.pem"},
        {"STARTTLS required, server has none", "plain", Security::RequireStartTls, false, "ca.pem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces in the case name become underscores, giving each case its own output directory,
        // so messages from an earlier case are never counted.
        const QString out = outDir(c.name).replace(QLatin1Char(' '), QLatin1Char('_'));
        SmtpServer server(*certs_, QLatin1String(c.mode), out);
        ASSERT_TRUE(server.ready());
        SmtpSettings s = settings(server.port(), c.security, c.auth);
        s.caFile = certs_->path(QLatin1String(c.ca));
        const SendResult r = sendMail(s, message());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(server.messages().isEmpty());
        // auth.log may be missing when no login happened. This only forbids a login recorded on an
        // unencrypted connection.
        EXPECT_FALSE(server.file(QStringLiteral("auth.log")).contains(QStringLiteral("encrypted=False")));
    }
}

TEST_F(SmtpTest, PlainServerWithoutLoginStillSends)
{
    SmtpServer server(*certs_, QStringLiteral("plain"), outDir("in"));
    ASSERT_TRUE(server.ready());
    // ByPort with no login: a server that offers no TLS is accepted and the message delivered.
    // Compare the failing login case in RefusedConnections.
    const SendResult r = sendMail(settings(server.port(), Security::ByPort), message());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(server.messages().size(), 1);
}

TEST_F(SmtpTest, RecipientRefusedByTheServerIsSkippedAndTheRestReceive)
{
    SmtpServer server(*certs_, QStringLiteral("starttls"), outDir("in"));
    ASSERT_TRUE(server.ready());
    const SendResult r = sendMail(settings(server.port(), Security::ByPort),
                                  message({QStringLiteral("prvi@example.com"), QStringLiteral("nobody@example.com"),
                                           QStringLiteral("drugi@example.com")}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString env = server.file(QStringLiteral("msg-1.env"));
    EXPECT_TRUE(env.contains(QStringLiteral("to=prvi@example.com")));
    EXPECT_TRUE(env.contains(QStringLiteral("to=drugi@example.com")));
    // The envelope lists the two other recipients and no trace of the left-out address.
    EXPECT_FALSE(env.contains(QStringLiteral("nobody")));
}

TEST(Mime, HeaderValuesCannotStartHeadersOfTheirOwn)
{
    MailMessage m;
    // CR LF inside the display name and the subject would begin a new header line if written out
    // unchanged.
    m.from = {QStringLiteral("Ime\r\nBcc: napadac@example.com"), QStringLiteral("a@example.com")};
    m.to = {QStringLiteral("b@example.com")};
    m.subject = QStringLiteral("Tema\r\nBcc: napadac@example.com");
    QByteArray out;
    ASSERT_TRUE(buildMessage(m, &out, nullptr));
    // The headers end at the first blank line, CR LF CR LF, so Bcc text in the body would not
    // count.
    const QByteArray headers = out.left(out.indexOf("\r\n\r\n"));
    EXPECT_FALSE(headers.contains("\nBcc:"));
    // The expected text shows CR and LF each turned into a space, which leaves two spaces between
    // "Tema" and "Bcc:".
    EXPECT_TRUE(headers.contains("Subject: Tema  Bcc: napadac@example.com"));
}

TEST(Mime, LongSerbianSubjectIsSplitIntoShortEncodedWords)
{
    // U+0160 is 2 bytes in UTF-8, so 40 of them make 80 bytes. Their base64 is 108 characters,
    // plus 12 for the "=?UTF-8?B?" and "?=" wrapping, which is more than 75. So the encoder has to
    // split into at least two words.
    const QByteArray enc = encodeWord(QString(40, QChar(0x0160)));  // 40 x "Š"
    // Folded words are separated by line breaks; trimming drops the CR and the folding space
    // before each length check.
    for (const QByteArray& word : enc.split('\n'))
        EXPECT_LE(word.trimmed().size(), 75);
    EXPECT_TRUE(enc.startsWith("=?UTF-8?B?"));
}

}  // namespace
