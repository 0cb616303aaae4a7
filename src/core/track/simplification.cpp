#include "track/simplification.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "track/farthest_scan.h"
#include "track/geodesic.h"

namespace kld2kml {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr double e2 = wgs84::kFlattening * (2 - wgs84::kFlattening);  // the eccentricity, squared
// How far from its first point a plane run reaches.
constexpr double kPlaneReach = 50'000;

// The sine and cosine of a small angle, within kSmallAngle radians, by
// their series to the fifth and fourth power: a longitude difference that
// small within 50 km of a point leaves less than 0.1 mm of error there.
constexpr double kSmallAngle = 0.05;
std::pair<double, double> smallSinCos(double d)
{
    const double d2 = d * d;
    return {d * (1 - d2 * (1.0 / 6) * (1 - d2 * (1.0 / 20))), 1 - d2 * (0.5 - d2 * (1.0 / 24))};
}

double primeVertical(double sinLatitude)
{
    return wgs84::kEquatorialRadius / std::sqrt(1 - e2 * sinLatitude * sinLatitude);
}

// A function of a small angle within ±kLatitudeWindow as the quartic through
// its values at the five Chebyshev nodes there: for the radii below, smooth
// on the scale of the earth, within a micrometre.
constexpr double kLatitudeWindow = 0.008;  // radians: 51 km along a meridian
class Quartic {
public:
    template <class Function>
    explicit Quartic(Function&& f)
    {
        std::array<double, 5> nodes{}, values{};
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            nodes[k] = kLatitudeWindow * std::cos((2 * static_cast<double>(k) + 1) * std::numbers::pi / 10);
            values[k] = f(nodes[k]);
        }
        // Newton's divided differences, then the Newton form multiplied out, from its last term.
        for (std::size_t order = 1; order < nodes.size(); ++order)
            for (std::size_t k = nodes.size() - 1; k >= order; --k)
                values[k] = (values[k] - values[k - 1]) / (nodes[k] - nodes[k - order]);
        coefficients_ = {values[4], 0, 0, 0, 0};
        for (std::size_t k = nodes.size() - 1; k-- > 0;) {
            for (std::size_t power = 4; power >= 1; --power)
                coefficients_[power] = coefficients_[power - 1] - nodes[k] * coefficients_[power];
            coefficients_[0] = values[k] - nodes[k] * coefficients_[0];
        }
    }
    double operator()(double t) const
    {
        const auto& c = coefficients_;
        return c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * c[4])));
    }

private:
    std::array<double, 5> coefficients_{};
};

#ifdef KLD2KML_HAS_AVX2_CODE
// AVX-512, and vectors as wide as it has where the compiler would pick half as wide.
#ifdef __clang__
#define KLD2KML_AVX512_VECTORS gnu::target("avx512f"), clang::min_vector_width(512)
#else
#define KLD2KML_AVX512_VECTORS gnu::target("avx512f,prefer-vector-width=512")
#endif
#endif

// Whether a point on a plane lies farther than kPlaneReach from its origin.
bool beyondReach(PlanePoint p)
{
    return p.x * p.x + p.y * p.y > kPlaneReach * kPlaneReach;
}

// The gnomonic plane of a point: the plane touching the ellipsoid there, onto
// which every point is projected from the centre of curvature below it (where
// the normal there meets the earth's axis). The planes through that centre cut
// the ellipsoid nearly along its geodesics, so within 50 km a geodesic lies
// within 2 mm of the straight line between its ends on this plane, and a
// length within 0.01% of its own.
//
// A point is taken to the earth-centred frame turned to the plane's east,
// north and up. Its distance from the earth's axis and its height along it
// are functions of its latitude alone, here quartics in its latitude
// difference; the longitude difference's sine and cosine come from their
// series: a few multiplications and no branch, so that a block of points is
// placed in one loop the compiler runs several points at a time. The few
// points farther off are placed again by the functions themselves.
class GnomonicPlane {
public:
    explicit GnomonicPlane(PointTable::Point origin)
        : latitude_(origin.latitude * kRadiansPerDegree), longitude_(origin.longitude * kRadiansPerDegree),
          sinLatitude_(std::sin(latitude_)), cosLatitude_(std::cos(latitude_)),
          originRadius_(primeVertical(sinLatitude_)),
          fromAxis_([this](double d) { return primeVertical(std::sin(latitude_ + d)) * std::cos(latitude_ + d); }),
          alongAxis_([this](double d) {
              const double sinLatitude = std::sin(latitude_ + d);
              return (1 - e2) * (primeVertical(sinLatitude) * sinLatitude - originRadius_ * sinLatitude_);
          })
    {
    }

