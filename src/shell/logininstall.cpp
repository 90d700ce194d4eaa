/*
 * Supplies the login's hooks: the forced change of the initial password, the backup supervision of
 * an alias and the version check against the version server. installLoginChecks stores lambdas in
 * the flow that capture the flow and the data module by reference, so both must outlive every
 * later call of those hooks. Each version check builds its own client from the host and port the
 * flow holds at the moment the hook runs.
 */
#include "shell/logininstall.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <memory>

#include "db/backupcheck.h"
#include "db/datamodule.h"
#include "updates/infoclient.h"
#include "updates/versioncheck.h"
#include "shell/backupinfo.h"
#include "shell/loginflow.h"
#include "shell/passwordform.h"
#include "base/interaction.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace os::shell {

std::optional<QString> askInitialPasswordChange()
{
    QDialog dlg(QApplication::activeModalWidget());
    dlg.setObjectName(QStringLiteral("IzmLozPrva"));
    dlg.setWindowTitle(QStringLiteral("Promena lozinke"));
    const PasswordForm f = buildPasswordForm(&dlg, 8, true);
    // The old password was just typed at the login.
    f.edtOld->setEnabled(false);
    f.edtNew->setFocus();
    // OK accepts only a non-blank new password that equals its confirmation; otherwise the message
    // is shown and the dialog stays open for another try.
    QObject::connect(f.btnOK, &QPushButton::clicked, &dlg, [&dlg, f] {
        base::Interaction& ui = base::Interaction::current();
        if (f.edtNew->text().trimmed().isEmpty()) {
            ui.message(base::MessageKind::Error, QStringLiteral("Nova lozinka mora biti uneta!"));
            return;
        }
        if (f.edtNew->text() != f.edtConfirm->text()) {
            ui.message(base::MessageKind::Error, QStringLiteral("Nova lozinka nije potvrdjena!"));
            return;
        }
        dlg.accept();
    });
    // Cancel or closing the dialog gives nullopt, which the flow takes as giving up and ends the
    // login.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return f.edtNew->text();
}

void installLoginChecks(LoginFlow& flow, db::DataModule& dm)
{
    flow.askNewPassword = [] { return askInitialPasswordChange(); };
    flow.backupCheck = [&dm](int aliasId) {
        const auto row = db::BackupAliasRow::read(dm.context(), aliasId);
        // Otherwise the alias's row is handed to the check, whose answer decides whether the login
        // goes on; the check can open the backup information window over the active modal dialog.
        if (!row)
            return true;  // an alias without a row has nothing to supervise
        db::BackupCheck check(dm.context());
        check.programName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        check.showWindow = [&dm](int id) {
            TfrmBackupInfo::showFor(dm.context(), id, QApplication::activeModalWidget());
        };
        return check.run(*row);
    };
    flow.versionCheck = [&dm, &flow](const QString& typedUser) {
        auto client = std::make_shared<updates::TInfoClient>();
        client->setHost(flow.versionServerHost());
        client->setPort(flow.versionServerPort());
        updates::VersionCheck check(dm.context(), *client);
        updates::VersionCheck::Options o;
        o.programPath = QCoreApplication::applicationFilePath();
        // The library is looked for beside the program file; the callback lets the search ask the
        // person for a folder, over the active modal dialog.
        o.libraryPath = updates::findLocalLibrary(QFileInfo(o.programPath).absolutePath(), loginSettingsKey(), typedUser,
                                             [](const QString& title) {
                                                 return QFileDialog::getExistingDirectory(
                                                     QApplication::activeModalWidget(), title);
                                             });
        o.publicKey = updates::updatePublicKey();
        o.typedUser = typedUser;
        o.module = dm.login().moduleNumber;
        const updates::VersionCheck::Result r = check.run(o);
        // replaced is also set by a restart, since a new program file is then in place too and the
        // other running copies must end.
        return VersionAnswer{r.allowed, r.restart, r.restart || r.libraryReplaced};
    };
}

}  // namespace os::shell
