/*
 * Lists each non-separator action of the main window's menu bar, submenus included, as a checkable
 * line indented with "..." per level, and writes the check marks back to the user's settings when
 * the dialog closes. The constructor reads each line's state from the key menuKey() + "\Menu_" +
 * caption, under the value "Checked". done() writes that same key for each enabled line. The
 * caption is recovered from the displayed text by captionOfLine, so the indent built in the
 * constructor and the stripping there must stay in step.
 */
#include "shell/customizemenu.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "platform/settings.h"
#include "shell/pramainform.h"

namespace os::shell {

TfrmCustomizeMenu::TfrmCustomizeMenu(TpraMainForm& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setObjectName(QStringLiteral("frmCustomizeMenu"));
    setWindowTitle(QStringLiteral("Podesavanje menija"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstMenu"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(360, 480);

    const platform::Settings& s = platform::Settings::current();
    const QString key = main_.menuKey();
    // Held in a std::function so the lambda can call itself for submenus. A disabled action passes
    // disabledAbove down, so every line beneath an unavailable item is greyed and unchecked too.
    std::function<void(const QList<QAction*>&, int, bool)> walk = [&](const QList<QAction*>& actions, int level,
                                                                     bool disabledAbove) {
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            const bool disabled = disabledAbove || TpraMainForm::isUnavailable(a);
            // Example: a level-2 action "Reports" is shown as "...... Reports"; captionOfLine
            // strips both "..." and the space, giving "Reports" again.
            auto* line = new QListWidgetItem(QString(QStringLiteral("...")).repeated(level) +
                                                 (level > 0 ? QStringLiteral(" ") : QString()) + a->text(),
                                             list_);
            line->setData(Qt::UserRole, a->text());
            if (disabled) {
                line->setFlags(line->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
                line->setCheckState(Qt::Unchecked);
            } else {
                line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
                // An action with no stored value counts as shown, because the default is 1.
                const bool on = s.integer(platform::SettingsScope::User, key + QStringLiteral("\\Menu_") + a->text(),
                                          QStringLiteral("Checked"), 1) == 1;
                line->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
            if (QMenu* sub = a->menu())
                walk(sub->actions(), level + 1, disabled);
        }
    };
    walk(main_.menuBar()->actions(), 0, false);
}

QString TfrmCustomizeMenu::captionOfLine(const QString& line)
{
    QString s = line;
    while (s.startsWith(QLatin1String("...")))
        s.remove(0, 3);
    return s.trimmed();
}

// Accept, reject and closing the window all pass through done(), so every way of closing stores
// the check marks. Disabled lines are skipped, which leaves their stored values as they were.
void TfrmCustomizeMenu::done(int result)
{
    platform::Settings& s = platform::Settings::current();
    const QString key = main_.menuKey();
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* line = list_->item(i);
        if (!(line->flags() & Qt::ItemIsEnabled))
            continue;
        s.setValue(platform::SettingsScope::User, key + QStringLiteral("\\Menu_") + captionOfLine(line->text()),
                   QStringLiteral("Checked"), line->checkState() == Qt::Checked ? 1 : 0);
    }
    QDialog::done(result);
}

}  // namespace os::shell
