#pragma once

// The window program's command line and what it asks of the window.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kld2kml::form {

// The window's command line: kld2kml [--help] [--version] [--] [FILE.cld]...

// What the words after the program's name ask of the window.
struct WindowRequest {
    enum class Kind {
        Window,   // open the window and convert `files` in turn
        Help,     // print the help and end
        Version,  // print the version and end
        Wrong,    // print `wrong` with the usage and end
    };
    Kind kind = Kind::Window;
    std::vector<std::filesystem::path> files;
    std::string wrong;
};

// Reads the words: "--help" or "--version" before any "--", the first of
// them, wins over all else; then an unknown option or an empty name is wrong;
// every other word, and every word after "--", is a file ("-" too).
WindowRequest windowRequest(const std::vector<std::filesystem::path>& words);

#ifdef _WIN32
// The words after the program's name, from the wide command line (Explorer's
// "%1", a file dropped onto the icon, a Command Prompt), never in the ANSI
// code page.
std::vector<std::filesystem::path> windowWords();
#endif

// The help: the usage, what the window does with files, the options, and
// the settings file `settingsFile` where it keeps its corrections.
std::string windowHelp(const std::filesystem::path& settingsFile);
// The version line.
std::string windowVersion();
// The text for wrong usage: what is wrong, the usage and where to read more.
std::string wrongUsageText(std::string_view wrong);

}  // namespace kld2kml::form
