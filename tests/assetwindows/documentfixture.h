#pragma once

// A whole installation for the document window tests: a logged-in user with
// every right, clean asset tables, questions answered from a queue and the
// messages kept.

#include <gtest/gtest.h>

#include <QApplication>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/core/assetdocument.h"
#include "assets/pradokument.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/progress.h"
#include "db/rights.h"
#include "db/secrets.h"
#include "db/settings.h"
#include "db/sysutilinteraction.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/dbgrid.h"
#include "forms/pratabelaenv.h"
#include "support/installfixture.h"
#include "support/qtapp.h"
#include "support/scripteduser.h"
#include "support/testenv.h"

namespace doctest {

namespace db = os::db;
namespace fb = os::fb;

using os::test::ScriptedUser;

// Keeps the titles of the progress shown.
class ProgressTitles : public db::Progress {
public:
    void show(const QString& title, const QString&, bool, bool, int, int, int) override { titles << title; }
    void step(const QString&, bool) override {}
    void hide() override {}
    bool stopped() const override { return false; }
    QStringList titles;
};

constexpr int kUser = 1;
constexpr int kOtherUser = 2;

class DocumentWindowTest : public testing::Test {
public:
    // One statement on the working database, committed.
    static void execWork(const std::string& sql) { exec(sql); }

protected:
    static void SetUpTestSuite()
    {
        os::test::ensureApplication<QApplication>();
        inst = new os::test::TestInstallation();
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
        previousProgress_ = db::installProgress(&progress);
        os::forms::installYesNoCancelAnswerer([this](const QString& text) {
            leaveQuestions << text;
            return leaveAnswer;
        });
        for (const char* t : {"OSKART", "OSDOK", "OS", "AMG"})
            exec(std::string("DELETE FROM ") + t);
        setParameter("zabranapodatumu", "0", "I");
        setParameter("mesec_dan", "0", "I");
        dm = std::make_unique<db::DataModule>();
        dm->connectConfig(inst->inst->configConnection(),
                          db::Credentials{"SYSDBA", inst->inst->secret(db::SecretStore::kSysPass), ""});
        dm->selectAlias(inst->work.name, inst->work.connection);
        dm->connectWork();
        dm->login().userId = kUser;
        dm->login().loggedIn = true;
        setRights({});
    }

    void TearDown() override
    {
        dm.reset();
        os::forms::installYesNoCancelAnswerer({});
        db::installProgress(previousProgress_);
        db::Interaction::install(previous_);
        db::Settings::setCurrent(db::SettingsLocation::inFolder(QStringLiteral("/proc/ostest-no-settings")));
    }

    void setRights(std::map<int, db::RightRow> rows) { dm->rights().setLoaded(kUser, std::move(rows)); }
    // Every letter but one.
    static db::RightRow without(char letter)
    {
        db::RightRow r{1, 1, 1, 1, 1};
        switch (letter) {
        case 'V': r.v = 0; break;
        case 'I': r.i = 0; break;
        case 'M': r.m = 0; break;
        case 'D': r.d = 0; break;
        default: r.p = 0; break;
        }
        return r;
    }

    static void exec(const std::string& sql)
    {
        auto a = inst->attachWork();
        a.executeImmediate(sql, fb::TxMode::Write);
    }
    static void setParameter(const std::string& name, const std::string& value, const std::string& type)
    {
        exec("UPDATE OR INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP) VALUES ('" + name + "', '" + value + "', '" +
             type + "') MATCHING (NAZIV)");
    }
    static std::string text(const std::string& sql)
    {
        auto a = inst->attachWork();
        fb::Transaction tr(a, fb::TxMode::Read);
        auto v = fb::selectValue(tr, sql);
        tr.commit();
        return v ? fb::toText(*v).value_or("<null>") : "<none>";
    }
    static std::int64_t scalar(const std::string& sql)
    {
        auto a = inst->attachWork();
        fb::Transaction tr(a, fb::TxMode::Read);
        auto v = fb::selectValue(tr, sql);
        tr.commit();
        return v ? fb::toInt(*v).value_or(-1) : -1;
    }
    // An asset of the book group A20 (20 % a year).
    static void asset(const std::string& ib, int kom = 1, const std::string& nabvred = "1200",
                      const std::string& datnab = "2026-01-05")
    {
        if (scalar("SELECT COUNT(*) FROM AMG WHERE AMGID = 'A20'") == 0)
            exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A20', 'Oprema', 20)");
        exec("INSERT INTO OS (IB, NAZIV, AMG, KOM, NABVRED, OTPVRED, DATNAB) VALUES ('" + ib + "', 'Sredstvo " + ib +
             "', 'A20', " + std::to_string(kom) + ", " + nabvred + ", 0, '" + datnab + "')");
    }
    static void header(int kind, int number, const std::string& date, int zapid = kUser, int flag = 0)
    {
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG, DUGUJE, POTRAZUJE, PRETDUG, PRETPOT, KONACNI) "
             "VALUES (" + std::to_string(kind) + ", " + std::to_string(number) + ", '" + date + "', " +
             std::to_string(zapid) + ", " + std::to_string(flag) + ", 0, 0, 0, 0, 0)");
    }
    // An item as the picker adds it.
    std::int64_t item(int kind, int number, const std::string& ib, const os::assets::ItemEntry& entry = {})
    {
        std::int64_t key = 0;
        const auto r = os::assets::addDocumentItem(dm->context(), kind, number, ib, entry, &key);
        EXPECT_TRUE(r.ok()) << r.message;
        return key;
    }

    // The value shown in the grid's cell of a field on a row.
    static QString cell(os::assets::TpraDokument& w, int row, const char* field)
    {
        const int c = w.dbgStavke->findColumn(QString::fromLatin1(field));
        return c < 0 ? QStringLiteral("<no column>") : w.dbgStavke->datasetModel()->cellText(row, c);
    }
    static int itemRows(os::assets::TpraDokument& w)
    {
        w.qryStav->fetchAll();
        return w.qryStav->rowCount();
    }

    static inline os::test::TestInstallation* inst = nullptr;
    os::test::TempDir settingsDir{"ostest-docwin-set"};
    ScriptedUser user;
    ProgressTitles progress;
    std::unique_ptr<db::DataModule> dm;
    os::forms::SaveAnswer leaveAnswer = os::forms::SaveAnswer::No;
    QStringList leaveQuestions;

private:
    db::Interaction* previous_ = nullptr;
    db::Progress* previousProgress_ = nullptr;
};

}  // namespace doctest
