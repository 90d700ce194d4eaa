#pragma once

// The persons' windows on an installation: they read its folder (settings,
// the initial password of new users), so the session is told where it is.

#include <QApplication>

#include <string>

#include "assetwindows/clientfixture.h"
#include "fb/statement.h"
#include "platform/settingsworkstation.h"

namespace os::test {

class PersonsFixture : public ClientFixture {
protected:
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        platform::setSessionServerName(QString::fromStdString(inst->inst->dir().string()));
    }
    void TearDown() override
    {
        ClientFixture::TearDown();
        platform::setSessionServerName({});
    }

    // One statement on the configuration database, committed.
    static void configExec(const std::string& sql) { inst->attachConfig().executeImmediate(sql, fb::TxMode::Write); }
    // The first value of a select on the configuration database as text
    // ("<null>" for NULL, "<none>" without a row).
    static std::string configValue(const std::string& sql)
    {
        auto a = inst->attachConfig();
        auto tr = a.start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, sql);
        return v ? fb::toText(*v).value_or("<null>") : "<none>";
    }
};

// The same on the private server: the installation keeps the persons'
// server accounts.
class ServerPersonsFixture : public PersonsFixture {
protected:
    static void SetUpTestSuite()
    {
        ensureApplication<QApplication>();
        inst = new TestInstallation(true);
    }
};

}  // namespace os::test
