#pragma once

#include "db/sysutilinteraction.h"

class QWidget;

namespace os::shell {

// Messages and questions of the functions below the window layer as modal
// message boxes with the Serbian captions and buttons.
class WidgetInteraction : public db::Interaction {
public:
    void message(db::MessageKind kind, const QString& text, const QString& title = {}) override;
    bool confirm(const QString& text, const QString& title = {}) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value) override;
    void setBusy(bool busy) override;

    // The caption of a message box of a kind.
    static QString captionOf(db::MessageKind kind);

private:
    int busy_ = 0;
};

}  // namespace os::shell
