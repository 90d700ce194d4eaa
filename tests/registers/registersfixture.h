/*
 * Builds a working database from the schema in a temporary folder for each test, and points the
 * settings store at a file in that folder. TearDown puts the standard settings location back. exec
 * runs one statement in its own write transaction. text reads one value in a fresh read
 * transaction, and count parses that value as a number. RecordingSink keeps errors and warnings
 * and drops information messages.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connections.h"
#include "db/dbcontext.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "platform/settings.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

namespace os::test {

struct RecordingSink : db::MessageSink {
    std::vector<std::string> errors, warnings;
    void error(const std::string& t) override { errors.push_back(t); }
    void warning(const std::string& t) override { warnings.push_back(t); }
    void information(const std::string&) override {}
};

// A working database made from the schema and a settings store of its own.
class RegistersFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        connectSchemaDatabases(dir_.path(), conns_);
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(QString::fromStdString(dir_.file("settings"))));
    }
    void TearDown() override { platform::Settings::setCurrent(platform::SettingsLocation::standard()); }

    void exec(const std::string& sql) { conns_.work().attachment().executeImmediate(sql, fb::TxMode::Write); }
    std::string text(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params = {})
    {
        auto tr = conns_.work().attachment().start(fb::TxMode::Read);
        const auto v = fb::selectValue(tr, sql, params);
        // A missing row or a NULL both read as "<null>", and a value that cannot be turned into
        // text reads as an empty string.
        return v && !fb::isNull(*v) ? fb::toText(*v).value_or("") : std::string("<null>");
    }
    // std::stoll throws on "<null>" or an empty string, so count is only for queries that always
    // return a number.
    std::int64_t count(const std::string& sql) { return std::stoll(text(sql)); }

    TempDir dir_{"ostest-registers"};
    db::Connections conns_;
    db::LoginState login_;
    db::Rights rights_;
    db::NumberRanges ranges_;
    RecordingSink sink_;
    // cx_ takes references to the members above it, so it must stay declared after them, because
    // members are initialised in declaration order.
    db::DbContext cx_{conns_, login_, rights_, ranges_, sink_};
};

}  // namespace os::test
