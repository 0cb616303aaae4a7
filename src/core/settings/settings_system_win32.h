#pragma once

// The rules behind where settings live on Windows: the installed copy's mark, the roaming folder.

#include <filesystem>
#include <optional>

namespace kld2kml {

// Whether the program in `folder` is an installed copy: the installer puts
// its uninstaller, uninstall.exe, beside the programs; a portable copy has none.
bool installedIn(const std::filesystem::path& folder);

// The user's roaming application-data folder, as the shell knows it (not as
// the APPDATA variable says); nullopt when the shell does not say.
std::optional<std::filesystem::path> roamingApplicationData();

}  // namespace kld2kml
