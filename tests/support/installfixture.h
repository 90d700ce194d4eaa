#pragma once

#include <memory>
#include <optional>
#include <string>

#include "admin/installation.h"
#include "support/testenv.h"

namespace os::test {

// A fresh installation in a temporary folder: embedded, or on the private
// test server.
struct TestInstallation {
    explicit TestInstallation(bool onServer = false, const std::string& company = "Test d.o.o.", int year = 2026);

    TempDir dir{"ostest-inst"};
    std::unique_ptr<admin::Installation> inst;
    admin::AliasInfo work;

    fb::Attachment attachWork() const { return inst->attachWork(work); }
    fb::Attachment attachConfig() const { return inst->attachConfig(); }
    // Whether the server lets a person's account in with the password.
    bool accountOpens(const std::string& account, const std::string& password) const;
};

// Runs one statement in its own transaction and rolls it back, so that it
// changes nothing the next case meets. Empty: it went through; else the
// server's refusal.
std::optional<std::string> tryStatement(fb::Attachment& att, const std::string& sql);

}  // namespace os::test
