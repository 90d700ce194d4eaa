/*
 * Tests the exchange-rate list code. It parses the service's JSON answer into rates or an error
 * text, formats the report and the stored-count message, builds the request URL, writes rates into
 * the history table, and downloads over HTTPS. Parsing and formatting run without a database. The
 * store tests use a fixture where only EUR and JPY are registered currencies. The download tests
 * start a Python HTTPS stub with a one-day self-signed certificate, pick its reply by writing a
 * MODE file, and make the certificate trusted only through a machine-scope workstation setting.
 */
#include "registers/core/exchangerates.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <thread>

#include "platform/settingsworkstation.h"
#include "registers/registersfixture.h"
#include "support/childprocess.h"
#include "support/qtapp.h"

namespace {

using namespace os::registers;
namespace platform = os::platform;
namespace fb = os::fb;
using namespace std::chrono;

// Must be the same day as the DATUM literal that rate() queries.
const fb::Date kToday{year{2024}, May, day{10}};

// Builds the service envelope: the Error code, defaulting to "0", and the Result text; with a
// non-zero code the parser returns the Result text as the error.
QByteArray answer(const QString& result, const char* error = "0")
{
    QJsonObject o;
    o.insert(QStringLiteral("Error"), QString::fromLatin1(error));
    o.insert(QStringLiteral("Result"), result);
    // The rate list travels inside Result as a JSON string, not as a nested object, so the parser
    // has to find it within text.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Two rates, EUR and USD, each with buying, selling and middle rates and both country names.
const QString kTwoRates = QStringLiteral(
    R"({"ExchangeRate":[{"CurrencyCodeNumChar":"978","CurrencyCodeAlfaChar":"EUR","Unit":"1","BuyingRate":"116.8",)"
    R"("SellingRate":"117.5","MiddleRate":"117.15","CountryNameEng":"EMU","CountryNameSerLat":"EMU"},)"
    R"({"CurrencyCodeNumChar":"840","CurrencyCodeAlfaChar":"USD","Unit":"1","BuyingRate":"107.1",)"
    R"("SellingRate":"107.75","MiddleRate":"107.42","CountryNameEng":"United States","CountryNameSerLat":"SAD"}]})");

TEST(RateAnswer, Shapes)
{
    struct Case {
        const char* what;
        QByteArray body;
        int rates;
        QString error;
    };
    const Case cases[] = {
        {"the list alone", answer(kTwoRates), 2, {}},
        {"the list inside a text", answer(QStringLiteral("kursna lista: ") + kTwoRates + QStringLiteral(" kraj")), 2, {}},
        {"the list with blanks inside a text",
         answer(QStringLiteral("lista: ") + QString(kTwoRates).replace(QStringLiteral("\":["), QStringLiteral("\": [")) +
                QStringLiteral(" kraj")),
         2, {}},
        {"the service's error", answer(QStringLiteral("Servis nije dostupan"), "3"), 0,
         QStringLiteral("Servis nije dostupan")},
        {"an empty list", answer(QStringLiteral(R"({"ExchangeRate":[]})")), 0,
         QStringLiteral("Kursna lista u odgovoru servisa je prazna.")},
        {"a broken list", answer(QStringLiteral(R"({"ExchangeRate":[{"CurrencyCode)")), 0,
         QStringLiteral("Neispravna kursna lista u odgovoru servisa.")},
        {"no JSON at all", QByteArray("<html>greska</html>"), 0,
         QStringLiteral("Neispravan odgovor servisa kursne liste.")},
    };
    for (const auto& c : cases) {
        // Every shape must give either rates and no error, or an error and no rates.
        const RateAnswer a = parseRateAnswer(c.body);
        EXPECT_EQ(int(a.rates.size()), c.rates) << c.what;
        EXPECT_EQ(a.error, c.error) << c.what;
    }
    const RateAnswer a = parseRateAnswer(answer(kTwoRates));
    EXPECT_EQ(a.rates[1].code, QStringLiteral("USD"));
    EXPECT_EQ(a.rates[1].middle, QStringLiteral("107.42"));
    // The report takes the middle rate with a leading space and the local country name, which is
    // why USD shows "SAD" and not "United States".
    EXPECT_EQ(rateReport(kRateListMiddle, a.rates),
              QStringLiteral("NBS - srednji kurs\r\n\n\r978\tEUR\t1\t 117.15\tEMU\n\r840\tUSD\t1\t 107.42\tSAD"));
    // The message changes its ending with the count: 4 takes "valute", while 5 takes "valuta".
    EXPECT_EQ(ratesStoredMessage(4), QStringLiteral("Azuriran kurs 4 valute"));
    EXPECT_EQ(ratesStoredMessage(5), QStringLiteral("Azuriran kurs 5 valuta"));
    // The root's trailing slash is kept, the path and query are appended, the brackets are
    // percent-encoded as %5B and %5D, and the list type comes last.
    EXPECT_EQ(rateListUrl(QStringLiteral("https://api.example.rs/"), 3),
              QStringLiteral("https://api.example.rs/nbs/ap_soap_request.php?service_name=CurrentExchangeRateService"
                             "&method=GetCurrentExchangeRate&parameters%5BexchangeRateListTypeID%5D=3"));
}

class RateStoreTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        RegistersFixture::SetUp();
        // Only these two currencies are registered, so a downloaded USD rate has nowhere to go.
        exec("INSERT INTO KURSNALISTA (VALUTA, NAZIV, EKSPID) VALUES ('EUR', 'Evro', 0)");
        exec("INSERT INTO KURSNALISTA (VALUTA, NAZIV, EKSPID) VALUES ('JPY', 'Jen', 0)");
    }
    std::string rate(const char* code, const char* column)
    {
        // Reads one column for one currency on 2024-05-10; the numbers come back as text with four
        // decimals, such as "117.5000".
        return text(std::string("SELECT ") + column + " FROM KURSNALISTAIST WHERE VALUTA = :V AND DATUM = '2024-05-10'",
                    {{"V", std::string(code)}});
    }
    std::int64_t rows() { return count("SELECT COUNT(*) FROM KURSNALISTAIST"); }
};

TEST_F(RateStoreTest, OnlyKnownCurrenciesAreStoredAndTheDaysRowIsOverwritten)
{
    // The day's row exists with a second rate of its own and no third.
    exec("INSERT INTO KURSNALISTAIST (VALUTA, DATUM, JEDODNOSA, KURS, KURSZAUVOZ, KURS3, EKSPID) "
         "VALUES ('EUR', '2024-05-10', 1, 117, 116.5, 0, 0)");
    const RateAnswer a = parseRateAnswer(answer(kTwoRates));
    // The foreign list writes the selling rate 117.5 into KURS and leaves KURSZAUVOZ at 116.5,
    // while KURS3, which was 0, is filled with 117.5 too.
    const auto out = storeRates(cx_, kRateListForeign, a.rates, kToday, 2);
    EXPECT_TRUE(out.error.isEmpty()) << qPrintable(out.error);
    EXPECT_EQ(out.count, 1);  // USD is not in the register
    EXPECT_EQ(rate("EUR", "KURS"), "117.5000");
    EXPECT_EQ(rate("EUR", "KURSZAUVOZ"), "116.5000");
    EXPECT_EQ(rate("EUR", "KURS3"), "117.5000");
    // The existing row of the day is overwritten; no second row is added.
    EXPECT_EQ(rows(), 1);
    // Unknown currencies are skipped, not added to the register.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KURSNALISTA WHERE VALUTA = 'USD'"), 0);

    const auto middle = storeRates(cx_, kRateListMiddle, a.rates, kToday, 2);
    EXPECT_EQ(middle.count, 1);
    // The middle list replaces KURS with 117.15.
    EXPECT_EQ(rate("EUR", "KURS"), "117.1500");
    EXPECT_EQ(rate("EUR", "KURS3"), "117.5000");  // kept: it is no longer 0
}

TEST_F(RateStoreTest, ABadRateStoresNothing)
{
    auto a = parseRateAnswer(answer(kTwoRates));
    // A copy of the EUR rate is renamed JPY and given a selling rate that cannot be read as a
    // number.
    a.rates.push_back(a.rates[0]);
    a.rates.back().code = QStringLiteral("JPY");
    a.rates.back().selling = QStringLiteral("n/a");
    // One bad rate makes the whole batch fail: the count is 0 and not even the valid EUR rate is
    // written.
    const auto out = storeRates(cx_, kRateListForeign, a.rates, kToday, 0);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.error, QStringLiteral("Neispravan kurs valute JPY: n/a"));
    EXPECT_EQ(rows(), 0);
}

