/*
 * Gathers what a run would report of a track file without writing any document. Each non-empty
 * track is converted into one table, cleaned when any cleaning is asked for, and its point count,
 * length and bounding box are added to the file's total in the order a run reaches the tracks.
 */
#include "run/file_facts.h"

#include "run/run_steps.h"

namespace kld2kml {

FileFacts fileFacts(const FileImage& image, const Corrections& corrections, char separator, Datum datum,
                    const TrackCleaning& cleaning)
{
    const auto trackCount = trackCountOf(image);
    FileFacts file{{}, {0, 0.0, std::nullopt}, tracksPastEnd(image, trackCount)};
    TrackFacts& total = file.total;
    PointTable table;
    for (const auto& track : nonEmptyTracks(image, trackCount)) {
        const unsigned outside = convertTrack(image, track, table, corrections, separator, datum);
        std::vector<CleaningEffect> effects;
        TrackFacts facts{};
        if (cleaning.any()) {
            // With cleaning, the facts are those of the cleaned points, their length measured part
            // by part from partStarts.
            const CleanTrack clean = cleanedTrack(table, track, cleaning, &effects);
            facts = {clean.points.size(), partsMetres(clean.points, clean.partStarts), boundingBox(clean.points)};
        } else {
            facts = trackFacts(table.points());
        }
        total.points += facts.points;
        total.metres += facts.metres;
        // The total starts with no box, so the first track that has one sets it.
        total.bounds = enclosingBox(total.bounds, facts.bounds);
        file.tracks.push_back({track.number, facts, track.pointsPastEnd, outside, std::move(effects)});
    }
    return file;
}

}  // namespace kld2kml
