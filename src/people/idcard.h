#pragma once

class QWidget;

namespace os::people {

// "Stampa ID kartice": the person's ID card (report 624) with the
// electronic signature as its barcode.
void printIdCard(QWidget* parent, int zapid);

}  // namespace os::people
