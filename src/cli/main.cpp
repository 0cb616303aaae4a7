// kld2kml-cli: converts KLD track files into KML documents, one per track,
// printing the same log lines the window shows.

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "conversion_run.h"
#include "failure.h"
#include "settings.h"

namespace fs = std::filesystem;
using namespace kld2kml;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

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
    CommandLineHost(fs::path input, fs::path stem, Corrections corrections, char separator, bool quiet)
        : input_(std::move(input)), stem_(std::move(stem)), corrections_(std::move(corrections)),
          separator_(separator), quiet_(quiet)
    {
    }

    std::optional<fs::path> chooseTrackFile() override { return input_; }
    std::optional<fs::path> chooseDocumentName(std::size_t track) override
    {
        auto name = stem_;
        name += "-" + std::to_string(track);
        return name;
    }
    void clearLog() override {}
    void appendLog(std::string_view line) override
    {
        if (!quiet_) std::cout << line << '\n';
    }
    const Corrections& corrections() override { return corrections_; }
    char decimalSeparator() override { return separator_; }

private:
    fs::path input_;
    fs::path stem_;
    Corrections corrections_;
    char separator_;
    bool quiet_;
};

}  // namespace

int main(int argc, char** argv)
{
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

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << '\n';
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "kld2kml-cli: " << error.what() << "\n\n" << app.help();
        return kExitUsage;
    }

    const std::optional<fs::path> directory =
        app.count("--output-dir") ? std::optional<fs::path>(outputDirectory) : std::nullopt;

    // One run never overwrites its own output: two inputs with the same
    // document names are refused before anything is written.
    std::vector<fs::path> stems;
    std::map<fs::path, std::string> owner;
    for (const auto& input : inputs) {
        auto stem = documentStem(input, directory);
        if (const auto [it, added] = owner.emplace(stem, input); !added) {
            std::cerr << "kld2kml-cli: " << it->second << " and " << input << " would both write "
                      << pathText(stem) << "-N.kml\n";
            return kExitUsage;
        }
        stems.push_back(std::move(stem));
    }

    const char separator = localeDecimalSeparator();
    try {
        // The saved corrections are the defaults; the command line never writes them.
        Corrections corrections = readSettings(settingsFile());
        if (app.count("--ns")) corrections.ns = ns;
        if (app.count("--we")) corrections.we = we;
        PointTable table;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (inputs.size() > 1 && !quiet) std::cout << inputs[i] << '\n';
            CommandLineHost host(inputs[i], stems[i], corrections, separator, quiet);
            runConversion(host, table);
        }
    } catch (const std::exception& failure) {
        std::cout.flush();
        std::cerr << "kld2kml-cli: " << failure.what() << '\n';
        return kExitFailure;
    }
    return 0;
}
