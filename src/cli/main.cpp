// kld2kml-cli: converts KLD track files into KML documents, one per track,
// printing the same log lines the window shows.

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <windows.h>

#include "own_console.h"
#endif

#include "console.h"
#include "run/conversion_run.h"
#include "coords/decimal_separator.h"
#include "formats/document_format.h"
#include "run/file_facts.h"
#include "text/json_text.h"
#include "formats/line_style.h"
#include "coords/number_text.h"
#include "failure.h"
#include "files/file_names.h"
#include "file_patterns.h"
#include "output_folder.h"
#include "settings/settings.h"
#include "run/track_workers.h"

namespace fs = std::filesystem;
using namespace kld2kml;
using cli::Console;
using cli::Stream;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: kld2kml-cli [--ns TEXT] [--we TEXT] [-o DIR] [-f FORMATS] [--one-file] "
    "[--info] [-q] FILE.cld [FILE.cld ...]";
constexpr std::string_view kTryHelp = "Try 'kld2kml-cli --help' for more information.";

// The help's usage line is the one a usage error shows.
class HelpFormatter final : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override { return std::string(kUsage) + '\n'; }
};

// Something the user should know that changes neither the documents nor the exit status.
void warn(Console& console, const std::string& text)
{
    console.write(Stream::Err, "kld2kml-cli: warning: " + text + '\n');
}

// A usage error: what is wrong, the usage line and where to learn more.
int usageError(Console& console, const std::string& text)
{
    console.write(Stream::Err,
                  "kld2kml-cli: " + text + '\n' + std::string(kUsage) + '\n' + std::string(kTryHelp) + '\n');
    return kExitUsage;
}

// The first word before "--" that reads as an option the program does not
// have, in the way the parser reads the words: a long option up to its "=",
// short options run together up to one that takes a value; the word after
// an option that takes a value is that value. nullopt when there is none.
std::optional<std::string> unknownOption(const CLI::App& app, const std::vector<std::string>& words)
{
    const auto takesValue = [](const CLI::Option* option) { return option->get_items_expected_max() > 0; };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") return std::nullopt;
        if (word.size() < 2 || word[0] != '-') continue;
        if (word[1] == '-') {
            const auto equals = word.find('=');
            const auto* option = app.get_option_no_throw(word.substr(0, equals));
            if (!option) return word;
            if (takesValue(option) && equals == std::string::npos) ++i;
            continue;
        }
        for (std::size_t letter = 1; letter < word.size(); ++letter) {
            const auto* option = app.get_option_no_throw(std::string{'-', word[letter]});
            if (!option) return word;
            if (!takesValue(option)) continue;
            if (letter + 1 == word.size()) ++i;
            break;
        }
    }
    return std::nullopt;
}

// A folder as the documents' names carry it: absolute and normal, with no closing separator.
fs::path normalFolder(const fs::path& folder)
{
    auto normal = fs::absolute(folder).lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

// Where the documents of one input file go: DIR/STEM-k, DIR the output folder
// (normal) or else the input file's own.
fs::path documentStem(const fs::path& input, const std::optional<fs::path>& outputFolder)
{
    return (outputFolder ? *outputFolder : normalFolder(fs::absolute(input).parent_path())) / input.stem();
}

// Track numbers as a reader takes them in: "3", "3 and 5", "2, 5-9 and 12".
std::string trackList(const std::vector<std::size_t>& tracks)
{
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < tracks.size();) {
        std::size_t last = i;
        while (last + 1 < tracks.size() && tracks[last + 1] == tracks[last] + 1) ++last;
        if (last - i >= 2) {
            parts.push_back(std::to_string(tracks[i]) + "-" + std::to_string(tracks[last]));
            i = last + 1;
        } else {
            parts.push_back(std::to_string(tracks[i++]));
        }
    }
    std::string list;
    for (std::size_t i = 0; i < parts.size(); ++i)
        list += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return list;
}

// The command line's run host: the file and names come from the arguments,
// the log goes to stdout.
class CommandLineHost final : public RunHost {
public:
    CommandLineHost(Console& console, std::string input, fs::path stem, const DocumentChoice& kind,
                    const Corrections& corrections, char separator, bool quiet)
        : console_(console), input_(std::move(input)), stem_(std::move(stem)), kind_(kind), corrections_(corrections),
          separator_(separator), quiet_(quiet)
    {
    }

