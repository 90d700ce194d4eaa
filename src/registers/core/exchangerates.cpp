/*
 * Fetches a currency rate list from the web service, turns its JSON answer into DownloadedRate
 * entries, formats them for the user and stores the chosen rate in KURSNALISTAIST. fetchRates
 * builds the address with rateListUrl and hands the body to parseRateAnswer. The caller shows
 * rateReport and rateQuestion, then storeRates writes the list and ratesStoredMessage words the
 * result. Errors travel as text in the outcome structs, not as exceptions. completeRate fills the
 * second and third rates from the first, both inside storeRates and for a single row.
 */
#include "registers/core/exchangerates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "db/connections.h"
#include "updates/webrequest.h"
#include "fb/statement.h"

namespace os::registers {

namespace {

// Strings pass through unchanged. Numbers become text with up to 15 significant digits, so an
// Error of 0 reads as "0", the same as its string form. Null, bool, array and object give an empty
// text.
QString jsonText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}

// Accepts only a readable, strictly positive amount after trimming. Zero, negative or unreadable
// text gives nullopt, which storeRates reports as an invalid rate. An accepted value is returned
// through rescaled(4).
std::optional<fb::Decimal> rateValue(const QString& text)
{
    auto d = fb::Decimal::parse(text.trimmed().toStdString());
    if (!d || d->value <= 0)
        return std::nullopt;
    return d->rescaled(4);
}

// An absent value counts as zero, so completeRate treats a NULL column and a stored 0 alike.
bool isZero(const std::optional<fb::Decimal>& d)
{
    return !d || d->value == 0;
}

}  // namespace

// Every trailing slash is stripped before the fixed path is added, so a root given with or without
// closing slashes yields the same request. listType goes in as the exchangeRateListTypeID
// parameter.
QString rateListUrl(const QString& root, int listType)
{
    QString base = root.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return updates::urlWithQuery(base + QStringLiteral("/nbs/ap_soap_request.php"),
                            {{QStringLiteral("service_name"), QStringLiteral("CurrentExchangeRateService")},
                             {QStringLiteral("method"), QStringLiteral("GetCurrentExchangeRate")},
                             {QStringLiteral("parameters[exchangeRateListTypeID]"), QString::number(listType)}});
}

RateAnswer parseRateAnswer(const QByteArray& body)
{
    RateAnswer out;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
    // The outer answer must be a JSON object; anything else, an array included, is a malformed
    // answer.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        out.error = QStringLiteral("Neispravan odgovor servisa kursne liste.");
        return out;
    }
    const QJsonObject answer = doc.object();
    const QString error = jsonText(answer.value(QStringLiteral("Error"))).trimmed();
    // Only an Error of exactly "0" after trimming counts as success. A missing Error gives an
    // empty text and is also a failure; Result, when present, becomes the message.
    if (error != QLatin1String("0")) {
        out.error = jsonText(answer.value(QStringLiteral("Result")));
        if (out.error.isEmpty())
            out.error = QStringLiteral("servis kursne liste je vratio gresku ") + error;
        return out;
    }
    QString result = jsonText(answer.value(QStringLiteral("Result")));
    // The rate list may sit inside a longer text.
    const QString marker = QStringLiteral("{\"ExchangeRate\":[");
    // Three shapes are handled. With the marker found, the text is cut from it to the list's end.
    // With no marker but a leading brace, start stays -1 and the text is parsed whole. Otherwise
    // start is -2 and the text is cut from its first brace; with no brace at all it is left as is
    // and the parse below fails.
    qsizetype start = result.indexOf(marker);
    if (start < 0 && !result.trimmed().startsWith(QLatin1Char('{')))
        start = -2;  // not the usual shape: the object from its first brace
    if (start == -2) {
        const qsizetype brace = result.indexOf(QLatin1Char('{'));
        if (brace > 0)
            result = result.mid(brace);
    } else if (start >= 0) {
        const qsizetype end = result.indexOf(QLatin1String("]}"), start);
        if (end >= 0)
            result = result.mid(start, end + 2 - start + (end + 2 < result.size() ? 1 : 0));
    }
    // The one further character may be anything: parse up to the list's end.
    QJsonParseError re;
    QJsonDocument list = QJsonDocument::fromJson(result.toUtf8(), &re);
    // On trailing garbage Qt reports the offset where valid JSON ended, so the text is parsed
    // again up to that offset. Any other parse error stands.
    if (re.error == QJsonParseError::GarbageAtEnd)
        list = QJsonDocument::fromJson(result.left(re.offset).toUtf8(), &re);
    if (re.error != QJsonParseError::NoError || !list.isObject() ||
        !list.object().value(QStringLiteral("ExchangeRate")).isArray()) {
        out.error = QStringLiteral("Neispravna kursna lista u odgovoru servisa.");
        return out;
    }
    // An element that is not an object reads as an empty object. Entries whose alphabetic code is
    // empty after trimming are dropped. Only the code is trimmed; the other fields stay as the
    // service wrote them.
    for (const QJsonValue& v : list.object().value(QStringLiteral("ExchangeRate")).toArray()) {
        const QJsonObject o = v.toObject();
        DownloadedRate r;
        r.numericCode = jsonText(o.value(QStringLiteral("CurrencyCodeNumChar")));
        r.code = jsonText(o.value(QStringLiteral("CurrencyCodeAlfaChar"))).trimmed();
        r.unit = jsonText(o.value(QStringLiteral("Unit")));
        r.buying = jsonText(o.value(QStringLiteral("BuyingRate")));
        r.selling = jsonText(o.value(QStringLiteral("SellingRate")));
        r.middle = jsonText(o.value(QStringLiteral("MiddleRate")));
        r.countryEng = jsonText(o.value(QStringLiteral("CountryNameEng")));
        r.countrySerLat = jsonText(o.value(QStringLiteral("CountryNameSerLat")));
        if (!r.code.isEmpty())
            out.rates.push_back(std::move(r));
    }
    // A list whose every entry was dropped is also an error, so an answer without an error always
    // carries at least one rate.
    if (out.rates.empty())
        out.error = QStringLiteral("Kursna lista u odgovoru servisa je prazna.");
    return out;
}

