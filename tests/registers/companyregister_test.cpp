/*
 * Checks the company-register import from three sides. parseCompanyAnswer and companyQuestion are
 * tested on answers built in memory, companyRegisterUrl on the query address, and the fixture runs
 * the whole path against a local HTTPS stub. entry and answer build the service's JSON, with the
 * entries nested as compact JSON inside the Result text, and serve rewrites the ANSWER file before
 * a run. run fetches by registration number and, on success, calls importCompany with a callback
 * that records each question. state folds everything the import may change into one string, so an
 * unchanged string shows that nothing was written.
 */
#include "registers/core/companyregister.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/settingsworkstation.h"
#include "registers/registersfixture.h"
#include "support/childprocess.h"
#include "support/qtapp.h"

namespace {

using namespace os::registers;
namespace platform = os::platform;
using namespace std::chrono;

// Every entry shares the same registration and tax numbers, address, activity and founding date;
// only the name, account and bank vary. The tax number and activity code carry blanks, and state()
// later shows them trimmed.
QJsonObject entry(const char* name, const char* account, const char* bank, const char* bankCode)
{
    QJsonObject o;
    o.insert(QStringLiteral("CompanyName"), QString::fromUtf8(name));
    o.insert(QStringLiteral("NationalIdentificationNumber"), QStringLiteral("07654321"));
    o.insert(QStringLiteral("TaxIdentificationNumber"), QStringLiteral(" 100000001 "));
    o.insert(QStringLiteral("Address"), QStringLiteral("Bulevar oslobodjenja 12"));
    o.insert(QStringLiteral("City"), QStringLiteral("Novi Sad"));
    o.insert(QStringLiteral("MunicipalityCode"), QStringLiteral("80284"));
    o.insert(QStringLiteral("MunicipalityName"), QStringLiteral("Novi Sad - grad"));
    o.insert(QStringLiteral("ActivityCode"), QStringLiteral("4651 "));
    o.insert(QStringLiteral("ActivityName"), QStringLiteral("Trgovina racunarima"));
    o.insert(QStringLiteral("InitializationDate"), QStringLiteral("1998-03-15T00:00:00"));
    o.insert(QStringLiteral("Account"), QString::fromUtf8(account));
    o.insert(QStringLiteral("BankName"), QString::fromUtf8(bank));
    o.insert(QStringLiteral("BankCode"), QString::fromUtf8(bankCode));
    return o;
}

// The service's answer: the entries written compactly inside a text, as an
// array or (single) as one object.
QByteArray answer(const QJsonArray& entries, bool single = false, const char* error = "0")
{
    QJsonObject inner;
    // With single set, only the first entry goes in, as a plain object rather than an array.
    inner.insert(QStringLiteral("CompanyAccountOrigin"), single ? QJsonValue(entries.first()) : QJsonValue(entries));
    QJsonObject o;
    o.insert(QStringLiteral("Error"), QString::fromLatin1(error));
    // Text is placed before and after the inner JSON, so the parser has to find the JSON inside
    // the Result string.
    o.insert(QStringLiteral("Result"),
             QStringLiteral("odgovor: ") + QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact)) +
                 QStringLiteral(" kraj"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Both entries describe one firm; the question and the imported print name take the second entry's
// name.
const QJsonArray kTwoAccounts{entry("TEHNOMARKET DOO", "160-0000000012345-67", "Banca Intesa", "160"),
                              entry("TEHNOMARKET DOO NOVI SAD", "205-0000000054321-11", "Komercijalna banka", "205")};

TEST(CompanyAnswer, Shapes)
{
    struct Case {
        const char* what;
        QByteArray body;
        int entries;
        bool notFound;
        QString errorStart;
    };
    QJsonArray withClosed = kTwoAccounts;
    // An entry whose name has the COV prefix is put first and treated as closed: it is dropped,
    // and an answer holding only that entry counts as not found.
    withClosed.insert(0, entry("COV TEHNOMARKET DOO", "160-0000000099999-10", "Banca Intesa", "160"));
    const Case cases[] = {
        {"an array", answer(kTwoAccounts), 2, false, {}},
        {"one object", answer(kTwoAccounts, true), 1, false, {}},
        {"closed accounts dropped", answer(withClosed), 2, false, {}},
        {"only closed accounts", answer(QJsonArray{withClosed.first()}), 0, true, {}},
        {"not in the register", QByteArray(R"({"Error":"0","Result":"nema podataka"})"), 0, true, {}},
        {"the service's error", answer(kTwoAccounts, false, "5"), 0, false, QStringLiteral("Greska: odgovor:")},
        {"broken entries", QByteArray(R"({"Error":"0","Result":"{\"CompanyAccountOrigin\":[{\"CompanyName\":"})"), 0,
         false, QStringLiteral("Greska: \n\r")},
        {"not JSON", QByteArray("<html>503</html>"), 0, false, QStringLiteral("Greska: \n\r")},
    };
    for (const auto& c : cases) {
        const CompanyAnswer a = parseCompanyAnswer(c.body);
        EXPECT_EQ(int(a.entries.size()), c.entries) << c.what;
        EXPECT_EQ(a.notFound, c.notFound) << c.what;
        EXPECT_TRUE(c.errorStart.isEmpty() ? a.error.isEmpty() : a.error.startsWith(c.errorStart))
            << c.what << ": " << qPrintable(a.error);
    }
    // After the closed entry is dropped, the first entry's account leads. The question shows the
    // name, the registration number and the founding date turned from ISO form into
    // day.month.year, and it numbers each account with its bank.
    const CompanyAnswer a = parseCompanyAnswer(answer(withClosed));
    EXPECT_EQ(a.entries.front().account, QStringLiteral("160-0000000012345-67"));
    const QString q = companyQuestion(a.entries);
    EXPECT_TRUE(q.startsWith(QStringLiteral("\n\rNaziv: TEHNOMARKET DOO NOVI SAD\n\rMaticni broj: 07654321")));
    EXPECT_TRUE(q.contains(QStringLiteral("\n\rDatum osnivanja: 15.03.1998\n\r\n\rTekuci racun 1: 160-0000000012345-67 "
                                          "Banca Intesa\n\rTekuci racun 2: 205-0000000054321-11 Komercijalna banka")));
    EXPECT_TRUE(q.endsWith(QStringLiteral("\n\r\n\rZapamtiti prikazane podatke?")));
}

TEST(CompanyAnswer, OnlyARegistrationNumberGoesIntoTheAddress)
{
    // The trailing slash on the root is not doubled, the blanks around the number are trimmed, and
    // the brackets of the parameter name are percent-encoded.
    EXPECT_EQ(companyRegisterUrl(QStringLiteral("https://api.example.rs/"), QStringLiteral(" 07654321 ")),
              QStringLiteral("https://api.example.rs/nbs/ap_soap_request.php?service_name=CompanyAccountService"
                             "&method=GetCompanyAccountOriginByNationalIdNumber"
                             "&parameters%5BnationalIdentificationNumber%5D=07654321"));
    // Only exactly eight digits are accepted: empty input, seven or nine digits, an added
    // parameter and a letter are all refused.
    for (const char* bad : {"", "0765432", "076543210", "07654321&method=x", "0765432a"})
        EXPECT_FALSE(companyRegisterUrl(QStringLiteral("https://api.example.rs"), QString::fromLatin1(bad))) << bad;
}

// The service over HTTPS on loopback, its certificate trusted only through
// the workstation setting.
class CompanyImportTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        RegistersFixture::SetUp();
        os::test::ensureApplication();
        // User 5 gets an empty loaded rights list, under which the import goes through; the last
        // case loads a restricting row.
        rights_.setLoaded(5, {});
        // Partner 7 has no tax number, address or place yet. One bank and one place exist
        // beforehand, so a full import should leave two of each.
        exec("INSERT INTO PARTNER (PPID, NPPID, NAZIV, MBROJ, KATEGORIJA) VALUES (7, 7, 'Tehnomarket', '07654321', 1)");
        exec("INSERT INTO BANKA (BANKAID, NAZIV) VALUES (160, 'Banca Intesa')");
        exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('11000', 'Beograd')");
        const std::string cert = dir_.file("stub.pem"), key = dir_.file("stub.key");
        // A one-day self-signed certificate whose subjectAltName holds the loopback IP, so the
        // host check matches the address the client connects to.
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert +
                                " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string portFile = dir_.file("port");
        serve(answer(kTwoAccounts));
        stub_ = std::make_unique<os::test::ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3",
                                     (os::test::sourceDir() / "tests/registers/company_stub.py").string(), cert, key,
                                     portFile},
            dir_.path() / "stub.log");
        ASSERT_TRUE(stub_->started());
        // Waits up to 200 × 50 ms, that is 10 s, for the stub to write its port; a port of 0 means
        // it never did, and the stub's output is printed.
        for (int i = 0; i < 200 && !std::filesystem::exists(portFile); ++i)
            std::this_thread::sleep_for(milliseconds(50));
        std::ifstream in(portFile);
        int port = 0;
        in >> port;
        ASSERT_GT(port, 0) << stub_->output();
        root_ = QStringLiteral("https://127.0.0.1:%1").arg(port);
        platform::Settings::current().setValue(platform::SettingsScope::Machine, platform::kTarvoKey,
                                               platform::kWebCaCertificatesValue, QString::fromStdString(cert));
    }
    void serve(const QByteArray& body) { std::ofstream(dir_.file("ANSWER"), std::ios::binary) << body.toStdString(); }
    // Everything the import may touch, in one line.
    std::string state()
    {
        // NULLs are replaced by '-' or 0, so a missing value still yields a string that can be
        // compared.
        return text("SELECT COALESCE(PIB, '-') || '/' || COALESCE(ADRESA, '-') || '/' || COALESCE(MESTOID, '-') || '/' "
                    "|| COALESCE(OPSTINAID, 0) || '/' || COALESCE(SDEL, '-') FROM PARTNER WHERE PPID = 7") +
               " accounts=" + text("SELECT COUNT(*) FROM TEKUCIRACUN") + " banks=" + text("SELECT COUNT(*) FROM BANKA") +
               " places=" + text("SELECT COUNT(*) FROM MESTA") + " dates=" + text("SELECT COUNT(*) FROM PP_DATUM");
    }
    CompanyImportOutcome run(bool takePlace = true)
    {
        // A failed fetch never reaches importCompany: not found maps to kCompanyNotFound, and any
        // other failure passes the error on.
        const CompanyAnswer a = fetchCompany(root_, QStringLiteral("07654321"));
        if (!a.ok())
            return {a.notFound ? kCompanyNotFound : a.error};
        // The callback records each question and returns takePlace as the user's answer.
        return importCompany(cx_, 7, QStringLiteral("Tehnomarket"), a.entries, [&](const QString& q) {
            questions_ << q;
            return takePlace;
        });
    }

    std::unique_ptr<os::test::ChildProcess> stub_;
    QString root_;
    QStringList questions_;
};