    // Places the points, and says whether any may lie beyond the plane's
    // reach: every one that does is counted, and so is every one placed again.
    bool placeAll(std::span<const PointTable::Point> points, PlanePoint* out, Instructions instructions) const
    {
        Counted counted{};
#ifdef KLD2KML_HAS_AVX2_CODE
        if (mayUse(instructions, Instructions::avx512))
            counted = placeAllNearEightAtATime(points, out);
        else if (mayUse(instructions, Instructions::avx2))
            counted = placeAllNearFourAtATime(points, out);
        else
#endif
            counted = placeAllNear(points, out);
        (void)instructions;
        if (counted.farOnes != 0)
            for (std::size_t i = 0; i < points.size(); ++i)
                if (far(points[i])) out[i] = placeFar(points[i]);
        return counted.farOnes != 0 || counted.beyondOnes != 0;
    }

private:
    // Every point placed as if near, then counted: how many are not near,
    // and how many land beyond the reach. The compiler places two points at
    // a time, four with AVX2 or eight with AVX-512, each by the same
    // operations; the counts are as wide as a coordinate, so that counting
    // needs no packing between the two.
    struct Counted {
        std::uint64_t farOnes, beyondOnes;
    };
    [[gnu::flatten]] Counted placeAllNear(std::span<const PointTable::Point> points, PlanePoint* out) const
    {
        return placeAllNearCounting(points, out);
    }
#ifdef KLD2KML_HAS_AVX2_CODE
    [[gnu::flatten, gnu::target("avx2")]] Counted placeAllNearFourAtATime(std::span<const PointTable::Point> points,
                                                                         PlanePoint* out) const
    {
        return placeAllNearCounting(points, out);
    }
    [[gnu::flatten, KLD2KML_AVX512_VECTORS]] Counted placeAllNearEightAtATime(
        std::span<const PointTable::Point> points, PlanePoint* out) const
    {
        return placeAllNearCounting(points, out);
    }
#endif
    Counted placeAllNearCounting(std::span<const PointTable::Point> points, PlanePoint* __restrict out) const
    {
        for (std::size_t i = 0; i < points.size(); ++i) out[i] = placeNear(points[i]);
        Counted counted{0, 0};
        for (std::size_t i = 0; i < points.size(); ++i) {
            counted.farOnes += far(points[i]);
            counted.beyondOnes += beyondReach(out[i]);
        }
        return counted;
    }
    // Whether a point lies outside the window where placeNear's series hold.
    bool far(PointTable::Point point) const
    {
        return !(std::fabs(point.latitude * kRadiansPerDegree - latitude_) <= kLatitudeWindow) |
               !(std::fabs(point.longitude * kRadiansPerDegree - longitude_) <= kSmallAngle);
    }
    PlanePoint placeNear(PointTable::Point point) const
    {
        const double d = point.latitude * kRadiansPerDegree - latitude_;
        const auto [sinDifference, cosDifference] = smallSinCos(point.longitude * kRadiansPerDegree - longitude_);
        const double fromAxis = fromAxis_(d);
        // Beside the projection's exact scale, its series: the height below the plane is less than 0.1% of N.
        const auto [east, north, up] = lift(fromAxis * cosDifference, fromAxis * sinDifference, alongAxis_(d));
        const double w = up / originRadius_;
        const double scale = 1 - w * (1 - w);
        return {east * scale, north * scale};
    }
    PlanePoint placeFar(PointTable::Point point) const
    {
        const double latitude = point.latitude * kRadiansPerDegree;
        const double difference = point.longitude * kRadiansPerDegree - longitude_;
        const double sinLatitude = std::sin(latitude);
        const double fromAxis = primeVertical(sinLatitude) * std::cos(latitude);
        const auto [east, north, up] =
            lift(fromAxis * std::cos(difference), fromAxis * std::sin(difference),
                 (1 - e2) * (primeVertical(sinLatitude) * sinLatitude - originRadius_ * sinLatitude_));
        const double scale = originRadius_ / (originRadius_ + up);
        return {east * scale, north * scale};
    }
    // A point's east, north and up from the origin, given in the earth-centred
    // frame turned to the origin's meridian: its part towards the meridian,
    // its part east of it, and its height along the axis above the origin's.
    struct Lifted {
        double east, north, up;
    };
    Lifted lift(double towardsMeridian, double eastOfMeridian, double alongAxis) const
    {
        const double across = towardsMeridian - originRadius_ * cosLatitude_;
        return {eastOfMeridian, cosLatitude_ * alongAxis - sinLatitude_ * across,
                cosLatitude_ * across + sinLatitude_ * alongAxis};
    }

