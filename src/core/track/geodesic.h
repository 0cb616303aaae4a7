#pragma once

// The WGS-84 ellipsoid and the shortest path between two points on it, found for any two points.

namespace kld2kml {

// The WGS-84 ellipsoid: the equatorial radius in metres and the flattening.
namespace wgs84 {
inline constexpr double kEquatorialRadius = 6378137.0;
inline constexpr double kFlattening = 1 / 298.257223563;
inline constexpr double kPolarRadius = kEquatorialRadius * (1 - kFlattening);
}  // namespace wgs84

// The length in metres of the shortest path on the WGS-84 ellipsoid between
// two points given in degrees, by Karney's solution of the inverse problem:
// to within a micrometre for every pair, the nearly antipodal ones among them,
// where Vincenty's iteration fails. A pair costs about two and a half times
// what Vincenty's method costs, so that method stays the usual way and this
// one takes the pairs it cannot.
double karneyMetres(double latitude1, double longitude1, double latitude2, double longitude2);

}  // namespace kld2kml
