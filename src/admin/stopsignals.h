#pragma once

#include "platform/stopsignals.h"

namespace os::admin {

// The services' stop flag (see platform::StopSignals).
using platform::StopSignals;

}  // namespace os::admin
