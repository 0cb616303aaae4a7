#pragma once

// What the Qt window's program asks of the system it runs on.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the window's program asks of the system it runs on.

// The words after the program's name, each exactly as the system passed it;
// once the application object is made, without the toolkit's own options.
std::vector<std::filesystem::path> programWords(int argc, char** argv);

// Why the window cannot be shown, when that is known before the toolkit
// starts (no display to show it on); nullopt when it may be shown.
std::optional<std::string> missingDisplay();

// How to start the window when it cannot be shown; empty when the system has
// no other way.
std::string_view startHint();

// Makes a write past the file-size limit fail as a write error, told as any
// other, instead of ending the program; nothing where the system has no such limit.
void writeFailuresAsErrors();
