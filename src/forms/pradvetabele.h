#pragma once

#include <QPointer>

#include "forms/pratabela.h"

class QSplitter;

namespace os::db {
class SqlDataset;
}

namespace os::forms {

// A list form with a second, dependent grid: the master rows in dbgTabela,
// below (or beside) them in dbgTabela2 the rows of the current master row.
// List commands act on the grid last entered. Descendants give qryTabela2
// its statement and re-open it for the current master row in OpenDetail.
class TpraDveTabele : public TpraTabela {
    Q_OBJECT

public:
    // detailBelow: the splitter at the bottom (the detail panel under the
    // master grid); otherwise the panel sits to the right.
    explicit TpraDveTabele(QWidget* owner = nullptr, TCaller* caller = nullptr, bool detailBelow = true);
    ~TpraDveTabele() override;

    QWidget* pnlTabela2 = nullptr;
    QSplitter* splGoreDole = nullptr;
    DbGrid* dbgTabela2 = nullptr;
    // Column layout of dbgTabela2, under the master keeper's keys; like
    // glTabela it is off until a concrete window switches it on (and gives
    // it its own section).
    TVGridLayout* glTabela2 = nullptr;
    // On the working database; nullptr without one (descendants may set
    // another dataset with setDetailDataset).
    db::SqlDataset* qryTabela2 = nullptr;
    db::Dataset* dsTabela2() const { return detail_; }
    void setDetailDataset(db::Dataset* dataset);

    bool detailBelow() const { return detailBelow_; }

    // Slot 11: whether the master grid is the active one.
    virtual bool IsMasterActive();
    // Slot 12: re-open the detail rows for the current master row.
    virtual void OpenDetail();
    // The usual OpenDetail: qryTabela2 re-opened with its parameter set to the
    // master's key field of the current row (null when there is none).
    void reopenDetailBy(const db::Dataset* master, const QString& masterField, const QString& parameter);

    bool OpenData() override;
    bool SaveChanges(bool silent) override;
    bool FillSortList() override;

    // Makes grid's source the active one (entering a grid).
    void enterGrid(DbGrid* grid);
    // Shows or hides the detail panel after the master's rows changed.
    void masterRowChanged();
    // Status panel 0: the master part, "/" and the number of detail rows.
    void UpdateDetailCount();

    // The record filter of both grids: the shared text search with the
    // text of edtTrazi (rows pass while filtering is switched on).
    bool gridRecordFilter(db::Dataset& row);

    // The sort entry remembered for each grid.
    int masterSortEntry() const { return masterSort_; }
    int detailSortEntry() const { return detailSort_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchMaster();
    void showDetail(bool show);
    QString sizeSettingName() const;

    bool detailBelow_;
    db::Dataset* detail_ = nullptr;
    QPointer<db::Dataset> watchedMaster_;
    QMetaObject::Connection masterConnection_;
    std::vector<QMetaObject::Connection> detailConnections_;
    int masterSort_ = 0;
    int detailSort_ = 0;
    int panelSize_ = 0;
};

}  // namespace os::forms