TEST_F(CompanyImportTest, TheFirmsDataAreTaken)
{
    const auto out = run();
    ASSERT_TRUE(out.error.isEmpty()) << qPrintable(out.error);
    // A new place takes the highest existing id plus one: 11001 here after 11000, and 80285 in the
    // next case. The new bank, the account and the founding date are added once each.
    EXPECT_EQ(state(), "100000001/Bulevar oslobodjenja 12/11001/1/4651 accounts=2 banks=2 places=2 dates=1");
    EXPECT_EQ(text("SELECT NAZIVZASTAMPU FROM PARTNER WHERE PPID = 7"), "TEHNOMARKET DOO NOVI SAD");
    EXPECT_EQ(text("SELECT NAZIV FROM MESTA WHERE MESTOID = '11001'"), "Novi Sad");
    EXPECT_EQ(text("SELECT BANKAID FROM TEKUCIRACUN WHERE RACUN = '160-0000000012345-67'"), "160");
    // The new bank's id is the one the insert returned.
    EXPECT_EQ(text("SELECT B.NAZIV FROM TEKUCIRACUN T JOIN BANKA B ON B.BANKAID = T.BANKAID "
                   "WHERE T.RACUN = '205-0000000054321-11'"),
              "Komercijalna banka");
    // The new account's currency comes out as RSD, and the founding date is stored under EID 3.
    EXPECT_EQ(text("SELECT VALUTA FROM TEKUCIRACUN WHERE RACUN = '205-0000000054321-11'"), "RSD");
    EXPECT_EQ(text("SELECT DATUM FROM PP_DATUM WHERE PPID = 7 AND EID = 3"), "1998-03-15");

    // Asked again, nothing is doubled.
    ASSERT_TRUE(run().error.isEmpty());
    EXPECT_EQ(state(), "100000001/Bulevar oslobodjenja 12/11001/1/4651 accounts=2 banks=2 places=2 dates=1");
    EXPECT_TRUE(questions_.isEmpty());
}

