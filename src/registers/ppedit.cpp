/*
 * Builds the partner window on TPraPPEdit, setting its object name, its stored section name and
 * its window title.
 */
#include "registers/ppedit.h"

namespace os::registers {

TfrmPPEdit::TfrmPPEdit(QWidget* owner, forms::TCaller* caller) : TPraPPEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmPPEdit"));
    sectionName = QStringLiteral("frmOSPPEdit");
    setWindowTitle(QStringLiteral("Poslovni partner"));
}

}  // namespace os::registers
