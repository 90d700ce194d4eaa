/*
 * Shows, for one tax depreciation line, the assets of its tax group that were acquired in the
 * document's year up to the document date, with count and total labels below them. The constructor
 * builds a read-only grid over a work dataset. Its two calculated fields, DANA and AMORTIZACIJA,
 * are filled by calculate through the dataset's calc hook, using the rate, date and mode that load
 * stores. load reopens the query with the group and the date range, fetches every row and adds up
 * AMORTIZACIJA into the total. clear closes the data and zeroes the totals. Without a work dataset
 * the panel shows only zero totals.
 */
#include "assets/osdokporamortanalitika.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

#include "assets/core/taxdepreciation.h"
#include "db/datasetsql.h"
#include "base/interaction.h"
#include "forms/dbgrid.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

namespace {

// BETWEEN is inclusive: load binds 1 January of the document's year as OD and the document date as
// DO.
const char* const kAnalyticsSql =
    "SELECT IB, NAZIV, KOM, NABVRED, DATNAB FROM OS "
    "WHERE AMGPID = :AMGPID AND DATNAB BETWEEN :OD AND :DO ORDER BY NAZIV";

const QString kAmount = QStringLiteral("###,###,##0.00");

}  // namespace

TPorAmortAnalitika::TPorAmortAnalitika(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlAnalitika"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dbgAnalitika = new forms::DbGrid(this);
    dbgAnalitika->setFitColumnsToTitles(true);
    dbgAnalitika->setObjectName(QStringLiteral("dbgAnalitika"));
    dbgAnalitika->setReadOnly(true);
    layout->addWidget(dbgAnalitika);
    auto* totals = new QHBoxLayout();
    lblStavki = new QLabel(this);
    lblStavki->setObjectName(QStringLiteral("lblStavki"));
    lblAmortizacija = new QLabel(this);
    lblAmortizacija->setObjectName(QStringLiteral("lblAmortizacija"));
    totals->addWidget(lblStavki);
    totals->addStretch(1);
    totals->addWidget(lblAmortizacija);
    layout->addLayout(totals);

    // May be null without a working database. Each later use of qryAnalitika in the constructor,
    // load and clear checks it first.
    qryAnalitika = forms::makeWorkDataset(this);
    if (qryAnalitika) {
        qryAnalitika->setObjectName(QStringLiteral("qryAnalitika"));
        qryAnalitika->setReadOnly(true);
        qryAnalitika->setSelectSql(QString::fromLatin1(kAnalyticsSql));
        struct Column {
            const char* name;
            const char* title;
        };
        for (const Column c : {Column{"IB", "IB"}, Column{"NAZIV", "Naziv"}, Column{"KOM", "Kom"},
                               Column{"NABVRED", "Nabavna vred."}, Column{"DATNAB", "Datum nabavke"}}) {
            db::Field& f = qryAnalitika->defineField(QString::fromLatin1(c.name));
            f.setLabel(QString::fromLatin1(c.title));
        }
        qryAnalitika->fieldByName(QStringLiteral("NABVRED")).setDisplayFormat(kAmount);
        qryAnalitika->fieldByName(QStringLiteral("DATNAB")).setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // DANA and AMORTIZACIJA are not in the SQL; they exist only as calculated fields.
        qryAnalitika->addCalculatedField(QStringLiteral("DANA"), db::FieldType::Integer).setLabel(QStringLiteral("Dana"));
        db::Field& amort = qryAnalitika->addCalculatedField(QStringLiteral("AMORTIZACIJA"), db::FieldType::Decimal, 0, 2);
        amort.setLabel(QStringLiteral("Amortizacija"));
        amort.setDisplayFormat(kAmount);
        // calculate reads the row through qryAnalitika's fields, together with rate_, date_ and
        // mode_ from the last load.
        qryAnalitika->hooks.onCalcFields += [this](db::Dataset&) { calculate(); };
        // Grid order puts the two calculated columns after the five SQL columns; titles come from
        // the fields' labels.
        for (const char* name : {"IB", "NAZIV", "KOM", "NABVRED", "DATNAB", "DANA", "AMORTIZACIJA"}) {
            const QString n = QString::fromLatin1(name);
            dbgAnalitika->addColumn(n, qryAnalitika->fieldByName(n).label());
        }
        dbgAnalitika->setDataset(qryAnalitika);
    }
    showTotals();
}

