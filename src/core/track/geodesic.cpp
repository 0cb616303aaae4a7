#include "track/geodesic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <tuple>
#include <utility>

// Karney's solution of the inverse geodesic problem: C. F. F. Karney,
// "Algorithms for geodesics", J. Geodesy 87, 43–55 (2013), and its addenda.
// The geodesic is mapped onto an auxiliary sphere, where the azimuth at the
// first point is found by Newton's method on the longitude it reaches, kept
// inside a bracket of the root; near the antipodes the first guess comes from
// the astroid. Distances follow from the series of the sixth order in the
// third flattening n and in ε.
//
// It is written here rather than taken from a library: the program is built
// for Linux and, by a cross-compiler, for Windows, and the library that
// carries this method has no build for the latter, so one implementation of
// our own serves both systems. Its steps (the starting guess, the hybrid
// problem, the guarded Newton iteration, the astroid) follow the structure of
// GeographicLib's Geodesic class, whose licence notice is this:
//
//   The MIT License (MIT).
//
//   Copyright (c) 2012-2021, Charles Karney
//
//   Permission is hereby granted, free of charge, to any person
//   obtaining a copy of this software and associated documentation
//   files (the "Software"), to deal in the Software without
//   restriction, including without limitation the rights to use, copy,
//   modify, merge, publish, distribute, sublicense, and/or sell copies
//   of the Software, and to permit persons to whom the Software is
//   furnished to do so, subject to the following conditions:
//
//   The above copyright notice and this permission notice shall be
//   included in all copies or substantial portions of the Software.
//
//   THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND,
//   EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF
//   MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
//   NONINFRINGEMENT.  IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT
//   HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY,
//   WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
//   OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER
//   DEALINGS IN THE SOFTWARE.

