#include "settings/settings.h"

#include "settings/profile_file.h"
#include "settings/settings_system.h"

namespace kld2kml {
namespace {

constexpr std::string_view kSection = "CONFIG";
constexpr std::string_view kNorthSouthKey = "N,S";
constexpr std::string_view kWestEastKey = "W,E";
constexpr std::string_view kFileName = "config.ini";

constexpr std::string_view kUserFolderName = "kld2kml";

}  // namespace

std::filesystem::path settingsFileIn(const SettingsPlaces& places)
{
    const auto& program = places.programFolder;
    const bool installed = program && places.installedIn(*program);
    if (program && !installed) {
        const auto beside = *program / kFileName;
        std::error_code error;
        if (std::filesystem::exists(beside, error) || places.canWriteIn(*program)) return beside;
    }
    if (const auto user = places.userFolder()) return *user / kUserFolderName / kFileName;
    return program ? *program / kFileName : std::filesystem::path(kFileName);
}

std::filesystem::path settingsFile()
{
    return settingsFileIn(systemSettingsPlaces());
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

}  // namespace kld2kml
