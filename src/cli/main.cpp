// kld2kml-cli: converts KLD track files into KML documents, one per track,
// printing the same log lines the window shows.

#include <clocale>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <windows.h>

#include "own_console.h"
#endif

#include "console.h"
#include "conversion_run.h"
#include "failure.h"
#include "file_names.h"
#include "settings.h"

namespace fs = std::filesystem;
using namespace kld2kml;
using cli::Stream;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Something the user should know that changes neither the documents nor the exit status.
void warn(const std::string& text)
{
    cli::write(Stream::Err, "kld2kml-cli: warning: " + text + '\n');
}

// Whether the corrections can convert a coordinate: when they cannot, every
// file would fail alike, and the batch stops at the first.
bool correctionsConvert(const Corrections& corrections, char separator)
{
    try {
        CoordinateConverter().degrees(0, "E", corrections, separator);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// The user's decimal separator, from LC_NUMERIC of the environment.
char localeDecimalSeparator()
{
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "")) {
        const char* point = std::localeconv()->decimal_point;
        if (point && point[0] && !point[1]) separator = point[0];
    }
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}

// Where the documents of one input file go: DIR/STEM-k.
fs::path documentStem(const fs::path& input, const std::optional<fs::path>& outputDirectory)
{
    const fs::path directory = outputDirectory ? *outputDirectory : fs::absolute(input).parent_path();
    auto normal = fs::absolute(directory).lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal / input.stem();
}

// The command line's run host: the file and names come from the arguments,
// the log goes to stdout.
class CommandLineHost final : public RunHost {
public:
    CommandLineHost(std::string input, fs::path stem, const Corrections& corrections, char separator, bool quiet)
        : input_(std::move(input)), stem_(std::move(stem)), corrections_(corrections), separator_(separator),
          quiet_(quiet)
    {
    }

    std::optional<fs::path> chooseTrackFile() override { return textPath(input_); }
    std::optional<fs::path> chooseDocumentName(std::size_t track) override
    {
        ++documents_;
        auto name = stem_;
        name += "-" + std::to_string(track);
        return name;
    }
    void pointsPastEnd(std::size_t track, unsigned missing) override
    {
        warn(input_ + ": track " + std::to_string(track) + " runs past the end of the file: its last " +
             std::to_string(missing) + (missing == 1 ? " point reads" : " points read") + " as 0,0");
    }
    // Whether the run came upon a track to write.
    bool foundTracks() const { return documents_ > 0; }
    void clearLog() override {}
    void appendLog(std::string_view line) override
    {
        if (!quiet_) cli::write(Stream::Out, std::string(line) + '\n');
    }
    const Corrections& corrections() override { return corrections_; }
    char decimalSeparator() override { return separator_; }

private:
    std::string input_;
    fs::path stem_;
    const Corrections& corrections_;
    char separator_;
    bool quiet_;
    std::size_t documents_ = 0;
};

