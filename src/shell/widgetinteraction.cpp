/*
 * Shows the messages, yes/no questions and text prompts of the lower layers as modal Qt dialogs,
 * parented to the window that is active, with Serbian captions and button texts. Each call blocks
 * in exec() until the user answers. setBusy keeps a nesting count, so only the outermost pair of
 * calls sets and restores the wait cursor.
 */
#include "shell/widgetinteraction.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "db/loginstate.h"

namespace os::shell {

namespace {

QWidget* parentWidget()
{
    // An open modal dialog comes first, so the box stacks over it; with no active window the
    // parent is null and the box opens as a top-level window.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

}  // namespace

QString WidgetInteraction::captionOf(base::MessageKind kind)
{
    switch (kind) {
    case base::MessageKind::Error:
        return QStringLiteral("Greška");
    case base::MessageKind::Warning:
        return QStringLiteral("Upozorenje");
    case base::MessageKind::Information:
        return QStringLiteral("Informacija");
    case base::MessageKind::Plain:
        break;
    }
    // Plain messages carry the application title instead of a kind caption.
    return QString::fromLatin1(db::kApplicationTitle);
}

void WidgetInteraction::message(base::MessageKind kind, const QString& text, const QString& title)
{
    QMessageBox box(parentWidget());
    // An empty title picks the caption of the kind, e.g. "Greška" for an error.
    box.setWindowTitle(title.isEmpty() ? captionOf(kind) : title);
    box.setText(text);
    switch (kind) {
    case base::MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case base::MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case base::MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case base::MessageKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool WidgetInteraction::confirm(const QString& text, const QString& title)
{
    QMessageBox box(parentWidget());
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Potvrda") : title);
    box.setIcon(QMessageBox::Question);
    box.setText(text);
    QPushButton* yes = box.addButton(QStringLiteral("&Da"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Ne"), QMessageBox::NoRole);
    // Enter answers "Da" and Escape answers "Ne".
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Any way of closing the box other than clicking "Da" counts as no.
    return box.clickedButton() == yes;
}

std::optional<QString> WidgetInteraction::askText(const QString& caption, const QString& prompt, const QString& value)
{
    QInputDialog dlg(parentWidget());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Odustajem"));
    // Cancel or closing the dialog gives nullopt, which keeps it apart from an accepted empty
    // text.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

void WidgetInteraction::setBusy(bool busy)
{
    if (busy) {
        // Nested calls are counted: true, true, false keeps the wait cursor until the second
        // false. A false at count 0 does nothing, so an unmatched call cannot restore a cursor
        // that was never set.
        if (busy_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0 && --busy_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace os::shell
