#pragma once

// The name a Win32 file call is handed for a path, at any length; for Windows' own files only.

#include <filesystem>
#include <string>

namespace kld2kml {

// The name to hand the Win32 file calls: a path too long for the classic
// limit of 260 characters is made absolute and given the "\\?\" form, which
// Windows takes at any length.
std::wstring win32FileName(const std::filesystem::path& path);

}  // namespace kld2kml
