/*
 * Decides where config.ini lives and reads and writes its corrections and datum in section CONFIG.
 * settingsFileIn weighs a SettingsPlaces, which settingsFile fetches from the system afresh at
 * each call. Each other function opens a ProfileFile on the path it is given.
 */
#include "settings/settings.h"

#include "settings/profile_file.h"
#include "settings/settings_system.h"

namespace kld2kml {
namespace {

constexpr std::string_view kSection = "CONFIG";
constexpr std::string_view kNorthSouthKey = "N,S";
constexpr std::string_view kWestEastKey = "W,E";
constexpr std::string_view kDatumKey = "Datum";
// What a key reads as when it is missing: no value holds a line break.
constexpr std::string_view kNoValue = "\n";
constexpr std::string_view kFileName = "config.ini";

constexpr std::string_view kUserFolderName = "kld2kml";

}  // namespace

std::filesystem::path settingsFileIn(const SettingsPlaces& places)
{
    const auto& program = places.programFolder;
    // An installed copy never keeps its file beside the program, even when that folder can be
    // written.
    const bool installed = program && places.installedIn(*program);
    if (program && !installed) {
        const auto beside = *program / kFileName;
        std::error_code error;
        // A file already beside a portable program is used even in a folder it cannot write.
        if (std::filesystem::exists(beside, error) || places.canWriteIn(*program)) return beside;
    }
    if (const auto user = places.userFolder()) return *user / kUserFolderName / kFileName;
    // With no user folder the file goes beside the program; when the program is unknown as well,
    // it is a bare config.ini in the working folder.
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

std::optional<std::string> readDatumText(const std::filesystem::path& file)
{
    auto text = ProfileFile(file).readString(kSection, kDatumKey, kNoValue);
    // The line-break default tells a missing key apart from one saved empty, which comes back as
    // empty text.
    if (text == kNoValue) return std::nullopt;
    return text;
}

Datum readDatum(const std::filesystem::path& file)
{
    const auto text = readDatumText(file);
    return text ? datumNamed(*text).value_or(Datum::wgs84) : Datum::wgs84;
}

void saveDatum(const std::filesystem::path& file, Datum datum)
{
    // Saving WGS-84 to a file without Datum writes nothing; once another datum has been saved,
    // WGS-84 overwrites it.
    if (datum == Datum::wgs84 && !readDatumText(file)) return;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    ProfileFile(file).writeString(kSection, kDatumKey, datumName(datum));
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
