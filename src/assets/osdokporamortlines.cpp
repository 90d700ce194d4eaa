/*
 * Helpers behind the tax depreciation window's lines: the select SQL, field and grid setup,
 * client-side computed values, the depreciation filled before a post, the whole-document
 * computation and the server-side sum. setUp installs calculate as the calc hook, so every row
 * shows its unwritten value and its present value. fillDepreciation and compute run the tax
 * depreciation routines on the work attachment. sum calls a stored procedure in its own write
 * transaction. Failures are reported through the current Interaction's error message.
 */
#include "assets/osdokporamortlines.h"

#include <exception>

#include "assets/core/taxdepreciation.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "base/money.h"
#include "base/interaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"

namespace os::assets::taxLines {

namespace {

const QString kAmount = QStringLiteral("###,###,##0.00");

base::Money moneyOf(const db::Dataset& ds, const char* name)
{
    return base::Money::fromDecimal(ds.fieldByName(QString::fromLatin1(name)).asDecimal());
}

// Example: POCSTA 1,000.00 plus NABAVKA 200.00 minus OTPIS 50.00 gives NEOTPISANAVRED 1,150.00;
// with AMORTIZACIJA 115.00, SADASNJAVRED is 1,035.00. If any conversion throws, both are null.
void calculate(db::Dataset& ds)
{
    try {
        const base::Money neotpisana = moneyOf(ds, "POCSTA") + moneyOf(ds, "NABAVKA") - moneyOf(ds, "OTPIS");
        ds.fieldByName(QStringLiteral("NEOTPISANAVRED")).setDecimal(neotpisana.toDecimal(2));
        ds.fieldByName(QStringLiteral("SADASNJAVRED"))
            .setDecimal((neotpisana - moneyOf(ds, "AMORTIZACIJA")).toDecimal(2));
    } catch (const std::exception&) {
        ds.fieldByName(QStringLiteral("NEOTPISANAVRED")).setNull();
        ds.fieldByName(QStringLiteral("SADASNJAVRED")).setNull();
    }
}

void error(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Error, text);
}

}  // namespace

QString selectSql(const QString& orderBy)
{
    // orderBy is appended as given after ORDER BY. The LEFT JOIN keeps a line whose group is
    // missing from AMGP, with NAZIV and STOPA1 null.
    return QStringLiteral(
               "SELECT AP.VRDOK, AP.BRDOK, AP.AMGPID, AP.POCSTA, AP.NABAVKA, AP.OTPIS, AP.STOPA, AP.AMORTIZACIJA, "
               "AMGP.NAZIV, AMGP.STOPA AS STOPA1 "
               "FROM OS_AMORT_P AP LEFT JOIN AMGP ON AMGP.AMGPID = AP.AMGPID "
               "WHERE AP.VRDOK = :VRDOK AND AP.BRDOK = :BRDOK ORDER BY ") +
           orderBy;
}

void setUp(db::SqlDataset& lines, forms::DbGrid& grid)
{
    struct Column {
        const char* name;
        const char* title;
        const char* format;
        bool writable;
        bool computed;
    };
    // Only POCSTA, NABAVKA and OTPIS are writable. The two computed columns are calculated
    // decimals at scale 2, and a format ending in % is used for the rate.
    const Column columns[] = {
        {"AMGPID", "ID", nullptr, false, false},
        {"NAZIV", "Poreska amortizaciona stopa", nullptr, false, false},
        {"POCSTA", "Pocetni saldo grupe", "###,###,##0.00", true, false},
        {"NABAVKA", "Nove nabavke", "###,###,##0.00", true, false},
        {"OTPIS", "Otudjena sredstva", "###,###,##0.00", true, false},
        {"NEOTPISANAVRED", "Neotpisana vred.", "###,###,##0.00", false, true},
        {"STOPA", "Stopa", "##0.00%", false, false},
        {"AMORTIZACIJA", "Amortizacija", "###,###,##0.00", false, false},
        {"SADASNJAVRED", "Sadasnja vred.", "###,###,##0.00", false, true},
    };
    grid.clearColumns();
    for (const Column& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        // A computed field that already exists is reused rather than added a second time; every
        // other column is defined on the dataset.
        db::Field& f = c.computed ? (lines.findField(name) ? lines.fieldByName(name)
                                                           : lines.addCalculatedField(name, db::FieldType::Decimal, 0, 2))
                                  : lines.defineField(name);
        f.setLabel(QString::fromLatin1(c.title));
        if (c.format)
            f.setDisplayFormat(QString::fromLatin1(c.format));
        // Only the grid keeps the other columns from typing: the depreciation
        // is still written when a line is posted without one.
        grid.addColumn(name, QString::fromLatin1(c.title)).setReadOnly(!c.writable);
    }
    // Points NAZIV's origin at the joined AMGP column rather than at the update table.
    lines.defineField(QStringLiteral("NAZIV")).setOrigin(QStringLiteral("AMGP.NAZIV"));
    // STOPA1 is loaded but kept out of view.
    lines.defineField(QStringLiteral("STOPA1")).setVisible(false);
    lines.setUpdateTable(kTable);
    lines.setKeyFields(kKeyFields);
    lines.hooks.onCalcFields += calculate;
}

