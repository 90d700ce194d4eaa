/*
 * Looks up a firm by its 8-digit registration number through a web service, reads the JSON answer
 * into one entry per bank account, builds the confirmation question, and stores the entries into
 * the partner and related registers. fetchCompany checks the number, builds the address with
 * companyRegisterUrl, fetches it and passes the body to parseCompanyAnswer. companyQuestion and
 * importCompany then take the resulting entries, and both take the firm's data from the last
 * entry. importCompany makes all of its writes in one transaction and wraps each stage, so that a
 * failure carries that stage's message and nothing is committed.
 */
#include "registers/core/companyregister.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include "base/textutil.h"
#include "db/connections.h"
#include "db/dbfunctions.h"
#include "db/rights.h"
#include "registers/core/partners.h"
#include "updates/webrequest.h"
#include "fb/statement.h"

namespace os::registers {

namespace {

// The rights object checked for 'M' before importCompany writes anything.
constexpr int kPartnerRights = 20000;

QString jsonText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    // Numbers are printed with no decimals, so the JSON number 12345678 reads as "12345678". Null,
    // bool, array and object values read as an empty string.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', 0);
    return {};
}

CompanyAccountOrigin entryOf(const QJsonObject& o)
{
    // A missing key becomes an empty field through jsonText.
    auto t = [&](const char* key) { return jsonText(o.value(QLatin1String(key))); };
    return {t("CompanyName"), t("NationalIdentificationNumber"), t("TaxIdentificationNumber"), t("Address"),
            t("City"), t("MunicipalityCode"), t("MunicipalityName"), t("ActivityCode"), t("ActivityName"),
            t("InitializationDate"), t("Account"), t("BankName"), t("BankCode")};
}

fb::Value textOrNull(const QString& s)
{
    // Empty strings are stored as NULL rather than as ''.
    return s.isEmpty() ? fb::Value{} : fb::Value{s.toStdString()};
}

// A failed step: its message, and the transaction is rolled back.
struct StepError {
    // Caught in importCompany separately from std::exception, so its text is shown without the
    // generic "Greska" prefix.
    QString text;
};

std::optional<fb::Value> first(fb::Transaction& tr, const char* sql, const std::vector<std::pair<std::string, fb::Value>>& params)
{
    auto v = fb::selectValue(tr, sql, params);
    // No row and a NULL value both count as absent, so callers can test the optional alone.
    if (!v || fb::isNull(*v))
        return std::nullopt;
    return v;
}

}  // namespace

bool isRegistrationNumber(const QString& mbroj)
{
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    // Trimmed first: " 12345678 " matches, while "1234567" and "1234567a" do not.
    return eightDigits.match(mbroj.trimmed()).hasMatch();
}

std::optional<QString> companyRegisterUrl(const QString& root, const QString& mbroj)
{
    if (!isRegistrationNumber(mbroj))
        return std::nullopt;
    QString base = root.trimmed();
    // Trailing slashes are removed, so a root with or without a final '/' gives the same path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return updates::urlWithQuery(base + QStringLiteral("/nbs/ap_soap_request.php"),
                                 {{QStringLiteral("service_name"), QStringLiteral("CompanyAccountService")},
                                  {QStringLiteral("method"), QStringLiteral("GetCompanyAccountOriginByNationalIdNumber")},
                                  {QStringLiteral("parameters[nationalIdentificationNumber]"), mbroj.trimmed()}});
}

