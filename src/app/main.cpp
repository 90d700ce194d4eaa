// The desktop client: formats, the widget dialogs, the main window and the
// data module, the start-up check and the login.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>

#include "assets/assetwindows.h"
#include "reports/windows/reportwindows.h"
#include "db/datamodule.h"
#include "db/dataset.h"
#include "db/loginstate.h"
#include "base/settingsformat.h"
#include "platform/settingsworkstation.h"
#include "platform/stopsignals.h"
#include "platform/sysutil.h"
#include "forms/porukasatimerom.h"
#include "forms/infoform.h"
#include "registers/registerwindows.h"
#include "audit/istizm.h"
#include "people/peoplewindows.h"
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

// Where a stop signal is handed to the user-interface thread; empty while
// there is no application to end.
std::mutex g_stopMutex;
QObject* g_stopTarget = nullptr;
std::function<void()> g_endSession;

// SIGTERM or SIGINT: the session ends as a closed one would. Open edits
// are cancelled (nothing half-typed is posted), every event loop (the login
// dialog, modal windows, the main one) returns and main() detaches the
// databases.
void endSessionOnSignal(os::db::DataModule& dm)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        for (auto* ds : w->findChildren<os::db::Dataset*>()) {
            try {
                if (ds->isEditing())
                    ds->cancel();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
    }
    dm.login().loggedIn = false;
    QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: the engine's own handler never sees the signals.
    os::platform::StopSignals stopSignals([] {
        const std::lock_guard<std::mutex> lock(g_stopMutex);
        if (g_stopTarget)
            QMetaObject::invokeMethod(g_stopTarget, [] { g_endSession(); }, Qt::QueuedConnection);
    });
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
        // A server's folder names the site itself (the login reads it); only an
        // embedded installation is opened by its administrator.
        if (ini.value(QStringLiteral("installation/mode")).toString() == QLatin1String("embedded"))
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
    os::people::registerPeopleWindows();
    os::db::DataModule dm;
    dm.context().httpGet = [](const std::string& url, std::chrono::milliseconds timeout) {
        const os::updates::WebResponse r =
            os::updates::webFetch(QString::fromStdString(url), static_cast<int>(timeout.count()), false);
        return os::db::HttpResult{r.ok, r.body.toStdString(), r.error.toStdString()};
    };
    dm.login().commandLineTail = options.tail.toStdString();
    os::shell::TMainForm main(dm);
    QObject stopReceiver;
    {
        const std::lock_guard<std::mutex> lock(g_stopMutex);
        g_endSession = [&dm] { endSessionOnSignal(dm); };
        g_stopTarget = &stopReceiver;
    }
    // A signal that came before: no event loop has run yet.
    if (stopSignals.flag())
        QMetaObject::invokeMethod(&stopReceiver, [&dm] { endSessionOnSignal(dm); }, Qt::QueuedConnection);
    dm.startUp();
    if (!configDatabase.isEmpty())
        main.setConfigDatabase(configDatabase.toStdString(),
                               os::db::Credentials{"SYSDBA", os::platform::getSysPassword().toStdString(), {}});
    main.prepareLogin = [&dm](os::shell::LoginFlow& flow) { os::shell::installLoginChecks(flow, dm); };
    main.setSplash(splash);
    main.show();
    splash->raise();
    // A stop asked for while starting up ended those loops; this one would run on.
    const int rc = stopSignals.flag() ? 0 : app.exec();
    {
        const std::lock_guard<std::mutex> lock(g_stopMutex);
        g_stopTarget = nullptr;
    }
    dm.disconnectAll();
    os::base::Interaction::install(nullptr);
    return rc;
}