RateAnswer fetchRates(const QString& root, int listType)
{
    RateAnswer out;
    // An empty or blank root is refused before any request, and the message names the parameter
    // the address comes from.
    if (root.trimmed().isEmpty()) {
        out.error = QStringLiteral("Nije podesena adresa servisa kursne liste (parametar korvel_api_root).");
        return out;
    }
    const updates::WebResponse response = updates::webFetch(rateListUrl(root, listType), kRateReadTimeoutMs, false);
    if (!response.ok) {
        out.error = response.error;
        // The HTTP status is appended only when there is one and the message does not already
        // contain it. The error "Not Found" with 404 becomes "Not Found (HTTP 404)", while a
        // message already holding "404" stays as it is.
        if (response.httpStatus != 0 && !out.error.contains(QString::number(response.httpStatus)))
            out.error += QStringLiteral(" (HTTP %1)").arg(response.httpStatus);
        return out;
    }
    return parseRateAnswer(response.body.toUtf8());
}

QString rateReport(int listType, const std::vector<DownloadedRate>& rates)
{
    // Any list type other than foreign and cash gets the middle-rate heading.
    QString text = listType == kRateListForeign ? QStringLiteral("NBS - kurs za devize (kupovni prodajni)")
                   : listType == kRateListCash  ? QStringLiteral("NBS - kurs za efektivu (kupovni prodajni)")
                                                : QStringLiteral("NBS - srednji kurs");
    text += QStringLiteral("\r\n");
    const QChar tab = QLatin1Char('\t');
    for (const auto& r : rates) {
        // Each currency line starts with "\n\r" and holds the numeric code, alphabetic code, unit
        // and a space, separated by tabs. The middle list then shows one rate; the others show
        // buying and selling.
        text += QStringLiteral("\n\r") + r.numericCode + tab + r.code + tab + r.unit + tab + QLatin1Char(' ');
        text += listType == kRateListMiddle ? r.middle : r.buying + tab + r.selling;
        text += tab + r.countrySerLat;
    }
    return text;
}

QString rateQuestion(int listType)
{
    // Only the lists that storeRates accepts get a question; the cash list and any other type get
    // an empty text.
    if (listType == kRateListForeign)
        return QStringLiteral("\n\r\n\rZapamtiti prodajni kurs?");
    if (listType == kRateListMiddle)
        return QStringLiteral("\n\r\n\rZapamtiti srednji kurs?");
    return {};
}

