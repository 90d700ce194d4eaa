#pragma once

#include <QPointer>

#include <cstdint>
#include <optional>

#include "assets/core/cardwalk.h"
#include "assets/pradokument.h"

class QSplitter;

namespace os::assets {

class TPorAmortAnalitika;

// "Poreska amortizacija" (kind 209): the document window whose lines are
// the tax groups of OS_AMORT_P instead of asset items. The header,
// navigation, rights, locking and the rest are the document window's; the
// lines are computed for all groups at once and only their amounts typed.
class TfrmOsDokPorAmort : public TpraDokument {
    Q_OBJECT

public:
    static constexpr int kKind = 209;

    explicit TfrmOsDokPorAmort(QWidget* parent = nullptr);
    ~TfrmOsDokPorAmort() override;

    // The main window's opener of kind 209.
    static int open(QWidget* parent, int kind, int number, std::optional<std::int64_t> itemKey);

    QSplitter* splAnalitika = nullptr;
    TPorAmortAnalitika* pnlAnalitika = nullptr;
    QAction* mnuDodajPoreskeGrupe = nullptr;  // "Dodaj poreske grupe i izracunaj vrednosti"
    QAction* mnuPrikaziAnalitiku = nullptr;   // "Prikazi analitiku", checkable

    // "Dodaj poreske grupe i izracunaj vrednosti".
    void DodajPoreskeGrupeClick();
    // Shows or hides the analytics of the current line.
    void showAnalytics(bool on);
    PeriodMode periodMode() const { return mode_; }

protected:
    bool HasItemCommand(ItemCommand command) const override;
    bool ItemCommandEnabled(ItemCommand command, bool enabled) const override;
    QString ItemsSelectSql(const QString& orderBy) const override;
    QString ItemsTable() const override;
    QString ItemsKeyFields() const override;
    QString DefaultItemOrigin() const override;
    QString DefaultItemSortField() const override;
    void SetUpItems(db::SqlDataset& items, forms::DbGrid& grid) override;
    QString ItemCountSql() const override;
    bool KeepsItemSort() const override { return false; }
    bool CheckItemBeforePost(db::Dataset& items) override;
    void ItemDeleted(const QString& ib) override;
    bool DeleteAllItems() override;
    void AddItems(int sortIndex) override;
    void RecomputeCards() override;
    void SumDocument() override;

    void closeEvent(QCloseEvent* event) override;

private:
    void reloadAnalytics();

    PeriodMode mode_ = PeriodMode::Months;
    bool analyticsConnected_ = false;
};

}  // namespace os::assets
