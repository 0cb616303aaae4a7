#pragma once

// What can be told of a track file without writing a document: its tracks and their facts.

#include <cstddef>
#include <vector>

#include <optional>

#include "coords/correction_text.h"
#include "run/conversion_run.h"
#include "track/track_facts.h"
#include "track/track_file.h"

namespace kld2kml {

// A non-empty track of a track file and what can be told of it.
struct FileTrackFacts {
    std::size_t number;  // its slot number
    TrackFacts facts;
    unsigned pointsPastEnd = 0;  // how many of its points lie wholly or partly past the end, read as a run reads them
    unsigned pointsOutsideChina = 0;  // under a datum other than WGS-84, its positions left as they are
};

// What can be told of a track file: each non-empty track, in the order a run
// reaches them, and all of them together: their points and lengths added up
// in that order, and the box that holds every box (none when no track has one);
// and what a run would warn of.
struct FileFacts {
    std::vector<FileTrackFacts> tracks;
    TrackFacts total;
    std::optional<TrackRange> tracksPastEnd;  // the counted tracks a run never reaches
};

// The facts of a file, its points converted as a run converts them, into
// positions in `datum`, so that they are the facts of the positions written:
// corrections that fail, fail at the first track.
FileFacts fileFacts(const FileImage& image, const Corrections& corrections, char separator, Datum datum = Datum::wgs84);

}  // namespace kld2kml
