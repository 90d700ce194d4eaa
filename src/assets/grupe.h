#pragma once

#include <QPointer>

#include "forms/pradvetabele.h"

class QComboBox;
class QPushButton;

namespace os::assets {

class TfrmGrupaEdit;

// "Grupe i podgrupe": the groups of one kind (or all) with the number of
// goods in each, and below them the current group's subgroups.
class TfrmGrupe : public forms::TpraDveTabele {
    Q_OBJECT

public:
    explicit TfrmGrupe(QWidget* owner = nullptr, forms::TCaller* caller = nullptr);
    ~TfrmGrupe() override;

    // From the main menu ("Grupe osnovnih sredstava"): modal, sorted by the
    // name, showing the asset groups.
    static void open(QWidget* parent);

    db::SqlDataset* qryTabela = nullptr;
    QComboBox* cobVrstaGrupe = nullptr;
    QPushButton* btnFilter = nullptr;

    // The statement for a kind entry (0: all kinds; else the kind is the
    // parameter VRSTA) keeping an ORDER BY part.
    static QString groupsSql(int kindEntry, const QString& orderBy);

    bool OpenData() override;
    void OpenDetail() override;
    void RefreshButtons() override;

    void newRecord();
    void showDetail();
    void deleteCurrent();
    TfrmGrupaEdit* detailWindow() const { return detail_; }

private:
    forms::TCaller* editCaller();
    void updateSyncObject();

    QPointer<TfrmGrupaEdit> detail_;
};

}  // namespace os::assets
