#include "support/installfixture.h"

#include "support/fbenv.h"

namespace os::test {

TestInstallation::TestInstallation(bool onServer, const std::string& company, int year)
{
    admin::InitOptions o;
    o.dir = dir.path() / "inst";
    o.company = company;
    o.year = year;
    if (onServer) {
        o.server = privateServer().host;
        o.serverPassword = privateServer().password;
    }
    inst = std::make_unique<admin::Installation>(admin::Installation::create(o));
    work = inst->aliases().front();
}

}  // namespace os::test
