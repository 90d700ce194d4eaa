#pragma once

#include "base/interaction.h"

class QWidget;

namespace os::shell {

// Messages and questions of the functions below the window layer as modal
// message boxes with the Serbian captions and buttons.
class WidgetInteraction : public base::Interaction {
public:
    void message(base::MessageKind kind, const QString& text, const QString& title = {}) override;
    bool confirm(const QString& text, const QString& title = {}) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value) override;
    void setBusy(bool busy) override;

    // The caption of a message box of a kind.
    static QString captionOf(base::MessageKind kind);

private:
    int busy_ = 0;
};

}  // namespace os::shell
