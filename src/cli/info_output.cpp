#include "info_output.h"

#include <charconv>
#include <exception>
#include <string>
#include <utility>

#include "coords/number_text.h"
#include "exit_status.h"
#include "failure.h"
#include "file_warnings.h"
#include "track/track_file.h"
#include "run/file_facts.h"
#include "text/json_text.h"
#include "text/path_text.h"

namespace kld2kml::cli {
namespace {

// A distance or tolerance as the options take it: its shortest text.
std::string distanceText(double metres)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, metres).ptr);
}

// A cleaning rule as the option that asks for it, with its value.
std::string ruleText(const CleaningEffect& effect, const TrackCleaning& cleaning)
{
    switch (effect.rule) {
    case CleaningRule::asRead:
        return "as read";
    case CleaningRule::dropMissing:
        return "--drop-missing";
    case CleaningRule::dropOverflow:
        return "--drop-overflow";
    case CleaningRule::dropRepeats:
        return "--drop-repeats";
    case CleaningRule::dropSpikes:
        return "--drop-spikes " + distanceText(cleaning.dropSpikes.value_or(0));
    case CleaningRule::splitGap:
        return "--split-gap " + distanceText(cleaning.splitGap.value_or(0));
    case CleaningRule::simplify:
        return "--simplify " + distanceText(cleaning.simplify.value_or(0));
    case CleaningRule::maxPoints:
        return "--max-points " + std::to_string(cleaning.maxPoints.value_or(0));
    }
    return {};
}

std::string pointsText(std::size_t points)
{
    return std::to_string(points) + (points == 1 ? " point" : " points");
}

// What each rule left of a track, on one line: "as read 1200 points, 5230.1 m; --drop-repeats 1100 points, ...".
std::string effectLine(const std::string& input, std::size_t number, const std::vector<CleaningEffect>& effects,
                       const TrackCleaning& cleaning)
{
    std::string line = input + ": track " + std::to_string(number) + ": ";
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const auto& effect = effects[i];
        line += (i ? "; " : "") + ruleText(effect, cleaning) + " " + pointsText(effect.points);
        if (effect.parts > 1) line += " in " + std::to_string(effect.parts) + " parts";
        line += ", " + metresText(effect.metres) + " m";
        if (effect.rule == CleaningRule::maxPoints && effect.tolerance > 0)
            line += " (within " + metresText(effect.tolerance) + " m)";
    }
    return line + '\n';
}

// The same as a JSON array.
std::string effectArray(const std::vector<CleaningEffect>& effects, const TrackCleaning& cleaning)
{
    std::string array = "[";
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const auto& effect = effects[i];
        array += (i ? ",{" : "{") + std::string("\"rule\":") + jsonString(ruleText(effect, cleaning)) +
                 ",\"points\":" + std::to_string(effect.points) + ",\"parts\":" + std::to_string(effect.parts) +
                 ",\"length_m\":" + metresText(effect.metres);
        if (effect.rule == CleaningRule::maxPoints) array += ",\"tolerance_m\":" + metresText(effect.tolerance);
        array += "}";
    }
    return array + "]";
}

// The facts of one file's tracks as lines: one per track, then the file's total.
std::string factLines(const std::string& input, const FileFacts& file, const TrackCleaning& cleaning)
{
    std::string lines;
    for (const auto& track : file.tracks) {
        const auto& [number, facts] = std::pair(track.number, track.facts);
        lines += input + ": track " + std::to_string(number) + ": " + std::to_string(facts.points) +
                 (facts.points == 1 ? " point, " : " points, ") + metresText(facts.metres) + " m";
        if (const auto& box = facts.bounds)
            lines += ", latitude " + numberText(box->minLatitude) + " to " + numberText(box->maxLatitude) +
                     ", longitude " + numberText(box->minLongitude) + " to " + numberText(box->maxLongitude);
        lines += '\n';
        if (!track.effects.empty()) lines += effectLine(input, number, track.effects, cleaning);
    }
    const std::size_t tracks = file.tracks.size();
    const auto& total = file.total;
    return lines + input + ": " + std::to_string(tracks) + (tracks == 1 ? " track, " : " tracks, ") +
           std::to_string(total.points) + (total.points == 1 ? " point, " : " points, ") + metresText(total.metres) +
           " m in all\n";
}

// The facts of one file's tracks as a JSON object.
std::string factObject(const std::string& input, const FileFacts& file, const TrackCleaning& cleaning)
{
    std::string object = "{\"file\":" + jsonString(input) + ",\"tracks\":[";
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        const auto& [number, facts] = std::pair(file.tracks[i].number, file.tracks[i].facts);
        object += (i ? ",{" : "{") + std::string("\"track\":") + std::to_string(number) +
                  ",\"points\":" + std::to_string(facts.points) + ",\"length_m\":" + metresText(facts.metres);
        if (const auto& box = facts.bounds)
            object += ",\"bounds\":{\"min_lat\":" + numberText(box->minLatitude) +
                      ",\"min_lon\":" + numberText(box->minLongitude) + ",\"max_lat\":" + numberText(box->maxLatitude) +
                      ",\"max_lon\":" + numberText(box->maxLongitude) + "}";
        if (!file.tracks[i].effects.empty()) object += ",\"cleaning\":" + effectArray(file.tracks[i].effects, cleaning);
        object += "}";
    }
    return object + "],\"points\":" + std::to_string(file.total.points) +
           ",\"length_m\":" + metresText(file.total.metres) + "}";
}

}  // namespace

int printFacts(Console& console, const Request& request, const Corrections& corrections, char separator, Datum datum,
               const TrackCleaning& cleaning)
{
    int status = 0;
    std::string objects;
    for (const auto& input : request.inputs) {
        try {
            const auto facts = fileFacts(FileImage::load(textPath(input)), corrections, separator, datum, cleaning);
            if (request.json) {
                if (!objects.empty()) objects += ',';
                objects += factObject(input, facts, cleaning);
            } else {
                console.write(Stream::Out, factLines(input, facts, cleaning));
            }
            // What a conversion of the file would warn of, after its facts.
            console.flush(Stream::Out);
            for (const auto& warning : fileWarnings(input, notesOf(facts, cleaning))) warn(console, warning);
        } catch (const std::exception& error) {
            console.flush(Stream::Out);
            console.write(Stream::Err, "kld2kml-cli: " + input + ": " + messageOf(error) + '\n');
            status = kExitFailure;
        }
    }
    if (request.json) console.write(Stream::Out, "[" + objects + "]\n");
    return status;
}

}  // namespace kld2kml::cli
