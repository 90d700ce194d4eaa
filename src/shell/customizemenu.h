#pragma once

#include <QDialog>

class QListWidget;

namespace os::shell {

class TpraMainForm;

// "Podesavanje menija": which menu items the person sees, per database.
class TfrmCustomizeMenu : public QDialog {
    Q_OBJECT

public:
    TfrmCustomizeMenu(TpraMainForm& main, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }

    // The caption of a line (its "..." prefixes stripped).
    static QString captionOfLine(const QString& line);

    void done(int result) override;

private:
    TpraMainForm& main_;
    QListWidget* list_;
};

}  // namespace os::shell
