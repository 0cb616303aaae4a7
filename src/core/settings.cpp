#include "settings.h"

#include "profile_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kld2kml {
namespace {

constexpr std::string_view kSection = "CONFIG";
constexpr std::string_view kNorthSouthKey = "N,S";
constexpr std::string_view kWestEastKey = "W,E";
constexpr std::string_view kFileName = "config.ini";

std::filesystem::path executablePath()
{
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
#else
    return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

}  // namespace

std::filesystem::path settingsFile()
{
    return executablePath().parent_path() / kFileName;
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