namespace kld2kml {
namespace {

using std::numbers::pi;
using wgs84::kEquatorialRadius;
using wgs84::kFlattening;
using wgs84::kPolarRadius;

constexpr double kRadiansPerDegree = pi / 180;

// The ellipsoid's derived shapes: 1 - f, the eccentricity squared, the second
// eccentricity squared, the third flattening.
constexpr double kF1 = 1 - kFlattening;
constexpr double kE2 = kFlattening * (2 - kFlattening);
constexpr double kEp2 = kE2 / (kF1 * kF1);
constexpr double kN = kFlattening / (2 - kFlattening);

constexpr double sq(double x)
{
    return x * x;
}

// The square root, for the constants below (std::sqrt is not constexpr).
constexpr double constantSqrt(double x)
{
    double root = x < 1 ? 1 : x;
    for (int i = 0; i < 100; ++i) root = (root + x / root) / 2;
    return root;
}

// Tolerances: the smallest angle kept from vanishing (the square root of the
// least normal double), the machine epsilon and the measures made from it.
constexpr double kTiny = 0x1p-511;
constexpr double kTol0 = std::numeric_limits<double>::epsilon();
constexpr double kTol1 = 200 * kTol0;
constexpr double kTol2 = 0x1p-26;  // √kTol0
constexpr double kTolBracket = kTol0 * kTol2;
constexpr double kXThreshold = 1000 * kTol2;
// Below this arc on the auxiliary sphere a geodesic is short enough for the
// sphere of the middle latitude's radius to give it within rounding.
constexpr double kShortArc = 0.1 * kTol2 /
                             constantSqrt(std::max(0.001, kFlattening) * std::min(1.0, 1 - kFlattening / 2) / 2);
// Newton's steps before the bracket is halved instead, and the most steps.
constexpr int kNewtonSteps = 20;
constexpr int kMostSteps = kNewtonSteps + std::numeric_limits<double>::digits + 10;

// A sine and cosine, scaled back onto the unit circle.
void normalize(double& sine, double& cosine)
{
    const double r = std::hypot(sine, cosine);
    sine /= r;
    cosine /= r;
}

// Rounds an angle in degrees so that one within 2^-57 or so of 0 becomes 0:
// a point that near the equator is on it.
double roundedDegrees(double x)
{
    constexpr double z = 1.0 / 16;
    const double y = std::fabs(x);
    const double rounded = y < z ? z - (z - y) : y;
    return std::copysign(rounded, x);
}

// The sine and cosine of an angle in degrees, exact at the multiples of 90°.
std::pair<double, double> sinCosDegrees(double degrees)
{
    const double quarters = std::round(degrees / 90);
    const double radians = (degrees - 90 * quarters) * kRadiansPerDegree;
    const double s = std::sin(radians), c = std::cos(radians);
    switch (static_cast<long long>(quarters) & 3) {
    case 0:
        return {s, c};
    case 1:
        return {c, -s};
    case 2:
        return {-s, -c};
    default:
        return {-c, s};
    }
}

// Σ c[l] sin(2lσ) for l = 1…N, c[0] holding c[1], by Clenshaw's sum, from σ's
// sine and cosine.
template <std::size_t N>
double sineSeries(double sinSigma, double cosSigma, const std::array<double, N>& c)
{
    const double twoCos2Sigma = 2 * (cosSigma - sinSigma) * (cosSigma + sinSigma);
    double b1 = 0, b2 = 0;
    for (std::size_t l = N; l-- > 0;) {
        const double b0 = c[l] + twoCos2Sigma * b1 - b2;
        b2 = b1;
        b1 = b0;
    }
    return 2 * sinSigma * cosSigma * b1;
}

// The distance's series in ε (Karney's eqs. 17 and 18): A1 - 1, and C1l.
double a1Minus1(double eps)
{
    const double e2 = eps * eps;
    const double t = e2 * (1.0 / 4 + e2 * (1.0 / 64 + e2 / 256));
    return (t + eps) / (1 - eps);
}

std::array<double, 6> c1(double eps)
{
    const double e2 = eps * eps, e3 = e2 * eps, e4 = e3 * eps, e5 = e4 * eps, e6 = e5 * eps;
    return {eps * (-1.0 / 2 + e2 * (3.0 / 16 - e2 / 32)),
            e2 * (-1.0 / 16 + e2 * (1.0 / 32 - e2 * 9 / 2048)),
            e3 * (-1.0 / 48 + e2 * 3 / 256),
            e4 * (-5.0 / 512 + e2 * 3 / 512),
            e5 * (-7.0 / 1280),
            e6 * (-7.0 / 2048)};
}

// The reduced length's series (eqs. 42 and 43): A2 - 1, and C2l.
double a2Minus1(double eps)
{
    const double e2 = eps * eps;
    const double t = -e2 * (3.0 / 4 + e2 * (7.0 / 64 + e2 * 11 / 256));
    return (t - eps) / (1 + eps);
}

std::array<double, 6> c2(double eps)
{
    const double e2 = eps * eps, e3 = e2 * eps, e4 = e3 * eps, e5 = e4 * eps, e6 = e5 * eps;
    return {eps * (1.0 / 2 + e2 * (1.0 / 16 + e2 / 32)),
            e2 * (3.0 / 16 + e2 * (1.0 / 32 + e2 * 35 / 2048)),
            e3 * (5.0 / 48 + e2 * 5 / 256),
            e4 * (35.0 / 512 + e2 * 7 / 512),
            e5 * (63.0 / 1280),
            e6 * (77.0 / 2048)};
}

// The longitude's series (eqs. 24 and 25), their coefficients in n fixed by
// the ellipsoid: A3, and C3l.
double a3(double eps)
{
    constexpr double k1 = -(1 - kN) / 2, k2 = -(2 + kN - 3 * kN * kN) / 8, k3 = -(1 + 3 * kN + kN * kN) / 16,
                     k4 = -(3 + 2 * kN) / 64, k5 = -3.0 / 128;
    return 1 + eps * (k1 + eps * (k2 + eps * (k3 + eps * (k4 + eps * k5))));
}

std::array<double, 5> c3(double eps)
{
    constexpr double n = kN, n2 = kN * kN;
    constexpr double k11 = (1 - n) / 4, k12 = (1 - n2) / 8, k13 = (3 + 3 * n - n2) / 64, k14 = (5 + 2 * n) / 128,
                     k15 = 3.0 / 128;
    constexpr double k22 = (2 - 3 * n + n2) / 32, k23 = (3 - 2 * n - 3 * n2) / 64, k24 = (3 + n) / 128, k25 = 5.0 / 256;
    constexpr double k33 = (5 - 9 * n + 5 * n2) / 192, k34 = (9 - 10 * n) / 384, k35 = 7.0 / 512;
    constexpr double k44 = (7 - 14 * n) / 512, k45 = 7.0 / 512;
    constexpr double k55 = 21.0 / 2560;
    const double e2 = eps * eps, e3 = e2 * eps, e4 = e3 * eps, e5 = e4 * eps;
    return {eps * (k11 + eps * (k12 + eps * (k13 + eps * (k14 + eps * k15)))),
            e2 * (k22 + eps * (k23 + eps * (k24 + eps * k25))), e3 * (k33 + eps * (k34 + eps * k35)),
            e4 * (k44 + eps * k45), e5 * k55};
}

// ε of a geodesic whose azimuth at the equator has the cosine calp0.
double epsilonOf(double cosAzimuth0)
{
    const double k2 = sq(cosAzimuth0) * kEp2;
    return k2 / (2 * (1 + std::sqrt(1 + k2)) + k2);
}

// A point on the auxiliary sphere: the sine and cosine of its arc from the
// equator, and √(1 + e'² sin²β) of its reduced latitude β.
struct ArcPoint {
    double sinSigma, cosSigma, dn;
};

// The distance, and the reduced length, both over the polar radius, of the
// geodesic of ε from one arc point to the other, σ12 apart.
struct Lengths {
    double distance;
    double reduced;
};

Lengths lengths(double eps, double sigma12, const ArcPoint& one, const ArcPoint& two, bool wantReduced)
{
    const double a1m1 = a1Minus1(eps);
    const auto c1l = c1(eps);
    const double b1 = sineSeries(two.sinSigma, two.cosSigma, c1l) - sineSeries(one.sinSigma, one.cosSigma, c1l);
    Lengths result{(1 + a1m1) * (sigma12 + b1), 0};
    if (wantReduced) {
        const double a2m1 = a2Minus1(eps);
        const auto c2l = c2(eps);
        const double b2 = sineSeries(two.sinSigma, two.cosSigma, c2l) - sineSeries(one.sinSigma, one.cosSigma, c2l);
        const double j12 = (a1m1 - a2m1) * sigma12 + ((1 + a1m1) * b1 - (1 + a2m1) * b2);
        // The products in brackets cancel exactly for coincident points.
        result.reduced = two.dn * (one.cosSigma * two.sinSigma) - one.dn * (one.sinSigma * two.cosSigma) -
                         one.cosSigma * two.cosSigma * j12;
    }
    return result;
}

// The positive root k of k⁴ + 2k³ - (x² + y² - 1)k² - 2y²k - y² = 0 (eq. 55),
// which places the first guess of a nearly antipodal geodesic.
double astroid(double x, double y)
{
    const double p = x * x, q = y * y;
    const double r = (p + q - 1) / 6;
    if (q == 0 && r <= 0) return 0;  // on the segment y = 0, |x| <= 1
    const double s = p * q / 4;      // r³ times Karney's S
    const double r2 = r * r, r3 = r * r2;
    // Zero on the evolute p^⅓ + q^⅓ = 1.
    const double discriminant = s * (s + 2 * r3);
    double u = r;
    if (discriminant >= 0) {
        // The sign of the root that keeps |t³| large, which loses nothing to cancellation.
        double t3 = s + r3;
        t3 += t3 < 0 ? -std::sqrt(discriminant) : std::sqrt(discriminant);
        const double t = std::cbrt(t3);
        u += t + (t != 0 ? r2 / t : 0);
    } else {
        // t is complex, u real: the cube root that avoids cancellation.
        const double angle = std::atan2(std::sqrt(-discriminant), -(s + r3));
        u += 2 * r * std::cos(angle / 3);
    }
    const double v = std::sqrt(u * u + q);
    const double uv = u < 0 ? q / (v - u) : u + v;  // u + v, positive, without cancellation
    const double w = (uv - q) / (2 * v);
    return uv / (std::sqrt(uv + w * w) + w);
}

// The two points in the canonical frame: the reduced latitudes' sines and
// cosines, β1 <= 0 and |β2| <= |β1|, and their dn.
struct Ends {
    double sinBeta1, cosBeta1, dn1;
    double sinBeta2, cosBeta2, dn2;
};

// The first guess of the azimuth at the first point, and for a geodesic
// short enough to need no iteration its arc and the middle latitude's dn.
struct Start {
    double sigma12;  // negative when Newton's method is needed
    double sinAlpha1, cosAlpha1;
    double dnMiddle;
};

Start startOf(const Ends& e, double lambda12, double sinLambda12, double cosLambda12)
{
    Start start{-1, 0, 0, 1};
    const double sinBeta12 = e.sinBeta2 * e.cosBeta1 - e.cosBeta2 * e.sinBeta1;
    const double cosBeta12 = e.cosBeta2 * e.cosBeta1 + e.sinBeta2 * e.sinBeta1;
    const double sinBeta12a = e.sinBeta2 * e.cosBeta1 + e.cosBeta2 * e.sinBeta1;

    const bool shortLine = cosBeta12 >= 0 && sinBeta12 < 0.5 && e.cosBeta2 * lambda12 < 0.5;
    double sinOmega12 = sinLambda12, cosOmega12 = cosLambda12;
    if (shortLine) {
        double sinBetaM2 = sq(e.sinBeta1 + e.sinBeta2);
        sinBetaM2 /= sinBetaM2 + sq(e.cosBeta1 + e.cosBeta2);
        start.dnMiddle = std::sqrt(1 + kEp2 * sinBetaM2);
        const double omega12 = lambda12 / (kF1 * start.dnMiddle);
        sinOmega12 = std::sin(omega12);
        cosOmega12 = std::cos(omega12);
    }

    // The great circle on the auxiliary sphere.
    double sinAlpha1 = e.cosBeta2 * sinOmega12;
    double cosAlpha1 = cosOmega12 >= 0 ? sinBeta12 + e.cosBeta2 * e.sinBeta1 * sq(sinOmega12) / (1 + cosOmega12)
                                       : sinBeta12a - e.cosBeta2 * e.sinBeta1 * sq(sinOmega12) / (1 - cosOmega12);
    const double sinSigma12 = std::hypot(sinAlpha1, cosAlpha1);
    const double cosSigma12 = e.sinBeta1 * e.sinBeta2 + e.cosBeta1 * e.cosBeta2 * cosOmega12;

    if (shortLine && sinSigma12 < kShortArc) {
        start.sigma12 = std::atan2(sinSigma12, cosSigma12);
    } else if (cosSigma12 < 0 && sinSigma12 < 6 * kN * pi * sq(e.cosBeta1)) {
        // Nearly antipodal: in coordinates scaled so that the antipode is at
        // the origin and the cut's end at (-1, 0), the astroid gives the guess.
        const double lambda12x = std::atan2(-sinLambda12, -cosLambda12);  // λ12 - π
        const double lambdaScale = kFlattening * e.cosBeta1 * a3(epsilonOf(e.sinBeta1)) * pi;
        const double betaScale = lambdaScale * e.cosBeta1;
        const double x = lambda12x / lambdaScale, y = sinBeta12a / betaScale;
        if (y > -kTol1 && x > -1 - kXThreshold) {
            // By the cut along the equator.
            sinAlpha1 = std::min(1.0, -x);
            cosAlpha1 = -std::sqrt(1 - sq(sinAlpha1));
        } else {
            // ω12 from the astroid, π minus it kept small, and α1 from the sphere's formula.
            const double k = astroid(x, y);
            const double omega12a = lambdaScale * (-x * k / (1 + k));
            sinOmega12 = std::sin(omega12a);
            cosOmega12 = -std::cos(omega12a);
            sinAlpha1 = e.cosBeta2 * sinOmega12;
            cosAlpha1 = sinBeta12a - e.cosBeta2 * e.sinBeta1 * sq(sinOmega12) / (1 - cosOmega12);
        }
    }
    // A guess outside (0, π) (or NaN) is set due east.
    if (sinAlpha1 > 0) {
        normalize(sinAlpha1, cosAlpha1);
    } else {
        sinAlpha1 = 1;
        cosAlpha1 = 0;
    }
    start.sinAlpha1 = sinAlpha1;
    start.cosAlpha1 = cosAlpha1;
    return start;
}

// The hybrid problem: the geodesic that leaves the first point at azimuth α1
// and reaches the second's latitude; how far its longitude misses λ12, and
// that miss's derivative by α1.
struct Reach {
    double miss;
    double slope;
    double sigma12;
    ArcPoint one, two;
    double eps;
};

Reach reachOf(const Ends& e, double sinAlpha1, double cosAlpha1, double sinLambda12, double cosLambda12, bool wantSlope)
{
    // The equatorial line's degeneracy, taken apart (that line was handled before).
    if (e.sinBeta1 == 0 && cosAlpha1 == 0) cosAlpha1 = -kTiny;

    const double sinAlpha0 = sinAlpha1 * e.cosBeta1;
    const double cosAlpha0 = std::hypot(cosAlpha1, sinAlpha1 * e.sinBeta1);

    // tan β1 = tan σ1 cos α1 and tan ω1 = sin α0 tan σ1.
    double sinSigma1 = e.sinBeta1, cosSigma1 = cosAlpha1 * e.cosBeta1;
    const double sinOmega1 = sinAlpha0 * e.sinBeta1, cosOmega1 = cosSigma1;
    normalize(sinSigma1, cosSigma1);

    // cos α2 from sin α2 cos β2 = sin α0, arranged to keep the symmetry |β2| = -β1.
    const double cosAlpha2 =
        e.cosBeta2 != e.cosBeta1 || std::fabs(e.sinBeta2) != -e.sinBeta1
            ? std::sqrt(sq(cosAlpha1 * e.cosBeta1) + (e.cosBeta1 < -e.sinBeta1
                                                          ? (e.cosBeta2 - e.cosBeta1) * (e.cosBeta1 + e.cosBeta2)
                                                          : (e.sinBeta1 - e.sinBeta2) * (e.sinBeta1 + e.sinBeta2))) /
                  e.cosBeta2
            : std::fabs(cosAlpha1);
    double sinSigma2 = e.sinBeta2, cosSigma2 = cosAlpha2 * e.cosBeta2;
    const double sinOmega2 = sinAlpha0 * e.sinBeta2, cosOmega2 = cosSigma2;
    normalize(sinSigma2, cosSigma2);

    // σ12 and ω12, in [0, π].
    const double sigma12 = std::atan2(std::max(0.0, cosSigma1 * sinSigma2 - sinSigma1 * cosSigma2),
                                      cosSigma1 * cosSigma2 + sinSigma1 * sinSigma2);
    const double sinOmega12 = std::max(0.0, cosOmega1 * sinOmega2 - sinOmega1 * cosOmega2);
    const double cosOmega12 = cosOmega1 * cosOmega2 + sinOmega1 * sinOmega2;
    // η = ω12 - λ12
    const double eta = std::atan2(sinOmega12 * cosLambda12 - cosOmega12 * sinLambda12,
                                  cosOmega12 * cosLambda12 + sinOmega12 * sinLambda12);

    const double eps = epsilonOf(cosAlpha0);
    const auto c3l = c3(eps);
    const ArcPoint one{sinSigma1, cosSigma1, e.dn1}, two{sinSigma2, cosSigma2, e.dn2};
    const double b312 = sineSeries(sinSigma2, cosSigma2, c3l) - sineSeries(sinSigma1, cosSigma1, c3l);
    const double domega12 = -kFlattening * a3(eps) * sinAlpha0 * (sigma12 + b312);

    Reach reach{eta + domega12, std::numeric_limits<double>::quiet_NaN(), sigma12, one, two, eps};
    if (wantSlope) {
        reach.slope = cosAlpha2 == 0 ? -2 * kF1 * e.dn1 / e.sinBeta1
                                     : lengths(eps, sigma12, one, two, true).reduced * kF1 / (cosAlpha2 * e.cosBeta2);
    }
    return reach;
}

}  // namespace

double karneyMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // The longitude difference in [0, 180], and its supplement, both exact.
    const double lon12 = roundedDegrees(std::fabs(std::remainder(longitude2 - longitude1, 360.0)));
    const double lon12s = roundedDegrees(180 - lon12);
    const double lambda12 = lon12 * kRadiansPerDegree;
    double sinLambda12, cosLambda12;
    if (lon12 > 90) {
        const auto [s, c] = sinCosDegrees(lon12s);
        sinLambda12 = s;
        cosLambda12 = -c;
    } else {
        std::tie(sinLambda12, cosLambda12) = sinCosDegrees(lon12);
    }