// The service over HTTPS on loopback, with a certificate made for the test
// and trusted only through the workstation setting.
class RateDownloadTest : public RateStoreTest {
protected:
    void SetUp() override
    {
        RateStoreTest::SetUp();
        // The HTTPS client needs a Qt application object to exist.
        os::test::ensureApplication();
        const std::string cert = dir_.file("stub.pem"), key = dir_.file("stub.key");
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert +
                                " >/dev/null 2>&1";
        // The test fails here if the openssl tool is missing or refuses the command.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        certFile_ = QString::fromStdString(cert);
        portFile_ = dir_.file("port");
        // The MODE file has to exist before the stub starts serving.
        mode("ok");
        // The stub gets the certificate, the key and the port file path, and its output goes to
        // stub.log.
        stub_ = std::make_unique<os::test::ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3",
                                     (os::test::sourceDir() / "tests/registers/rate_stub.py").string(), cert, key,
                                     portFile_},
            dir_.path() / "stub.log");
        ASSERT_TRUE(stub_->started());
        // The stub writes its port once it listens; the loop polls up to 200 times at 50 ms, about
        // ten seconds.
        for (int i = 0; i < 200 && !std::filesystem::exists(portFile_); ++i)
            std::this_thread::sleep_for(milliseconds(50));
        std::ifstream in(portFile_);
        int port = 0;
        in >> port;
        // On failure the stub's output is printed, to show why it never wrote a port.
        ASSERT_GT(port, 0) << stub_->output();
        root_ = QStringLiteral("https://127.0.0.1:%1").arg(port);
        // Trust is on by default; AnUntrustedServerIsRefused turns it off.
        trust(true);
    }
    // The tests change the mode between requests against a single running stub.
    void mode(const char* m) { std::ofstream(dir_.file("MODE")) << m; }
    void trust(bool on)
    {
        // Sets or clears the CA certificate file in machine scope; an empty value removes the
        // trust.
        platform::Settings::current().setValue(platform::SettingsScope::Machine, platform::kTarvoKey, platform::kWebCaCertificatesValue,
                                         on ? certFile_ : QString());
    }

    std::unique_ptr<os::test::ChildProcess> stub_;
    QString certFile_, root_;
    std::string portFile_;
};

