#include "output_folder.h"

#include <vector>

#include <windows.h>

#include "files/win32_file_name.h"

namespace kld2kml::cli {

// Through the Win32 calls and the long-path form, which the C runtime's
// folder calls do not take.
FolderState folderState(const std::filesystem::path& folder)
{
    const DWORD attributes = GetFileAttributesW(win32FileName(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FolderState::Missing;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? FolderState::Folder : FolderState::Other;
}

std::error_code makeFolders(const std::filesystem::path& folder)
{
    std::error_code error;
    auto full = std::filesystem::absolute(folder, error).lexically_normal();
    if (error) return error;
    if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
    std::vector<std::filesystem::path> missing;
    for (auto above = full; above.has_relative_path() && folderState(above) == FolderState::Missing;
         above = above.parent_path())
        missing.push_back(above);
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        if (CreateDirectoryW(win32FileName(*made).c_str(), nullptr)) continue;
        const DWORD code = GetLastError();
        // Made meanwhile by another program is as good as made.
        if (code == ERROR_ALREADY_EXISTS && folderState(*made) == FolderState::Folder) continue;
        return {static_cast<int>(code), std::system_category()};
    }
    return {};
}

}  // namespace kld2kml::cli