    std::optional<fs::path> chooseTrackFile() override { return textPath(input_); }
    std::optional<DocumentChoice> chooseDocumentName(std::size_t track) override
    {
        ++documents_;
        auto choice = kind_;
        choice.name = trackDocumentName(stem_, track);
        return choice;
    }
    std::optional<DocumentChoice> chooseFileDocumentName() override
    {
        ++documents_;
        auto choice = kind_;
        choice.name = stem_;
        return choice;
    }
    void pointsPastEnd(std::size_t track, unsigned missing) override
    {
        tracksPastEnd_.push_back(track);
        pointsPastEnd_ += missing;
    }
    // Whether the run came upon a track to write.
    bool foundTracks() const { return documents_ > 0; }
    // The one warning for the tracks that run past the end of the file; empty when none does.
    std::string pastEndWarning() const
    {
        if (tracksPastEnd_.empty()) return {};
        const std::string points = std::to_string(pointsPastEnd_);
        if (tracksPastEnd_.size() == 1)
            return input_ + ": track " + trackList(tracksPastEnd_) + " runs past the end of the file: its last " +
                   points + (pointsPastEnd_ == 1 ? " point reads" : " points read") + " as 0,0";
        return input_ + ": tracks " + trackList(tracksPastEnd_) + " run past the end of the file: " + points +
               " points in all read as 0,0";
    }
    void clearLog() override {}
    void appendLog(std::string_view line) override
    {
        if (!quiet_) console_.write(Stream::Out, std::string(line) + '\n');
    }
    const Corrections& corrections() override { return corrections_; }
    char decimalSeparator() override { return separator_; }

private:
    Console& console_;
    std::string input_;
    fs::path stem_;
    const DocumentChoice& kind_;  // the formats and style of every document; its name aside
    const Corrections& corrections_;
    char separator_;
    bool quiet_;
    std::size_t documents_ = 0;
    std::vector<std::size_t> tracksPastEnd_;
    std::uint64_t pointsPastEnd_ = 0;
};

// What the user asked for: an option not given is nullopt.
struct Request {
    std::optional<std::string> ns;
    std::optional<std::string> we;
    std::optional<std::string> outputDirectory;
    bool quiet = false;
    DocumentChoice kind{fs::path()};  // the formats, style and palette of the documents
    bool oneFile = false;             // all of a file's tracks in one document
    bool info = false;                // the tracks' facts printed, nothing written
    bool json = false;                // the facts as JSON
    std::vector<std::string> inputs;  // wildcards expanded
};

// What parsing the words came to: the request, or the exit status when the
// words were answered (help, version) or refused.
using Parsed = std::variant<Request, int>;

// The options' values as the parser fills them in.
struct OptionValues {
    std::string ns;
    std::string we;
    std::string outputDirectory;
    bool quiet = false;
    std::string formats = "kml";
    bool oneFile = false;
    std::string color;
    std::string width;
    bool palette = false;
    bool info = false;
    bool json = false;
    std::vector<std::string> inputs;
};

// The options, their help and the help's footer, which names the settings file this copy reads.
void describeOptions(CLI::App& app, OptionValues& values, const fs::path& settings)
{
    // A name that begins with "/" is a path on every system.
    app.allow_windows_style_options(false);
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", std::string("kld2kml-cli ") + KLD2KML_VERSION);
    app.add_option("--ns", values.ns, "N,S correction text (default: the saved one, else -0.01)");
    app.add_option("--we", values.we, "W,E correction text (default: the saved one, else -0.01)");
    app.add_option("-o,--output-dir", values.outputDirectory,
                   "Folder for the documents, made when missing (default: each input file's folder)")
        ->type_name("DIR");
    app.add_flag("-q", values.quiet, "Print no log lines");
    app.add_option("-f,--format", values.formats,
                   "Document formats, a comma list of kml, kmz, gpx, geojson and csv (default: kml)")
        ->type_name("FORMATS");
    app.add_flag("--one-file", values.oneFile, "All tracks of a file in one document, named after the file");
    app.add_option("--color", values.color, "KML/KMZ line colour: #RRGGBB, #AARRGGBB or a name such as blue")
        ->type_name("COLOR");
    app.add_option("--width", values.width, "KML/KMZ line width in pixels")->type_name("N");
    app.add_flag("--palette", values.palette, "With --one-file, each track its own colour (KML/KMZ)");
    app.add_flag("--info", values.info, "Print each track's points, length and bounds; write nothing");
    app.add_flag("--json", values.json, "With --info, print the facts as JSON");
    app.add_option("FILE.cld", values.inputs, "Track files to convert (put -- before names that begin with -)")
        ->required();
    app.footer(
        "The default corrections are the ones the window saved, in config.ini beside a portable copy when\n"
        "it is there or that folder can be written, else (and always for an installed copy) in the user's\n"
        "own place ("
#ifdef _WIN32
        "%APPDATA%\\kld2kml\\config.ini"
#else
        "$XDG_CONFIG_HOME/kld2kml/config.ini\nor ~/.config/kld2kml/config.ini"
#endif
        "). This copy reads:\n  " +
        pathText(settings) + "\nkld2kml-cli never writes it.");
}

