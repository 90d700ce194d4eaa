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
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

}  // namespace

QString WidgetInteraction::captionOf(db::MessageKind kind)
{
    switch (kind) {
    case db::MessageKind::Error:
        return QStringLiteral("Greška");
    case db::MessageKind::Warning:
        return QStringLiteral("Upozorenje");
    case db::MessageKind::Information:
        return QStringLiteral("Informacija");
    case db::MessageKind::Plain:
        break;
    }
    return QString::fromLatin1(db::kApplicationTitle);
}

void WidgetInteraction::message(db::MessageKind kind, const QString& text, const QString& title)
{
    QMessageBox box(parentWidget());
    box.setWindowTitle(title.isEmpty() ? captionOf(kind) : title);
    box.setText(text);
    switch (kind) {
    case db::MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case db::MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case db::MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case db::MessageKind::Plain:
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
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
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
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

void WidgetInteraction::setBusy(bool busy)
{
    if (busy) {
        if (busy_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0 && --busy_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace os::shell
