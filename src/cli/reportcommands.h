#pragma once

#include <string>

namespace os::cli {

extern const char* kReportUsage;

// "os-admin report import|export|run ...": argv as main received it. Makes
// its own application object (drawing needs fonts), so main calls it before
// making one. Returns the exit status.
int runReportCommand(int argc, char** argv);

}  // namespace os::cli