// The formats named in a comma list, each once, in the list's order; nullopt
// when a name is no format.
std::optional<std::vector<DocumentFormat>> formatList(std::string_view list)
{
    std::vector<DocumentFormat> formats;
    for (std::size_t start = 0;;) {
        const auto comma = list.find(',', start);
        const auto format = formatNamed(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (!format) return std::nullopt;
        if (std::find(formats.begin(), formats.end(), *format) == formats.end()) formats.push_back(*format);
        if (comma == std::string_view::npos) return formats;
        start = comma + 1;
    }
}

// The options that say how documents are written, checked and taken into the
// request; what is wrong when one cannot serve. An option that what was asked
// for would not use is refused, never ignored.
std::optional<std::string> takeDocumentOptions(const CLI::App& app, const OptionValues& values, Request& request)
{
    const auto given = [&](const char* option) { return app.count(option) > 0; };
    request.info = values.info;
    request.json = values.json;
    if (values.json && !values.info) return std::string("--json is only for --info");
    if (values.info) {
        for (const char* option : {"--output-dir", "-q", "--format", "--one-file", "--color", "--width", "--palette"})
            if (given(option)) return std::string(option) + " cannot go with --info, which writes nothing";
        return std::nullopt;
    }
    const auto formats = formatList(values.formats);
    if (!formats) return "--format: '" + values.formats + "' is not a list of kml, kmz, gpx, geojson and csv";
    request.kind.formats = *formats;
    request.oneFile = values.oneFile;
    const bool drawsLines = std::any_of(formats->begin(), formats->end(), [](DocumentFormat format) {
        return format == DocumentFormat::kml || format == DocumentFormat::kmz;
    });
    for (const char* option : {"--color", "--width", "--palette"})
        if (given(option) && !drawsLines) return std::string(option) + " is only for the kml and kmz formats";
    if (given("--color")) {
        request.kind.style.color = kmlColor(values.color);
        if (!request.kind.style.color)
            return "--color: '" + values.color + "' is not a colour (#RRGGBB, #AARRGGBB or a colour's name)";
    }
    if (given("--width")) {
        request.kind.style.width = lineWidthText(values.width);
        if (!request.kind.style.width) return "--width: '" + values.width + "' is not a line width in pixels";
    }
    if (values.palette && !values.oneFile) return std::string("--palette is only for --one-file");
    if (values.palette && given("--color")) return std::string("--palette and --color cannot go together");
    request.kind.palette = values.palette;
    return std::nullopt;
}

// The program's own name first, then the words the user gave.
Parsed parseRequest(Console& console, const std::vector<std::string>& arguments, const fs::path& settings)
{
    CLI::App app{
        "Converts KLD track files (.cld) into KML (or GPX, GeoJSON, KMZ, CSV) documents, one document per\n"
        "track.",
        "kld2kml-cli"};
    OptionValues values;
    describeOptions(app, values, settings);
    // CLI11 takes the words after the program's name, last first.
    const std::vector<std::string> words(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    if (const auto unknown = unknownOption(app, words))
        return usageError(console, "unknown option " + *unknown + " (put -- before file names that begin with -)");
    try {
        app.parse(std::vector<std::string>(words.rbegin(), words.rend()));
    } catch (const CLI::CallForHelp&) {
        console.write(Stream::Out, app.help());
        return 0;
    } catch (const CLI::CallForVersion&) {
        console.write(Stream::Out, app.version() + '\n');
        return 0;
    } catch (const CLI::ParseError& error) {
        return usageError(console, error.what());
    }
    const auto given = [&](const char* option, std::string& value) {
        return app.count(option) ? std::optional<std::string>(std::move(value)) : std::nullopt;
    };
    Request request;
    request.ns = given("--ns", values.ns);
    request.we = given("--we", values.we);
    request.outputDirectory = given("--output-dir", values.outputDirectory);
    request.quiet = values.quiet;
    if (const auto refused = takeDocumentOptions(app, values, request)) return usageError(console, *refused);
    request.inputs = cli::expandWildcards(values.inputs);
    return request;
}

// Where the documents go: the output folder (normal) if one is given, and
// each input file's document stem.
struct DocumentPlan {
    std::optional<fs::path> directory;
    std::vector<fs::path> stems;
};

// The names checked before anything is read or written; nullopt, said why,
// for names that cannot serve.
std::optional<DocumentPlan> planDocuments(Console& console, const Request& request)
{
    // An empty name (an unset shell variable, say) names no file and no folder.
    if (request.outputDirectory && request.outputDirectory->empty()) {
        console.write(Stream::Err, "kld2kml-cli: the output folder (-o) is an empty name\n");
        return std::nullopt;
    }
    for (std::size_t i = 0; i < request.inputs.size(); ++i) {
        if (!request.inputs[i].empty()) continue;
        console.write(Stream::Err, "kld2kml-cli: track file " + std::to_string(i + 1) + " is an empty name\n");
        return std::nullopt;
    }
    DocumentPlan plan;
    if (request.outputDirectory) plan.directory = normalFolder(textPath(*request.outputDirectory));
    if (plan.directory && cli::folderState(*plan.directory) == cli::FolderState::Other) {
        console.write(Stream::Err, "kld2kml-cli: the output folder (-o) " + *request.outputDirectory +
                                       " exists and is not a folder\n");
        return std::nullopt;
    }

    // One run never overwrites its own output: two inputs with the same
    // document names, as the file system resolves their folders and compares
    // names, are refused before anything is written.
    std::map<std::string, std::string> owner;
    for (const auto& input : request.inputs) {
        auto stem = documentStem(textPath(input), plan.directory);
        if (const auto [it, added] = owner.emplace(sameFileKey(stem), input); !added) {
            console.write(Stream::Err, "kld2kml-cli: " + it->second + " and " + input + " would both write " +
                                           pathText(stem) + (request.oneFile ? "" : "-N") +
                                           std::string(formatExtension(request.kind.formats.front())) + "\n");
            return std::nullopt;
        }
        plan.stems.push_back(std::move(stem));
    }
    return plan;
}

// The saved corrections are the defaults, each replaced by the one given; the
// command line never writes them.
Corrections correctionsAsked(Console& console, const Request& request, const fs::path& settings)
{
    if (const auto state = settingsFileState(settings); state == SettingsFileState::Unreadable)
        warn(console, pathText(settings) + " cannot be read; the default corrections are used");
    else if (state == SettingsFileState::Undecodable)
        warn(console, pathText(settings) + " holds no text that can be read; the default corrections are used");
    Corrections corrections = readSettings(settings);
    if (request.ns) corrections.ns = *request.ns;
    if (request.we) corrections.we = *request.we;
    return corrections;
}

// A correction that is no number would fail every file alike: both texts
// are worked out before any file is opened, each as a run works it out for
// every track, and each one that fails is told with where it came from. A
// text not given was read from the settings file (the default is a number).
bool correctionsConvert(Console& console, const Request& request, const Corrections& corrections,
                        const fs::path& settings, char separator)
{
    bool convertible = true;
    const std::pair<const std::string&, std::string> texts[] = {
        {corrections.ns, request.ns ? "--ns" : pathText(settings) + ": key N,S"},
        {corrections.we, request.we ? "--we" : pathText(settings) + ": key W,E"},
    };
    for (const auto& [text, source] : texts) {
        try {
            correctionDegrees(text, separator);
        } catch (const Failure& failure) {
            console.write(Stream::Err, "kld2kml-cli: " + source + ": " + messageOf(failure) + '\n');
            convertible = false;
        }
    }
    return convertible;
}

// Converts the files in turn. A file that cannot be read or written is
// reported and the batch goes on with the next, as cp and gzip do.
// Documents are made on every core; what the user sees is as with one.
int convertFiles(Console& console, const Request& request, const DocumentPlan& plan, const Corrections& corrections,
                 char separator)
{
    int status = 0;
    DiskDocuments disk;
    TrackWorkers workers;
    const auto& inputs = request.inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs.size() > 1 && !request.quiet) console.write(Stream::Out, inputs[i] + '\n');
        CommandLineHost host(console, inputs[i], plan.stems[i], request.kind, corrections, separator, request.quiet);
        std::string failure;
        try {
            if (request.oneFile)
                runConversionToOneDocument(host, disk);
            else
                runConversion(host, disk, workers);
        } catch (const std::exception& error) {
            failure = messageOf(error);
        }
        console.flush(Stream::Out);
        if (const auto pastEnd = host.pastEndWarning(); !pastEnd.empty()) warn(console, pastEnd);
        if (!failure.empty()) {
            console.write(Stream::Err, "kld2kml-cli: " + inputs[i] + ": " + failure + '\n');
            status = kExitFailure;
        } else if (!host.foundTracks()) {
            warn(console, inputs[i] + ": the file holds no track");
        }
    }
    return status;
}

