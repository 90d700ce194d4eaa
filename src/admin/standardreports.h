#pragma once

#include <functional>
#include <string>

namespace os::fb {
class Attachment;
}

namespace os::admin {

// Loads the definitions compiled into the tool (schema/reports/*.rep) into
// COMPONENT, REPORT and SQLTEXT of a configuration database; at init and
// upgrade.
void loadStandardReports(fb::Attachment& config, const std::function<void(const std::string&)>& log = {});

}  // namespace os::admin