    double latitude_;
    double longitude_;
    double sinLatitude_;
    double cosLatitude_;
    double originRadius_;  // the prime vertical's radius at the origin
    Quartic fromAxis_;     // a point's distance from the earth's axis, by its latitude difference
    Quartic alongAxis_;    // its height along the axis above the origin's, by the same
};

// A point or a direction in the earth-centred frame, in metres.
struct EarthPoint {
    double x, y, z;
};
EarthPoint minus(EarthPoint a, EarthPoint b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(EarthPoint a, EarthPoint b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
EarthPoint crossProduct(EarthPoint a, EarthPoint b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
EarthPoint earthPoint(PointTable::Point point)
{
    const double latitude = point.latitude * kRadiansPerDegree, longitude = point.longitude * kRadiansPerDegree;
    const double sinLatitude = std::sin(latitude), cosLatitude = std::cos(latitude);
    const double n = primeVertical(sinLatitude);
    return {n * cosLatitude * std::cos(longitude), n * cosLatitude * std::sin(longitude), n * (1 - e2) * sinLatitude};
}
// The ellipsoid's unit normal at a point on it.
EarthPoint normalAt(EarthPoint p)
{
    const EarthPoint along{p.x, p.y, p.z / (1 - e2)};
    const double length = std::sqrt(dot(along, along));
    return {along.x / length, along.y / length, along.z / length};
}

double dot(PlanePoint p, double a, double b)
{
    return a * p.x + b * p.y;
}

// Whether going from o to p to q turns left (positive), right (negative) or not.
double turn(PlanePoint o, PlanePoint p, PlanePoint q)
{
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
}

// The convex hulls of a tree of blocks of a run's points: each node holds
// the upper and the lower chain of the hull of its blocks' points, ordered
// by x. The greatest of a linear function over a stretch of points is found
// on the hulls of the O(log n) nodes that cover it, each by a binary search
// along one chain, and on the points of the blocks at its ends.
class HullTree {
public:
    static constexpr std::size_t kBlock = 16;

    explicit HullTree(std::span<const PlanePoint> plane) : plane_(plane)
    {
        blocks_ = (plane.size() + kBlock - 1) / kBlock;
        leaves_ = 1;
        while (leaves_ < blocks_) leaves_ *= 2;
        nodes_.assign(2 * leaves_, Node{});
        for (std::size_t b = 0; b < blocks_; ++b) buildBlock(b);
        for (std::size_t node = leaves_ - 1; node >= 1; --node) merge(node);
    }

    // The greatest a·x + b·y over the points lo … hi (lo ≤ hi), and the index of a point that has it.
    std::pair<double, std::size_t> greatest(std::size_t lo, std::size_t hi, double a, double b) const
    {
        Best best;
        const std::size_t firstBlock = lo / kBlock, lastBlock = hi / kBlock;
        if (firstBlock == lastBlock || hi - lo < 2 * kBlock) {
            scan(lo, hi, a, b, best);
            return {best.value, best.index};
        }
        // The blocks wholly inside, between the ends scanned point by point.
        std::size_t from = firstBlock, to = lastBlock + 1;
        if (lo % kBlock != 0) {
            scan(lo, (firstBlock + 1) * kBlock - 1, a, b, best);
            ++from;
        }
        if (hi % kBlock != kBlock - 1 && hi + 1 != plane_.size()) {
            scan(lastBlock * kBlock, hi, a, b, best);
            --to;
        }
        for (std::size_t l = from + leaves_, r = to + leaves_; l < r; l /= 2, r /= 2) {
            if (l & 1) onHull(l++, a, b, best);
            if (r & 1) onHull(--r, a, b, best);
        }
        return {best.value, best.index};
    }

private:
    struct Node {
        std::uint32_t upper = 0, upperSize = 0, lower = 0, lowerSize = 0;  // where its chains are in chains_
    };
    struct Best {
        double value = -std::numeric_limits<double>::infinity();
        std::size_t index = 0;
        void take(double candidate, std::size_t at)
        {
            if (candidate > value) value = candidate, index = at;
        }
    };

    bool before(std::uint32_t i, std::uint32_t j) const
    {
        const PlanePoint p = plane_[i], q = plane_[j];
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    }

    // The chain of the hull of the points `sorted` (ordered by x) on the side
    // `side` (+1 upper, -1 lower), appended to chains_; returns its size.
    std::uint32_t appendChain(const std::vector<std::uint32_t>& sorted, double side)
    {
        const std::size_t start = chains_.size();
        for (const std::uint32_t index : sorted) {
            while (chains_.size() >= start + 2 &&
                   side * turn(plane_[chains_[chains_.size() - 2]], plane_[chains_.back()], plane_[index]) >= 0)
                chains_.pop_back();
            chains_.push_back(index);
        }
        return static_cast<std::uint32_t>(chains_.size() - start);
    }

    void buildBlock(std::size_t block)
    {
        sorted_.clear();
        for (std::size_t i = block * kBlock; i < std::min(plane_.size(), (block + 1) * kBlock); ++i)
            sorted_.push_back(static_cast<std::uint32_t>(i));
        std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t i, std::uint32_t j) { return before(i, j); });
        setChains(nodes_[leaves_ + block]);
    }

    void setChains(Node& node)
    {
        node.upper = static_cast<std::uint32_t>(chains_.size());
        node.upperSize = appendChain(sorted_, 1);
        node.lower = static_cast<std::uint32_t>(chains_.size());
        node.lowerSize = appendChain(sorted_, -1);
    }

    // A node's hull from its children's: the union's chain on each side is
    // the chain of the children's chains on that side, merged by x.
    void merge(std::size_t index)
    {
        const Node left = nodes_[2 * index], right = nodes_[2 * index + 1];
        Node& node = nodes_[index];
        const auto mergeSide = [&](std::uint32_t a, std::uint32_t aSize, std::uint32_t b, std::uint32_t bSize,
                                   double side, std::uint32_t& at, std::uint32_t& size) {
            sorted_.resize(aSize + bSize);
            std::merge(chains_.begin() + a, chains_.begin() + a + aSize, chains_.begin() + b,
                       chains_.begin() + b + bSize, sorted_.begin(),
                       [this](std::uint32_t i, std::uint32_t j) { return before(i, j); });
            at = static_cast<std::uint32_t>(chains_.size());
            size = appendChain(sorted_, side);
        };
        mergeSide(left.upper, left.upperSize, right.upper, right.upperSize, 1, node.upper, node.upperSize);
        mergeSide(left.lower, left.lowerSize, right.lower, right.lowerSize, -1, node.lower, node.lowerSize);
    }

    void scan(std::size_t lo, std::size_t hi, double a, double b, Best& best) const
    {
        for (std::size_t i = lo; i <= hi; ++i) best.take(dot(plane_[i], a, b), i);
    }

    // The greatest on a node's hull: on the upper chain when the function
    // grows northwards, else on the lower; along either it rises and then falls.
    void onHull(std::size_t index, double a, double b, Best& best) const
    {
        const Node& node = nodes_[index];
        const std::uint32_t* chain = chains_.data() + (b >= 0 ? node.upper : node.lower);
        const std::uint32_t size = b >= 0 ? node.upperSize : node.lowerSize;
        if (size == 0) return;
        std::uint32_t lo = 0, hi = size - 1;
        while (lo < hi) {
            const std::uint32_t mid = (lo + hi) / 2;
            if (dot(plane_[chain[mid + 1]], a, b) > dot(plane_[chain[mid]], a, b))
                lo = mid + 1;
            else
                hi = mid;
        }
        best.take(dot(plane_[chain[lo]], a, b), chain[lo]);
    }

    std::span<const PlanePoint> plane_;
    std::size_t blocks_ = 0;
    std::size_t leaves_ = 1;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> chains_;
    std::vector<std::uint32_t> sorted_;
};

// A stretch with this few points between its ends is measured point by point.
constexpr std::size_t kFewPoints = 2 * HullTree::kBlock;

// The farthest point between a stretch's ends from the segment between
// them, and its distance.
struct Division {
    double metres;
    std::size_t at;
};
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// When only whether the farthest point lies farther than `decides` matters,
// a distance plainly beyond it or within it is given as infinite, or as
// minus infinity, sparing the division and the square root.
Division farthestByScan(std::span<const PlanePoint> plane, std::size_t lo, std::size_t hi,
                        std::optional<double> decides = std::nullopt)
{
    const Segment segment(plane[lo], plane[hi]);
    const Farthest farthest = farthestFrom(segment, plane.subspan(lo + 1, hi - lo - 1));
    const std::size_t at = lo + 1 + farthest.at;
    if (decides)
        if (const auto farther = segment.plainlyFartherThan(farthest.scaled, *decides))
            return {*farther ? kInfinity : -kInfinity, at};
    return {segment.metresOf(farthest.scaled), at};
}

// The same found on the hulls: the farthest point on either side of the
// segment's line, when no point lies past either end of it along the line
// (its distance from the line is then its distance from the segment); else
// by measuring every point.
Division farthestOnHulls(const HullTree& hulls, std::span<const PlanePoint> plane, std::size_t lo, std::size_t hi)
{
    const PlanePoint from = plane[lo], to = plane[hi];
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0)) return farthestByScan(plane, lo, hi);
    const double ux = dx / length, uy = dy / length;
    const auto [ahead, aheadAt] = hulls.greatest(lo + 1, hi - 1, ux, uy);
    const auto [behind, behindAt] = hulls.greatest(lo + 1, hi - 1, -ux, -uy);
    if (ahead > dot(to, ux, uy) || behind > -dot(from, ux, uy)) return farthestByScan(plane, lo, hi);
    const double nx = -uy, ny = ux;
    const auto [left, leftAt] = hulls.greatest(lo + 1, hi - 1, nx, ny);
    const auto [right, rightAt] = hulls.greatest(lo + 1, hi - 1, -nx, -ny);
    const double leftOff = left - dot(from, nx, ny), rightOff = right + dot(from, nx, ny);
    // Its distance as the scan measures it, so that a stretch measures the same whichever way its point is found.
    const std::size_t at = leftOff >= rightOff ? leftAt : rightAt;
    const Segment segment(from, to);
    return {segment.metresOf(segment.scaledDistance(plane[at])), at};
}

