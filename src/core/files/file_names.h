#pragma once

// File names as the file system compares them: name keys, resolved folders, same-file keys.

#include <filesystem>
#include <string>

namespace kld2kml {

// A key for a path under which two paths are equal when the file system takes
// them for the same name: letter case aside on Windows, byte for byte elsewhere.
std::string fileNameKey(const std::filesystem::path& path);

// The folder as the file system resolves it: made absolute, its links, "."
// and ".." followed as far as it exists (on Windows: the final path of its
// deepest existing folder, which also settles letter case and short names),
// and what does not exist yet appended as given.
std::filesystem::path resolvedFolder(const std::filesystem::path& folder);

// A key under which two paths are equal when they reach one file, whether or
// not it exists yet: their folders as resolvedFolder gives them, their last
// names as fileNameKey compares them. Paths that reach one folder through a
// link share a key.
std::string sameFileKey(const std::filesystem::path& path);

}  // namespace kld2kml
