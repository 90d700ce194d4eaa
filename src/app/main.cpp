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
#include "reports/windows/reportwindows.h"
#include "db/datamodule.h"
#include "db/loginstate.h"
#include "base/settingsformat.h"
#include "platform/settingsworkstation.h"
#include "platform/sysutil.h"
#include "forms/porukasatimerom.h"
#include "forms/infoform.h"
#include "registers/registerwindows.h"
#include "audit/istizm.h"
#include "reports/windows/custreport.h"
#include "reports/windows/stampadok.h"
#include "shell/logininstall.h"
#include "shell/mainform.h"
#include "shell/splash.h"
#include "shell/widgetinteraction.h"
#include "updates/webrequest.h"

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
        os::platform::useInstallationFirebird(std::filesystem::path(dir.toStdString()));
        os::platform::setSessionServerName(dir);
        QSettings ini(dir + QStringLiteral("/installation.ini"), QSettings::IniFormat);
        configDatabase = ini.value(QStringLiteral("installation/config_database")).toString();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(os::db::kApplicationTitle));
    QApplication::setApplicationVersion(os::platform::fileVersionText(os::platform::programVersion()));
    QApplication::setOrganizationName(QStringLiteral("TARVO Computers"));
    os::base::applyFormatSettings();

    // From here until the login dialog; the main window closes it.
    auto* splash = new os::shell::TSplash(QApplication::applicationName(), QApplication::applicationVersion());
    splash->display();

    os::shell::WidgetInteraction interaction;
    os::base::Interaction::install(&interaction);
    os::forms::installProgressWindow();
    os::forms::installCountdownWindow();

    os::assets::registerAssetWindows();
    os::registers::registerRegisterWindows();
    os::reports::registerReportWindows();
    os::reports::registerDocumentPrintWindows();
    os::reports::registerCustReportWindow();
    os::audit::registerAuditWindows();
    os::db::DataModule dm;
    dm.context().httpGet = [](const std::string& url, std::chrono::milliseconds timeout) {
        const os::updates::WebResponse r =
            os::updates::webFetch(QString::fromStdString(url), static_cast<int>(timeout.count()), false);
        return os::db::HttpResult{r.ok, r.body.toStdString(), r.error.toStdString()};
    };
    dm.login().commandLineTail = options.tail.toStdString();
    os::shell::TMainForm main(dm);
    dm.startUp();
    if (!configDatabase.isEmpty())
        main.setConfigDatabase(configDatabase.toStdString(),
                               os::db::Credentials{"SYSDBA", os::platform::getSysPassword().toStdString(), {}});
    main.prepareLogin = [&dm](os::shell::LoginFlow& flow) { os::shell::installLoginChecks(flow, dm); };
    main.setSplash(splash);
    main.show();
    splash->raise();
    const int rc = app.exec();
    dm.disconnectAll();
    os::base::Interaction::install(nullptr);
    return rc;
}