// The farthest point of a stretch that no plane run holds whole, measured in
// the earth-centred frame: between the planes square to the chord at its ends,
// a point's distance from the plane through the chord and the mean of the
// ellipsoid's normals at its ends (the geodesic between the ends lies within
// a centimetre of it at 250 km, 0.7 m at 1000 km); past them, its distance
// from the nearer end.
Division farthestInTheEarthsFrame(std::span<const EarthPoint> earth, std::size_t lo, std::size_t hi)
{
    const EarthPoint from = earth[lo], to = earth[hi];
    const EarthPoint chord = minus(to, from);
    const EarthPoint up = normalAt(from), upThere = normalAt(to);
    EarthPoint side = crossProduct(chord, {up.x + upThere.x, up.y + upThere.y, up.z + upThere.z});
    const double sideLength = std::sqrt(dot(side, side)), squared = dot(chord, chord);
    const bool plane = sideLength > 0 && std::isfinite(sideLength);
    if (plane) side = {side.x / sideLength, side.y / sideLength, side.z / sideLength};
    double farthest = -1;
    std::size_t at = lo + 1;
    for (std::size_t i = lo + 1; i < hi; ++i) {
        const EarthPoint offset = minus(earth[i], from);
        const double along = dot(offset, chord);
        double metres;
        if (!plane || along <= 0)
            metres = std::sqrt(dot(offset, offset));
        else if (along >= squared) {
            const EarthPoint beyond = minus(earth[i], to);
            metres = std::sqrt(dot(beyond, beyond));
        } else
            metres = std::fabs(dot(offset, side));
        if (metres > farthest) farthest = metres, at = i;
    }
    return {farthest, at};
}