    // The canonical frame: the point of the greater |latitude| first, and south.
    double lat1 = roundedDegrees(std::clamp(latitude1, -90.0, 90.0));
    double lat2 = roundedDegrees(std::clamp(latitude2, -90.0, 90.0));
    if (std::fabs(lat1) < std::fabs(lat2)) std::swap(lat1, lat2);
    if (!(lat1 < 0)) {
        lat1 = -lat1;
        lat2 = -lat2;
    }

    const auto reducedLatitude = [](double latitude) {
        auto [s, c] = sinCosDegrees(latitude);
        s *= kF1;
        normalize(s, c);
        return std::pair{s, std::max(kTiny, c)};  // at a pole cos β is a hair above 0
    };
    Ends e{};
    std::tie(e.sinBeta1, e.cosBeta1) = reducedLatitude(lat1);
    std::tie(e.sinBeta2, e.cosBeta2) = reducedLatitude(lat2);
    // Where |β2| = -β1 make it so exactly: Newton's method needs the symmetry.
    if (e.cosBeta1 < -e.sinBeta1) {
        if (e.cosBeta2 == e.cosBeta1) e.sinBeta2 = e.sinBeta2 < 0 ? e.sinBeta1 : -e.sinBeta1;
    } else if (std::fabs(e.sinBeta2) == -e.sinBeta1) {
        e.cosBeta2 = e.cosBeta1;
    }
    e.dn1 = std::sqrt(1 + kEp2 * sq(e.sinBeta1));
    e.dn2 = std::sqrt(1 + kEp2 * sq(e.sinBeta2));

