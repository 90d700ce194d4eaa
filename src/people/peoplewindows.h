#pragma once

namespace os::people {

// Registers the persons' windows with the main window.
void registerPeopleWindows();

}  // namespace os::people
