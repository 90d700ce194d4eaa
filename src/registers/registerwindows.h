#pragma once

namespace os::registers {

// Makes the register windows known to the main window ("Šifarnici");
// called once at start-up, before the main window is created.
void registerRegisterWindows();

}  // namespace os::registers
