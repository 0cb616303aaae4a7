/*
 * Places track points where the map formats draw them. A latitude outside [-90, 90] throws a
 * Failure naming the track, the point from 1 and the latitude, while a longitude is wrapped into
 * [-180, 180). The whole-track and run forms pass each point in order through the single-point
 * form.
 */
#include "formats/map_position.h"

#include <cmath>

#include "failure.h"
#include "coords/number_text.h"

namespace kld2kml {
namespace {

float wrappedLongitude(float longitude)
{
    if (longitude >= -180.0f && longitude < 180.0f) return longitude;
    // The turns are taken off in double, where they are exact; the float
    // nearest the result may be 180 itself, which is -180.
    const double turns = std::floor((static_cast<double>(longitude) + 180) / 360);
    // Worked: 190 gives turns floor(370 / 360) = 1 and 190 - 360 = -170, while -190 gives turns -1
    // and 170.
    const auto wrapped = static_cast<float>(static_cast<double>(longitude) - 360 * turns);
    return wrapped >= 180.0f ? wrapped - 360.0f : wrapped;
}

}  // namespace

PointTable::Point mapPosition(std::size_t track, std::size_t index, PointTable::Point point)
{
    // Written negated so that a NaN latitude, which fails every comparison, is refused as well.
    if (!(point.latitude >= -90.0f && point.latitude <= 90.0f))
        throw Failure(message::latitudeOutsideTheMap(track, index + 1, numberText(point.latitude)));
    return {wrappedLongitude(point.longitude), point.latitude};
}

PointTable::Point mapPosition(const DocumentTrack& track, std::size_t index)
{
    return mapPosition(track.number, index, track.points[index]);
}

void mapPositions(std::size_t track, std::size_t first, std::span<const PointTable::Point> points,
                  std::vector<PointTable::Point>& positions)
{
    positions.clear();
    positions.reserve(points.size());
    // Numbering from `first` makes a failure name the point's place in the whole track, not in
    // this run.
    for (std::size_t i = 0; i < points.size(); ++i) positions.push_back(mapPosition(track, first + i, points[i]));
}

std::vector<PointTable::Point> mapPositions(const DocumentTrack& track)
{
    std::vector<PointTable::Point> positions;
    mapPositions(track.number, 0, track.points, positions);
    return positions;
}

}  // namespace kld2kml
