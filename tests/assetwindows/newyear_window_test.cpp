// "Prenos u narednu godinu" from the client: the administrator carries the
// demo company into the next year through the window; Stop in the progress
// window leaves neither a database file nor a registration; the menu shows
// the command to the administrator alone.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "admin/demodata.h"
#include "assets/assetwindows.h"
#include "assets/prenosgodine.h"
#include "base/progress.h"
#include "db/datamodule.h"
#include "fb/statement.h"
#include "forms/infoform.h"
#include "platform/secrets.h"
#include "platform/settings.h"
#include "provision/schemaapplier.h"
#include "shell/mainform.h"
#include "shell/windowregistry.h"
#include "support/installfixture.h"
#include "support/qtapp.h"
#include "support/scripteduser.h"

namespace fs = std::filesystem;
using namespace os;

namespace {

// One installation per suite, filled with 25 demo assets for 2026, is shared by every test. Each
// test gets its own settings folder, scripted user, progress window and a data module logged in as
// user 0 with an empty rights set.
class NewYearWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::ensureApplication<QApplication>();
        // The first argument is false here, while the server test passes true.
        inst = new test::TestInstallation(false, "Demo firma", 2026);
        admin::DemoOptions o;
        o.assets = 25;
        o.year = 2026;
        admin::populateDemo(*inst->inst, inst->work, o);
    }
    static void TearDownTestSuite()
    {
        delete inst;
        inst = nullptr;
    }

    void SetUp() override
    {
        // Settings go to this test's temporary folder, so the windows store their layout there.
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(settings.path().string())));
        // install returns the interaction in place, which TearDown puts back.
        previous = base::Interaction::install(&user);
        forms::installProgressWindow();
        dm = std::make_unique<db::DataModule>();
        dm->connectConfig(inst->inst->configConnection(),
                          db::Credentials{"SYSDBA", inst->inst->secret(platform::SecretStore::kSysPass), ""});
        dm->selectAlias(inst->work.name, inst->work.connection);
        dm->connectWork();
        auto& login = dm->login();
        // User 0 is the administrator the carry requires; the third test switches to user 7 to see
        // the command refused.
        login.userId = 0;
        login.loggedIn = true;
        login.aliasId = inst->work.id;
        login.aliasName = inst->work.name;
        login.businessYear = 2026;
        dm->rights().setLoaded(0, {});
    }
    void TearDown() override
    {
        // The data module is destroyed before the progress window and the interaction are
        // uninstalled, and settings are then moved off the temporary folder.
        dm.reset();
        base::installProgress(nullptr);
        base::Interaction::install(previous);
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QStringLiteral("/proc/ostest-no-settings")));
    }

    // Names of the files in the folder holding the work database; a stopped carry must add none.
    static std::set<std::string> dataFiles()
    {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(fs::path(inst->work.connection).parent_path()))
            out.insert(e.path().filename().string());
        return out;
    }
    static std::string one(fb::Attachment& att, const std::string& sql)
    {
        auto tr = att.start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, sql);
        return v ? fb::toText(*v).value_or("NULL") : "<none>";
    }

    static inline test::TestInstallation* inst = nullptr;
    test::TempDir settings{"ostest-newyear-win"};
    test::ScriptedUser user;
    std::unique_ptr<db::DataModule> dm;
    base::Interaction* previous = nullptr;
};

// Clicks Stop in the progress window once it shows, and Yes in the question
// that follows.
class StopPresser {
public:
    // The zero-interval timer fires on every pass of the event loop. Once the progress window's
    // btnStop is visible it is clicked a single time. The first modal message box that shows then
    // has its text saved and Yes clicked, which also stops the timer.
    StopPresser()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
                timer_.stop();
                return;
            }
            forms::TInfoForm* w = forms::TInfoForm::instance();
            auto* stop = w ? w->findChild<QPushButton*>(QStringLiteral("btnStop")) : nullptr;
            if (!pressed && stop && stop->isVisible()) {
                pressed = true;
                // Outside this slot: the question's own loop must run the timer again.
                QMetaObject::invokeMethod(stop, &QPushButton::click, Qt::QueuedConnection);
            }
        });
        timer_.start();
    }
    bool pressed = false;
    QString question;

private:
    QTimer timer_;
};

}  // namespace

