/*
 * Cleans a converted track by running each requested rule in one fixed order on a working copy of
 * its points, and records a snapshot of the track after each rule when asked. A track's parts are
 * kept as a list of indices where each part after the first begins. The rules up to the gap split
 * act on the whole point list. Simplification and the point limit act on each part through
 * keepInParts, which rebuilds both the points and the part starts from the indices each part
 * keeps.
 */
#include "track/track_cleaning.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "track/simplification.h"
#include "track/track_facts.h"
#include "track/track_file.h"

namespace kld2kml {
namespace {

using Point = PointTable::Point;

// Coordinates must match exactly, with no tolerance, for two points to count as repeats.
bool samePosition(Point one, Point other)
{
    return one.longitude == other.longitude && one.latitude == other.latitude;
}

// The track's parts, each as the span of its points.
std::vector<std::span<const Point>> partsOf(std::span<const Point> points, std::span<const std::size_t> partStarts)
{
    // partStarts must be ascending and within the point count. For example, 10 points with starts
    // {4, 7} give the spans [0,4), [4,7) and [7,10). No starts give one span of every point.
    std::vector<std::span<const Point>> parts;
    std::size_t begin = 0;
    for (const std::size_t start : partStarts) {
        parts.push_back(points.subspan(begin, start - begin));
        begin = start;
    }
    parts.push_back(points.subspan(begin));
    return parts;
}

// Each part replaced by the points of it that `keep(part)` picks, by their
// indices in the part; the parts' starts follow.
template <class Keep>
void keepInParts(CleanTrack& track, Keep&& keep)
{
    std::vector<Point> points;
    std::vector<std::size_t> starts;
    const auto parts = partsOf(track.points, track.partStarts);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        // A part's start is the number of points already kept, so it indexes the part's first kept
        // point in the rebuilt list.
        if (p > 0) starts.push_back(points.size());
        for (const std::size_t index : keep(parts[p])) points.push_back(parts[p][index]);
    }
    track.points = std::move(points);
    track.partStarts = std::move(starts);
}

}  // namespace

bool TrackCleaning::any() const
{
    // Any member differing from its default, including a rule set to a value, counts as a request.
    return *this != TrackCleaning{};
}

std::size_t pointsInSlotRoom(std::size_t points)
{
    return std::min<std::size_t>(points, track_file::kSlotRoom);
}

std::vector<Point> withoutRepeats(std::span<const Point> points)
{
    std::vector<Point> kept;
    kept.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        if (i == 0 || !samePosition(points[i], points[i - 1])) kept.push_back(points[i]);
    return kept;
}

std::vector<Point> withoutSpikes(std::span<const Point> points, double metres)
{
    std::vector<Point> kept;
    kept.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Neighbours are taken from the input, not from the kept points, so a dropped spike still
        // serves as the neighbour of the next point. With metres 50, a point 200 m from neighbours
        // that lie 30 m apart is dropped.
        const bool inner = i > 0 && i + 1 < points.size();
        if (inner && geodesicMetres(points[i - 1], points[i]) > metres &&
            geodesicMetres(points[i], points[i + 1]) > metres && geodesicMetres(points[i - 1], points[i + 1]) <= metres)
            continue;
        kept.push_back(points[i]);
    }
    return kept;
}

std::vector<std::size_t> gapStarts(std::span<const Point> points, double metres)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (geodesicMetres(points[i - 1], points[i]) > metres) starts.push_back(i);
    return starts;
}

std::optional<double> metresOfText(std::string_view text)
{
    double metres = 0;
    // The fixed format takes no exponent, and the whole text must be consumed. For "1e3", parsing
    // stops at 'e', so the text is rejected, while "12.5" gives 12.5.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), metres, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(metres) || !(metres > 0))
        return std::nullopt;
    return metres;
}

std::optional<std::size_t> pointLimitOfText(std::string_view text)
{
    std::size_t points = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), points);
    // A value beyond size_t fails with result_out_of_range and gives nullopt.
    if (error != std::errc{} || end != text.data() + text.size() || points < 2) return std::nullopt;
    return points;
}

double partsMetres(std::span<const Point> points, std::span<const std::size_t> partStarts)
{
    double metres = 0;
    for (const auto part : partsOf(points, partStarts)) metres += trackMetres(part);
    return metres;
}

CleanTrack cleanTrack(std::span<const Point> points, unsigned pointsPastEnd, const TrackCleaning& cleaning,
                      std::vector<CleaningEffect>* effects)
{
    CleanTrack track;
    // Each effect records the track as it stands at that moment, and its part count is the number
    // of starts plus one.
    const auto tell = [&](CleaningRule rule, double tolerance = 0) {
        if (effects)
            effects->push_back({rule, track.points.size(), partsMetres(track.points, track.partStarts),
                                track.partStarts.size() + 1, tolerance});
    };
    track.points.assign(points.begin(), points.end());
    tell(CleaningRule::asRead);
    // The rules that cut the track short come first, on the points as read.
    if (cleaning.dropMissing) {
        // The min stops the subtraction from wrapping. With 3 points and 5 past the end, 0 points
        // remain.
        track.points.resize(track.points.size() - std::min<std::size_t>(track.points.size(), pointsPastEnd));
        tell(CleaningRule::dropMissing);
    }
    if (cleaning.dropOverflow) {
        track.points.resize(pointsInSlotRoom(track.points.size()));
        tell(CleaningRule::dropOverflow);
    }
    if (cleaning.dropRepeats) {
        track.points = withoutRepeats(track.points);
        tell(CleaningRule::dropRepeats);
    }
    if (cleaning.dropSpikes) {
        track.points = withoutSpikes(track.points, *cleaning.dropSpikes);
        tell(CleaningRule::dropSpikes);
    }
    if (cleaning.splitGap) {
        track.partStarts = gapStarts(track.points, *cleaning.splitGap);
        // The flag is set even when no gap is found and the track stays in one part.
        track.split = true;
        tell(CleaningRule::splitGap);
    }
    if (cleaning.simplify) {
        keepInParts(track, [&](std::span<const Point> part) { return simplifiedIndices(part, *cleaning.simplify); });
        tell(CleaningRule::simplify);
    }
    if (cleaning.maxPoints) {
        double tolerance = 0;
        keepInParts(track, [&](std::span<const Point> part) {
            auto fitted = simplificationWithin(part, *cleaning.maxPoints);
            // Only the largest tolerance any part needed is reported.
            tolerance = std::max(tolerance, fitted.metres);
            return std::move(fitted.indices);
        });
        tell(CleaningRule::maxPoints, tolerance);
    }
    return track;
}

}  // namespace kld2kml
