#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace os::platform {

// An embedded installation is protected by the operating system alone: its
// data and backup folders must be the owner's only.

// Makes a folder owner-only (0700). Throws std::runtime_error on failure.
void makeOwnerOnly(const std::filesystem::path& folder);

// The refusal for an embedded installation whose data or backup folder
// others may read (group or others have any access), saying how to fix
// it; nothing when the installation is a server's or its folders are closed.
std::optional<std::string> exposedInstallationMessage(const std::filesystem::path& installationDir);

}  // namespace os::platform