CompanyAnswer parseCompanyAnswer(const QByteArray& body)
{
    CompanyAnswer out;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
    // Both a parse failure and valid JSON that is not an object end here, each with its own
    // reason.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        out.error = QStringLiteral("Greska: \n\r") +
                    (pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("odgovor nije JSON objekat"));
        return out;
    }
    const QJsonObject answer = doc.object();
    // Error must read "0", as text or as the number 0. A missing Error reads "" and is therefore
    // an error too.
    if (jsonText(answer.value(QStringLiteral("Error"))) != QLatin1String("0")) {
        out.error = QStringLiteral("Greska: ") + jsonText(answer.value(QStringLiteral("Result")));
        return out;
    }
    // The entries sit inside the result text, as an array or, for a firm
    // with one account, a single object.
    const QString result = jsonText(answer.value(QStringLiteral("Result")));
    // Spaces are allowed between the brace, the key and the colon.
    static const QRegularExpression marker(QStringLiteral("\\{\\s*\"CompanyAccountOrigin\"\\s*:"));
    const QRegularExpressionMatch m = marker.match(result);
    if (!m.hasMatch()) {
        out.notFound = true;
        return out;
    }
    // Parsing starts at the object's brace, so any text before it is ignored.
    const QByteArray tail = result.mid(m.capturedStart()).toUtf8();
    QJsonParseError re;
    QJsonDocument inner = QJsonDocument::fromJson(tail, &re);
    // Text after the object is cut off at the reported offset and the object is parsed again.
    if (re.error == QJsonParseError::GarbageAtEnd)
        inner = QJsonDocument::fromJson(tail.left(re.offset), &re);
    if (re.error != QJsonParseError::NoError || !inner.isObject()) {
        out.error = QStringLiteral("Greska: \n\r") + re.errorString();
        return out;
    }
    const QJsonValue list = inner.object().value(QStringLiteral("CompanyAccountOrigin"));
    QJsonArray items;
    // A value that is neither an array nor an object leaves items empty, which ends in notFound.
    if (list.isArray())
        items = list.toArray();
    else if (list.isObject())
        items.append(list);
    for (const QJsonValue& v : items) {
        if (!v.isObject())
            continue;
        CompanyAccountOrigin e = entryOf(v.toObject());
        // Closed accounts of the firm ("COV ...") are not taken.
        if (e.companyName.startsWith(QLatin1String("COV ")))
            continue;
        out.entries.push_back(std::move(e));
    }
    // Also reached when every entry was a non-object or a "COV " name.
    if (out.entries.empty())
        out.notFound = true;
    return out;
}

CompanyAnswer fetchCompany(const QString& root, const QString& mbroj)
{
    CompanyAnswer out;
    const auto url = companyRegisterUrl(root, mbroj);
    // Both checks run before any request is made, the number first.
    if (!url) {
        out.error = QStringLiteral("Maticni broj mora imati 8 cifara!");
        return out;
    }
    if (root.trimmed().isEmpty()) {
        out.error = QStringLiteral("Nije podesena adresa servisa (parametar korvel_api_root).");
        return out;
    }
    const updates::WebResponse response = updates::webFetch(*url, kCompanyRegisterTimeoutMs, false);
    if (!response.ok) {
        out.error = QStringLiteral("Upit: ") + *url + QStringLiteral("\n\rGreska: ") + response.error;
        return out;
    }
    // The body arrives as text and is converted back to UTF-8 bytes for the parser.
    return parseCompanyAnswer(response.body.toUtf8());
}

QString companyQuestion(const std::vector<CompanyAccountOrigin>& entries)
{
    if (entries.empty())
        return {};
    // The firm block comes from the last entry, and the accounts are numbered from 1 over all
    // entries. Two entries give "Tekuci racun 1:" and "Tekuci racun 2:".
    const CompanyAccountOrigin& e = entries.back();
    const QString nl = QStringLiteral("\n\r");
    QString text = nl + QStringLiteral("Naziv: ") + e.companyName + nl + QStringLiteral("Maticni broj: ") +
                   e.nationalIdentificationNumber + nl + QStringLiteral("PIB: ") + e.taxIdentificationNumber + nl +
                   QStringLiteral("Adresa: ") + e.address + nl + QStringLiteral("Grad: ") + e.city + nl +
                   QStringLiteral("Opstina: ") + e.municipalityCode + QLatin1Char(' ') + e.municipalityName + nl +
                   QStringLiteral("Sifra delatnosti: ") + e.activityCode + QLatin1Char(' ') + e.activityName + nl +
                   QStringLiteral("Datum osnivanja: ") + base::isoDateToLocal(e.initializationDate.left(10));
    text += nl;
    int n = 0;
    for (const auto& a : entries)
        text += nl + QStringLiteral("Tekuci racun %1: ").arg(++n) + a.account + QLatin1Char(' ') + a.bankName;
    return text + nl + nl + QStringLiteral("Zapamtiti prikazane podatke?");
}