bool fillDepreciation(db::DbContext& cx, db::Dataset& lines, std::optional<fb::Date> date, PeriodMode mode)
{
    db::Field& amort = lines.fieldByName(QStringLiteral("AMORTIZACIJA"));
    // Without a document date nothing is computed, and only an empty depreciation becomes 0.00.
    if (!date) {
        if (amort.isNull())
            amort.setDecimal(fb::Decimal{0, 2});
        return true;
    }
    try {
        fb::Decimal rate{0, 2};
        // A line without a rate is computed at 0.00.
        if (const db::Field& f = lines.fieldByName(QStringLiteral("STOPA")); !f.isNull())
            rate = f.asDecimal();
        // NABAVKA is not passed. The routine receives the attachment and the group id, together
        // with POCSTA, OTPIS, the rate, the date and the mode.
        const base::Money value = taxLineDepreciation(
            cx.db.work().attachment(), lines.fieldByName(QStringLiteral("AMGPID")).asString().toStdString(),
            moneyOf(lines, "POCSTA"), moneyOf(lines, "OTPIS"), rate, *date, mode);
        amort.setDecimal(value.toDecimal(2));
        return true;
    } catch (const std::exception&) {
        error(taxText::kWriteFailed);
        return false;
    }
}

bool compute(db::DbContext& cx, std::int64_t brdok, PeriodMode mode)
{
    try {
        fb::Attachment& work = cx.db.work().attachment();
        // The question is asked only when the document already has lines; declining returns false
        // without computing anything.
        if (taxDocumentHasLines(work, static_cast<int>(brdok)) &&
            !base::Interaction::current().confirm(taxText::kAskReplace))
            return false;
        const TaxResult result = computeTaxDepreciation(work, static_cast<int>(brdok), mode);
        switch (result.status) {
        case TaxStatus::Done:
            return true;
        case TaxStatus::Failed:
            error(result.message);
            return false;
        // Locked, NoDocument and NoDate all show the same write-failure text; only Failed shows
        // the routine's own message.
        case TaxStatus::Locked:
        case TaxStatus::NoDocument:
        case TaxStatus::NoDate:
            error(taxText::kWriteFailed);
            return false;
        }
    } catch (const std::exception&) {
        error(taxText::kWriteFailed);
    }
    // Reached after an exception, and also when no case of the switch returned.
    return false;
}

bool sum(db::DbContext& cx, int kind, std::int64_t brdok)
{
    try {
        // The header totals are summed by the server procedure, bound to the given kind and
        // number, and committed in their own write transaction.
        auto tr = cx.db.work().attachment().start(fb::TxMode::Write);
        fb::Statement(tr, "EXECUTE PROCEDURE PRESABERIOSDOKUMENT (:VRDOK, :BRDOK)")
            .set("VRDOK", std::int64_t{kind})
            .set("BRDOK", brdok)
            .execute();
        tr.commit();
        return true;
    } catch (const std::exception& e) {
        error(QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace os::assets::taxLines
