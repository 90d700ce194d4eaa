#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace os::db {
class Dataset;
}

namespace os::reports {

// Gives the list and edit forms their export and e-mail windows and registers
// nothing else; called once at start-up.
void installExportWindows();

// Rows of text (an edit form's or a document's contents laid out by
// FormToRows) to a workbook: straight to fileName when given, else to a
// file of the user's that the desktop's spreadsheet program opens. Returns
// the file written, empty (with the reason shown) when none.
QString exportRowsToWorkbook(db::Dataset& rows, const QString& sheetName, const QString& fileName);

// The mail window, addressed to "to", with the files attached and tied to a
// business partner (-1 none); modal.
void openMailWindow(QWidget* parent, const QString& to, const QStringList& attachments, int partner = -1);

}  // namespace os::reports