// The program with its arguments as UTF-8, the program's own name first.
int convertAsAsked(std::vector<std::string> arguments)
{
    // Where the saved corrections are, found once: finding it may try the program's folder.
    const auto settings = settingsFile();
    CLI::App app{"Converts KLD track files (.cld) into KML documents, one document per track.", "kld2kml-cli"};
    app.set_version_flag("--version", std::string("kld2kml-cli ") + KLD2KML_VERSION);
    std::string ns;
    std::string we;
    std::string outputDirectory;
    bool quiet = false;
    std::vector<std::string> inputs;
    app.add_option("--ns", ns, "N,S correction text (default: the saved one, else -0.01)");
    app.add_option("--we", we, "W,E correction text (default: the saved one, else -0.01)");
    app.add_option("-o,--output-dir", outputDirectory, "Folder for the documents (default: each input file's folder)");
    app.add_flag("-q", quiet, "Print no log lines");
    app.add_option("FILE.cld", inputs, "Track files to convert")->required();
    app.footer("The default corrections are the ones the window saved, in config.ini beside the program when it\n"
               "is there or that folder can be written, else in the user's own place ("
#ifdef _WIN32
               "%APPDATA%\\kld2kml\\config.ini"
#else
               "$XDG_CONFIG_HOME/kld2kml/config.ini\nor ~/.config/kld2kml/config.ini"
#endif
               "). This copy reads:\n  " + pathText(settings) + "\nkld2kml-cli never writes it.");

    try {
        // CLI11 takes the words after the program's name, last first.
        std::vector<std::string> words(arguments.rbegin(), arguments.rend() - (arguments.empty() ? 0 : 1));
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        cli::write(Stream::Out, app.help());
        return 0;
    } catch (const CLI::CallForVersion&) {
        cli::write(Stream::Out, app.version() + '\n');
        return 0;
    } catch (const CLI::ParseError& error) {
        cli::write(Stream::Err, "kld2kml-cli: " + std::string(error.what()) + "\n\n" + app.help());
        return kExitUsage;
    }

    // An empty name (an unset shell variable, say) names no file and no folder.
    if (app.count("--output-dir") && outputDirectory.empty()) {
        cli::write(Stream::Err, "kld2kml-cli: the output folder (-o) is an empty name\n");
        return kExitUsage;
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].empty()) continue;
        cli::write(Stream::Err, "kld2kml-cli: track file " + std::to_string(i + 1) + " is an empty name\n");
        return kExitUsage;
    }
    const std::optional<fs::path> directory =
        app.count("--output-dir") ? std::optional<fs::path>(textPath(outputDirectory)) : std::nullopt;

    // One run never overwrites its own output: two inputs with the same
    // document names, as the file system compares names, are refused before
    // anything is written.
    std::vector<fs::path> stems;
    std::map<std::string, std::string> owner;
    for (const auto& input : inputs) {
        auto stem = documentStem(textPath(input), directory);
        if (const auto [it, added] = owner.emplace(fileNameKey(stem), input); !added) {
            cli::write(Stream::Err, "kld2kml-cli: " + it->second + " and " + input + " would both write " +
                                        pathText(stem) + "-N.kml\n");
            return kExitUsage;
        }
        stems.push_back(std::move(stem));
    }

    const char separator = localeDecimalSeparator();
    // The saved corrections are the defaults; the command line never writes them.
    if (const auto state = settingsFileState(settings); state == SettingsFileState::Unreadable)
        warn(pathText(settings) + " cannot be read; the default corrections are used");
    else if (state == SettingsFileState::Undecodable)
        warn(pathText(settings) + " holds no text that can be read; the default corrections are used");
    Corrections corrections = readSettings(settings);
    if (app.count("--ns")) corrections.ns = ns;
    if (app.count("--we")) corrections.we = we;
    const bool convertible = correctionsConvert(corrections, separator);

    // A file that cannot be read or written is reported and the batch goes on
    // with the next, as cp and gzip do.
    // Documents are made on every core; what the user sees is as with one.
    int status = 0;
    DiskDocuments disk;
    TrackWorkers workers;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs.size() > 1 && !quiet) cli::write(Stream::Out, inputs[i] + '\n');
        CommandLineHost host(inputs[i], stems[i], corrections, separator, quiet);
        try {
            runConversion(host, disk, workers);
            if (!host.foundTracks()) warn(inputs[i] + ": the file holds no track");
        } catch (const std::exception& failure) {
            std::fflush(stdout);
            if (!convertible) {
                cli::write(Stream::Err, "kld2kml-cli: " + messageOf(failure) + '\n');
                return kExitFailure;
            }
            cli::write(Stream::Err, "kld2kml-cli: " + inputs[i] + ": " + messageOf(failure) + '\n');
            status = kExitFailure;
        }
    }
    return status;
}

// The program's one boundary: whatever goes wrong ends it with a message and
// status 1, never with an exception of its own.
int runCommandLine(std::vector<std::string> arguments)
{
    cli::prepareStreams();
    try {
        return convertAsAsked(std::move(arguments));
    } catch (const std::exception& failure) {
        std::fflush(stdout);
        cli::write(Stream::Err, "kld2kml-cli: " + messageOf(failure) + '\n');
        return kExitFailure;
    }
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
    return runCommandLine({argv, argv + argc});
}
#endif