    if (lat1 == -90 || sinLambda12 == 0) {
        // Both ends on one meridian (and its opposite half): the geodesic runs
        // along it, its azimuth λ12 at the first point and north at the second.
        const double cosAlpha1 = cosLambda12;
        const ArcPoint one{e.sinBeta1, cosAlpha1 * e.cosBeta1, e.dn1}, two{e.sinBeta2, e.cosBeta2, e.dn2};
        const double sigma12 = std::atan2(std::max(0.0, one.cosSigma * two.sinSigma - one.sinSigma * two.cosSigma),
                                          one.cosSigma * two.cosSigma + one.sinSigma * two.sinSigma);
        const Lengths along = lengths(kN, sigma12, one, two, true);
        // On an oblate ellipsoid a meridian is always a shortest path.
        if (sigma12 < 1 || along.reduced >= 0) {
            if (sigma12 < 3 * kTiny || (sigma12 < kTol0 && (along.distance < 0 || along.reduced < 0))) return 0;
            return kPolarRadius * along.distance;
        }
    }

    if (e.sinBeta1 == 0 && lon12s >= kFlattening * 180) {
        // Both on the equator, and nearer each other than the equator's cut:
        // the equator itself.
        return kEquatorialRadius * lambda12;
    }

    const Start start = startOf(e, lambda12, sinLambda12, cosLambda12);
    if (start.sigma12 >= 0) return start.sigma12 * kPolarRadius * start.dnMiddle;

