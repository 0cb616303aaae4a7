#include "track/simplification.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

#include "track/geodesic.h"

namespace kld2kml {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
// How far from its first point a plane run reaches.
constexpr double kPlaneReach = 250'000;

// The plane touching the ellipsoid at one point: a point is taken to the
// earth-centred frame and its east and north parts on the plane kept.
class TangentPlane {
public:
    explicit TangentPlane(PointTable::Point origin)
        : longitude_(origin.longitude * kRadiansPerDegree), sinLatitude_(std::sin(origin.latitude * kRadiansPerDegree)),
          cosLatitude_(std::cos(origin.latitude * kRadiansPerDegree))
    {
        // The origin's own north part, taken off every point's.
        northOffset_ = 0;
        northOffset_ = rawNorth(sinLatitude_, cosLatitude_, 1);
    }

    PlanePoint place(PointTable::Point point) const
    {
        const double latitude = point.latitude * kRadiansPerDegree;
        const double difference = point.longitude * kRadiansPerDegree - longitude_;
        const double sinLatitude = std::sin(latitude), cosLatitude = std::cos(latitude);
        const double n = primeVertical(sinLatitude);
        return {n * cosLatitude * std::sin(difference), rawNorth(sinLatitude, cosLatitude, std::cos(difference))};
    }

private:
    static constexpr double e2 = wgs84::kFlattening * (2 - wgs84::kFlattening);  // the eccentricity, squared
    static double primeVertical(double sinLatitude)
    {
        return wgs84::kEquatorialRadius / std::sqrt(1 - e2 * sinLatitude * sinLatitude);
    }
    double rawNorth(double sinLatitude, double cosLatitude, double cosDifference) const
    {
        const double n = primeVertical(sinLatitude);
        return n * ((1 - e2) * sinLatitude * cosLatitude_ - cosLatitude * cosDifference * sinLatitude_) - northOffset_;
    }

    double longitude_;
    double sinLatitude_;
    double cosLatitude_;
    double northOffset_;
};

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

// A stretch whose points between its ends are this few is measured point by point.
constexpr std::size_t kFewPoints = 2 * HullTree::kBlock;

// How far the points between a stretch's ends lie from the segment between
// them, and the point to divide the stretch at. With few points, the farthest
// distance itself; with more, the distance from the segment's line of the
// farthest point on either side of it, found on the hulls, made up with how
// far any point lies past either end along the line: never less than the
// farthest distance, and equal to it when no point lies past an end.
struct Division {
    double metres;
    std::size_t at;
};
Division divisionOf(const HullTree& hulls, std::span<const PlanePoint> plane, std::size_t lo, std::size_t hi)
{
    const PlanePoint from = plane[lo], to = plane[hi];
    if (hi - lo - 1 <= kFewPoints) {
        Division division{-1, lo + 1};
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const double metres = segmentDistance(plane[i], from, to);
            if (metres > division.metres) division = {metres, i};
        }
        return division;
    }
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    // Along the line and across it; a stretch that ends where it began is measured from that point.
    const double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
    const double nx = -uy, ny = ux;
    const auto [left, leftAt] = hulls.greatest(lo + 1, hi - 1, nx, ny);
    const auto [right, rightAt] = hulls.greatest(lo + 1, hi - 1, -nx, -ny);
    const auto [ahead, aheadAt] = hulls.greatest(lo + 1, hi - 1, ux, uy);
    const auto [behind, behindAt] = hulls.greatest(lo + 1, hi - 1, -ux, -uy);
    const double leftOff = left - dot(from, nx, ny), rightOff = right + dot(from, nx, ny);
    const double across = std::max(leftOff, rightOff);
    const double pastEnd = ahead - dot(from, ux, uy) - length, beforeStart = behind + dot(from, ux, uy);
    const double past = std::max({0.0, pastEnd, beforeStart});
    const std::size_t acrossAt = leftOff >= rightOff ? leftAt : rightAt;
    const std::size_t pastAt = pastEnd >= beforeStart ? aheadAt : behindAt;
    return {std::hypot(across, past), across >= past ? acrossAt : pastAt};
}

// Divides each stretch of a plane run whose points lie farther than `floor`
// from its segment at the point found, and calls kept(index, metres) for
// each such point, with the least of the distances of the stretches it lies
// in down to its own: the tolerance below which it is kept.
void divide(std::span<const PlanePoint> plane, double floor, const std::function<void(std::size_t, double)>& kept)
{
    if (plane.size() < 3) return;
    const HullTree hulls(plane);
    struct Stretch {
        std::size_t lo, hi;
        double within;
    };
    std::vector<Stretch> stretches{{0, plane.size() - 1, std::numeric_limits<double>::infinity()}};
    while (!stretches.empty()) {
        const Stretch stretch = stretches.back();
        stretches.pop_back();
        if (stretch.hi - stretch.lo < 2) continue;
        const Division division = divisionOf(hulls, plane, stretch.lo, stretch.hi);
        if (!(division.metres > floor)) continue;
        const double within = std::min(stretch.within, division.metres);
        kept(division.at, within);
        stretches.push_back({division.at, stretch.hi, within});
        stretches.push_back({stretch.lo, division.at, within});
    }
}

// The joints of the plane runs, with the first and last point: kept at any tolerance.
std::vector<std::size_t> jointsOf(const std::vector<PlaneRun>& runs, std::size_t points)
{
    std::vector<std::size_t> joints;
    for (const auto& run : runs) joints.push_back(run.first);
    if (points > 1) joints.push_back(points - 1);
    return joints;
}

}  // namespace

std::vector<PlaneRun> planeRuns(std::span<const PointTable::Point> points)
{
    std::vector<PlaneRun> runs;
    std::size_t first = 0;
    while (first < points.size()) {
        const TangentPlane plane(points[first]);
        PlaneRun run{first, {}};
        std::size_t i = first;
        for (; i < points.size(); ++i) {
            const PlanePoint placed = plane.place(points[i]);
            if (i > first + 1 && std::hypot(placed.x, placed.y) > kPlaneReach) break;
            run.plane.push_back(placed);
        }
        runs.push_back(std::move(run));
        if (i == points.size()) break;
        first = i - 1;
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
    const auto runs = planeRuns(points);
    std::vector<std::size_t> indices = jointsOf(runs, points.size());
    for (const auto& run : runs)
        divide(run.plane, metres, [&](std::size_t at, double) { indices.push_back(run.first + at); });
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
    const auto runs = planeRuns(points);
    const std::size_t joints = jointsOf(runs, points.size()).size();
    std::vector<double> within;
    for (const auto& run : runs) divide(run.plane, 0, [&](std::size_t, double metres) { within.push_back(metres); });
    // The smallest tolerance that leaves no more than room for the others:
    // the largest of the points' tolerances that are not kept.
    const std::size_t room = most > joints ? most - joints : 0;
    if (room < within.size()) {
        std::nth_element(within.begin(), within.begin() + static_cast<std::ptrdiff_t>(room), within.end(),
                         std::greater<>());
        fitted.metres = within[room];
    }
    fitted.indices = simplifiedIndices(points, fitted.metres);
    return fitted;
}

}  // namespace kld2kml
