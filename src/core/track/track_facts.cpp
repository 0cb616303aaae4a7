#include "track/track_facts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <numbers>

#include "track/geodesic.h"

namespace kld2kml {
namespace {

using wgs84::kEquatorialRadius;
using wgs84::kFlattening;
using wgs84::kPolarRadius;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// Points at most this far apart in latitude and in longitude (about a
// kilometre) are near enough for the plane below.
constexpr double kNearDegrees = 0.01;

// A segment's ends in radians, and its longitude difference taken the short
// way round.
struct Segment {
    double latitude1, longitude1, latitude2, longitude2;
    double longitudeDifference;
    bool near() const
    {
        constexpr double kNear = kNearDegrees * kRadiansPerDegree;
        return std::fabs(latitude2 - latitude1) <= kNear && std::fabs(longitudeDifference) <= kNear;
    }
    double middleLatitude() const { return (latitude1 + latitude2) / 2; }
};

Segment segmentOf(PointTable::Point from, PointTable::Point to)
{
    Segment segment{from.latitude * kRadiansPerDegree, from.longitude * kRadiansPerDegree,
                    to.latitude * kRadiansPerDegree, to.longitude * kRadiansPerDegree, 0};
    // Within half a turn the remainder is the difference itself.
    segment.longitudeDifference = segment.longitude2 - segment.longitude1;
    if (std::fabs(segment.longitudeDifference) > std::numbers::pi)
        segment.longitudeDifference = std::remainder(segment.longitudeDifference, 2 * std::numbers::pi);
    return segment;
}

// The distance between near points on the plane that touches the ellipsoid at
// their middle latitude (given by its sine and cosine), north-south by the
// meridian's radius of curvature there and east-west by the parallel's: for
// points under a kilometre and a half apart it is within a tenth of a
// millimetre of the geodesic, and far cheaper.
double nearMetres(const Segment& segment, double sinMiddle, double cosMiddle)
{
    constexpr double e2 = kFlattening * (2 - kFlattening);  // the eccentricity, squared
    const double w2 = 1 - e2 * sinMiddle * sinMiddle;
    const double w = std::sqrt(w2);
    const double meridian = kEquatorialRadius * (1 - e2) / (w2 * w);
    const double parallel = kEquatorialRadius / w * cosMiddle;
    const double north = meridian * (segment.latitude2 - segment.latitude1);
    const double east = parallel * segment.longitudeDifference;
    return std::sqrt(north * north + east * east);
}

// Points whose great circle on the reduced latitudes, at the first step, is
// within a degree of half a turn are nearly antipodal: its cosine is below
// -cos 1°.
constexpr double kCosNearlyAntipodal = -0.9998476951563913;

// Vincenty's inverse method on the reduced latitudes. It converges, to within
// 10^-11 of the geodesic, for all but nearly antipodal points: there it
// fails, or crawls, within some 0.7° of the antipode. Such points, from a
// degree off, and any the iteration fails on, are left to Karney's method,
// which holds everywhere but costs more.
double farMetres(const Segment& segment, PointTable::Point from, PointTable::Point to)
{
    const auto karney = [&] { return karneyMetres(from.latitude, from.longitude, to.latitude, to.longitude); };
    const double latitude1 = segment.latitude1, latitude2 = segment.latitude2;
    const double L = segment.longitudeDifference;
    const double U1 = std::atan((1 - kFlattening) * std::tan(latitude1));
    const double U2 = std::atan((1 - kFlattening) * std::tan(latitude2));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1), sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double a = cosU2 * sinLambda, b = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        const double sinSigma = std::sqrt(a * a + b * b);
        if (sinSigma == 0) return 0;  // the same point
        const double cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        if (iteration == 0 && cosSigma < kCosNearlyAntipodal) return karney();
        const double sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        const double cos2Alpha = 1 - sinAlpha * sinAlpha;
        // On the equator cos²α is 0 and the midpoint term drops out.
        const double cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
        const double C = kFlattening / 16 * cos2Alpha * (4 + kFlattening * (4 - 3 * cos2Alpha));
        const double previous = lambda;
        lambda = L + (1 - C) * kFlattening * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        if (std::fabs(lambda) > std::numbers::pi) break;
        if (std::fabs(lambda - previous) < 1e-12) {
            constexpr double a2 = kEquatorialRadius * kEquatorialRadius, b2 = kPolarRadius * kPolarRadius;
            const double u2 = cos2Alpha * (a2 - b2) / b2;
            const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
            const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
            const double deltaSigma = B * sinSigma *
                                      (cos2SigmaM + B / 4 *
                                                        (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                                                         B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) *
                                                             (-3 + 4 * cos2SigmaM * cos2SigmaM)));
            return kPolarRadius * A * (sigma - deltaSigma);
        }
    }
    return karney();
}

