#pragma once

#include <filesystem>

#include "coordinate.h"
#include "profile_file.h"

namespace kld2kml {

// The saved corrections: section "CONFIG" of config.ini beside the program,
// keys "N,S" and "W,E", each "-0.01" when missing.

// config.ini in the folder of the running executable, found afresh at every call.
std::filesystem::path settingsFile();

// Whether the settings file can be read: Missing and Read are as they should
// be; for Unreadable or Undecodable the defaults are used.
using SettingsFileState = ProfileFile::State;
SettingsFileState settingsFileState(const std::filesystem::path& file);

// Reads both correction texts; a missing file or key gives the default. Never writes.
Corrections readSettings(const std::filesystem::path& file);

// Writes "N,S", then "W,E", each reaching the file at once. A refused write
// fails with "Unable to write to %s" naming the file; when "N,S" is refused,
// "W,E" is not written.
void saveSettings(const std::filesystem::path& file, const Corrections& corrections);

// Reads both texts and at once saves them back, so the file exists with both
// keys afterwards. The texts are those read, whether or not the save succeeds:
// a refused save fails only after `loaded` has been given them.
void loadSettings(const std::filesystem::path& file, Corrections& loaded);

}  // namespace kld2kml
