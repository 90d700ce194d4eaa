#pragma once

#include <firebird/Interface.h>

#include <string>
#include <utility>

#include "fb/error.h"

namespace os::fb {

// Points the client library at a private configuration folder (firebird.conf,
// databases.conf, plugins) and a lock folder. Must run before the first call
// into the library: it reads its configuration once per process.
void useConfiguration(const std::string& configDir, const std::string& lockDir = {});

Firebird::IMaster* master();
Firebird::IProvider* provider();
Firebird::IUtil* util();

using StatusWrapper = Firebird::ThrowStatusWrapper;

// Runs f with a throwing status wrapper and turns the library's exception
// into our Error.
template <typename F>
auto call(F&& f)
{
    Firebird::IStatus* raw = master()->getStatus();
    StatusWrapper st(raw);
    struct Disposer {
        Firebird::IStatus* s;
        ~Disposer() { s->dispose(); }
    } guard{raw};
    try {
        return std::forward<F>(f)(&st);
    } catch (const Firebird::FbException& e) {
        throw Error::fromStatus(e.getStatus());
    }
}

}  // namespace os::fb
