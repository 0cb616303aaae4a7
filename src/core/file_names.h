#pragma once

#include <filesystem>
#include <string>

namespace kld2kml {

// A key for a path under which two paths are equal when the file system takes
// them for the same name: letter case aside on Windows, byte for byte elsewhere.
std::string fileNameKey(const std::filesystem::path& path);

#ifdef _WIN32
// The name to hand the Win32 file calls: a path too long for the classic
// limit of 260 characters is made absolute and given the "\\?\" form, which
// Windows takes at any length.
std::wstring win32FileName(const std::filesystem::path& path);
#endif

}  // namespace kld2kml
