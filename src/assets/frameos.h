#pragma once

#include <QString>
#include <QToolBar>

#include "db/sqlbuilder.h"

class QComboBox;

namespace os::assets {

// The filter bar of the asset list: seven lookup boxes whose first entry
// means "no condition". The lists are read from the working database.
class TFrameOS : public QToolBar {
    Q_OBJECT

public:
    explicit TFrameOS(QWidget* parent = nullptr);

    QComboBox* cobOrgJed = nullptr;
    QComboBox* cobLokacija = nullptr;
    QComboBox* cobAMG = nullptr;
    QComboBox* cobAMGP = nullptr;
    QComboBox* cobGrupa = nullptr;
    QComboBox* cobPodgrupa = nullptr;
    QComboBox* cobOdgovLice = nullptr;

    // Opens the lists (units, book groups, tax groups, groups, employees) and
    // the locations and subgroups of the current choices.
    void openLists();
    void closeLists();
    void loadLocations();
    void loadSubgroups();

    // The conjunction of the chosen boxes' conditions with bound values;
    // empty sql when nothing is chosen.
    db::BoundSql condition() const;

    // Chooses the entry whose value is `value` (an empty value: no choice).
    static bool choose(QComboBox* box, const QVariant& value);

signals:
    // A box closed up on a choice: the list may be filtered anew.
    void choiceChanged();
};

}  // namespace os::assets
