#pragma once

// A logged-in client over a whole installation, for the windows that an
// asset document or the asset list opens: a data module on the working
// database, questions answered from a queue, messages kept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/datamodule.h"
#include "db/rights.h"
#include "db/secrets.h"
#include "db/settings.h"
#include "db/sysutilinteraction.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/pratabelaenv.h"
#include "support/installfixture.h"
#include "support/qtapp.h"
#include "support/scripteduser.h"
#include "support/testenv.h"

namespace os::test {

using QueuedUser = ScriptedUser;

class ClientFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureApplication<QApplication>();
        inst = new TestInstallation();
    }
    static void TearDownTestSuite()
    {
        delete inst;
        inst = nullptr;
    }

    void SetUp() override
    {
        db::Settings::setCurrent(db::SettingsLocation::inFolder(QString::fromStdString(settingsDir.path().string())));
        previous_ = db::Interaction::install(&user);
        forms::installYesNoCancelAnswerer([](const QString&) { return forms::SaveAnswer::No; });
        for (const char* table : {"OS_AMORT_P", "OSKART", "OSDOK", "OS", "AMGP", "AMG", "ISTUPL", "STAVKA", "ROBA",
                                  "DOKUMENT"})
            exec(std::string("DELETE FROM ") + table);
        setParameter("mesec_dan", "0");
        dm = std::make_unique<db::DataModule>();
        dm->connectConfig(inst->inst->configConnection(),
                          db::Credentials{"SYSDBA", inst->inst->secret(db::SecretStore::kSysPass), ""});
        dm->selectAlias(inst->work.name, inst->work.connection);
        dm->connectWork();
        dm->login().userId = 1;
        dm->login().loggedIn = true;
        dm->rights().setLoaded(1, {});
    }

    void TearDown() override
    {
        dm.reset();
        forms::installYesNoCancelAnswerer({});
        db::Interaction::install(previous_);
        db::Settings::setCurrent(db::SettingsLocation::inFolder(QStringLiteral("/proc/ostest-no-settings")));
    }

    static void exec(const std::string& sql)
    {
        auto a = inst->attachWork();
        a.executeImmediate(sql, fb::TxMode::Write);
    }
    static void setParameter(const std::string& name, const std::string& value)
    {
        auto a = inst->attachWork();
        fb::Transaction tr(a, fb::TxMode::Write);
        fb::Statement(tr, "UPDATE PARAMETRI SET VREDNOST = :V WHERE NAZIV = :N").set("V", value).set("N", name).execute();
        tr.commit();
    }
    // The rows of a one-column select as text ("<null>" for NULL).
    static std::vector<std::string> column(const std::string& sql)
    {
        auto a = inst->attachWork();
        fb::Transaction tr(a, fb::TxMode::Read);
        fb::Statement st(tr, sql);
        st.open();
        std::vector<std::string> out;
        while (st.fetch())
            out.push_back(fb::toText(st.value(std::size_t{0})).value_or("<null>"));
        return out;
    }
    // Lets events run until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& condition, int ms = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    static inline TestInstallation* inst = nullptr;
    TempDir settingsDir{"ostest-assetwin-c"};
    QueuedUser user;
    std::unique_ptr<db::DataModule> dm;

private:
    db::Interaction* previous_ = nullptr;
};

}  // namespace os::test
