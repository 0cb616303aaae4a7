#include "run/file_facts.h"

#include "run/run_steps.h"

namespace kld2kml {

FileFacts fileFacts(const FileImage& image, const Corrections& corrections, char separator, Datum datum)
{
    const auto trackCount = trackCountOf(image);
    FileFacts file{{}, {0, 0.0, std::nullopt}, tracksPastEnd(image, trackCount)};
    TrackFacts& total = file.total;
    PointTable table;
    for (const auto& track : nonEmptyTracks(image, trackCount)) {
        const unsigned outside = convertTrack(image, track, table, corrections, separator, datum);
        const TrackFacts facts = trackFacts(table.points());
        total.points += facts.points;
        total.metres += facts.metres;
        if (const auto& box = facts.bounds) total.bounds = total.bounds ? enclosingBox(*total.bounds, *box) : *box;
        file.tracks.push_back({track.number, facts, track.pointsPastEnd, outside});
    }
    return file;
}

}  // namespace kld2kml
