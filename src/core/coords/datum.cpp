#include "coords/datum.h"

#include <cmath>
#include <numbers>

#include "coords/datum_detail.h"
#include "text/ascii_text.h"

namespace kld2kml {
namespace {

constexpr std::array<std::string_view, kDatums.size()> kDatumNames{"wgs84", "gcj02", "bd09"};

// The shift to GCJ-02 is reckoned on the Krasovsky ellipsoid: its semi-major
// axis in metres and its first eccentricity squared.
constexpr double kAxis = 6378245.0;
constexpr double kEccentricitySquared = 0.00669342162296594323;
constexpr double kPi = std::numbers::pi;
// The series run in degrees from 105 E, 35 N.
constexpr double kSeriesLongitude = 105.0;
constexpr double kSeriesLatitude = 35.0;
constexpr double kSin35 = 0.57357643635104609610803191282616;
constexpr double kCos35 = 0.81915204428899178968448838591684;
// BD-09 turns GCJ-02 a little about the origin, by 3000 π / 180 per degree in the waves, and moves it.
constexpr double kBaiduWave = kPi * 3000.0 / 180.0;
constexpr double kBaiduLongitude = 0.0065;
constexpr double kBaiduLatitude = 0.006;

// The sine and cosine of an angle; its multiples follow from them by the
// multiple-angle formulas, so that the series' dozen sines cost two.
struct Angle {
    double sin;
    double cos;
};
Angle angle(double radians)
{
    return {std::sin(radians), std::cos(radians)};
}
Angle twice(Angle a)
{
    return {2 * a.sin * a.cos, (a.cos - a.sin) * (a.cos + a.sin)};
}
Angle thrice(Angle a)
{
    return {a.sin * (3 - 4 * a.sin * a.sin), a.cos * (4 * a.cos * a.cos - 3)};
}
Angle fivefold(Angle a)
{
    const double s2 = a.sin * a.sin;
    const double c2 = a.cos * a.cos;
    return {a.sin * ((16 * s2 - 20) * s2 + 5), a.cos * ((16 * c2 - 20) * c2 + 5)};
}

// The WGS-84 position shifted to GCJ-02. The two series in x = longitude -
// 105 and y = latitude - 35 give the shift in metres; the ellipsoid's radii
// of curvature at the latitude make it degrees. The angles πx/60 and πy/180
// give every sine the series take: πx/30, πx/12, πx/3, πx, 2πx and 6πx;
// πy/30, πy/12, πy/3 and πy; and the latitude itself, πy/180 + 35°.
}  // namespace

namespace datum_detail {

Position gcj02Of(Position wgs84)
{
    const auto [longitude, latitude] = wgs84;
    const double x = longitude - kSeriesLongitude;
    const double y = latitude - kSeriesLatitude;

    const Angle x1 = angle(x * (kPi / 60));
    const Angle x2 = twice(x1);
    const Angle x5 = fivefold(x1);
    const Angle x20 = twice(twice(x5));
    const Angle x60 = thrice(x20);
    const Angle x120 = twice(x60);
    const double sin6PiX = thrice(x120).sin;

    const Angle y1 = angle(y * (kPi / 180));
    const Angle y3 = thrice(y1);
    const Angle y6 = twice(y3);
    const Angle y15 = fivefold(y3);
    const Angle y60 = twice(twice(y15));
    const double sinPiY = thrice(y60).sin;

    const double waves = (20 * sin6PiX + 20 * x120.sin) * 2 / 3;
    const double rootX = std::sqrt(std::abs(x));
    double north = -100 + 2 * x + 3 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * rootX + waves;
    north += (20 * sinPiY + 40 * y60.sin) * 2 / 3;
    north += (160 * y15.sin + 320 * y6.sin) * 2 / 3;
    double east = 300 + x + 2 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * rootX + waves;
    east += (20 * x60.sin + 40 * x20.sin) * 2 / 3;
    east += (150 * x5.sin + 300 * x2.sin) * 2 / 3;

    const double sinLatitude = y1.sin * kCos35 + y1.cos * kSin35;
    const double cosLatitude = y1.cos * kCos35 - y1.sin * kSin35;
    const double magic = 1 - kEccentricitySquared * sinLatitude * sinLatitude;
    const double rootMagic = std::sqrt(magic);
    const double degreesNorth = north * 180 * (magic * rootMagic) / (kAxis * (1 - kEccentricitySquared) * kPi);
    const double degreesEast = east * 180 * rootMagic / (kAxis * cosLatitude * kPi);
    return {longitude + degreesEast, latitude + degreesNorth};
}

// The GCJ-02 position as BD-09: its distance from the origin grows by up to
// 0.00002 and its bearing by up to 0.000003 radians, then it moves by the
// offsets. The bearing's change is so small that its cosine is 1 - d²/2 and
// its sine d to well below a double's precision, so the turn needs no atan2.
Position bd09Of(Position gcj)
{
    const double r = std::sqrt(gcj.longitude * gcj.longitude + gcj.latitude * gcj.latitude);
    const double z = r + 0.00002 * std::sin(gcj.latitude * kBaiduWave);
    const double d = 0.000003 * std::cos(gcj.longitude * kBaiduWave);
    const double cosD = 1 - d * d / 2;
    const double scale = z / r;
    return {scale * (gcj.longitude * cosD - gcj.latitude * d) + kBaiduLongitude,
            scale * (gcj.latitude * cosD + gcj.longitude * d) + kBaiduLatitude};
}

}  // namespace datum_detail

std::string_view datumName(Datum datum)
{
    return kDatumNames[static_cast<std::size_t>(datum)];
}

std::optional<Datum> datumNamed(std::string_view name)
{
    for (const auto datum : kDatums)
        if (sameIgnoringAsciiCase(name, datumName(datum))) return datum;
    return std::nullopt;
}

DatumPosition positionInDatum(Datum datum, float longitude, float latitude)
{
    if (datum == Datum::wgs84 || !insideMainlandChina(longitude, latitude)) return {longitude, latitude};
    auto shifted = datum_detail::gcj02Of({longitude, latitude});
    if (datum == Datum::bd09) shifted = datum_detail::bd09Of(shifted);
    return {static_cast<float>(shifted.longitude), static_cast<float>(shifted.latitude)};
}

}  // namespace kld2kml