// The track's points as the division measures them: on the plane of the run
// that holds a stretch whole, in the earth-centred frame when none does.
class TrackMeasure {
public:
    TrackMeasure(std::span<const PointTable::Point> points, std::vector<PlaneRun> runs)
        : points_(points), runs_(std::move(runs)), hulls_(runs_.size()),
          budget_(4 * points.size() * static_cast<std::size_t>(std::bit_width(points.size())))
    {
    }

    // The run that holds the stretch lo … hi whole, if one does.
    std::optional<std::size_t> runHolding(std::size_t lo, std::size_t hi) const
    {
        const auto after = std::upper_bound(runs_.begin(), runs_.end(), lo,
                                            [](std::size_t index, const PlaneRun& run) { return index < run.first; });
        const std::size_t r = static_cast<std::size_t>(after - runs_.begin()) - 1;
        if (hi < runs_[r].first + runs_[r].plane.size()) return r;
        return std::nullopt;
    }

    // The farthest point of a stretch a run holds: measuring every point
    // while that has cost no more than a few times n log n; past it, on a
    // tree of convex hulls built then, in time O(log² n) a stretch, so that
    // the whole stays near n log n however the divisions fall.
    Division farthestOnRun(std::size_t r, std::size_t lo, std::size_t hi, std::optional<double> decides)
    {
        const PlaneRun& run = runs_[r];
        const std::size_t inside = hi - lo - 1, first = run.first;
        Division division{};
        if (inside <= kFewPoints || inside <= budget_) {
            budget_ -= std::min(budget_, inside);
            division = farthestByScan(run.plane, lo - first, hi - first, decides);
        } else {
            if (!hulls_[r]) hulls_[r].emplace(run.plane);
            division = farthestOnHulls(*hulls_[r], run.plane, lo - first, hi - first);
        }
        division.at += first;
        return division;
    }

