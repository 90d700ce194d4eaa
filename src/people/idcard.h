#pragma once

class QWidget;

namespace os::people {

// "Stampa ID kartice": previews the person's ID card (report 624) over
// `parent`; a missing connection or a failed run has shown its message.
void printIdCard(QWidget* parent, int zapid);

}  // namespace os::people