TEST_F(RateDownloadTest, AnswersOfTheService)
{
    struct Case {
        const char* mode;
        bool stored;
        QString errorPart;
    };
    // The failing modes come first and "ok" last, so the row count stays 0 until the final case.
    const Case cases[] = {
        {"empty", false, QStringLiteral("prazna")},
        {"malformed", false, QStringLiteral("Neispravan")},
        {"error-status", false, QStringLiteral("500")},
        {"service-error", false, QStringLiteral("Servis NBS nije dostupan")},
        {"ok", true, {}},
    };
    for (const auto& c : cases) {
        mode(c.mode);
        const RateAnswer a = fetchRates(root_, kRateListMiddle);
        if (c.stored) {
            ASSERT_TRUE(a.ok()) << qPrintable(a.error);
            const auto out = storeRates(cx_, kRateListMiddle, a.rates, kToday, 0);
            EXPECT_EQ(out.count, 2) << c.mode;  // EUR and JPY; USD is not registered
        } else {
            // Only part of the error text is checked, for example the HTTP status 500 or the word
            // "prazna".
            EXPECT_TRUE(a.error.contains(c.errorPart)) << c.mode << ": " << qPrintable(a.error);
            EXPECT_TRUE(a.rates.empty()) << c.mode;
        }
        EXPECT_EQ(rows(), c.stored ? 2 : 0) << c.mode;
    }
    // JPY is stored per 100 units, as JEDODNOSA shows.
    EXPECT_EQ(rate("EUR", "KURS"), "117.1500");
    EXPECT_EQ(rate("JPY", "KURS"), "70.5000");
    EXPECT_EQ(rate("JPY", "JEDODNOSA"), "100");
}

TEST_F(RateDownloadTest, AnUntrustedServerIsRefused)
{
    // Without the setting the self-signed certificate cannot be verified, so the fetch must give
    // no rates.
    trust(false);
    const RateAnswer a = fetchRates(root_, kRateListMiddle);
    EXPECT_FALSE(a.ok());
    EXPECT_TRUE(a.rates.empty());
}

}  // namespace
