#pragma once

#include "forms/pratabela.h"

namespace os::forms {

// A list form used as a modal picker: the user finds a row and confirms it
// (Enter or a double click in the grid); the picker keeps the chosen key for
// its caller. Typing a printable character in the grid starts a search with
// it. The caller creates the picker, calls SetSortIndex, runs exec() and, when
// accepted() is true, reads the chosen value.
class TpraSearchForm : public TpraTabela {
    Q_OBJECT

public:
    explicit TpraSearchForm(QWidget* owner = nullptr, TCaller* caller = nullptr);

    // Slot 11: close the window with the OK result. Descendants store the
    // chosen key first and then call this.
    virtual void ChooseRow();

    bool accepted() const { return accepted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether a printable character typed in the grid moves to the search
    // box, and whether a double click chooses the row.
    bool typingStartsSearch_ = true;
    bool doubleClickChooses_ = true;

private:
    bool accepted_ = false;
};

}  // namespace os::forms