TEST_F(CompanyImportTest, APlaceFoundByItsCodeIsTakenOnlyWhenTheUserSaysSo)
{
    // A place whose id equals the municipality code makes the import ask. Refusing leaves it
    // unused and a new place 80285 is made; agreeing links 80284.
    exec("INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('80284', 'N. Sad')");
    ASSERT_TRUE(run(false).error.isEmpty());
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_EQ(questions_.front(),
              QStringLiteral("U bazi postoji mesto N. Sad sa id-om: 80284.\r\nVezati ovo mesta za poslovnog partnera?"));
    EXPECT_EQ(text("SELECT MESTOID FROM PARTNER WHERE PPID = 7"), "80285");
    // The partner's place and the place made by the first run are removed, so the second run
    // starts as the first did.
    exec("UPDATE PARTNER SET MESTOID = NULL WHERE PPID = 7");
    exec("DELETE FROM MESTA WHERE MESTOID = '80285'");
    ASSERT_TRUE(run(true).error.isEmpty());
    EXPECT_EQ(text("SELECT MESTOID FROM PARTNER WHERE PPID = 7"), "80284");
}

TEST_F(CompanyImportTest, BadAnswersAndRefusalsChangeNothing)
{
    const std::string before = state();
    struct Case {
        const char* what;
        QByteArray body;
        QString errorStart;
    };
    // Broken or truncated JSON, a non-zero service error and a result with no data each fail
    // before anything is written.
    const Case cases[] = {
        {"malformed", QByteArray(R"({"Error":"0","Result":"{\"CompanyAccountOrigin\":[{\"Comp)"),
         QStringLiteral("Greska: \n\r")},
        {"broken entries", QByteArray(R"({"Error":"0","Result":"{\"CompanyAccountOrigin\":[{\"CompanyName\":"})"),
         QStringLiteral("Greska: \n\r")},
        {"service error", answer(kTwoAccounts, false, "1"), QStringLiteral("Greska: ")},
        {"unknown firm", QByteArray(R"({"Error":"0","Result":"nema"})"), kCompanyNotFound},
    };
    for (const auto& c : cases) {
        serve(c.body);
        EXPECT_TRUE(run().error.startsWith(c.errorStart)) << c.what;
        EXPECT_EQ(state(), before) << c.what;
    }

    // A step that fails takes back the steps before it.
    serve(answer(kTwoAccounts));
    exec("CREATE EXCEPTION E_PPD_TEST 'nije dozvoljeno'");
    // The founding-date insert now always fails. The error names that step, and state() equals
    // what it was before, so the partner fields, accounts, banks and places written earlier in the
    // same import are taken back.
    exec("CREATE TRIGGER PP_DATUM_BI_TEST FOR PP_DATUM BEFORE INSERT AS BEGIN EXCEPTION E_PPD_TEST; END");
    EXPECT_TRUE(run().error.startsWith(QStringLiteral("Greska pri definisanju znacajnog datuma: 15.03.1998")));
    EXPECT_EQ(state(), before);

    // Without the right to change partners nothing is read into them.
    rights_.setLoaded(5, {{20000, os::db::RightRow{1, 0, 0, 0, 0}}});
    EXPECT_EQ(run().error, QStringLiteral("Trazena akcija vam nije dozvoljena!"));
    EXPECT_EQ(state(), before);
}

}  // namespace
