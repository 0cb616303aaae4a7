#pragma once

#include <cstddef>
#include <vector>

#include "correction_text.h"
#include "track_facts.h"
#include "track_file.h"

namespace kld2kml {

// A non-empty track of a track file and what can be told of it.
struct FileTrackFacts {
    std::size_t number;  // its slot number
    TrackFacts facts;
};

// The facts of every non-empty track of a file, in the order a run reaches
// them, its points converted as a run converts them: corrections that fail,
// fail at the first track.
std::vector<FileTrackFacts> fileTrackFacts(const FileImage& image, const Corrections& corrections, char separator);

}  // namespace kld2kml
