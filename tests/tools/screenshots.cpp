// Pictures of the windows for docs/: makes a demo installation in a
// temporary folder, logs in as its administrator, opens each window without
// waiting for it, lets it paint and saves it as a PNG. Run under a display
// (scripts/screenshots.sh uses Xvfb).
//
//   os_screenshots [--out DIR] [--admin PATH-TO-os-admin] [--client PATH-TO-osnovna-sredstva]
//
// Then it starts the client on the demo twice and checks that SIGTERM ends
// it within 5 s with exit status 0: with the login dialog open, and with
// the main window open.

#include <QComboBox>
#include <QDateEdit>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <memory>
#include <vector>

#include "assets/assetwindows.h"
#include "assets/core/assetdocument.h"
#include "assets/core/taxdepreciation.h"
#include "assets/osdockinds.h"
#include "assets/osdokporamort.h"
#include "assets/osedit.h"
#include "assets/osnovsred.h"
#include "assets/prenosgodine.h"
#include "assets/uvozos.h"
#include "db/datamodule.h"
#include "platform/secrets.h"
#include "platform/settings.h"
#include "platform/settingsworkstation.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "reports/engine/reportengine.h"
#include "reports/reportpreviewwindow.h"
#include "registers/ppedit.h"
#include "registers/registerwindows.h"
#include "registers/vrdokedit.h"
#include "reports/windows/reportwindows.h"
#include "reports/windows/stampadok.h"
#include "shell/loginflow.h"

namespace {

// The demo's administrator (documented in the README).
const QString kUser = QStringLiteral("ADMIN");
const QString kPassword = QStringLiteral("admin123");

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

QString firstAsset(os::db::DataModule& dm)
{
    auto& work = dm.connections().work().attachment();
    os::fb::Transaction tr(work, os::fb::TxMode::Read);
    auto v = os::fb::selectValue(tr, "SELECT FIRST 1 IB FROM OS WHERE KOM > 0 ORDER BY DATNAB, IB");
    return v ? QString::fromStdString(os::fb::toText(*v).value_or("")).trimmed() : QString();
}

// Shows the preview of a report the way the preview window does, saves its
// picture and closes it instead of waiting for the user.
class PictureOutput : public os::reports::ReportOutput {
public:
    explicit PictureOutput(QString file) : file_(std::move(file)) {}
    bool defaultPrinterAvailable() override { return false; }
    QString preview(os::reports::ReportEngine& engine, const QString& title, const QString&, int) override
    {
        os::reports::ReportPreviewWindow w(engine, title);
        w.resize(1100, 800);
        w.show();
        w.fitWidth();
        settle(800);
        saved = w.grab().save(file_);
        w.close();
        return {};
    }
    std::optional<QString> print(os::reports::ReportEngine&, const QString&, int, bool) override
    {
        return std::nullopt;
    }
    QString askSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    bool saved = false;

private:
    QString file_;
};

int fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "os_screenshots: %s %s\n", what, qPrintable(detail));
    return 1;
}

// Whether a window whose name matches is shown on this display.
bool windowShown(const QRegularExpression& name)
{
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xwininfo"), args);
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"([^\"]*)\""),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(run({QStringLiteral("-root"), QStringLiteral("-tree")})); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2).contains(name) &&
            run({QStringLiteral("-id"), m.captured(1)}).contains(QStringLiteral("Map State: IsViewable")))
            return true;
    }
    return false;
}

// A picture of the whole display, kept for a look at what went wrong.
void keepScreen()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/os_screenshots-XXXXXX.png"));
    file.setAutoRemove(false);
    if (!file.open())
        return;
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file.fileName()});
    std::fprintf(stderr, "os_screenshots: the display is in %s\n", qPrintable(file.fileName()));
}

