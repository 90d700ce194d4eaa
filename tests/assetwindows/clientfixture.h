#pragma once

// A logged-in client over a whole installation, for the windows that an
// asset document or the asset list opens: a data module on the working
// database, questions answered from a queue, messages kept, the question
// about unsaved changes answered and recorded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/datamodule.h"
#include "db/rights.h"
#include "platform/secrets.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/pratabelaenv.h"
#include "support/installfixture.h"
#include "support/qtapp.h"
#include "support/scripteduser.h"
#include "support/testenv.h"

namespace os::test {

class ClientFixture : public testing::Test {
protected:
    // One installation per suite. A suite that hides this with one making
    // none gets a fresh installation for every test instead.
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
        if (inst == nullptr) {
            ensureApplication<QApplication>();
            inst = new TestInstallation();
            ownInstallation_ = true;
        }
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(settingsDir.path().string())));
        previous_ = base::Interaction::install(&user);
        forms::installYesNoCancelAnswerer([this](const QString& text) {
            leaveQuestions << text;
            return leaveAnswer;
        });
        for (const std::string& table : emptiedTables())
            exec("DELETE FROM " + table);
        prepareWork();
        dm = std::make_unique<db::DataModule>();
        const db::Credentials admin{"SYSDBA", inst->inst->secret(platform::SecretStore::kSysPass), ""};
        dm->connectConfig(inst->inst->configConnection(), admin);
        dm->selectAlias(inst->work.name, inst->work.connection);
        // A server checks the password of the working database too.
        dm->connections().work().setCredentials(admin);
        dm->connectWork();
        dm->login().userId = kUserId;
        dm->login().loggedIn = true;
        setRights({});
    }

    void TearDown() override
    {
        dm.reset();
        forms::installYesNoCancelAnswerer({});
        base::Interaction::install(previous_);
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QStringLiteral("/proc/ostest-no-settings")));
        if (ownInstallation_) {
            delete inst;
            inst = nullptr;
            ownInstallation_ = false;
        }
    }

    // Emptied before each test, in this order (children before parents);
    // an entry may carry a condition ("GRUPA WHERE VRSTA = 7").
    virtual std::vector<std::string> emptiedTables() const
    {
        return {"OS_AMORT_P", "OSKART", "OSDOK", "OS", "AMGP", "AMG", "ISTUPL", "STAVKA", "ROBA", "DOKUMENT"};
    }
    // Runs after the emptying, before the data module connects.
    virtual void prepareWork() { setParameter("mesec_dan", "0"); }

    // Rights rows of the logged-in user; none means every right.
    void setRights(std::map<int, db::RightRow> rows) { dm->rights().setLoaded(kUserId, std::move(rows)); }

    // One statement on the working database, committed.
    static void exec(const std::string& sql)
    {
        auto a = inst->attachWork();
        a.executeImmediate(sql, fb::TxMode::Write);
    }
    static void setParameter(const std::string& name, const std::string& value, const std::string& type = "I")
    {
        auto a = inst->attachWork();
        fb::Transaction tr(a, fb::TxMode::Write);
        fb::Statement(tr, "UPDATE OR INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP) VALUES (:N, :V, :T) MATCHING (NAZIV)")
            .set("N", name)
            .set("V", value)
            .set("T", type)
            .execute();
        tr.commit();
    }
    // The first column of every row, as text ("<null>" for NULL).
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
    // The first value of a select as text ("<none>" without a row).
    static std::string value(const std::string& sql)
    {
        const auto all = column(sql);
        return all.empty() ? std::string("<none>") : all.front();
    }
    // The first value of a select as a number (-1 without a row or a value).
    static std::int64_t scalar(const std::string& sql)
    {
        auto a = inst->attachWork();
        fb::Transaction tr(a, fb::TxMode::Read);
        auto v = fb::selectValue(tr, sql);
        tr.commit();
        return v ? fb::toInt(*v).value_or(-1) : -1;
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

    static constexpr int kUserId = 1;
    static inline TestInstallation* inst = nullptr;
    TempDir settingsDir{"ostest-assetwin-c"};
    ScriptedUser user;
    std::unique_ptr<db::DataModule> dm;
    // How the question about unsaved changes is answered, and what it asked.
    forms::SaveAnswer leaveAnswer = forms::SaveAnswer::No;
    QStringList leaveQuestions;

private:
    base::Interaction* previous_ = nullptr;
    bool ownInstallation_ = false;
};

}  // namespace os::test
