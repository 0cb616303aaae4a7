/*
 * Gathers the facts of each non-empty track in a track file, converting its points as a run does.
 */
#include "file_facts.h"

#include "run_steps.h"

namespace kld2kml {

std::vector<FileTrackFacts> fileTrackFacts(const FileImage& image, const Corrections& corrections, char separator)
{
    std::vector<FileTrackFacts> facts;
    PointTable table;
    for (const auto& track : nonEmptyTracks(image, trackCountOf(image))) {
        convertTrack(image, track, table, corrections, separator);
        // The facts are taken from the table right after this track's conversion, before the next
        // track converts into it.
        facts.push_back({track.number, trackFacts(table.points())});
    }
    return facts;
}

}  // namespace kld2kml