TEST_F(NewYearWindow, AStopLeavesNoDatabaseAndNoRegistration)
{
    // The alias count and the file names taken here are compared after the stopped carry.
    const auto aliases = inst->inst->aliases().size();
    const auto files = dataFiles();
    assets::TfrmPrenosGodine w(*dm);
    // The window proposes the year after the business year 2026.
    EXPECT_EQ(w.seGodina->value(), 2027);
    StopPresser presser;
    // The presser's timer works inside the carry's event loop; after the Stop, carry returns
    // false.
    EXPECT_FALSE(w.carry());
    EXPECT_TRUE(presser.pressed);
    EXPECT_EQ(presser.question, forms::TInfoForm::kStopQuestion);
    EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Prenos je prekinut."))) << user.all().toStdString();
    EXPECT_EQ(inst->inst->aliases().size(), aliases);
    EXPECT_EQ(dataFiles(), files);
}

TEST_F(NewYearWindow, TheNewYearIsRegisteredAndOpensWithTheAssetsOnHand)
{
    assets::TfrmPrenosGodine w(*dm);
    // Clicking Prenesi runs the carry; exactly one question is asked, and no error may appear.
    w.btnPrenesi->click();
    ASSERT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();
    ASSERT_EQ(user.questions.size(), 1);

    provision::AliasInfo next;
    // The new year's alias is found by its name, the company name followed by the new year.
    for (const auto& a : inst->inst->aliases())
        if (a.name == "Demo firma 2027")
            next = a;
    ASSERT_GT(next.id, 0);
    // The new database is placed in the same folder as the old one.
    EXPECT_EQ(fs::path(next.connection).parent_path(), fs::path(inst->work.connection).parent_path());

    // It opens as the login opens a chosen database.
    db::DataModule other;
    other.connectConfig(inst->inst->configConnection(),
                        db::Credentials{"SYSDBA", inst->inst->secret(platform::SecretStore::kSysPass), ""});
    other.selectAlias(next.name, next.connection);
    ASSERT_NO_THROW(other.connectWork());
    auto& newer = other.connections().work().attachment();
    auto older = inst->attachWork();
    EXPECT_EQ(one(newer, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'godina'"), "2027");
    // Only assets with pieces left and not disposed count. The count and the sums of NABVRED and
    // OTPVRED must match between the two years.
    const std::string onHand = "SELECT COUNT(*) || '/' || SUM(NABVRED) || '/' || SUM(OTPVRED) FROM OS "
                               "WHERE KOM - KOMRASHOD > 0 AND RASHODOVAN = 0";
    EXPECT_EQ(one(newer, onHand), one(older, onHand));
    EXPECT_NE(one(newer, "SELECT COUNT(*) FROM OS"), "0");
    // Partners and document kinds come over without history of their own.
    EXPECT_EQ(one(newer, "SELECT COUNT(*) FROM PARTNER"), one(older, "SELECT COUNT(*) FROM PARTNER"));
    EXPECT_NE(one(newer, "SELECT COUNT(*) FROM PARTNER"), "0");
    EXPECT_EQ(one(newer, "SELECT COUNT(*) FROM ISTORIJA WHERE VRDOK IN (-1, -7)"), "0");

    // Once a year: a second run refuses and registers nothing more.
    const auto aliases = inst->inst->aliases().size();
    EXPECT_FALSE(w.carry());
    EXPECT_TRUE(user.texts(base::MessageKind::Error).join(u' ').contains(QStringLiteral("vec postoji")))
        << user.all().toStdString();
    EXPECT_EQ(inst->inst->aliases().size(), aliases);
}

TEST_F(NewYearWindow, OnlyTheAdministratorSeesOrRunsTheCommand)
{
    // Clearing before registering leaves only the asset windows in the registry; the test clears
    // it again at the end.
    shell::WindowRegistry::clear();
    assets::registerAssetWindows();
    shell::TMainForm main(*dm);
    QAction* prenos = main.findItem(QStringLiteral("mnuPrenosGodine"));
    QAction* uvoz = main.findItem(QStringLiteral("mnuUvozOS"));
    ASSERT_NE(prenos, nullptr);
    ASSERT_NE(uvoz, nullptr);
    // applyMenuVisibility works out the visible commands from the current login and rights; the
    // administrator sees both.
    main.applyMenuVisibility();
    EXPECT_TRUE(prenos->isVisible());
    EXPECT_TRUE(uvoz->isVisible());

    // A clerk without the right to enter acquisitions sees neither.
    dm->login().userId = 7;
    dm->rights().setLoaded(7, {{80200, db::RightRow{1, 0, 1, 0, 1}}});
    main.applyMenuVisibility();
    EXPECT_FALSE(prenos->isVisible());
    EXPECT_FALSE(uvoz->isVisible());
    // The hidden command is also reported as unavailable.
    EXPECT_TRUE(shell::TpraMainForm::isUnavailable(prenos));

    // The window refuses him too, should he reach it another way.
    const auto aliases = inst->inst->aliases().size();
    assets::TfrmPrenosGodine w(*dm);
    EXPECT_FALSE(w.carry());
    EXPECT_TRUE(user.saw(base::MessageKind::Error,
                         QStringLiteral("Prenos u narednu godinu moze da pokrene samo administrator.")));
    EXPECT_EQ(inst->inst->aliases().size(), aliases);
    shell::WindowRegistry::clear();
}

// On a server the administrator works under the own account and its role:
// the new year's database is made, registered and open to the persons who
// work in the old one, with no SYSDBA password on the workstation.
TEST(NewYearWindowOnServer, TheAdministratorsOwnAccountCarriesTheCompany)
{
    test::ensureApplication<QApplication>();
    // true for an installation on a server; the suite fixture above passes false.
    test::TestInstallation t(true, "Server firma", 2026);
    admin::DemoOptions o;
    o.assets = 10;
    o.year = 2026;
    admin::populateDemo(*t.inst, t.work, o);
    // Ana's account and password are used at the end to attach to the new year's database.
    t.inst->addPerson(admin::Person{5, "Ana Anic", "", "ANA", "ana123", "", "", 0});

    test::TempDir settings{"ostest-newyear-srv"};
    platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(settings.path().string())));
    test::ScriptedUser user;
    base::Interaction* previous = base::Interaction::install(&user);
    forms::installProgressWindow();
    {
        db::DataModule dm;
        // The administrator's own account, the installation's initial user password and the admin
        // role; no SYSDBA password is involved.
        const db::Credentials own{t.inst->accountOf("ADMIN"),
                                  t.inst->secret(platform::SecretStore::kInitialUserPassword), provision::kAdminRoleName};
        ASSERT_NO_THROW(dm.connectConfig(t.inst->configConnection(), own));
        dm.selectAlias(t.work.name, t.work.connection);
        ASSERT_NO_THROW(dm.reconnectWork(own));
        auto& login = dm.login();
        login.userId = 0;
        login.loggedIn = true;
        login.aliasId = t.work.id;
        login.aliasName = t.work.name;
        login.businessYear = 2026;
        dm.rights().setLoaded(0, {});

        assets::TfrmPrenosGodine w(dm);
        EXPECT_TRUE(w.carry());
        EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();
    }
    // The data module and window are gone by now, as the block above closed; this undoes what the
    // test installed, as the fixture's TearDown does.
    base::installProgress(nullptr);
    base::Interaction::install(previous);
    platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QStringLiteral("/proc/ostest-no-settings")));

    provision::AliasInfo next;
    for (const auto& a : t.inst->aliases())
        if (a.name == "Server firma 2027")
            next = a;
    ASSERT_GT(next.id, 0);
    fb::ConnectParams p;
    p.database = next.connection;
    // Ana attaches with her own account, her password and the person role, so the carry must have
    // opened the new database to her.
    p.user = t.inst->accountOf("ANA");
    p.password = "ana123";
    p.role = provision::kPersonRoleName;
    std::optional<fb::Attachment> ana;
    ASSERT_NO_THROW(ana.emplace(fb::Attachment::attach(p)));
    auto older = t.attachWork();
    const std::string onHand = "SELECT COUNT(*) FROM OS WHERE KOM - KOMRASHOD > 0 AND RASHODOVAN = 0";
    const auto tr = [](fb::Attachment& att, const std::string& sql) {
        auto r = att.start(fb::TxMode::Read);
        const auto v = fb::selectValue(r, sql);
        return v ? fb::toText(*v).value_or("NULL") : "<none>";
    };
    // Counted through Ana's attachment, the assets on hand match the old year.
    EXPECT_EQ(tr(*ana, onHand), tr(older, onHand));
}
