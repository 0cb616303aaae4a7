#pragma once

// The output folder: what a name given for it is, and making it.

#include <filesystem>
#include <system_error>

namespace kld2kml::cli {

// What a name given for the output folder is.
enum class FolderState {
    Folder,   // a folder, or a link to one
    Missing,  // nothing, or nothing the system lets us see
    Other,    // a file, or something else that is not a folder
};
FolderState folderState(const std::filesystem::path& folder);

// Makes the folder with every missing folder above it; the system's error
// when one cannot be made, which leaves those made so far.
std::error_code makeFolders(const std::filesystem::path& folder);

}  // namespace kld2kml::cli