    // Newton's method on α1 for a miss of zero. The miss has one root in
    // (0, π), rising through it, so every value narrows the bracket (α1a, α1b)
    // around it; a step that leaves the bracket's side of (0, π), or a slope
    // that is not positive, gives way to the bracket's middle.
    double sinAlpha1 = start.sinAlpha1, cosAlpha1 = start.cosAlpha1;
    double sinAlpha1a = kTiny, cosAlpha1a = 1, sinAlpha1b = kTiny, cosAlpha1b = -1;
    bool nearRoot = false, bracketClosed = false;
    Reach reach{};
    for (int step = 0; step < kMostSteps;) {
        reach = reachOf(e, sinAlpha1, cosAlpha1, sinLambda12, cosLambda12, step < kNewtonSteps);
        if (bracketClosed || !(std::fabs(reach.miss) >= (nearRoot ? 8 : 1) * kTol0)) break;
        if (reach.miss > 0 && (step > kNewtonSteps || cosAlpha1 / sinAlpha1 > cosAlpha1b / sinAlpha1b)) {
            sinAlpha1b = sinAlpha1;
            cosAlpha1b = cosAlpha1;
        } else if (reach.miss < 0 && (step > kNewtonSteps || cosAlpha1 / sinAlpha1 < cosAlpha1a / sinAlpha1a)) {
            sinAlpha1a = sinAlpha1;
            cosAlpha1a = cosAlpha1;
        }
        ++step;
        if (step < kNewtonSteps && reach.slope > 0) {
            const double dalpha1 = -reach.miss / reach.slope;
            const double sinD = std::sin(dalpha1), cosD = std::cos(dalpha1);
            const double nextSin = sinAlpha1 * cosD + cosAlpha1 * sinD;
            if (nextSin > 0 && std::fabs(dalpha1) < pi) {
                cosAlpha1 = cosAlpha1 * cosD - sinAlpha1 * sinD;
                sinAlpha1 = nextSin;
                normalize(sinAlpha1, cosAlpha1);
                // Where the slope goes to 0 convergence is not quadratic:
                // stop on a miss of a few epsilons instead.
                nearRoot = std::fabs(reach.miss) <= 16 * kTol0;
                continue;
            }
        }
        sinAlpha1 = (sinAlpha1a + sinAlpha1b) / 2;
        cosAlpha1 = (cosAlpha1a + cosAlpha1b) / 2;
        normalize(sinAlpha1, cosAlpha1);
        nearRoot = false;
        bracketClosed = std::fabs(sinAlpha1a - sinAlpha1) + (cosAlpha1a - cosAlpha1) < kTolBracket ||
                        std::fabs(sinAlpha1 - sinAlpha1b) + (cosAlpha1 - cosAlpha1b) < kTolBracket;
    }
    return kPolarRadius * lengths(reach.eps, reach.sigma12, reach.one, reach.two, false).distance;
}

}  // namespace kld2kml