// Starts the client on the demo on this display, sends SIGTERM once the
// window has had time to show, and answers whether it ended within 5 s with
// exit status 0. With autoLogon the workstation logs the administrator in,
// so the main window is open; without, the login dialog is.
bool endsOnSigterm(const QString& client, const QString& demo, const QString& settingsDir, bool autoLogon,
                   int showMs)
{
    QDir().mkpath(settingsDir);
    const auto location = os::platform::SettingsLocation::inFolder(settingsDir);
    os::platform::Settings(location).setValue(os::platform::SettingsScope::Machine, os::platform::kTarvoKey,
                                              QStringLiteral("AutoLogon"), autoLogon ? 1 : 0);
    if (autoLogon) {
        auto secrets = os::platform::SecretStore::load(location.secretsFile.toStdString());
        secrets.set("autologon_password", kPassword.toLower().toStdString());
        secrets.save(location.secretsFile.toStdString());
    }
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OS_SETTINGS_DIR"), settingsDir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("--installation"), demo};
    if (autoLogon)
        args << QStringLiteral("autologon");
    p.start(client, args);
    if (!p.waitForStarted(10000))
        return false;
    settle(showMs);
    if (p.state() != QProcess::Running) {
        std::fprintf(stderr, "%s", p.readAll().constData());
        return false;
    }
    // The window the run is about is the one open.
    const bool loginOpen = windowShown(QRegularExpression(QStringLiteral("rijava korisnika")));
    const bool mainOpen = windowShown(QRegularExpression(QStringLiteral(" - Osnovna sredstva - \\d{4} - ")));
    if (autoLogon ? (!mainOpen || loginOpen) : !loginOpen) {
        std::fprintf(stderr, "os_screenshots: the %s is not open\n", autoLogon ? "main window" : "login dialog");
        std::fprintf(stderr, "%s", p.readAll().constData());
        keepScreen();
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    const bool ended = p.waitForFinished(5000);
    const qint64 took = t.elapsed();
    if (!ended)
        p.kill(), p.waitForFinished(5000);
    std::printf("SIGTERM with the %s open: %s in %lld ms, exit status %d\n",
                autoLogon ? "main window" : "login dialog", ended ? "ended" : "still running",
                static_cast<long long>(took), ended ? p.exitCode() : -1);
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QString out = QStringLiteral("docs");
    QString admin = QStringLiteral(OS_ADMIN_EXE);
    QString client = QStringLiteral(OS_CLIENT_EXE);
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--out"))
            out = QString::fromLocal8Bit(argv[i + 1]);
        else if (a == QLatin1String("--admin"))
            admin = QString::fromLocal8Bit(argv[i + 1]);
        else if (a == QLatin1String("--client"))
            client = QString::fromLocal8Bit(argv[i + 1]);
    }

    QTemporaryDir tmp;
    if (!tmp.isValid())
        return fail("no temporary folder");
    const QString demo = tmp.filePath(QStringLiteral("demo"));
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start(admin, {QStringLiteral("demo"), demo, QStringLiteral("--assets"), QStringLiteral("60")});
    if (!make.waitForFinished(600000) || make.exitCode() != 0)
        return fail("os-admin demo failed:", admin);

    // As the client does with --installation, before the first Firebird call.
    os::platform::useInstallationFirebird(std::filesystem::path(demo.toStdString()));
    os::platform::setSessionServerName(demo);
    const QString configDatabase =
        QSettings(demo + QStringLiteral("/installation.ini"), QSettings::IniFormat)
            .value(QStringLiteral("installation/config_database"))
            .toString();

    QApplication app(argc, argv);
    // The pictures show the windows as they come new, whatever this
    // workstation remembers.
    os::platform::Settings::setCurrent(os::platform::SettingsLocation::inFolder(tmp.filePath(QStringLiteral("settings"))));
    os::assets::registerAssetWindows();
    os::registers::registerRegisterWindows();

    os::db::DataModule dm;
    os::shell::LoginFlow flow(dm);
    flow.setConfigDatabase(configDatabase.toStdString(),
                           os::db::Credentials{"SYSDBA", os::platform::getSysPassword().toStdString(), {}});
    flow.prepare();
    const auto answer = flow.submit(kUser, kPassword, flow.preferredAlias());
    if (answer.outcome != os::shell::LoginFlow::Outcome::Accepted || !flow.afterLogin())
        return fail("login refused:", answer.message);

    // The list a card window follows.
    std::unique_ptr<os::assets::TfrmOsnovSred> owner;
    // One line per window: the file and how the window is opened.
    struct Shot {
        const char* file;
        std::function<QWidget*()> open;
        QSize size{1100, 640};
    };
    const std::vector<Shot> shots = {
        {"asset-list.png", [] { return new os::assets::TfrmOsnovSred(); }},
        {"asset-edit.png",
         [&dm] {
             auto* w = new os::assets::TfrmOsEdit();
             w->ShowSingleRecord(QStringLiteral("IB"), {os::fb::Value{firstAsset(dm).toStdString()}}, 0);
             return w;
         }},
        {"depreciation-document.png",
         [] {
             auto* w = new os::assets::TfrmDocAmort();
             w->Prepare(208, -909);
             return w;
         }},
        {"tax-depreciation-document.png",
         [&dm] {
             // The demo has no tax document: the year's one, computed as the window's command does.
             auto header = os::assets::newDocumentHeader(dm.context(), 209);
             header.datum = os::fb::Date{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{31}};
             if (os::assets::createDocument(dm.context(), header).ok())
                 os::assets::computeTaxDepreciation(dm.connections().work().attachment(),
                                                    static_cast<int>(header.brdok), os::assets::PeriodMode::Months);
             auto* w = new os::assets::TfrmOsDokPorAmort();
             w->Prepare(209, -909);
             w->showAnalytics(true);
             w->qryStav->moveTo(2);  // a group with acquisitions in the year
             return w;
         }},
        {"partner.png",
         [] {
             // A supplier of the demo, on its general page.
             auto* w = new os::registers::TfrmPPEdit();
             w->ShowSingleRecord(QStringLiteral("PPID"), {os::fb::Value{std::int64_t{1}}}, 0);
             return w;
         }},
        {"document-kind.png",
         [] {
             // The book depreciation kind, on its general page.
             auto* w = new os::registers::TfrmVrDokEdit();
             w->ShowSingleRecord(QStringLiteral("VRDOK"), {os::fb::Value{std::int64_t{208}}}, 0);
             return w;
         }},
        {"new-year.png", [&dm] { return new os::assets::TfrmPrenosGodine(dm); }, QSize(520, 170)},
        {"asset-import.png",
         [&dm, &tmp] {
             // A register kept in a spreadsheet, one row with a date the check refuses.
             const QString csv = tmp.filePath(QStringLiteral("registar.csv"));
             QFile f(csv);
             if (f.open(QIODevice::WriteOnly)) {
                 f.write("Inventarski broj;Naziv;Grupa;Amortizaciona grupa;KOL;DATNAB;NABVRED;OTPVRED\n"
                         "U-001;Laptop Lenovo ThinkPad;RACOP;RACUN;1;15.03.2024;145.000,00;72.500,00\n"
                         "U-002;Kancelarijski sto;NAM;NAMES;4;02.09.2021;38.400,00;26.880,00\n"
                         "U-003;Viljuskar Linde;MAGOP;MASINE;1;31.02.2022;2.350.000,00;940.000,00\n"
                         "U-004;Klima uredjaj Gree;MAS;MASINE;2;10.06.2023;89.900,00;26.970,00\n");
                 f.close();
             }
             auto* w = new os::assets::TfrmUvozOS(dm);
             w->edtFajl->setText(csv);
             if (w->loadFile())
                 w->checkRows();
             return w;
         }},
        {"asset-card.png",
         [&owner] {
             owner = std::make_unique<os::assets::TfrmOsnovSred>();
             owner->mnuKartica->trigger();
             return owner->cardWindow();
         }},
    };

    QDir().mkpath(out);
    int failed = 0;
    for (const Shot& s : shots) {
        QWidget* w = s.open();
        w->resize(s.size);
        w->show();
        settle(800);
        const QString file = QDir(out).filePath(QString::fromLatin1(s.file));
        if (w->grab().save(file))
            std::printf("%s\n", qPrintable(file));
        else
            failed += fail("cannot write", file);
        w->close();
        delete w;
        settle(100);
    }
    // The state report: its window, then its preview, grouped by book group.
    {
        os::reports::TfrmIzvStanjeOS w;
        w.DateNaDan->setDate(QDate(2026, 6, 30));
        w.cobGrupisati1->setCurrentIndex(2);
        w.resize(760, 640);
        w.show();
        settle(800);
        const QString file = QDir(out).filePath(QStringLiteral("state-report-window.png"));
        if (w.grab().save(file))
            std::printf("%s\n", qPrintable(file));
        else
            failed += fail("cannot write", file);
        PictureOutput picture(QDir(out).filePath(QStringLiteral("state-report-preview.png")));
        os::reports::ReportRunContext cx;
        cx.config = &dm.connections().config().attachment();
        cx.work = &dm.connections().work().attachment();
        cx.messages = &dm.context().messages;
        cx.output = &picture;
        w.setRunContext(cx);
        w.btnPreview->trigger();
        if (picture.saved)
            std::printf("%s\n", qPrintable(QDir(out).filePath(QStringLiteral("state-report-preview.png"))));
        else
            failed += fail("no preview of the state report");
        w.close();
        settle(100);
    }
    // A document printout: the newest depreciation document through its print
    // window's preview, which is modal: a timer takes the picture and closes it.
    {
        os::reports::TfrmStampaDok w;
        w.VrDok = 208;
        {
            auto& work = dm.connections().work().attachment();
            os::fb::Transaction tr(work, os::fb::TxMode::Read);
            auto v = os::fb::selectValue(tr, "SELECT MAX(BRDOK) FROM OSDOK WHERE VRDOK = 208");
            w.BrDok = v ? os::fb::toInt(*v).value_or(0) : 0;
            tr.commit();
        }
        w.show();
        settle(300);
        const QString file = QDir(out).filePath(QStringLiteral("depreciation-printout.png"));
        bool saved = false;
        int ticks = 0;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* preview = qobject_cast<os::reports::ReportPreviewWindow*>(top);
                if (!preview || !preview->isVisible())
                    continue;
                if (ticks++ == 0) {
                    preview->resize(1100, 800);
                    preview->fitWidth();
                } else if (ticks > 8) {
                    saved = preview->grab().save(file);
                    poll.stop();
                    preview->reject();
                }
                return;
            }
        });
        poll.start();
        w.btnPreview->trigger();
        poll.stop();
        if (saved)
            std::printf("%s\n", qPrintable(file));
        else
            failed += fail("no preview of the depreciation document");
        w.close();
        settle(100);
    }
    // The workstation's automatic login takes the administrator's login of
    // the maker's autologon module (24), as an administrator sets it up.
    try {
        os::fb::Transaction tr(dm.connections().config().attachment(), os::fb::TxMode::Write);
        os::fb::Statement(tr, "INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) "
                              "SELECT 24, ZAPID, USERNAME, LOZINKA FROM ZAPMODUL WHERE MODULID = 2 AND ZAPID = 0 "
                              "AND NOT EXISTS (SELECT 1 FROM ZAPMODUL WHERE MODULID = 24 AND ZAPID = 0)")
            .execute();
        tr.commit();
    } catch (const std::exception& e) {
        failed += fail("no automatic login:", QString::fromUtf8(e.what()));
    }
    dm.disconnectAll();
    // The client ends on SIGTERM on a real display too.
    if (!endsOnSigterm(client, demo, tmp.filePath(QStringLiteral("client-login")), false, 10000))
        failed += fail("the client did not end on SIGTERM with the login dialog open");
    if (!endsOnSigterm(client, demo, tmp.filePath(QStringLiteral("client-main")), true, 15000))
        failed += fail("the client did not end on SIGTERM with the main window open");
    return failed == 0 ? 0 : 1;
}
