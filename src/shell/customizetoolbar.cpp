/*
 * Offers the main window's commands that are visible, available and not submenus as a list. A line
 * can be dragged onto a toolbar, or double-clicked to append it to the main toolbar. Both ways
 * hand over the action's objectName: a drag carries it under kMimeType, and a double click passes
 * it to addToolbarButton. The window is non-modal and stays on top, and each change takes effect
 * immediately.
 */
#include "shell/customizetoolbar.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

#include "shell/pramainform.h"

namespace os::shell {

namespace {

// Lines carry the menu item's name; a drag hands it over as our own type.
class CommandList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(TfrmCustomizeToolBar::kMimeType)}; }
    // Only the first dragged line is encoded, as UTF-8; with no lines an empty QMimeData is
    // returned.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        auto* data = new QMimeData;
        if (!items.isEmpty())
            data->setData(QString::fromLatin1(TfrmCustomizeToolBar::kMimeType),
                          items.first()->data(Qt::UserRole).toString().toUtf8());
        return data;
    }
};

}  // namespace

TfrmCustomizeToolBar::TfrmCustomizeToolBar(TpraMainForm& main, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), main_(main)
{
    setObjectName(QStringLiteral("frmCustomizeToolBar"));
    setWindowTitle(QStringLiteral("Podesavanje ToolBar-a"));
    setModal(false);
    list_ = new CommandList(this);
    list_->setObjectName(QStringLiteral("lstCommands"));
    list_->setDragEnabled(true);
    // DragOnly: the list gives lines away but never takes drops, so its content stays as built.
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    // Every change is applied at once; the button only closes the window.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("btnZatvori"));
    // A Close button has the reject role, so rejected is the signal it emits.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(300, 420);
    for (QAction* a : main_.allItems()) {
        if (a->menu() || TpraMainForm::isUnavailable(a) || !a->isVisible())
            continue;
        auto* line = new QListWidgetItem(a->icon(), a->text(), list_);
        // The objectName, not the caption, identifies the command for both drags and double
        // clicks.
        line->setData(Qt::UserRole, a->objectName());
    }
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* line) {
        main_.addToolbarButton(main_.mainToolbar(), line->data(Qt::UserRole).toString());
    });
}

}  // namespace os::shell
