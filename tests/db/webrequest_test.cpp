#include "support/qtapp.h"
#include "base/interaction.h"
#include "updates/webrequest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

using namespace os::base;
using namespace os::updates;


// A small HTTP/1.1 server on loopback, served by the event loop that
// webFetch runs while it waits.
//   /echo     200: method, target, user agent, content type and body, one a line
//   /missing  404
//   /silent   never answers
//   /cp1250   200 with a windows-1250 body
class LoopbackHttp {
public:
    LoopbackHttp()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { received(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    bool listening() const { return server_.isListening(); }

private:
    void received(QTcpSocket* s)
    {
        QByteArray& buf = pending_[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        QHash<QByteArray, QByteArray> headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = headers.value("content-length", "0").toLongLong();
        if (buf.size() < end + 4 + length)
            return;
        const QByteArray body = buf.mid(end + 4, length);
        pending_.remove(s);

        const QByteArray method = first.value(0), target = first.value(1);
        if (target.startsWith("/silent"))
            return;
        QByteArray status = "200 OK", type = "text/plain; charset=utf-8", answer;
        if (target.startsWith("/echo")) {
            answer = method + "\n" + target + "\n" + headers.value("user-agent") + "\n" +
                     headers.value("content-type") + "\n" + body;
        } else if (target.startsWith("/cp1250")) {
            type = "text/plain; charset=windows-1250";
            answer = "\xE8\xE6\x9E\x9A\xF0";
        } else {
            status = "404 Not Found";
            answer = "nema";
        }
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                 QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

class Recorder : public Interaction {
public:
    QStringList confirmations;
    QStringList busy;
    void message(MessageKind, const QString& text, const QString& = {}) override { confirmations << text; }
    bool confirm(const QString& text, const QString& = {}) override
    {
        confirmations << text;
        return true;
    }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    void setBusy(bool on) override { busy << (on ? "on" : "off"); }
};

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::test::ensureApplication();
        http = std::make_unique<LoopbackHttp>();
        ASSERT_TRUE(http->listening());
        previous = Interaction::install(&recorder);
    }
    void TearDown() override { Interaction::install(previous); }

    std::unique_ptr<LoopbackHttp> http;
    Recorder recorder;
    Interaction* previous = nullptr;
};

TEST(WebRequestEncoding, FieldsArePercentEncoded)
{
    EXPECT_EQ(encodeFormFields({{"a b", "1+1=2"}, {"x", "č&/?#%"}, {"prazno", ""}}),
              "a%20b=1%2B1%3D2&x=%C4%8D%26%2F%3F%23%25&prazno=");
    EXPECT_EQ(urlWithQuery("http://h/p", {{"a", "1"}}), "http://h/p?a=1");
    EXPECT_EQ(urlWithQuery("http://h/p?x=0", {{"a", "1"}}), "http://h/p?x=0&a=1");
    EXPECT_EQ(urlWithQuery("http://h/p?", {{"a", "1"}}), "http://h/p?a=1");
    EXPECT_EQ(urlWithQuery("http://h/p#kraj", {{"a", "1"}}), "http://h/p?a=1#kraj");
    EXPECT_EQ(urlWithQuery("http://h/p", {}), "http://h/p");
}

TEST_F(WebRequestTest, GetCarriesEncodedQueryAndTheUserAgent)
{
    const QString body = webRequest(http->base() + "/echo", 5000, true, false,
                                    {{"service_name", "CurrentExchangeRateService"},
                                     {"parameters[nationalIdentificationNumber]", "0712 & 5+6/č"}});
    const QStringList lines = body.split('\n');
    ASSERT_GE(lines.size(), 4) << body.toStdString();
    EXPECT_EQ(lines[0], "GET");
    EXPECT_EQ(lines[1], "/echo?service_name=CurrentExchangeRateService"
                        "&parameters%5BnationalIdentificationNumber%5D=0712%20%26%205%2B6%2F%C4%8D");
    EXPECT_EQ(lines[2], "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; SLCC1");
    EXPECT_TRUE(recorder.confirmations.isEmpty());
    EXPECT_EQ(recorder.busy, QStringList({"on", "off"}));
}

TEST_F(WebRequestTest, PostSendsAFormBody)
{
    const QString body =
        webRequest(http->base() + "/echo", 5000, true, true, {{"ime", "Petar Petrović"}, {"iznos", "1+1"}});
    const QStringList lines = body.split('\n');
    ASSERT_EQ(lines.size(), 5) << body.toStdString();
    EXPECT_EQ(lines[0], "POST");
    EXPECT_EQ(lines[1], "/echo");
    EXPECT_EQ(lines[3], "application/x-www-form-urlencoded");
    EXPECT_EQ(lines[4], "ime=Petar%20Petrovi%C4%87&iznos=1%2B1");
}

TEST_F(WebRequestTest, BodyIsDecodedByItsCharset)
{
    EXPECT_EQ(webRequest(http->base() + "/cp1250", 5000, true, false), QString::fromUtf8("čćžšđ"));
}

TEST_F(WebRequestTest, FailuresGiveEmptyTextAndTheErrorBoxOnlyWhenAsked)
{
    struct Case {
        QString url;
        int timeoutMs;
    };
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close();
    const std::vector<Case> cases = {
        {http->base() + "/missing", 5000},
        {http->base() + "/silent", 300},
        {refused, 5000},
        {"nije adresa", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        recorder.confirmations.clear();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(webRequest(c.url, c.timeoutMs, false, false), "");
        EXPECT_TRUE(recorder.confirmations.isEmpty());
        EXPECT_LT(clock.elapsed(), 4000);

        const WebResponse r = webFetch(c.url, c.timeoutMs, false);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());

        EXPECT_EQ(webRequest(c.url, c.timeoutMs, true, false), "");
        ASSERT_EQ(recorder.confirmations.size(), 1);
        EXPECT_TRUE(recorder.confirmations[0].startsWith("Upit: " + c.url + "\n\rGreska: "))
            << recorder.confirmations[0].toStdString();
    }
    EXPECT_EQ(webFetch(http->base() + "/missing", 5000, false).httpStatus, 404);
}

TEST_F(WebRequestTest, ErrorTextHidesUserInfoOfTheAddress)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    webRequest(QStringLiteral("http://korisnik:tajna@127.0.0.1:%1/x").arg(port), 2000, true, false);
    ASSERT_EQ(recorder.confirmations.size(), 1);
    EXPECT_FALSE(recorder.confirmations[0].contains("tajna"));
}

}  // namespace
