#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "coordinate.h"
#include "profile_file.h"

namespace kld2kml {

// The saved corrections: section "CONFIG" of config.ini, keys "N,S" and
// "W,E", each "-0.01" when missing.

// What deciding where config.ini lives looks at.
struct SettingsPlaces {
    std::filesystem::path programFolder;  // the folder of the running program
    // Whether the program may create files in a folder.
    std::function<bool(const std::filesystem::path&)> canWriteIn;
    // An environment variable's value as UTF-8; nullopt when unset.
    std::function<std::optional<std::string>(std::string_view)> variable;
};

// Where config.ini lives: beside the program whenever it is there or that
// folder can be written (a portable copy, a build folder); otherwise the
// user's own place, $XDG_CONFIG_HOME/kld2kml/config.ini or
// ~/.config/kld2kml/config.ini ($HOME) on Linux, %APPDATA%\kld2kml\config.ini
// on Windows. Beside the program when there is no user's place either.
std::filesystem::path settingsFileIn(const SettingsPlaces& places);

// settingsFileIn for the running program and its environment, found afresh
// at every call. Every program asks here.
std::filesystem::path settingsFile();

// Whether the settings file can be read: Missing and Read are as they should
// be; for Unreadable or Undecodable the defaults are used.
using SettingsFileState = ProfileFile::State;
SettingsFileState settingsFileState(const std::filesystem::path& file);

// Reads both correction texts; a missing file or key gives the default. Never writes.
Corrections readSettings(const std::filesystem::path& file);

// Writes "N,S", then "W,E", each reaching the file at once; the file's folder
// is made first when it is missing. A refused write
// fails with "Unable to write to %s" naming the file; when "N,S" is refused,
// "W,E" is not written.
void saveSettings(const std::filesystem::path& file, const Corrections& corrections);

// Reads both texts and at once saves them back, so the file exists with both
// keys afterwards. The texts are those read, whether or not the save succeeds:
// a refused save fails only after `loaded` has been given them.
void loadSettings(const std::filesystem::path& file, Corrections& loaded);

}  // namespace kld2kml
