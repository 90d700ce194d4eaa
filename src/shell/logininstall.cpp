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

namespace os::shell {

void installLoginChecks(LoginFlow& flow, db::DataModule& dm)
{
    flow.backupCheck = [&dm](int aliasId) {
        const auto row = db::BackupAliasRow::read(dm.context(), aliasId);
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
        o.libraryPath = updates::findLocalLibrary(QFileInfo(o.programPath).absolutePath(), loginSettingsKey(), typedUser,
                                             [](const QString& title) {
                                                 return QFileDialog::getExistingDirectory(
                                                     QApplication::activeModalWidget(), title);
                                             });
        o.publicKey = updates::updatePublicKey();
        o.typedUser = typedUser;
        o.module = dm.login().moduleNumber;
        const updates::VersionCheck::Result r = check.run(o);
        return VersionAnswer{r.allowed, r.restart, r.restart || r.libraryReplaced};
    };
}

}  // namespace os::shell