CompanyImportOutcome importCompany(db::DbContext& cx, std::int64_t ppid, const QString& naziv,
                                   const std::vector<CompanyAccountOrigin>& entries,
                                   const std::function<bool(const QString& question)>& ask)
{
    CompanyImportOutcome out;
    // The empty and rights checks run before a transaction is opened.
    if (entries.empty()) {
        out.error = kCompanyNotFound;
        return out;
    }
    if (!db::hasRight(cx, kPartnerRights, 'M')) {
        out.error = QStringLiteral("Trazena akcija vam nije dozvoljena!");
        return out;
    }
    const CompanyAccountOrigin& last = entries.back();
    // Read once, before the transaction; an empty currency is stored as NULL on each new account.
    const std::string valuta = db::parameterText(db::readParameter(cx, "valuta"));
    try {
        db::WriteScope scope(cx.db.work());
        auto& tr = scope.transaction();
        // Rethrows any std::exception from body as a StepError that joins the stage message and
        // the original text. The return type follows body's return type.
        auto step = [](const QString& message, auto&& body) {
            try {
                return body();
            } catch (const std::exception& e) {
                throw StepError{message + QStringLiteral("\n\r") + QString::fromUtf8(e.what())};
            }
        };

        // The place: by name, else by the municipality code when the user
        // takes it, else a new one.
        const QString city = last.city.left(30);
        // The name is matched after truncation to 30 characters. The municipality code is taken
        // from the first entry, while the city comes from the last.
        QString placeId = step(QStringLiteral("Greska pri definisanju novog mesta!"), [&]() -> QString {
            if (auto v = first(tr, "SELECT FIRST 1 MESTOID FROM MESTA WHERE NAZIV = :NAZIV ORDER BY MESTOID",
                               {{"NAZIV", city.toStdString()}}))
                return QString::fromStdString(fb::toText(*v).value_or(""));
            const QString code = entries.front().municipalityCode.trimmed();
            if (!code.isEmpty()) {
                if (auto v = first(tr, "SELECT NAZIV FROM MESTA WHERE MESTOID = :ID", {{"ID", code.toStdString()}})) {
                    const QString name = QString::fromStdString(fb::toText(*v).value_or(""));
                    // If the user declines, the code falls through and a new place is created.
                    if (ask(QStringLiteral("U bazi postoji mesto ") + name + QStringLiteral(" sa id-om: ") + code +
                            QStringLiteral(".\r\nVezati ovo mesta za poslovnog partnera?")))
                        return code;
                }
            }
            const QString id = nextPlaceId(tr);
            fb::Statement(tr, "INSERT INTO MESTA (MESTOID, NAZIV) VALUES (:ID, :NAZIV)")
                .set("ID", id.toStdString())
                .set("NAZIV", textOrNull(city))
                .execute();
            // Set only when a place row is actually inserted.
            out.placesChanged = true;
            return id;
        });
        out.placeId = placeId;

        const QString municipality = last.municipalityName.left(50);
        // Found by name, or else inserted with MAX+1 as its id (1 in an empty table; with ids 1 to
        // 7 the new one is 8). RETURNING supplies that id.
        out.municipalityId = step(QStringLiteral("Greska pri definisanju nove opstine!"), [&]() -> int {
            if (auto v = first(tr, "SELECT FIRST 1 OPSTINAID FROM PL_OPSTINA WHERE NAZIV = :NAZIV ORDER BY OPSTINAID",
                               {{"NAZIV", municipality.toStdString()}}))
                return int(fb::toInt(*v).value_or(0));
            fb::Statement add(tr, "INSERT INTO PL_OPSTINA (OPSTINAID, NAZIV) "
                                  "SELECT COALESCE(MAX(OPSTINAID), 0) + 1, :NAZIV FROM PL_OPSTINA RETURNING OPSTINAID");
            add.set("NAZIV", textOrNull(municipality)).execute();
            out.municipalitiesChanged = true;
            return int(fb::toInt(add.value(0)).value_or(0));
        });

        step(QStringLiteral("Greska pri azuriranju podataka!"), [&] {
            fb::Statement upd(tr, "UPDATE PARTNER SET NAZIVZASTAMPU = :NZS, PIB = :PIB, ADRESA = :ADRESA, SDEL = :SDEL, "
                                  "MESTOID = :MESTOID, OPSTINAID = :OPSTINAID WHERE PPID = :PPID");
            upd.set("NZS", textOrNull(last.companyName.left(200)))
                .set("PIB", textOrNull(last.taxIdentificationNumber.trimmed()))
                .set("ADRESA", textOrNull(last.address.left(50)))
                .set("SDEL", textOrNull(last.activityCode.trimmed()))
                .set("MESTOID", placeId.toStdString())
                .set("OPSTINAID", std::int64_t{out.municipalityId})
                .set("PPID", ppid);
            // Exactly one row must change. A missing ppid throws, and the whole import is dropped.
            if (upd.execute() != 1)
                throw std::runtime_error("partner ne postoji");
        });

        for (const auto& e : entries) {
            const std::string account = e.account.trimmed().toStdString();
            // Blank accounts and accounts the partner already has are skipped. A repeated account
            // in entries is also skipped the second time, because the first insert is visible in
            // the same transaction.
            if (account.empty() ||
                first(tr, "SELECT 1 FROM TEKUCIRACUN WHERE PPID = :PPID AND RACUN = :RACUN",
                      {{"PPID", ppid}, {"RACUN", account}}))
                continue;
            const QString bankName = e.bankName.left(50);
            // The bank is found by name, else by the bank code used directly as BANKAID, else
            // created as MAX+1. A code that is not numeric skips the middle step.
            const std::int64_t bank = step(QStringLiteral("Greska pri definisanju nove banke: ") + e.bankName, [&] {
                if (auto v = first(tr, "SELECT FIRST 1 BANKAID FROM BANKA WHERE NAZIV = :NAZIV ORDER BY BANKAID",
                                   {{"NAZIV", bankName.toStdString()}}))
                    return fb::toInt(*v).value_or(0);
                bool numeric = false;
                const qlonglong code = e.bankCode.trimmed().toLongLong(&numeric);
                if (numeric) {
                    if (auto v = first(tr, "SELECT BANKAID FROM BANKA WHERE BANKAID = :ID", {{"ID", std::int64_t{code}}}))
                        return fb::toInt(*v).value_or(0);
                }
                fb::Statement add(tr, "INSERT INTO BANKA (BANKAID, NAZIV, ZIRORACUN) "
                                      "SELECT COALESCE(MAX(BANKAID), 0) + 1, :NAZIV, NULL FROM BANKA RETURNING BANKAID");
                add.set("NAZIV", textOrNull(bankName)).execute();
                out.banksChanged = true;
                return fb::toInt(add.value(0)).value_or(0);
            });
            step(QStringLiteral("Greska pri definisanju novog racuna poslovnog partnera: ") + e.account, [&] {
                fb::Statement(tr, "INSERT INTO TEKUCIRACUN (RACUN, PPID, BANKAID, STANJE, VALUTA) "
                                  "VALUES (:RACUN, :PPID, :BANKAID, 0, :VALUTA)")
                    .set("RACUN", account)
                    .set("PPID", ppid)
                    .set("BANKAID", bank)
                    .set("VALUTA", valuta.empty() ? fb::Value{} : fb::Value{valuta})
                    .execute();
            });
            // Counted only after the insert succeeds.
            ++out.accountsAdded;
        }

        // A missing or invalid date skips the founding date without an error.
        const QDate founded = QDate::fromString(last.initializationDate.left(10), QStringLiteral("yyyy-MM-dd"));
        if (founded.isValid()) {
            const fb::Date date{std::chrono::year{founded.year()}, std::chrono::month{unsigned(founded.month())},
                                std::chrono::day{unsigned(founded.day())}};
            step(QStringLiteral("Greska pri definisanju znacajnog datuma: ") + founded.toString(QStringLiteral("dd.MM.yyyy")),
                 [&] {
                     // An existing EID 3 row for this partner and date is kept, so a repeated
                     // import adds no duplicate. OPIS takes the naziv argument, not the register's
                     // name.
                     if (first(tr, "SELECT 1 FROM PP_DATUM WHERE PPID = :PPID AND EID = 3 AND DATUM = :DATUM",
                               {{"PPID", ppid}, {"DATUM", date}}))
                         return;
                     fb::Statement(tr, "INSERT INTO PP_DATUM (PPID, DATUM, EID, OPIS, DANA_PRE, DANA_POSLE, CESTITKA, "
                                       "SMSTYPEID, PONAVLJANJE) VALUES (:PPID, :DATUM, 3, :OPIS, 0, 0, "
                                       "'Cestitamo dan firme', 0, 1)")
                         .set("PPID", ppid)
                         .set("DATUM", date)
                         .set("OPIS", textOrNull(naziv.left(100)))
                         .execute();
                 });
        }
        // Commit comes only after every stage, so any throw leaves nothing committed.
        scope.commit();
    } catch (const StepError& e) {
        // The outcome is reset so that ids, flags and counts from a partial run are not returned;
        // only the error remains.
        out = CompanyImportOutcome{};
        out.error = e.text;
    } catch (const std::exception& e) {
        out = CompanyImportOutcome{};
        out.error = QStringLiteral("Greska: \n\r") + QString::fromUtf8(e.what());
    }
    return out;
}

}  // namespace os::registers
