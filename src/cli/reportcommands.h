#pragma once

#include <functional>
#include <string>

namespace os::fb {
class Attachment;
}

namespace os::cli {

extern const char* kReportUsage;

// "os-admin report import|export|run ...": argv as main received it. Makes
// its own application object (drawing needs fonts), so main calls it before
// making one. Returns the exit status.
int runReportCommand(int argc, char** argv);

// Loads the definitions compiled into the tool (schema/reports/*.rep) into
// COMPONENT, REPORT and SQLTEXT of a configuration database; at init and
// upgrade.
void loadStandardReports(fb::Attachment& config, const std::function<void(const std::string&)>& log = {});

}  // namespace os::cli
