#pragma once

// The cleaning of a track's converted points: the rules that leave points out, split it at its gaps and simplify it.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "track/point_table.h"

namespace kld2kml {

// What cleaning a track is asked to do; all off by default. The rules apply
// in the order of the members, whatever order they were asked for in.
struct TrackCleaning {
    bool dropMissing = false;              // the points whose bytes lie wholly or partly past the end of the file
    bool dropOverflow = false;             // the points past a slot's room for 1000
    bool dropRepeats = false;              // a point at the same position as the one before it
    std::optional<double> dropSpikes;      // metres: a point far from both neighbours, which are near each other
    std::optional<double> splitGap;        // metres: a track split where consecutive points lie farther apart
    std::optional<double> simplify;        // metres: every point left out within this of the kept line
    std::optional<std::size_t> maxPoints;  // at most this many points a part (at least 2)

    // Whether any rule is asked for.
    bool any() const;
    bool operator==(const TrackCleaning&) const = default;
};

// The rules, in the order they apply, after the track as read.
enum class CleaningRule { asRead, dropMissing, dropOverflow, dropRepeats, dropSpikes, splitGap, simplify, maxPoints };

// What a track is after one rule: its points and its length (the parts'
// lengths added up, the gaps between them left out); for maxPoints, the
// tolerance it found for the part that needed the largest.
struct CleaningEffect {
    CleaningRule rule;
    std::size_t points;
    double metres;
    std::size_t parts = 1;
    double tolerance = 0;
};

// A track as its documents hold it once cleaned: its points, and where each
// of its parts after the first begins. A track that was split keeps `split`
// even when it has one part (a table then still numbers its parts).
struct CleanTrack {
    std::vector<PointTable::Point> points;
    std::vector<std::size_t> partStarts;
    bool split = false;
};

// Track `points` as read, their last `pointsPastEnd` lying wholly or partly
// past the end of the file, cleaned by the rules asked for, in their order:
// the points past the end and past the slot's room, repeats, spikes (one
// pass over the points as they come to it; the first and the last are never
// spikes), the split at gaps, then simplification and the point limit, each
// part on its own. `effects`, when given, receives the track as read (asRead) and
// then what it is after each rule asked for.
CleanTrack cleanTrack(std::span<const PointTable::Point> points, unsigned pointsPastEnd, const TrackCleaning& cleaning,
                      std::vector<CleaningEffect>* effects = nullptr);

// The rules one by one, each on the points it is given.
// The points of a track whose points are counted past the slot's room, without those past it.
std::size_t pointsInSlotRoom(std::size_t points);
// The points without any at the same position as the one before it.
std::vector<PointTable::Point> withoutRepeats(std::span<const PointTable::Point> points);
// The points without the spikes: a point farther than `metres` from both of
// its neighbours while they lie within `metres` of each other.
std::vector<PointTable::Point> withoutSpikes(std::span<const PointTable::Point> points, double metres);
// Where the parts after the first begin when the points are split wherever
// consecutive points lie farther apart than `metres`.
std::vector<std::size_t> gapStarts(std::span<const PointTable::Point> points, double metres);
// A distance in metres as a cleaning rule takes it: a decimal number above
// 0 with a point before any decimals; nullopt for any other text.
std::optional<double> metresOfText(std::string_view text);
// A point limit as text: a whole number of at least 2; nullopt for any other text.
std::optional<std::size_t> pointLimitOfText(std::string_view text);

// The length of a track's parts, added up.
double partsMetres(std::span<const PointTable::Point> points, std::span<const std::size_t> partStarts);

}  // namespace kld2kml