RateStoreOutcome storeRates(db::DbContext& cx, int listType, const std::vector<DownloadedRate>& rates,
                            const fb::Date& date, int branch)
{
    RateStoreOutcome out;
    // Mirrors rateQuestion: only the foreign list (its selling rate) and the middle list are
    // stored. The cash list is refused before the database is touched.
    if (listType != kRateListForeign && listType != kRateListMiddle) {
        out.error = QStringLiteral("Kurs za efektivu se ne pamti.");
        return out;
    }
    try {
        db::WriteScope scope(cx.db.work());
        auto& tr = scope.transaction();
        // The three statements are prepared once and reused with new parameters for each currency.
        fb::Statement find(tr, "SELECT KURSZAUVOZ, KURS3 FROM KURSNALISTAIST WHERE VALUTA = :VALUTA AND DATUM = :DATUM");
        fb::Statement update(tr, "UPDATE KURSNALISTAIST SET KURS = :KURS, KURSZAUVOZ = :K2, KURS3 = :K3, "
                                 "JEDODNOSA = :JED WHERE VALUTA = :VALUTA AND DATUM = :DATUM");
        fb::Statement insert(tr, "INSERT INTO KURSNALISTAIST (VALUTA, DATUM, JEDODNOSA, KURS, KURSZAUVOZ, KURS3, "
                                 "EKSPID) VALUES (:VALUTA, :DATUM, :JED, :KURS, :KURS, :KURS, :EKSPID)");
        for (const auto& r : rates) {
            const auto known = fb::selectValue(tr, "SELECT COUNT(*) FROM KURSNALISTA WHERE VALUTA = :VALUTA",
                                               {{"VALUTA", r.code.toStdString()}});
            // Currencies not listed in KURSNALISTA are skipped and not counted, so count can be
            // lower than the size of the downloaded list.
            if (!known || fb::toInt(*known).value_or(0) == 0)
                continue;
            const QString text = listType == kRateListForeign ? r.selling : r.middle;
            const auto rate = rateValue(text);
            // One unreadable or non-positive rate abandons the whole batch. The function returns
            // before commit with count 0, so no currency of this list is committed.
            if (!rate) {
                out.error = QStringLiteral("Neispravan kurs valute %1: %2").arg(r.code, text);
                out.count = 0;
                return out;
            }
            // The rate is given for this many units of the currency.
            bool unitOk = false;
            const int unit = r.unit.trimmed().toInt(&unitOk);
            // A missing, non-numeric or non-positive unit becomes 1: "100" is stored as 100, while
            // "" or "0" is stored as 1.
            const fb::Value units{std::int64_t{unitOk && unit > 0 ? unit : 1}};
            find.set("VALUTA", r.code.toStdString()).set("DATUM", date);
            find.open();
            if (find.fetch()) {
                RateRow row{rate, fb::toDecimal(find.value("KURSZAUVOZ"), 4), fb::toDecimal(find.value("KURS3"), 4)};
                // The cursor is closed before the update runs and before the next currency reopens
                // it with new parameters.
                find.close();
                // Existing second and third rates are kept unless they are empty or zero; then
                // they take the new rate. Example: KURSZAUVOZ 0 and KURS3 117.5 with a new rate of
                // 117.2 store 117.2, 117.2 and 117.5.
                completeRate(row);
                update.set("KURS", *row.kurs).set("K2", *row.kursZaUvoz).set("K3", *row.kurs3);
                update.set("JED", units).set("VALUTA", r.code.toStdString()).set("DATUM", date).execute();
            } else {
                find.close();
                insert.set("VALUTA", r.code.toStdString()).set("DATUM", date).set("JED", units);
                // A new row gets the rate in all three rate columns and the current branch as
                // EKSPID.
                insert.set("KURS", *rate).set("EKSPID", std::int64_t{branch}).execute();
            }
            ++out.count;
        }
        scope.commit();
    } catch (const std::exception& e) {
        // On any exception commit was never reached and count is reset to 0, so an error always
        // comes with count 0.
        out.count = 0;
        out.error = QString::fromStdString(e.what());
    }
    return out;
}

QString ratesStoredMessage(int count)
{
    // Counts above 4 take "valuta" and all others "valute": 3 gives "Azuriran kurs 3 valute", 5
    // gives "Azuriran kurs 5 valuta".
    return QStringLiteral("Azuriran kurs %1 %2").arg(count).arg(count > 4 ? QStringLiteral("valuta") : QStringLiteral("valute"));
}

void completeRate(RateRow& row)
{
    // Fills from kurs, which may itself be empty. kurs is never changed.
    if (isZero(row.kursZaUvoz))
        row.kursZaUvoz = row.kurs;
    if (isZero(row.kurs3))
        row.kurs3 = row.kurs;
}

bool belongsToBranch(int rowBranch, int currentBranch)
{
    // A row of branch 0 can be changed from every branch; any other row only from its own branch.
    return rowBranch == 0 || rowBranch == currentBranch;
}

}  // namespace os::registers
