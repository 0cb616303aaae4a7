// kld2kml-cli: converts KLD track files into KML documents, one per track,
// printing the same log lines the window shows.

#include <cstddef>
#include <exception>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "own_console.h"
#else
#include <malloc.h>
#endif

#include "cli_options.h"
#include "cli_run.h"
#include "console.h"
#include "exit_status.h"
#include "failure.h"
#include "settings/settings.h"

using namespace kld2kml;
using cli::Console;
using cli::Stream;

namespace {

// The program with its arguments as UTF-8, the program's own name first.
int convertAsAsked(Console& console, const std::vector<std::string>& arguments)
{
    // Where the saved corrections are, found once: finding it may try the program's folder.
    const auto settings = settingsFile();
    const cli::Parsed parsed = cli::parseRequest(console, arguments, settings);
    if (const int* answered = std::get_if<int>(&parsed)) return *answered;
    return cli::runRequest(console, std::get<cli::Request>(parsed), settings);
}

// The program's one boundary: whatever goes wrong ends it with a message and
// status 1, never with an exception of its own. Log, help or version text
// that did not reach standard output fails the run too, as with the GNU tools.
int runCommandLine(std::vector<std::string> arguments)
{
    Console console;
    int status = 0;
    try {
        status = convertAsAsked(console, arguments);
    } catch (const std::exception& failure) {
        console.flush(Stream::Out);
        console.write(Stream::Err, "kld2kml-cli: " + messageOf(failure) + '\n');
        status = cli::kExitFailure;
    }
    if (const auto failure = console.outputFailure(); !failure.empty()) {
        console.write(Stream::Err, "kld2kml-cli: write error: " + failure + '\n');
        if (status == 0) status = cli::kExitFailure;
    }
    return status;
}

}  // namespace

#ifdef _WIN32
// Windows hands a program its arguments as UTF-16; a narrow main would get
// them in the ANSI code page, which cannot hold every name.
int wmain(int argc, wchar_t** argv)
{
    const cli::OwnConsole console;
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        // Unpaired surrogates, which no UTF-8 text can hold, become U+FFFD.
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), size, nullptr, nullptr);
        argument.resize(argument.size() - 1);
        arguments.push_back(std::move(argument));
    }
    return console.heldOpen(runCommandLine(console.arguments(std::move(arguments))));
}
#else
int main(int argc, char** argv)
{
    // Room freed at the top of the heap is kept up to a few MiB rather than
    // given back at once: each KMZ document's deflate state (about 270 KiB)
    // is freed as the next one is asked for, and given back it is faulted in
    // afresh for every document, which cost the KMZ run more system time
    // than deflating took. The peak stays what it was.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    // Setting the trim threshold fixes the mmap threshold at its 128 KiB start,
    // and every GPX or GeoJSON document of a few hundred KiB would be a mapping
    // of its own, made and unmade per document: keep those on the heap too.
    mallopt(M_MMAP_THRESHOLD, 512 << 10);
    return runCommandLine({argv, argv + argc});
}
#endif
