#include "cli_run.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coords/correction_text.h"
#include "coords/decimal_separator.h"
#include "exit_status.h"
#include "failure.h"
#include "files/document_opener.h"
#include "files/document_writer.h"
#include "files/file_names.h"
#include "formats/document_format.h"
#include "file_warnings.h"
#include "info_output.h"
#include "output_folder.h"
#include "run/conversion_run.h"
#include "run/track_workers.h"
#include "settings/saved_cleaning.h"
#include "settings/settings.h"
#include "settings/tile_settings.h"
#include "text/path_text.h"

namespace fs = std::filesystem;

namespace kld2kml::cli {
namespace {

// The most documents one run opens: a file of many tracks opens no tab for each.
constexpr std::size_t kMostDocumentsOpened = 10;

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

// The command line's run host: the file and names come from the arguments,
// the log goes to stdout.
class CommandLineHost final : public RunHost {
public:
    CommandLineHost(Console& console, std::string input, fs::path stem, const DocumentChoice& kind,
                    const Corrections& corrections, char separator, Datum datum, bool quiet,
                    const TrackCleaning& cleaning)
        : console_(console), input_(std::move(input)), stem_(std::move(stem)), kind_(kind), corrections_(corrections),
          separator_(separator), datum_(datum), quiet_(quiet), cleaning_(cleaning)
    {
        notes_.pointsPastEndLeftOut = cleaning.dropMissing;
    }
    TrackCleaning cleaning() override { return cleaning_; }
    // A track left with no point is a track found all the same, whether or not its name was asked.
    void trackLeftEmpty(std::size_t track) override
    {
        notes_.tracksLeftEmpty.push_back(track);
        ++documents_;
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
        notes_.tracksRunningPastEnd.push_back(track);
        notes_.pointsPastEnd += missing;
    }
    void tracksPastEnd(const TrackRange& past) override { notes_.tracksPastEnd = past; }
    void pointsOutsideChina(std::size_t, unsigned points) override { notes_.pointsOutsideChina += points; }
    // What the run came upon; whether it found a track to write is known once it ends.
    FileNotes notes() const
    {
        auto notes = notes_;
        notes.holdsTracks = documents_ > 0;
        return notes;
    }
    // A document whose text cannot be formed is told as a file that fails
    // is, and the run goes on with the file's other documents and tracks.
    void documentNotFormed(const Failure& failure) override
    {
        console_.flush(Stream::Out);
        console_.write(Stream::Err, "kld2kml-cli: " + input_ + ": " + messageOf(failure) + '\n');
        notFormed_ = true;
    }
    // Whether a document of the file could not be formed.
    bool leftDocumentsOut() const { return notFormed_; }
    void clearLog() override {}
    void appendLog(std::string_view line) override
    {
        if (!quiet_) console_.write(Stream::Out, std::string(line) + '\n');
    }
    const Corrections& corrections() override { return corrections_; }
    char decimalSeparator() override { return separator_; }
    Datum datum() override { return datum_; }

private:
    Console& console_;
    std::string input_;
    fs::path stem_;
    const DocumentChoice& kind_;  // the formats and style of every document; its name aside
    const Corrections& corrections_;
    char separator_;
    Datum datum_;
    bool quiet_;
    const TrackCleaning& cleaning_;
    std::size_t documents_ = 0;
    FileNotes notes_;
    bool notFormed_ = false;
};

// The track number N of a document name STEM-N plus the format's extension
// that `file`'s last name could be, as trackDocumentName writes N: 1 or more,
// no leading zero, no more than a track count can reach; with the stem's
// last name. Nothing when it could be no such name.
struct TrackDocumentName {
    fs::path stemName;
    std::size_t track;
};
std::optional<TrackDocumentName> trackDocumentNameOf(const fs::path& file, DocumentFormat format)
{
    const std::u8string name = file.filename().u8string();
    const std::size_t extension = formatExtension(format).size();
    if (name.size() <= extension) return std::nullopt;
    const std::u8string body = name.substr(0, name.size() - extension);
    std::size_t digits = body.size();
    while (digits > 0 && body[digits - 1] >= u8'0' && body[digits - 1] <= u8'9') --digits;
    if (digits == body.size() || digits == 0 || body[digits - 1] != u8'-' || body[digits] == u8'0') return std::nullopt;
    std::uint64_t track = 0;
    for (std::size_t i = digits; i < body.size(); ++i) {
        track = track * 10 + static_cast<unsigned>(body[i] - u8'0');
        if (track > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    }
    return TrackDocumentName{fs::path(body.substr(0, digits - 1)), static_cast<std::size_t>(track)};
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
    if (plan.directory && folderState(*plan.directory) == FolderState::Other) {
        console.write(Stream::Err, "kld2kml-cli: the output folder (-o) " + *request.outputDirectory +
                                       " exists and is not a folder\n");
        return std::nullopt;
    }

    // One run never overwrites its own output: two inputs with the same
    // document names, as the file system resolves their folders and compares
    // names, are refused before anything is written.
    std::map<std::string, std::size_t> owner;  // an input by its stem's key
    for (const auto& input : request.inputs) {
        auto stem = documentStem(textPath(input), plan.directory);
        if (const auto [it, added] = owner.emplace(sameFileKey(stem), plan.stems.size()); !added) {
            console.write(Stream::Err, "kld2kml-cli: " + request.inputs[it->second] + " and " + input +
                                           " would both write " + pathText(stem) + (request.oneFile ? "" : "-N") +
                                           std::string(formatExtension(request.kind.formats.front())) + "\n");
            return std::nullopt;
        }
        plan.stems.push_back(std::move(stem));
    }

    // Nor over its own inputs: a document whose file is an input's, as the
    // file system resolves the folders and compares names, is refused before
    // anything is written. With a document per track, any track number the
    // input's name could carry counts, for the tracks are not read yet.
    const auto refuseOver = [&](const std::string& writer, const fs::path& document, const std::string& input) {
        console.write(Stream::Err, "kld2kml-cli: " + writer + " would write " + pathText(document) +
                                       " over the track file " + input + "\n");
    };
    if (request.oneFile) {
        std::map<std::string, const std::string*> inputs;
        for (const auto& input : request.inputs) inputs.emplace(sameFileKey(fs::absolute(textPath(input))), &input);
        for (std::size_t i = 0; i < plan.stems.size(); ++i) {
            for (const auto format : request.kind.formats) {
                const auto document = documentFileName(plan.stems[i], format);
                if (const auto over = inputs.find(sameFileKey(document)); over != inputs.end()) {
                    refuseOver(request.inputs[i], document, *over->second);
                    return std::nullopt;
                }
            }
        }
    } else {
        // The document an input could be is STEM-N in its own folder, STEM an input's stem.
        for (const auto& input : request.inputs) {
            const fs::path file = fs::absolute(textPath(input));
            const std::string key = sameFileKey(file);
            for (const auto format : request.kind.formats) {
                const auto name = trackDocumentNameOf(file, format);
                if (!name) continue;
                const auto writer = owner.find(sameFileKey(file.parent_path() / name->stemName));
                if (writer == owner.end()) continue;
                const auto document =
                    documentFileName(trackDocumentName(plan.stems[writer->second], name->track), format);
                if (sameFileKey(document) != key) continue;
                refuseOver(request.inputs[writer->second], document, input);
                return std::nullopt;
            }
        }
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
// reported and the batch goes on with the next, as cp and gzip do; so is a
// document whose text cannot be formed, and the file goes on with its others.
// Documents are made on every core; what the user sees is as with one.
int convertFiles(Console& console, const Request& request, const DocumentPlan& plan, const Corrections& corrections,
                 char separator, Datum datum, const TrackCleaning& cleaning)
{
    int status = 0;
    DiskDocuments disk;
    // With --open, each document is opened in the desktop's program as it is committed, the first few of a run.
    DesktopOpener desktop;
    OpeningDocuments opening(disk, desktop, kMostDocumentsOpened, [](const fs::path&) { return true; });
    DocumentWriter& documents = request.open ? static_cast<DocumentWriter&>(opening) : disk;
    TrackWorkers workers;
    const auto& inputs = request.inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs.size() > 1 && !request.quiet) console.write(Stream::Out, inputs[i] + '\n');
        CommandLineHost host(console, inputs[i], plan.stems[i], request.kind, corrections, separator, datum,
                             request.quiet, cleaning);
        std::string failure;
        try {
            if (request.oneFile)
                runConversionToOneDocument(host, documents);
            else
                runConversion(host, documents, workers);
        } catch (const std::exception& error) {
            failure = messageOf(error);
        }
        console.flush(Stream::Out);
        auto notes = host.notes();
        // A run that failed may not have come to its tracks: it says nothing of finding none.
        notes.holdsTracks = notes.holdsTracks || !failure.empty();
        for (const auto& warning : fileWarnings(inputs[i], notes)) warn(console, warning);
        // A document that could not be formed was told as the run went on; it fails the run all the same.
        if (host.leftDocumentsOut()) status = kExitFailure;
        if (!failure.empty()) {
            console.write(Stream::Err, "kld2kml-cli: " + inputs[i] + ": " + failure + '\n');
            status = kExitFailure;
        }
    }
    if (opening.foundNoProgram())
        warn(console, "no program could open the documents written (no desktop?); they are written all the same");
    else if (const std::size_t left = opening.leftUnopened())
        warn(console, "opened " + std::to_string(opening.opened()) + " documents, the most a run opens; " +
                          std::to_string(left) + (left == 1 ? " other was" : " others were") +
                          " written and left unopened");
    return status;
}

// The saved cleaning is the default, each rule replaced by the option given
// for it; standard error says which saved keys apply. A saved value that is
// none of its key's fails, naming the file and the key.
TrackCleaning cleaningAsked(Console& console, const Request& request, const fs::path& settings)
{
    const CleaningOptions& given = request.cleaning;
    const auto isGiven = [&](CleaningKey key) {
        switch (key) {
        case CleaningKey::dropMissing:
            return given.dropMissing.has_value();
        case CleaningKey::dropOverflow:
            return given.dropOverflow.has_value();
        case CleaningKey::dropRepeats:
            return given.dropRepeats.has_value();
        case CleaningKey::dropSpikes:
            return given.dropSpikes.has_value();
        case CleaningKey::splitGap:
            return given.splitGap.has_value();
        case CleaningKey::simplify:
            return given.simplify.has_value();
        case CleaningKey::maxPoints:
            return given.maxPoints.has_value();
        }
        return false;
    };
    std::vector<SavedCleaningKey> applied;
    TrackCleaning cleaning = readCleaning(settings, isGiven, &applied);
    if (!applied.empty()) {
        std::string keys;
        for (const auto& [key, value] : applied)
            keys += (keys.empty() ? "" : ", ") + std::string(cleaningKeyName(key)) + "=" + value;
        console.write(Stream::Err,
                      "kld2kml-cli: the saved cleaning applies (" + pathText(settings) + "): " + keys + '\n');
    }
    if (given.dropMissing) cleaning.dropMissing = *given.dropMissing;
    if (given.dropOverflow) cleaning.dropOverflow = *given.dropOverflow;
    if (given.dropRepeats) cleaning.dropRepeats = *given.dropRepeats;
    if (given.dropSpikes) cleaning.dropSpikes = *given.dropSpikes;
    if (given.splitGap) cleaning.splitGap = *given.splitGap;
    if (given.simplify) cleaning.simplify = *given.simplify;
    if (given.maxPoints) cleaning.maxPoints = *given.maxPoints;
    return cleaning;
}

// The datum asked for, else the saved one, else WGS-84; nullopt, told with
// the file and key, when the saved text names no datum, which would fail
// every file alike. A saved datum other than WGS-84 is told, since it changes
// every position written.
std::optional<Datum> datumAsked(Console& console, const Request& request, const fs::path& settings)
{
    if (request.datum) return request.datum;
    const auto text = readDatumText(settings);
    if (!text) return Datum::wgs84;
    const auto saved = datumNamed(*text);
    if (!saved) {
        console.write(Stream::Err, "kld2kml-cli: " + pathText(settings) + ": key Datum: '" + *text +
                                       "' is not a datum: " + datumChoices() + '\n');
        return std::nullopt;
    }
    if (*saved != Datum::wgs84)
        console.write(Stream::Err, "kld2kml-cli: positions in " + std::string(datumName(*saved)) +
                                       ", the datum saved in " + pathText(settings) +
                                       " (--datum wgs84 gives GPS positions)\n");
    return saved;
}

}  // namespace

int runRequest(Console& console, const Request& request, const fs::path& settings)
{
    // The facts of the tracks need no document names.
    const auto plan = request.info ? std::optional<DocumentPlan>(DocumentPlan{}) : planDocuments(console, request);
    if (!plan) return kExitUsage;

    const char separator = decimalSeparatorOf(userDecimalSeparatorText());
    const Corrections corrections = correctionsAsked(console, request, settings);
    const bool convertible = correctionsConvert(console, request, corrections, settings, separator);
    const auto datum = datumAsked(console, request, settings);
    if (!convertible || !datum) return kExitFailure;

    const TrackCleaning cleaning = cleaningAsked(console, request, settings);

    if (request.info) return printFacts(console, request, corrections, separator, *datum, cleaning);

    // A map page's tiles: the ones asked for over the saved ones.
    auto kind = request.kind;
    if (std::find(kind.formats.begin(), kind.formats.end(), DocumentFormat::html) != kind.formats.end())
        kind.tiles = savedMapTiles(settings, request.tiles ? &*request.tiles : nullptr,
                                   request.tilesDatum ? &*request.tilesDatum : nullptr);
    auto asked = request;
    asked.kind = std::move(kind);

    // The output folder is made as the run starts, with its parents.
    if (plan->directory) {
        if (const auto error = makeFolders(*plan->directory))
            throw Failure("the output folder (-o) " + *request.outputDirectory + " cannot be made", reasonOf(error));
    }
    return convertFiles(console, asked, *plan, corrections, separator, *datum, cleaning);
}

}  // namespace kld2kml::cli
