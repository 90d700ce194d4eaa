#pragma once

#include <QString>

#include "db/rightsadmin.h"
#include "forms/pratabela.h"

class QMenu;

namespace os::db {
class SqlDataset;
}

namespace os::people {

// The person or group whose rights a window shows.
struct RightsHolder {
    int id = 0;
    QString name;
    int group = 0;  // GRUPA: 0 person, 1 rights group
};

// "Prava i ogranicenja...": the granted rights of one person or group for
// one program, edited in the grid (a tick posts at once) and through the
// commands of the action menu.
class TPravaForm : public forms::TpraTabela {
    Q_OBJECT

public:
    TPravaForm(const RightsHolder& holder, int module, QWidget* owner = nullptr, forms::TCaller* caller = nullptr);

    // OpenRightsWindow: shown without waiting; the caller owns it.
    static TPravaForm* openRightsWindow(const RightsHolder& holder, int module, QWidget* owner,
                                        forms::TCaller* caller = nullptr);

    bool OpenData() override;

    db::SqlDataset* qryTabela = nullptr;
    QAction* mnuAzuriraj = nullptr;
    QAction* mnuPodrazumevana = nullptr;
    QAction* mnuObrisiSva = nullptr;
    QAction* mnuNistaNeMoze = nullptr;
    QAction* mnuSveGleda = nullptr;
    QMenu* mnuKaoDrugi = nullptr;
    QMenu* mnuNovoOgranicenje = nullptr;
    QAction* mnuDodajNovo = nullptr;
    QAction* mnuSvima = nullptr;
    QMenu* mnuJednom = nullptr;
    QAction* mnuObrisiSvima = nullptr;

    const QString& titleText() const { return titleText_; }
    db::RightsSubject subject() const;

    // The commands of the action menu (also reachable from tests).
    void updateRights();
    void addDefaults();
    void deleteShown();
    void denyAll();
    void allowViewAll();
    void copyFrom(int other);
    void addCatalogueObject(int object);
    void chooseObject();
    void giveToAll();
    void giveTo(int other, const QString& caption);
    void deleteEverywhere();

    // The persons and groups with own rights other than the one shown: id and
    // caption ("[id] name", groups "Grupa korisnika:[id] name").
    std::vector<std::pair<int, QString>> others() const;

private:
    bool confirmDeleteExisting(const QString& question);
    // Runs one command; a failure is shown and the list reopened either way.
    void command(const std::function<void()>& body);
    void rowChanged();
    void afterRowWritten();
    QString flagsQuestion(const QString& tail) const;

    RightsHolder holder_;
    int module_;
    QString titleText_;
    int warehouse_ = -1;
};

}  // namespace os::people
