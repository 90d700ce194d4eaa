/*
 * Handles numbering in the chart of accounts. It finds the next free analytic number under a
 * parent and inserts that account as a copy of the parent's row. It also derives what a new
 * account's number implies: its class, its group, and whether KNJIZI must be set.
 */
#include "registers/core/accounts.h"

#include "db/connections.h"
#include "fb/statement.h"

namespace os::registers {

namespace {

QString textOf(const fb::Value& v)
{
    return QString::fromStdString(fb::toText(v).value_or(""));
}

}  // namespace

std::optional<QString> nextAnalyticNumber(const QString& parent, const QString& lastChild)
{
    // A last child of the wrong length or prefix, including an empty one, gives the first child:
    // parent "201" yields "2010". Otherwise "2015" yields "2016" and "2019" yields "201A". "201Z"
    // yields nothing, and lowercase letters are upper-cased first.
    if (lastChild.size() != parent.size() + 1 || !lastChild.startsWith(parent))
        return parent + QLatin1Char('0');
    const QChar last = lastChild.back().toUpper();
    QChar next;
    if (last == QLatin1Char('9'))
        next = QLatin1Char('A');
    else if ((last >= QLatin1Char('0') && last < QLatin1Char('9')) || (last >= QLatin1Char('A') && last < QLatin1Char('Z')))
        next = QChar(last.unicode() + 1);
    else
        return std::nullopt;
    return parent + next;
}

bool accountHasPostings(fb::Transaction& tr, const QString& konto)
{
    return fb::selectValue(tr, "SELECT FIRST 1 1 FROM PROMENE WHERE KONTO = :KONTO", {{"KONTO", konto.toStdString()}})
        .has_value();
}

AnalyticOutcome addAnalyticAccount(db::DbContext& cx, const QString& parentText)
{
    AnalyticOutcome out;
    const QString parent = parentText.trimmed();
    // Refuses more than 9 characters, so an analytic account has at most 10.
    if (parent.size() > 9) {
        out.error = QStringLiteral("Konto [") + parent + QStringLiteral("] ne moze imati analitiku!");
        return out;
    }
    try {
        db::WriteScope scope(cx.db.work());
        auto& tr = scope.transaction();
        // The children one character longer, the last of them in order.
        fb::Statement children(tr, "SELECT MAX(KONTO) FROM KONTNIPLAN WHERE KONTO STARTING WITH :PARENT "
                                   "AND CHAR_LENGTH(KONTO) = :LEN");
        children.set("PARENT", parent.toStdString()).set("LEN", std::int64_t(parent.size() + 1)).open();
        QString last;
        if (children.fetch() && !fb::isNull(children.value(0)))
            last = textOf(children.value(0));
        children.close();
        const auto number = nextAnalyticNumber(parent, last);
        if (!number) {
            out.error = QStringLiteral("Konto [") + parent + QStringLiteral("] nema slobodnih analitickih konta!");
            return out;
        }
        // The parent's row supplies the copied columns. If the parent row is missing, zero rows
        // are inserted and the check below returns without committing.
        fb::Statement add(tr, "INSERT INTO KONTNIPLAN (KONTO, NAZIV, PARTNER, ORGJEDINICA, DOK, PS, ANALITIKA, VRDOK, "
                              "KLASA, GRUPA, KNJIZI, DUGUJE, POTRAZUJE, EKSPID) "
                              "SELECT :KONTO, NAZIV, PARTNER, ORGJEDINICA, DOK, PS, ANALITIKA, VRDOK, :KLASA, :GRUPA, 1, "
                              "0, 0, EKSPID FROM KONTNIPLAN WHERE KONTO = :PARENT");
        add.set("KONTO", number->toStdString())
            .set("KLASA", number->left(1).toStdString())
            .set("GRUPA", number->left(3).toStdString())
            .set("PARENT", parent.toStdString());
        if (add.execute() != 1) {
            out.error = QStringLiteral("Nije uspeo unos novog analitickog konta!");
            return out;
        }
        scope.commit();
        out.konto = *number;
    } catch (const std::exception& e) {
        out.error = QStringLiteral("Nije uspeo unos novog analitickog konta!\n\r") + QString::fromUtf8(e.what());
    }
    return out;
}

AccountDerived deriveAccount(fb::Transaction& tr, const QString& kontoText)
{
    AccountDerived d;
    d.konto = kontoText.trimmed();
    d.klasa = d.konto.left(1);
    d.grupa = d.konto.left(3);
    // For example, "201" is synthetic with KNJIZI 0, and no parent lookup is done.
    if (d.konto.size() <= 3) {
        d.synthetic = true;
        d.knjizi = 0;
        return d;
    }
    // The parent: the longest existing account that the number continues.
    for (int len = int(d.konto.size()) - 1; len >= 1; --len) {
        const QString candidate = d.konto.left(len);
        if (!fb::selectValue(tr, "SELECT 1 FROM KONTNIPLAN WHERE KONTO = :KONTO", {{"KONTO", candidate.toStdString()}}))
            continue;
        if (accountHasPostings(tr, candidate)) {
            d.parentWithPostings = candidate;
            d.knjizi = 1;
        }
        break;
    }
    // With no posted parent, KNJIZI becomes 0 when a longer account continues this number.
    // Otherwise knjizi stays empty.
    if (!d.knjizi &&
        fb::selectValue(tr, "SELECT FIRST 1 1 FROM KONTNIPLAN WHERE KONTO STARTING WITH :KONTO AND KONTO <> :KONTO",
                        {{"KONTO", d.konto.toStdString()}}))
        d.knjizi = 0;
    return d;
}

}  // namespace os::registers
