#include "output_folder.h"

namespace kld2kml::cli {

FolderState folderState(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto link = std::filesystem::symlink_status(folder, error);
    if (error || link.type() == std::filesystem::file_type::not_found) return FolderState::Missing;
    // A link that leads nowhere is in the way as a file is.
    return std::filesystem::is_directory(folder, error) ? FolderState::Folder : FolderState::Other;
}

std::error_code makeFolders(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error;
}

}  // namespace kld2kml::cli
