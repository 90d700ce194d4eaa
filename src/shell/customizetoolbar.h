#pragma once

#include <QDialog>

class QListWidget;

namespace os::shell {

class TpraMainForm;

// "Podesavanje ToolBar-a": the visible menu commands, dragged onto a
// toolbar (a double click puts one at the end of the main toolbar).
class TfrmCustomizeToolBar : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kMimeType = "application/x-os-menu-item";

    TfrmCustomizeToolBar(TpraMainForm& main, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }

private:
    TpraMainForm& main_;
    QListWidget* list_;
};

}  // namespace os::shell