// The facts of one file's tracks as lines: one per track, then the file's total.
std::string factLines(const std::string& input, const FileFacts& file)
{
    std::string lines;
    for (const auto& [number, facts] : file.tracks) {
        lines += input + ": track " + std::to_string(number) + ": " + std::to_string(facts.points) +
                 (facts.points == 1 ? " point, " : " points, ") + metresText(facts.metres) + " m";
        if (const auto& box = facts.bounds)
            lines += ", latitude " + numberText(box->minLatitude) + " to " + numberText(box->maxLatitude) +
                     ", longitude " + numberText(box->minLongitude) + " to " + numberText(box->maxLongitude);
        lines += '\n';
    }
    const std::size_t tracks = file.tracks.size();
    const auto& total = file.total;
    return lines + input + ": " + std::to_string(tracks) + (tracks == 1 ? " track, " : " tracks, ") +
           std::to_string(total.points) + (total.points == 1 ? " point, " : " points, ") + metresText(total.metres) +
           " m in all\n";
}

// The facts of one file's tracks as a JSON object.
std::string factObject(const std::string& input, const FileFacts& file)
{
    std::string object = "{\"file\":" + jsonString(input) + ",\"tracks\":[";
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        const auto& [number, facts] = file.tracks[i];
        object += (i ? ",{" : "{") + std::string("\"track\":") + std::to_string(number) +
                  ",\"points\":" + std::to_string(facts.points) + ",\"length_m\":" + metresText(facts.metres);
        if (const auto& box = facts.bounds)
            object += ",\"bounds\":{\"min_lat\":" + numberText(box->minLatitude) +
                      ",\"min_lon\":" + numberText(box->minLongitude) + ",\"max_lat\":" + numberText(box->maxLatitude) +
                      ",\"max_lon\":" + numberText(box->maxLongitude) + "}";
        object += "}";
    }
    return object + "],\"points\":" + std::to_string(file.total.points) +
           ",\"length_m\":" + metresText(file.total.metres) + "}";
}

