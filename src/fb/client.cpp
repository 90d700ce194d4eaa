/*
 * Gives process-wide access to the Firebird client's master, dispatcher and utility interfaces,
 * and sets the environment variables from which the library reads its configuration and lock
 * folders.
 */
#include "fb/client.h"

#include <cstdlib>
#include <mutex>

namespace os::fb {

void useConfiguration(const std::string& configDir, const std::string& lockDir)
{
    // An empty argument leaves its variable as it is; otherwise the variable is overwritten.
    if (!configDir.empty())
        ::setenv("FIREBIRD", configDir.c_str(), 1);
    if (!lockDir.empty())
        ::setenv("FIREBIRD_LOCK", lockDir.c_str(), 1);
}

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IProvider* provider()
{
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

Firebird::IUtil* util()
{
    return master()->getUtilInterface();
}

}  // namespace os::fb
