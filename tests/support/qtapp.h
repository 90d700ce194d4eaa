#pragma once

#include <QCoreApplication>

namespace os::test {

// One application object for the whole test process, made on first use and
// never destroyed (at exit Qt's own globals may already be gone).
template <typename App = QCoreApplication>
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "ostest";
    static char* argv[] = {name, nullptr};
    new App(argc, argv);
}

}  // namespace os::test