TPorAmortAnalitika::~TPorAmortAnalitika() = default;

void TPorAmortAnalitika::calculate()
{
    db::Field& dana = qryAnalitika->fieldByName(QStringLiteral("DANA"));
    db::Field& amort = qryAnalitika->fieldByName(QStringLiteral("AMORTIZACIJA"));
    const auto datnab = qryAnalitika->fieldByName(QStringLiteral("DATNAB")).asDate();
    // Without a document date or an acquisition date, both calculated values are null.
    if (!date_ || !datnab) {
        dana.setNull();
        amort.setNull();
        return;
    }
    try {
        TaxAcquisition a;
        a.DATNAB = *datnab;
        a.KOM = static_cast<int>(qryAnalitika->fieldByName(QStringLiteral("KOM")).asInteger());
        a.NABVRED = base::Money::fromDecimal(qryAnalitika->fieldByName(QStringLiteral("NABVRED")).asDecimal());
        dana.setInteger(taxPeriod(a.DATNAB, *date_, mode_));
        // The depreciation is rounded to scale 2. If anything here throws, only AMORTIZACIJA is
        // nulled and DANA is not reset.
        amort.setDecimal(acquisitionTaxDepreciation(a, rate_, *date_, mode_).toDecimal(2));
    } catch (const std::exception&) {
        amort.setNull();
    }
}

void TPorAmortAnalitika::load(const QString& amgpid, const fb::Decimal& rate, fb::Date date, PeriodMode mode)
{
    // These are stored before the dataset is reopened, so that calculate, run through the calc
    // hook, sees this line's rate, date and mode.
    rate_ = rate;
    date_ = date;
    mode_ = mode;
    count_ = 0;
    total_ = {};
    if (qryAnalitika) {
        try {
            qryAnalitika->close();
            qryAnalitika->setParam(QStringLiteral("AMGPID"), amgpid.toStdString());
            // From 1 January of the document's own year: a mid-year document covers that year's
            // acquisitions up to its date.
            qryAnalitika->setParam(QStringLiteral("OD"), fb::Date{date.year() / std::chrono::January / 1});
            qryAnalitika->setParam(QStringLiteral("DO"), date);
            qryAnalitika->open();
            // Every row is fetched so that rowCount and the total cover the whole result, not only
            // a first batch.
            qryAnalitika->fetchAll();
            const int amort = qryAnalitika->fieldByName(QStringLiteral("AMORTIZACIJA")).index();
            count_ = qryAnalitika->rowCount();
            for (int r = 0; r < count_; ++r) {
                const fb::Value v = qryAnalitika->value(r, amort);
                // Only decimal values are added. A row whose AMORTIZACIJA is null, because a date
                // is missing or the computation failed, counts in Stavki but adds nothing to the
                // total.
                if (const auto* d = std::get_if<fb::Decimal>(&v))
                    total_ += base::Money::fromDecimal(*d);
            }
            qryAnalitika->first();
        } catch (const std::exception& e) {
            // After a failure the labels show whatever count and total had been reached; both
            // started from zero.
            base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        }
    }
    showTotals();
}

// Closes the query and shows zero assets and a zero total.
void TPorAmortAnalitika::clear()
{
    if (qryAnalitika)
        qryAnalitika->close();
    count_ = 0;
    total_ = {};
    showTotals();
}

void TPorAmortAnalitika::showTotals()
{
    lblStavki->setText(QStringLiteral("Stavki: ") + QString::number(count_));
    lblAmortizacija->setText(QStringLiteral("Amortizacija novih nabavki: ") + base::formatMoney(total_));
}

}  // namespace os::assets
