#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "assets/core/cardwalk.h"
#include "base/money.h"
#include "fb/value.h"

class QLabel;

namespace os::db {
class SqlDataset;
}

namespace os::forms {
class DbGrid;
}

namespace os::assets {

// The analytics of one tax depreciation line: the assets of the line's tax
// group acquired from 1 January of the document's year up to its date, each
// with its period (DANA) and the depreciation of that period, and the count
// and total of them.
class TPorAmortAnalitika : public QWidget {
    Q_OBJECT

public:
    explicit TPorAmortAnalitika(QWidget* parent = nullptr);
    ~TPorAmortAnalitika() override;

    db::SqlDataset* qryAnalitika = nullptr;  // nullptr without a working database
    forms::DbGrid* dbgAnalitika = nullptr;
    QLabel* lblStavki = nullptr;
    QLabel* lblAmortizacija = nullptr;

    // Lists the group's assets for a document dated `date` at the line's rate.
    void load(const QString& amgpid, const fb::Decimal& rate, fb::Date date, PeriodMode mode);
    // Closes the data (the panel is hidden).
    void clear();

    int assetCount() const { return count_; }
    base::Money total() const { return total_; }

private:
    void calculate();
    void showTotals();

    fb::Decimal rate_{0, 2};
    std::optional<fb::Date> date_;
    PeriodMode mode_ = PeriodMode::Months;
    int count_ = 0;
    base::Money total_;
};

}  // namespace os::assets
