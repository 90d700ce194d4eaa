#pragma once

namespace os::assets {

// Makes the asset windows known to the main window (menu items and document
// kinds); called once at start-up, before the main window is created.
void registerAssetWindows();

}  // namespace os::assets
