/*
 * Prints the --info results. For each input it loads the file and computes its facts with the
 * given corrections, separator and datum. It then writes them at once as text lines, or gathers
 * them as JSON objects into one array printed at the end. Each file's warnings follow its facts on
 * standard error. A file that fails is reported there and the loop moves on, with the status left
 * at kExitFailure.
 */
#include "info_output.h"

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

// The facts of one file's tracks as lines: one per track, then the file's total.
std::string factLines(const std::string& input, const FileFacts& file)
{
    std::string lines;
    for (const auto& track : file.tracks) {
        // Binds the track's number and facts by name through a temporary pair, which the reference
        // keeps alive.
        const auto& [number, facts] = std::pair(track.number, track.facts);
        lines += input + ": track " + std::to_string(number) + ": " + std::to_string(facts.points) +
                 (facts.points == 1 ? " point, " : " points, ") + metresText(facts.metres) + " m";
        // Bounds are printed only when the track has them; a track without them ends after its
        // length.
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
        const auto& [number, facts] = std::pair(file.tracks[i].number, file.tracks[i].facts);
        // A comma goes before every object but the first, so that the array stays valid JSON.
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

}  // namespace

int printFacts(Console& console, const Request& request, const Corrections& corrections, char separator, Datum datum)
{
    int status = 0;
    std::string objects;
    for (const auto& input : request.inputs) {
        try {
            // A failure while loading or computing facts throws, which skips both this file's
            // output and its warnings.
            const auto facts = fileFacts(FileImage::load(textPath(input)), corrections, separator, datum);
            if (request.json) {
                if (!objects.empty()) objects += ',';
                objects += factObject(input, facts);
            } else {
                console.write(Stream::Out, factLines(input, facts));
            }
            // What a conversion of the file would warn of, after its facts.
            console.flush(Stream::Out);
            for (const auto& warning : fileWarnings(input, notesOf(facts))) warn(console, warning);
        } catch (const std::exception& error) {
            // Flushing first keeps whatever this file already sent to standard output ahead of its
            // error line.
            console.flush(Stream::Out);
            console.write(Stream::Err, "kld2kml-cli: " + input + ": " + messageOf(error) + '\n');
            status = kExitFailure;
        }
    }
    // The array is written even when every file failed, as "[]", so that the output stays one JSON
    // value.
    if (request.json) console.write(Stream::Out, "[" + objects + "]\n");
    return status;
}

}  // namespace kld2kml::cli
