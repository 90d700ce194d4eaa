// The desktop client: formats, the widget dialogs, the main window and the
// data module, the start-up check and the login.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <filesystem>

#include "assets/assetwindows.h"
#include "audit/istizm.h"
#include "db/datamodule.h"
#include "db/loginstate.h"
#include "db/settingsformat.h"
#include "db/settingsworkstation.h"
#include "db/sysutil.h"
#include "forms/countdownwindow.h"
#include "forms/progresswindow.h"
#include "reports/windows/stampadok.h"
#include "shell/logininstall.h"
#include "shell/mainform.h"
#include "shell/splash.h"
#include "shell/widgetinteraction.h"

namespace {

struct Options {
    QString installation;  // folder of an installation, empty for the stored server
    QString tail;          // what follows the program on the command line
};

// "--installation DIR" (or OS_INSTALLATION) and the rest of the command line.
Options parseArguments(int argc, char** argv)
{
    Options o;
    QStringList rest;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--installation") && i + 1 < argc) {
            o.installation = QString::fromLocal8Bit(argv[++i]);
        } else if (a.startsWith(QLatin1String("--installation="))) {
            o.installation = a.mid(15);
        } else {
            rest << a;
        }
    }
    if (o.installation.isEmpty())
        o.installation = qEnvironmentVariable("OS_INSTALLATION");
    o.tail = rest.join(QLatin1Char(' '));
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parseArguments(argc, argv);
    QString configDatabase;
    if (!options.installation.isEmpty()) {
        const QString dir = QFileInfo(options.installation).absoluteFilePath();
        if (!QFileInfo::exists(dir + QStringLiteral("/installation.ini"))) {
            std::fprintf(stderr, "%s nije instalacija (nema installation.ini).\n", qPrintable(dir));
            return 2;
        }
        // Before the first Firebird call: the installation's own configuration.
        os::db::useInstallationFirebird(std::filesystem::path(dir.toStdString()));
        os::db::setSessionServerName(dir);
        QSettings ini(dir + QStringLiteral("/installation.ini"), QSettings::IniFormat);
        configDatabase = ini.value(QStringLiteral("installation/config_database")).toString();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(os::db::kApplicationTitle));
    QApplication::setApplicationVersion(os::db::fileVersionText(os::db::programVersion()));
    QApplication::setOrganizationName(QStringLiteral("TARVO Computers"));
    os::db::applyFormatSettings();

    // From here until the login dialog; the main window closes it.
    auto* splash = new os::shell::TSplash(QApplication::applicationName(), QApplication::applicationVersion());
    splash->display();

    os::shell::WidgetInteraction interaction;
    os::db::Interaction::install(&interaction);
    os::forms::installProgressWindow();
    os::forms::installCountdownWindow();

    os::assets::registerAssetWindows();
    os::reports::registerReportWindows();
    os::audit::registerAuditWindows();
    os::db::DataModule dm;
    dm.login().commandLineTail = options.tail.toStdString();
    os::shell::TMainForm main(dm);
    dm.startUp();
    if (!configDatabase.isEmpty())
        main.setConfigDatabase(configDatabase.toStdString(),
                               os::db::Credentials{"SYSDBA", os::db::getSysPassword().toStdString(), {}});
    main.prepareLogin = [&dm](os::shell::LoginFlow& flow) { os::shell::installLoginChecks(flow, dm); };
    main.setSplash(splash);
    main.show();
    splash->raise();
    const int rc = app.exec();
    dm.disconnectAll();
    os::db::Interaction::install(nullptr);
    return rc;
}
