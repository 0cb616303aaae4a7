/*
 * Reads kld2kml-cli's command line into a Request. parseRequest builds a CLI11 app whose options
 * write their text into an OptionValues. It first scans the words for an option the app lacks,
 * then lets CLI11 parse them; help and version are printed on standard output and answered with 0.
 * Once parsing succeeds, the options given are moved into the Request, datum, format, colour,
 * width and cleaning text are turned into typed values, and takeDocumentOptions and then
 * takeCleaningOptions refuse bad combinations. The first refusal becomes a usage error on standard
 * error.
 */
#include "cli_options.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

#include "exit_status.h"
#include "file_patterns.h"
#include "formats/document_format.h"
#include "formats/line_style.h"
#include "formats/tile_sources.h"
#include "text/path_text.h"
#include "track/track_cleaning.h"

namespace fs = std::filesystem;

namespace kld2kml::cli {
namespace {

// The one usage line, shared by the help's formatter and by every usage error; an option added in
// describeOptions needs adding here by hand.
constexpr std::string_view kUsage =
    "Usage: kld2kml-cli [--ns TEXT] [--we TEXT] [--datum DATUM] [-o DIR] [-f FORMATS] [--one-file] "
    "[--color COLOR] [--width N] [--palette] [--tiles NAME|URL] [--tiles-datum DATUM] [--open] [--drop-missing] "
    "[--drop-overflow] [--drop-repeats] [--drop-spikes METRES] [--split-gap METRES] [--simplify METRES] "
    "[--max-points N] [--info] [--json] [-q] "
    "FILE.cld [FILE.cld ...]";
constexpr std::string_view kTryHelp = "Try 'kld2kml-cli --help' for more information.";

// The help's usage line is the one a usage error shows.
class HelpFormatter final : public CLI::Formatter {
public:
    // Both arguments are ignored, so the help shows this fixed line rather than one built from the
    // options.
    std::string make_usage(const CLI::App*, std::string) const override { return std::string(kUsage) + '\n'; }
};

// A usage error: what is wrong, the usage line and where to learn more.
int usageError(Console& console, const std::string& text)
{
    // The prefix, the message, the usage line and the hint all go to standard error in a single
    // write.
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
    // An option takes a value when CLI11 expects at least one item for it; a flag expects none.
    const auto takesValue = [](const CLI::Option* option) { return option->get_items_expected_max() > 0; };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Every word after "--" is a file name, so nothing past it is looked at.
        if (word == "--") return std::nullopt;
        // A lone "-" or a word not starting with "-" is a file name or an option's value, never an
        // option.
        if (word.size() < 2 || word[0] != '-') continue;
        if (word[1] == '-') {
            const auto equals = word.find('=');
            // The name is looked up without its value: "--width=3" looks up "--width". With no
            // "=", substr with npos keeps the whole word.
            const auto* option = app.get_option_no_throw(word.substr(0, equals));
            if (!option) return word;
            // In "--width 3" the next word is the value and is skipped; "--width=3" carries its
            // own value, so nothing is skipped.
            if (takesValue(option) && equals == std::string::npos) ++i;
            continue;
        }
        // A run of short options such as "-qo": "-q" is a flag, so the scan goes on; "-o" takes a
        // value, so any letters after it are that value ("-oout") and the scan stops. When "-o" is
        // the last letter, the next word is its value and is skipped.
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

// The options' values as the parser fills them in.
struct OptionValues {
    std::string ns;
    std::string we;
    std::string datum;
    std::string outputDirectory;
    bool quiet = false;
    // Used when -f is not given; formatList reads this text either way.
    std::string formats = "kml";
    bool oneFile = false;
    std::string color;
    std::string width;
    bool palette = false;
    bool info = false;
    bool json = false;
    bool dropMissing = false;
    bool dropOverflow = false;
    bool dropRepeats = false;
    std::string dropSpikes;
    std::string splitGap;
    std::string simplify;
    std::string maxPoints;
    std::string tiles;
    std::string tilesDatum;
    bool open = false;
    std::vector<std::string> inputs;
};

// The options, their help and the help's footer, which names the settings file this copy reads.
void describeOptions(CLI::App& app, OptionValues& values, const fs::path& settings)
{
    // A name that begins with "/" is a path on every system.
    app.allow_windows_style_options(false);
    // Makes help use the fixed usage line, the same one usageError prints.
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", std::string("kld2kml-cli ") + KLD2KML_VERSION);
    // Kept as text; parseRequest passes it on only when the option was given.
    app.add_option("--ns", values.ns, "N,S correction text (default: the saved one, else -0.01)");
    app.add_option("--we", values.we, "W,E correction text (default: the saved one, else -0.01)");
    app.add_option("--datum", values.datum,
                   "Positions in wgs84 (GPS, Google Earth), gcj02 (Amap, Tencent, Google's map of China) or bd09 "
                   "(Baidu), any case; outside mainland China they stay WGS-84 (default: the saved one, else wgs84)")
        ->type_name("DATUM");
    app.add_option("-o,--output-dir", values.outputDirectory,
                   "Folder for the documents, made when missing (default: each input file's folder)")
        ->type_name("DIR");
    // -q has no long name, so unknownOption finds it only as a short letter, possibly in a run
    // such as "-qo".
    app.add_flag("-q", values.quiet, "Print no log lines");
    app.add_option("-f,--format", values.formats,
                   "Document formats, a comma list of kml, kmz, gpx, geojson, csv and html (a map page; default: kml)")
        ->type_name("FORMATS");
    app.add_flag("--one-file", values.oneFile, "All tracks of a file in one document, named after the file");
    app.add_option("--color", values.color,
                   "KML/KMZ/map page line colour: #RRGGBB, #AARRGGBB or a name such as blue")
        ->type_name("COLOR");
    app.add_option("--width", values.width, "KML/KMZ/map page line width in pixels")->type_name("N");
    app.add_flag("--palette", values.palette, "With --one-file, each track its own colour (KML/KMZ/map page)");
    app.add_option("--tiles", values.tiles,
                   "Map page: the map shown first, " + tileSourceNames() +
                       ", or a tile template https://.../{z}/{x}/{y}.png (default: the saved Tiles, else " +
                       std::string(kDefaultTileSource) + ")")
        ->type_name("NAME|URL");
    app.add_option("--tiles-datum", values.tilesDatum,
                   "Map page: the datum of the --tiles template, wgs84 (default) or gcj02 (a map of China)")
        ->type_name("DATUM");
    app.add_flag("--open", values.open,
                 "Open each document written in the desktop's program for it (at most 10 a run)");
    app.add_flag("--drop-missing", values.dropMissing,
                 "Leave out the points whose bytes lie wholly or partly past the end of a cut file (=no: off, over a "
                 "saved one)");
    app.add_flag("--drop-overflow", values.dropOverflow,
                 "Leave out the points a count above 1000 reads past the slot's room (=no: off, over a saved one)");
    app.add_flag("--drop-repeats", values.dropRepeats,
                 "Leave out a point at the same position as the one before it (=no: off, over a saved one)");
    app.add_option("--drop-spikes", values.dropSpikes,
                   "Leave out a point farther than METRES from both its neighbours while they lie within METRES\n"
                   "of each other; one pass, the first and last point never (no: off, over a saved one)")
        ->type_name("METRES");
    app.add_option("--split-gap", values.splitGap,
                   "Split a track where consecutive points lie farther apart than METRES: GPX segments, a\n"
                   "GeoJSON MultiLineString, a KML MultiGeometry, a CSV segment column (no: off, over a saved one)")
        ->type_name("METRES");
    app.add_option("--simplify", values.simplify,
                   "Keep the fewest points found that leave none farther than METRES from the kept line; the\n"
                   "first and last stay (no: off, over a saved one)")
        ->type_name("METRES");
    app.add_option("--max-points", values.maxPoints,
                   "At most N points a track part (N >= 2), by the smallest --simplify tolerance that fits (no: off, "
                   "over a saved one)")
        ->type_name("N");
    app.add_flag("--info", values.info,
                 "Print each track's points, length and bounds, of the positions written (in the datum chosen, "
                 "and with cleaning what each rule leaves); write nothing");
    app.add_flag("--json", values.json, "With --info, print the facts as JSON");
    // Every word no option takes lands here; required() makes CLI11 throw a ParseError when there
    // is none, which parseRequest turns into a usage error.
    app.add_option("FILE.cld", values.inputs, "Track files to convert (put -- before names that begin with -)")
        ->required();
    // The footer names the settings path passed in, through pathText; the preprocessor picks which
    // user-own place is listed.
    app.footer(
        "The default corrections and datum are the ones the window saved, in config.ini beside a portable\n"
        "copy when it is there or that folder can be written, else (and always for an installed copy) in the\n"
        "user's own place ("
#ifdef _WIN32
        "%APPDATA%\\kld2kml\\config.ini"
#else
        "$XDG_CONFIG_HOME/kld2kml/config.ini\nor ~/.config/kld2kml/config.ini"
#endif
        "). This copy reads:\n  " +
        pathText(settings) +
        "\nkld2kml-cli never writes it. Its cleaning keys (DropMissing, DropOverflow, DropRepeats, DropSpikes,\n"
        "SplitGap, Simplify, MaxPoints) are the cleaning options' defaults.\n"
        "Cleaning applies after the conversion and the datum, whatever order the options are given in:\n"
        "the points past the end, the points past the slot's room, repeats, spikes, the split at gaps,\n"
        "then --simplify and --max-points on each part. Distances are geodesic on the WGS-84 ellipsoid;\n"
        "--simplify measures a point's distance from the geodesic between kept points: within 50 km on a\n"
        "gnomonic plane (a point 5 m off within 0.04%), a longer stretch from the plane through its ends\n"
        "and the ellipsoid's normals there (within 1 cm at 250 km).");
}

// The formats named in a comma list, each once, in the list's order; nullopt
// when a name is no format.
std::optional<std::vector<DocumentFormat>> formatList(std::string_view list)
{
    // Example: "gpx,kml,gpx" gives gpx then kml; a list with any name formatNamed does not know
    // gives nullopt.
    std::vector<DocumentFormat> formats;
    for (std::size_t start = 0;;) {
        const auto comma = list.find(',', start);
        // With no comma left, npos as the count takes the rest of the list.
        const auto format = formatNamed(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (!format) return std::nullopt;
        // A repeated format is skipped, and the first place it appeared is kept.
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
    // app.count counts the option's occurrences on the command line, so a value set only by
    // default, such as formats' "kml", is not "given".
    const auto given = [&](const char* option) { return app.count(option) > 0; };
    request.info = values.info;
    request.json = values.json;
    // Checked before the --info branch, so --json without --info is always refused.
    if (values.json && !values.info) return std::string("--json is only for --info");
    if (values.info) {
        // Under --info each writing option is refused, the first given in this order being named.
        // The cleaning options are allowed, since --info reports what each rule leaves.
        for (const char* option : {"--output-dir", "-q", "--format", "--one-file", "--color", "--width", "--palette",
                                   "--tiles", "--tiles-datum", "--open"})
            if (given(option)) return std::string(option) + " cannot go with --info, which writes nothing";
        return std::nullopt;
    }
    const auto formats = formatList(values.formats);
    if (!formats) return "--format: '" + values.formats + "' is not a list of kml, kmz, gpx, geojson, csv and html";
    request.kind.formats = *formats;
    request.oneFile = values.oneFile;
    // True when any listed format draws lines: "-f gpx,kml --color blue" is accepted, while "-f
    // gpx --color blue" is refused below.
    const bool drawsLines = std::any_of(formats->begin(), formats->end(), [](DocumentFormat format) {
        return format == DocumentFormat::kml || format == DocumentFormat::kmz || format == DocumentFormat::html;
    });
    for (const char* option : {"--color", "--width", "--palette"})
        if (given(option) && !drawsLines) return std::string(option) + " is only for the kml, kmz and html formats";
    const bool page = std::find(formats->begin(), formats->end(), DocumentFormat::html) != formats->end();
    for (const char* option : {"--tiles", "--tiles-datum"})
        if (given(option) && !page) return std::string(option) + " is only for the html format";
    // Only the template form of --tiles has a datum, so --tiles-datum on its own is refused.
    if (given("--tiles-datum") && !given("--tiles")) return std::string("--tiles-datum is only for --tiles URL");
    if (given("--tiles")) request.tiles = values.tiles;
    if (given("--tiles-datum")) request.tilesDatum = values.tilesDatum;
    // The message is blamed on --tiles-datum only when that option was given with text and the
    // tiles pass when checked without a datum; otherwise it is blamed on --tiles.
    if (const auto problem = tilesProblem(values.tiles, values.tilesDatum))
        return (given("--tiles-datum") && values.tilesDatum.size() && !tilesProblem(values.tiles, "")
                    ? "--tiles-datum: "
                    : "--tiles: ") +
               *problem;
    request.open = values.open;
    if (given("--color")) {
        // kmlColor gives nullopt for text it cannot read, which is refused just below.
        request.kind.style.color = kmlColor(values.color);
        if (!request.kind.style.color)
            return "--color: '" + values.color + "' is not a colour (#RRGGBB, #AARRGGBB or a colour's name)";
    }
    if (given("--width")) {
        // The width is stored first, and the digit-count check comes before the range check, so a
        // width with too many digits gets that message, not the range one.
        request.kind.style.width = lineWidthText(values.width);
        if (widthHasTooManyDigits(values.width))
            return "--width: '" + values.width + "' has more digits than the " + std::to_string(kWidthDigits) +
                   " significant ones a width keeps";
        if (!request.kind.style.width)
            return "--width: '" + values.width +
                   "' is not a line width in pixels: it must be a number above 0 and at most 100";
    }
    // The palette checks come after the style options are taken, so a bad --color or --width is
    // reported before them.
    if (values.palette && !values.oneFile) return std::string("--palette is only for --one-file");
    if (values.palette && given("--color")) return std::string("--palette and --color cannot go together");
    request.kind.palette = values.palette;
    return std::nullopt;
}

// The cleaning options given, checked and taken into the request; what is
// wrong when one cannot serve. Every one of them takes "no", which turns
// its saved rule off.
std::optional<std::string> takeCleaningOptions(const CLI::App& app, const OptionValues& values, Request& request)
{
    const auto given = [&](const char* option) { return app.count(option) > 0; };
    auto& cleaning = request.cleaning;
    // A flag is stored only when given, true or false, so one not given stays nullopt and the
    // saved rule applies.
    if (given("--drop-missing")) cleaning.dropMissing = values.dropMissing;
    if (given("--drop-overflow")) cleaning.dropOverflow = values.dropOverflow;
    if (given("--drop-repeats")) cleaning.dropRepeats = values.dropRepeats;
    // Three outcomes: not given leaves the rule nullopt; "no" stores an inner nullopt, turning the
    // rule off; any other text must be a distance metresOfText accepts, else it is refused.
    const auto metres = [&](const char* option, const std::string& text,
                            std::optional<std::optional<double>>& rule) -> std::optional<std::string> {
        if (!given(option)) return std::nullopt;
        if (text == "no") {
            rule.emplace(std::nullopt);
            return std::nullopt;
        }
        const auto value = metresOfText(text);
        if (!value) return std::string(option) + ": '" + text + "' is not a distance in metres, a number above 0";
        rule = value;
        return std::nullopt;
    };
    // All three calls run while the list is built, before any result is checked, so every valid
    // distance is stored; the first refusal in this order is returned.
    for (const auto& refused : {metres("--drop-spikes", values.dropSpikes, cleaning.dropSpikes),
                                metres("--split-gap", values.splitGap, cleaning.splitGap),
                                metres("--simplify", values.simplify, cleaning.simplify)})
        if (refused) return refused;
    // Same pattern for the point limit, read by pointLimitOfText, with its own message.
    if (given("--max-points")) {
        if (values.maxPoints == "no") {
            cleaning.maxPoints.emplace(std::nullopt);
        } else {
            const auto points = pointLimitOfText(values.maxPoints);
            if (!points) return "--max-points: '" + values.maxPoints + "' is not a whole number of points, at least 2";
            cleaning.maxPoints = points;
        }
    }
    return std::nullopt;
}

}  // namespace

// Lists kDatums in order: for three datums, "wgs84, gcj02 or bd09"; for two, "A or B"; for one,
// just its name.
std::string datumChoices()
{
    std::string list;
    for (std::size_t i = 0; i < kDatums.size(); ++i)
        (list += i == 0 ? "" : i + 1 == kDatums.size() ? " or " : ", ") += datumName(kDatums[i]);
    return list;
}

// The program's own name first, then the words the user gave.
Parsed parseRequest(Console& console, const std::vector<std::string>& arguments, const fs::path& settings)
{
    // The description and the program name shown by help.
    CLI::App app{
        "Converts KLD track files (.cld) into KML (or GPX, GeoJSON, KMZ, CSV, map page) documents, one\n"
        "document per track.",
        "kld2kml-cli"};
    OptionValues values;
    describeOptions(app, values, settings);
    // CLI11 takes the words after the program's name, last first.
    const std::vector<std::string> words(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    // Checked on the words in the user's order, before CLI11 parses them, so an unknown option
    // gets this message, which includes the hint about "--".
    if (const auto unknown = unknownOption(app, words))
        return usageError(console, "unknown option " + *unknown + " (put -- before file names that begin with -)");
    // CLI11 signals help and version as exceptions; each is answered on standard output with exit
    // status 0. Any other parse error is a usage error.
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
    // Moves the text out of values and gives nullopt when the option was not on the command line,
    // so a default is never passed on as asked for.
    const auto given = [&](const char* option, std::string& value) {
        return app.count(option) ? std::optional<std::string>(std::move(value)) : std::nullopt;
    };
    Request request;
    request.ns = given("--ns", values.ns);
    request.we = given("--we", values.we);
    // The datum is only checked when given; the saved datum is read later, when the request is
    // run.
    if (app.count("--datum")) {
        request.datum = datumNamed(values.datum);
        if (!request.datum)
            return usageError(console, "--datum: '" + values.datum + "' is not a datum: " + datumChoices());
    }
    request.outputDirectory = given("--output-dir", values.outputDirectory);
    request.quiet = values.quiet;
    // Document options are checked before cleaning options, and the first refusal of either ends
    // the parse.
    if (const auto refused = takeDocumentOptions(app, values, request)) return usageError(console, *refused);
    if (const auto refused = takeCleaningOptions(app, values, request)) return usageError(console, *refused);
    // Wildcards are expanded last, only once every option has passed.
    request.inputs = expandWildcards(values.inputs);
    return request;
}

}  // namespace kld2kml::cli
