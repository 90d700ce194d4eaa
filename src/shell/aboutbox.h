#pragma once

#include <QDialog>

namespace os::shell {

// The about box: program title, version text, module, branch and customer.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    TAboutBox(const QString& title, const QString& version, int module, int branch, int customer,
              QWidget* parent = nullptr);
};

}  // namespace os::shell
