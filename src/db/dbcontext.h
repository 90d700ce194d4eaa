#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "db/connections.h"
#include "db/loginstate.h"
#include "fb/value.h"

namespace os::db {

class Rights;
class NumberRanges;

// How the shared database functions reach the user. The GUI shows message
// boxes and the progress window; the command-line tool prints; tests record.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void error(const std::string& text) = 0;
    virtual void warning(const std::string& text) = 0;
    virtual void information(const std::string& text) = 0;
    virtual void showProgress(const std::string& /*title*/, const std::string& /*text*/) {}
    virtual void hideProgress() {}
};

// Outcome of one HTTP GET.
struct HttpResult {
    bool ok = false;
    std::string body;
    std::string error;  // why it failed, when !ok
};

// One HTTP GET of an address, following redirects, within the time-out. The
// application's web client provides it; without one the web error log is
// unavailable.
using HttpGet = std::function<HttpResult(const std::string& url, std::chrono::milliseconds timeout)>;

// The workstation's local date.
fb::Date workstationToday();

// Everything the shared database functions work on. The data module owns
// the parts and hands this out; tests assemble their own.
struct DbContext {
    Connections& db;
    LoginState& login;
    Rights& rights;
    NumberRanges& ranges;
    MessageSink& messages;
    HttpGet httpGet = {};
    std::function<fb::Date()> today = workstationToday;
};

}  // namespace os::db
