#include <csignal>
#include <cstdlib>

#include "program_platform.h"

namespace {

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

std::vector<std::filesystem::path> programWords(int argc, char** argv)
{
    // The bytes as given: a file name need not be UTF-8.
    std::vector<std::filesystem::path> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
}

std::optional<std::string> missingDisplay()
{
    // A platform named outright is left to the toolkit, whose failure to
    // start is caught as well.
    if (isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) return std::nullopt;
    return "there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

std::string_view startHint()
{
    return "To start it on a virtual display: xvfb-run -a kld2kml [FILE.cld]...";
}

void writeFailuresAsErrors()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