    Division farthestAcrossRuns(std::size_t lo, std::size_t hi)
    {
        if (earth_.empty()) {
            earth_.reserve(points_.size());
            for (const auto& point : points_) earth_.push_back(earthPoint(point));
        }
        return farthestInTheEarthsFrame(earth_, lo, hi);
    }

    // The joint of two runs nearest the middle of a stretch no run holds.
    std::size_t jointNearTheMiddle(std::size_t lo, std::size_t hi) const
    {
        const std::size_t middle = lo + (hi - lo) / 2;
        std::size_t best = hi;
        for (std::size_t r = 1; r < runs_.size(); ++r) {
            const std::size_t joint = runs_[r].first;
            if (joint <= lo || joint >= hi) continue;
            const auto off = [middle](std::size_t i) { return i > middle ? i - middle : middle - i; };
            if (best == hi || off(joint) < off(best)) best = joint;
        }
        return best;
    }

private:
    std::span<const PointTable::Point> points_;
    std::vector<PlaneRun> runs_;
    std::vector<std::optional<HullTree>> hulls_;
    std::size_t budget_;
    std::vector<EarthPoint> earth_;  // every point, once a stretch no run holds is measured
};

// Divides each stretch of the track whose farthest point lies farther than
// `floor` from its segment at that point, and calls kept(index, metres) for
// each such point, with the least of the distances of the stretches it lies
// in down to its own: the tolerance below which it is kept. With
// Tolerances::notKept, distances are measured only as far as the floor needs,
// and that tolerance may come out infinite. A stretch no run holds that is
// divided more times than a balanced division would need is divided at a
// joint of its runs instead, so that a track of many runs whose divisions
// each peel off one point still costs near n log n.
enum class Tolerances { kept, notKept };
template <class Kept>
void divide(std::span<const PointTable::Point> points, double floor, Tolerances tolerances, Kept&& kept)
{
    const auto decides = tolerances == Tolerances::notKept ? std::optional(floor) : std::nullopt;
    if (points.size() < 3) return;
    TrackMeasure measure(points, planeRuns(points));
    const unsigned deep = 2 * static_cast<unsigned>(std::bit_width(points.size())) + 4;
    struct Stretch {
        std::size_t lo, hi;
        double within;
        unsigned depth;
    };
    // A level of stretches at a time: none waits on the one before it, so
    // that the processor measures the next while it decides on this one.
    std::vector<Stretch> stretches{{0, points.size() - 1, kInfinity, 0}}, next;
    while (!stretches.empty()) {
        for (const Stretch& stretch : stretches) {
            if (stretch.hi - stretch.lo < 2) continue;
            Division division{};
            if (const auto run = measure.runHolding(stretch.lo, stretch.hi))
                division = measure.farthestOnRun(*run, stretch.lo, stretch.hi, decides);
            else {
                division = measure.farthestAcrossRuns(stretch.lo, stretch.hi);
                if (stretch.depth > deep) division.at = measure.jointNearTheMiddle(stretch.lo, stretch.hi);
            }
            if (!(division.metres > floor)) continue;
            const double within = std::min(stretch.within, division.metres);
            kept(division.at, within);
            next.push_back({stretch.lo, division.at, within, stretch.depth + 1});
            next.push_back({division.at, stretch.hi, within, stretch.depth + 1});
        }
        stretches.swap(next);
        next.clear();
    }
}

}  // namespace

