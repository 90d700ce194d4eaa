#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace os::db {
class DataModule;
}

namespace os::assets {

// "Prenos u narednu godinu": makes the working database of the next business
// year from the logged-in one (registers, assets on hand with their opening
// cards, tax balances) and registers it. The database administrator alone
// runs it; the shared progress window offers Stop, and a stopped or failed
// run leaves no database and no registration behind.
class TfrmPrenosGodine : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPrenosGodine(db::DataModule& dm, QWidget* parent = nullptr);

    // The menu command: refuses anyone but the administrator.
    static void open(QWidget* parent);
    // Whether the logged-in person may run it.
    static bool allowed(db::DataModule& dm);

    QLabel* lblIzvor = nullptr;     // the database carried from
    QSpinBox* seGodina = nullptr;   // the new business year
    QPushButton* btnPrenesi = nullptr;
    QPushButton* btnZatvori = nullptr;
    QLabel* lblRezultat = nullptr;  // what the last run made

    // Runs the carry-over for the year shown; true when the new database is
    // registered.
    bool carry();

private:
    db::DataModule& dm_;
};

}  // namespace os::assets