// Prints the facts of each file's tracks, writing nothing. A file that cannot
// be read is reported and the next one follows, as in a conversion.
int printFacts(Console& console, const Request& request, const Corrections& corrections, char separator)
{
    int status = 0;
    std::string objects;
    for (const auto& input : request.inputs) {
        try {
            const auto facts = fileFacts(FileImage::load(textPath(input)), corrections, separator);
            if (request.json)
                objects += (objects.empty() ? "" : ",") + factObject(input, facts);
            else
                console.write(Stream::Out, factLines(input, facts));
        } catch (const std::exception& error) {
            console.flush(Stream::Out);
            console.write(Stream::Err, "kld2kml-cli: " + input + ": " + messageOf(error) + '\n');
            status = kExitFailure;
        }
    }
    if (request.json) console.write(Stream::Out, "[" + objects + "]\n");
    return status;
}

// The program with its arguments as UTF-8, the program's own name first.
int convertAsAsked(Console& console, const std::vector<std::string>& arguments)
{
    // Where the saved corrections are, found once: finding it may try the program's folder.
    const auto settings = settingsFile();
    const Parsed parsed = parseRequest(console, arguments, settings);
    if (const int* answered = std::get_if<int>(&parsed)) return *answered;
    const Request& request = std::get<Request>(parsed);
    // The facts of the tracks need no document names.
    const auto plan = request.info ? std::optional<DocumentPlan>(DocumentPlan{}) : planDocuments(console, request);
    if (!plan) return kExitUsage;

    const char separator = decimalSeparatorOf(userDecimalSeparatorText());
    const Corrections corrections = correctionsAsked(console, request, settings);
    if (!correctionsConvert(console, request, corrections, settings, separator)) return kExitFailure;

    if (request.info) return printFacts(console, request, corrections, separator);

    // The output folder is made as the run starts, with its parents.
    if (plan->directory) {
        if (const auto error = cli::makeFolders(*plan->directory))
            throw Failure("the output folder (-o) " + *request.outputDirectory + " cannot be made", reasonOf(error));
    }
    return convertFiles(console, request, *plan, corrections, separator);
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
        status = kExitFailure;
    }
    if (const auto failure = console.outputFailure(); !failure.empty()) {
        console.write(Stream::Err, "kld2kml-cli: write error: " + failure + '\n');
        if (status == 0) status = kExitFailure;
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
    return runCommandLine({argv, argv + argc});
}
#endif