std::vector<PlaneRun> planeRuns(std::span<const PointTable::Point> points, Instructions instructions)
{
    // Points are placed a block at a time, and a run ends at the first point of a block past its reach.
    constexpr std::size_t kPlacedAtOnce = 256;
    std::array<PlanePoint, kPlacedAtOnce> placed;
    std::vector<PlaneRun> runs;
    std::size_t first = 0;
    while (first < points.size()) {
        const GnomonicPlane plane(points[first]);
        PlaneRun run{first, {}};
        run.plane.reserve(points.size() - first);
        std::size_t end = points.size();
        for (std::size_t i = first; i < end;) {
            std::size_t block = std::min(kPlacedAtOnce, points.size() - i);
            if (plane.placeAll(points.subspan(i, block), placed.data(), instructions))
                for (std::size_t k = 0; k < block; ++k)
                    if (i + k > first + 1 && beyondReach(placed[k])) {
                        end = i + k;
                        block = k;
                        break;
                    }
            run.plane.insert(run.plane.end(), placed.begin(), placed.begin() + static_cast<std::ptrdiff_t>(block));
            i += block;
        }
        if (end != points.size()) run.plane.shrink_to_fit();
        runs.push_back(std::move(run));
        if (end == points.size()) break;
        first = end - 1;
    }
    return runs;
}

double segmentDistance(PlanePoint point, PlanePoint from, PlanePoint to)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double squared = dx * dx + dy * dy;
    double along = squared > 0 ? ((point.x - from.x) * dx + (point.y - from.y) * dy) / squared : 0;
    along = std::clamp(along, 0.0, 1.0);
    return std::hypot(point.x - (from.x + along * dx), point.y - (from.y + along * dy));
}

std::vector<std::size_t> simplifiedIndices(std::span<const PointTable::Point> points, double metres)
{
    std::vector<std::size_t> indices;
    if (points.empty()) return indices;
    indices.push_back(0);
    if (points.size() > 1) indices.push_back(points.size() - 1);
    divide(points, metres, Tolerances::notKept, [&](std::size_t at, double) { indices.push_back(at); });
    std::sort(indices.begin(), indices.end());
    return indices;
}

FittedSimplification simplificationWithin(std::span<const PointTable::Point> points, std::size_t most)
{
    most = std::max<std::size_t>(most, 2);
    FittedSimplification fitted{0, {}};
    if (points.size() <= most) {
        for (std::size_t i = 0; i < points.size(); ++i) fitted.indices.push_back(i);
        return fitted;
    }
    // Each point's tolerance below which it is kept, from the whole division.
    std::vector<std::pair<std::size_t, double>> divisions;
    divide(points, 0, Tolerances::kept, [&](std::size_t at, double metres) { divisions.emplace_back(at, metres); });
    // The smallest tolerance that leaves no more than room for the others
    // beside the ends: the largest of the points' tolerances that are not
    // kept. The division at that tolerance is the whole one cut short where a
    // stretch lies within it, so it keeps the points whose tolerance is more.
    const std::size_t room = most - 2;
    if (room < divisions.size()) {
        std::vector<double> within;
        within.reserve(divisions.size());
        for (const auto& division : divisions) within.push_back(division.second);
        std::nth_element(within.begin(), within.begin() + static_cast<std::ptrdiff_t>(room), within.end(),
                         std::greater<>());
        fitted.metres = within[room];
    }
    fitted.indices = {0, points.size() - 1};
    for (const auto& [at, metres] : divisions)
        if (metres > fitted.metres) fitted.indices.push_back(at);
    std::sort(fitted.indices.begin(), fitted.indices.end());
    return fitted;
}

}  // namespace kld2kml
