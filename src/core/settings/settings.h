#pragma once

// The saved corrections and datum in config.ini, and where the file lives.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "coords/correction_text.h"
#include "coords/datum.h"
#include "settings/profile_file.h"

namespace kld2kml {

// The saved corrections: section "CONFIG" of config.ini, keys "N,S" and
// "W,E", each "-0.01" when missing; beside them the saved datum, key "Datum",
// WGS-84 when missing.

// What deciding where config.ini lives looks at, each answer through a seam.
struct SettingsPlaces {
    // The folder of the running program; nullopt when it cannot be found.
    std::optional<std::filesystem::path> programFolder;
    // Whether the program in a folder is an installed copy (each system's rule:
    // settings_system_posix.h, settings_system_win32.h).
    std::function<bool(const std::filesystem::path&)> installedIn;
    // Whether the program may create files in a folder.
    std::function<bool(const std::filesystem::path&)> canWriteIn;
    // The user's own folder for programs' settings (~/.config on Linux, the
    // roaming application data on Windows); nullopt when there is none.
    std::function<std::optional<std::filesystem::path>()> userFolder;
};

// Where config.ini lives. A portable copy (a build folder, an unzipped
// folder) keeps it beside the program whenever it is there or that folder can
// be written; an installed copy, a portable one in a folder it may not write,
// and a program that cannot be found keep it in the user's own place,
// kld2kml/config.ini in the user's folder. Beside the program when there is no
// user's place; in the working folder when neither is known.
std::filesystem::path settingsFileIn(const SettingsPlaces& places);

// settingsFileIn for the running program and this system, found afresh
// at every call. Every program asks here.
std::filesystem::path settingsFile();

// Whether the settings file can be read: Missing and Read are as they should
// be; for Unreadable or Undecodable the defaults are used.
using SettingsFileState = ProfileFile::State;
SettingsFileState settingsFileState(const std::filesystem::path& file);

// Reads both correction texts; a missing file or key gives the default. Never writes.
Corrections readSettings(const std::filesystem::path& file);

// The saved datum's text as it stands in the file; nullopt when the file or
// the key is missing, which means WGS-84. Never writes.
std::optional<std::string> readDatumText(const std::filesystem::path& file);
// The saved datum as the window takes it: WGS-84 when the key is missing or
// names no datum (datumNamed).
Datum readDatum(const std::filesystem::path& file);

// Writes "Datum" as datumName gives it, except that WGS-84 is never added to
// a file that holds no such key: a file that never had another datum stays
// as it was. A refused write fails as saveSettings's.
void saveDatum(const std::filesystem::path& file, Datum datum);

// Writes "N,S", then "W,E", each reaching the file at once; the file's folder
// is made first when it is missing. A refused write
// fails with "Unable to write to %s" naming the file; when "N,S" is refused,
// "W,E" is not written.
void saveSettings(const std::filesystem::path& file, const Corrections& corrections);

}  // namespace kld2kml