// The sine and cosine of the middle latitudes along a track. They move
// slowly, so they are taken once and carried to a latitude nearby by the
// angle-sum formulas, with the series of the small angle's sine and cosine
// to the term that leaves less than 10^-16 within 2^-6 radians (about a
// degree); farther off they are taken afresh.
std::pair<double, double> middleLatitudeAt(TrackLength::Middles& middles, double latitude)
{
    constexpr double kReach = 1.0 / 64;
    const double d = latitude - middles.base;
    if (!(std::fabs(d) <= kReach)) {
        middles = {latitude, std::sin(latitude), std::cos(latitude)};
        return {middles.sinBase, middles.cosBase};
    }
    const double d2 = d * d;
    const double sinD = d * (1 - d2 / 6 * (1 - d2 / 20));
    const double cosD = 1 - d2 / 2 * (1 - d2 / 12 * (1 - d2 / 30));
    return {middles.sinBase * cosD + middles.cosBase * sinD, middles.cosBase * cosD - middles.sinBase * sinD};
}

}  // namespace

std::optional<BoundingBox> boundingBox(std::span<const PointTable::Point> points)
{
    if (points.empty()) return std::nullopt;
    BoundingBox box{points[0].latitude, points[0].longitude, points[0].latitude, points[0].longitude};
    for (const auto& point : points.subspan(1)) {
        box.minLatitude = std::min(box.minLatitude, point.latitude);
        box.maxLatitude = std::max(box.maxLatitude, point.latitude);
        box.minLongitude = std::min(box.minLongitude, point.longitude);
        box.maxLongitude = std::max(box.maxLongitude, point.longitude);
    }
    return box;
}

BoundingBox enclosingBox(const BoundingBox& one, const BoundingBox& other)
{
    return {std::min(one.minLatitude, other.minLatitude), std::min(one.minLongitude, other.minLongitude),
            std::max(one.maxLatitude, other.maxLatitude), std::max(one.maxLongitude, other.maxLongitude)};
}

std::optional<BoundingBox> enclosingBox(const std::optional<BoundingBox>& one, const std::optional<BoundingBox>& other)
{
    if (!one || !other) return one ? one : other;
    return enclosingBox(*one, *other);
}

double geodesicMetres(PointTable::Point from, PointTable::Point to)
{
    const Segment segment = segmentOf(from, to);
    if (!segment.near()) return farMetres(segment, from, to);
    const double middle = segment.middleLatitude();
    return nearMetres(segment, std::sin(middle), std::cos(middle));
}

void TrackLength::add(std::span<const PointTable::Point> points)
{
    for (const auto& point : points) {
        if (started_) {
            const Segment segment = segmentOf(last_, point);
            if (segment.near()) {
                const auto [sinMiddle, cosMiddle] = middleLatitudeAt(middles_, segment.middleLatitude());
                metres_ += nearMetres(segment, sinMiddle, cosMiddle);
            } else {
                metres_ += farMetres(segment, last_, point);
            }
        }
        last_ = point;
        started_ = true;
    }
}

double trackMetres(std::span<const PointTable::Point> points)
{
    TrackLength length;
    length.add(points);
    return length.metres();
}

TrackFacts trackFacts(std::span<const PointTable::Point> points)
{
    return {points.size(), trackMetres(points), boundingBox(points)};
}

}  // namespace kld2kml
