// Where the settings live on Windows.

#include "settings/settings_system.h"
#include "settings/settings_system_win32.h"

#include <random>
#include <string>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "files/win32_file_name.h"
#include "settings/running_program.h"

namespace kld2kml {
namespace {

// Whether files can be made in the folder, as the system itself decides it
// for this user (Windows' rights are not what the C library's access() sees).
bool canWriteIn(const std::filesystem::path& folder)
{
    std::random_device random;
    const auto probe = folder / (".kld2kml-" + std::to_string(random()) + ".probe");
    const HANDLE file = CreateFileW(win32FileName(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// The installer's uninstaller, which marks the folder it sits in as an install.
constexpr const wchar_t* kUninstaller = L"uninstall.exe";

}  // namespace

bool installedIn(const std::filesystem::path& folder)
{
    const DWORD attributes = GetFileAttributesW(win32FileName(folder / kUninstaller).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::filesystem::path> roamingApplicationData()
{
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    // The shell hands over its text, to be freed, even when it fails.
    std::optional<std::filesystem::path> path;
    if (SUCCEEDED(result) && folder && *folder) path = std::filesystem::path(folder);
    CoTaskMemFree(folder);
    if (path && !path->is_absolute()) return std::nullopt;
    return path;
}

SettingsPlaces systemSettingsPlaces()
{
    const auto program = runningProgram();
    return {program ? std::optional(program->parent_path()) : std::nullopt,
            [](const std::filesystem::path& folder) { return installedIn(folder); }, canWriteIn,
            roamingApplicationData};
}

}  // namespace kld2kml
