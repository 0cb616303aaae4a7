/*
 * Finds config.ini and reads and writes its two correction keys through ProfileFile, which opens
 * the file afresh at every call. settingsFileIn gets its folder test and environment lookup as
 * functions, so settingsFile passes canWriteIn and environmentVariable while a test can pass its
 * own.
 */
#include "settings.h"

#include "profile_file.h"

#include <cstdlib>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "file_names.h"
#include "path_text.h"

namespace kld2kml {
namespace {

constexpr std::string_view kSection = "CONFIG";
constexpr std::string_view kNorthSouthKey = "N,S";
constexpr std::string_view kWestEastKey = "W,E";
constexpr std::string_view kFileName = "config.ini";

constexpr std::string_view kUserFolderName = "kld2kml";

std::optional<std::string> environmentVariable(std::string_view name)
{
#ifdef _WIN32
    // Looked up in the wide environment, so the value comes back as wide characters and is turned
    // into UTF-8 text through a path.
    const std::wstring wide = textPath(name).native();
    const wchar_t* value = _wgetenv(wide.c_str());
    if (!value) return std::nullopt;
    return pathText(std::filesystem::path(value));
#else
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
#endif
}

// Whether files can be made in the folder, as the system itself decides it
// for this user (Windows' rights are not what the C library's access() sees).
bool canWriteIn(const std::filesystem::path& folder)
{
#ifdef _WIN32
    std::random_device random;
    // A random name keeps the probe off any existing file, which CREATE_NEW would refuse and so
    // report as an unwritable folder.
    const auto probe = folder / (".kld2kml-" + std::to_string(random()) + ".probe");
    const HANDLE file = CreateFileW(win32FileName(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Closing deletes the probe, by FILE_FLAG_DELETE_ON_CLOSE, so the test leaves nothing behind.
    CloseHandle(file);
    return true;
#else
    return ::access(folder.c_str(), W_OK) == 0;
#endif
}

}  // namespace

std::filesystem::path settingsFileIn(const SettingsPlaces& places)
{
    const auto beside = places.programFolder / kFileName;
    std::error_code error;
    // An error while checking counts as no file there, and the writability test decides.
    if (std::filesystem::exists(beside, error) || places.canWriteIn(places.programFolder)) return beside;
    const auto nonEmpty = [&](std::string_view name) -> std::optional<std::filesystem::path> {
        auto value = places.variable(name);
        // A variable set to nothing counts as unset.
        if (!value || value->empty()) return std::nullopt;
        return textPath(*value);
    };
#ifdef _WIN32
    if (const auto appData = nonEmpty("APPDATA")) return *appData / kUserFolderName / kFileName;
#else
    // A relative XDG_CONFIG_HOME is passed over for HOME.
    if (const auto config = nonEmpty("XDG_CONFIG_HOME"); config && config->is_absolute())
        return *config / kUserFolderName / kFileName;
    if (const auto home = nonEmpty("HOME")) return *home / ".config" / kUserFolderName / kFileName;
#endif
    // With no user's place, beside the program even though that folder could not be written.
    return beside;
}

std::filesystem::path settingsFile()
{
    return settingsFileIn({runningProgram().parent_path(), canWriteIn, environmentVariable});
}

SettingsFileState settingsFileState(const std::filesystem::path& file)
{
    return ProfileFile(file).state();
}

Corrections readSettings(const std::filesystem::path& file)
{
    const ProfileFile settings(file);
    return {settings.readString(kSection, kNorthSouthKey, kDefaultCorrection),
            settings.readString(kSection, kWestEastKey, kDefaultCorrection)};
}

void saveSettings(const std::filesystem::path& file, const Corrections& corrections)
{
    // The user's own place may not exist before the first save; a folder
    // that cannot be made shows as the write that fails.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    const ProfileFile settings(file);
    settings.writeString(kSection, kNorthSouthKey, corrections.ns);
    settings.writeString(kSection, kWestEastKey, corrections.we);
}

void loadSettings(const std::filesystem::path& file, Corrections& loaded)
{
    loaded = readSettings(file);
    saveSettings(file, loaded);
}

}  // namespace kld2kml
