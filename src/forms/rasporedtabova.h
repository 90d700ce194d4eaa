#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;
class QTabWidget;

namespace os::platform {
class Settings;
}

namespace os::forms {

// "Redosled tab-ova": the user puts the tab pages of an edit form in the
// order wanted. Each page's position is stored under the page's component
// name in the form's settings section.
class TfrmRasporedTabova : public QDialog {
    Q_OBJECT

public:
    explicit TfrmRasporedTabova(QTabWidget* pages, QWidget* parent = nullptr);

    QListWidget* lstTabovi = nullptr;
    QPushButton* btnGore = nullptr;
    QPushButton* btnDole = nullptr;
    QPushButton* btnZatvori = nullptr;

    // Moves the selected entry one place, keeping it selected.
    void moveSelected(int step);
    // Component names in list order.
    QStringList order() const;
    // Writes each page's position (0 first) under its component name.
    void store(platform::Settings& settings, const QString& key) const;
    // Gives every page its stored position (default: where it is now).
    static void apply(QTabWidget* pages, const platform::Settings& settings, const QString& key);
};

}  // namespace os::forms
