#pragma once

// What the list-form and edit-form tests share: a data module over the
// schema-made databases, a small list table, a logged-in user with rights
// rows, the per-user settings in a folder of the test, and a user who
// answers the questions and keeps the messages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/datamodule.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "db/rights.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "forms/pratabelaenv.h"
#include "support/qtapp.h"
#include "support/schemadb.h"
#include "support/scripteduser.h"
#include "support/testenv.h"

namespace os::test {

// The scripted user, who also answers the question before unsaved changes
// are lost from a queue of its own.
struct FormsUser : ScriptedUser {
    QString errorsJoined() const { return texts(base::MessageKind::Error).join(QStringLiteral(" | ")); }
    std::deque<forms::SaveAnswer> saveAnswers;
};

class FormsDb : public testing::Test {
public:
    static constexpr int kUser = 5;
    static constexpr int kOtherUser = 6;
    static constexpr int kObject = 1500;
    static constexpr int kOthersObject = 1501;

protected:
    static void SetUpTestSuite() { ensureApplication<QApplication>(); }

    void SetUp() override
    {
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(settingsDir.path().string())));
        previous_ = base::Interaction::install(&user);
        forms::installYesNoCancelAnswerer([this](const QString& text) {
            user.questions.push_back(text);
            if (user.saveAnswers.empty())
                return forms::SaveAnswer::Yes;
            const auto a = user.saveAnswers.front();
            user.saveAnswers.pop_front();
            return a;
        });
        dm = std::make_unique<db::DataModule>();
        connectSchemaDatabases(dbDir.path(), dm->connections());
        exec("CREATE TABLE T_LISTA (ID INTEGER NOT NULL PRIMARY KEY, NAZIV VARCHAR(40), IZNOS INTEGER, ZAPID INTEGER)");
        dm->login().userId = kUser;
        dm->login().loginName = "pera";
        dm->login().loggedIn = true;
        grant({});
    }

    void TearDown() override
    {
        dm.reset();
        forms::installYesNoCancelAnswerer({});
        base::Interaction::install(previous_);
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QStringLiteral("/proc/ostest-no-settings")));
    }

    void exec(const std::string& sql)
    {
        dm->connections().work().attachment().executeImmediate(sql, fb::TxMode::Write);
    }

    // Rows "Naziv 01" .. with ID i, IZNOS 10 * i, owned by the user.
    void fill(int rows)
    {
        for (int i = 1; i <= rows; ++i) {
            const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
            exec("INSERT INTO T_LISTA (ID, NAZIV, IZNOS, ZAPID) VALUES (" + std::to_string(i) + ", 'Naziv " + n +
                 "', " + std::to_string(10 * i) + ", " + std::to_string(kUser) + ")");
        }
    }

    std::int64_t scalar(const std::string& sql)
    {
        fb::Transaction tr(dm->connections().work().attachment(), fb::TxMode::Read);
        fb::Statement st(tr, sql);
        st.open();
        return st.fetch() ? fb::toInt(st.value(std::size_t{0})).value_or(-1) : -1;
    }

    // Rights rows of the user: object -> "VIMDP" flags as 0/1 text.
    void grant(const std::map<int, std::string>& rows)
    {
        std::map<int, db::RightRow> loaded;
        for (const auto& [object, f] : rows)
            loaded[object] = db::RightRow{f[0] - '0', f[1] - '0', f[2] - '0', f[3] - '0', f[4] - '0'};
        dm->rights().setLoaded(kUser, loaded);
    }

    TempDir dbDir{"ostest-forms-db"};
    TempDir settingsDir{"ostest-forms-set"};
    FormsUser user;
    std::unique_ptr<db::DataModule> dm;

private:
    base::Interaction* previous_ = nullptr;
};

}  // namespace os::test
