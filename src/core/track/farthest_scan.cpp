#include "track/farthest_scan.h"

#include <cmath>

#ifdef KLD2KML_HAS_AVX2_CODE
#include <immintrin.h>
#endif

namespace kld2kml {
namespace {

// The points from `from` on, one at a time, against the farthest found before them.
Farthest onePointAtATime(const Segment& segment, std::span<const PlanePoint> points, std::size_t from,
                         Farthest farthest)
{
    for (std::size_t i = from; i < points.size(); ++i) {
        const double scaled = segment.scaledDistance(points[i]);
        if (scaled > farthest.scaled) farthest = {scaled, i};
    }
    return farthest;
}

#ifdef KLD2KML_HAS_AVX2_CODE
// Of the lanes' farthest points, each the first of its lane's, the farthest,
// and the first of them if several are: the one a scan one at a time finds.
template <std::size_t kLanes>
Farthest firstOfLanes(const double (&scaled)[kLanes], const double (&at)[kLanes])
{
    Farthest farthest{-1, 0};
    for (std::size_t k = 0; k < kLanes; ++k) {
        const auto laneAt = static_cast<std::size_t>(at[k]);
        if (scaled[k] > farthest.scaled || (scaled[k] == farthest.scaled && laneAt < farthest.at))
            farthest = {scaled[k], laneAt};
    }
    return farthest;
}

// A segment's ends, direction and squared length, in every lane.
struct WideSegment {
    __m256d fromX, fromY, toX, toY, dx, dy, squared;
};

// The scaled distances of four points, xy[0 … 7], by the very operations
// scaledDistance does: across the line for all four, and from the nearer end
// only when a point lies past either end. The lanes hold the points 0, 2, 1, 3.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d scaledDistances(const WideSegment& s, const double* xy)
{
    const __m256d first = _mm256_loadu_pd(xy), second = _mm256_loadu_pd(xy + 4);
    const __m256d x = _mm256_unpacklo_pd(first, second), y = _mm256_unpackhi_pd(first, second);
    const __m256d px = _mm256_sub_pd(x, s.fromX), py = _mm256_sub_pd(y, s.fromY);
    const __m256d along = _mm256_add_pd(_mm256_mul_pd(px, s.dx), _mm256_mul_pd(py, s.dy));
    const __m256d across = _mm256_sub_pd(_mm256_mul_pd(px, s.dy), _mm256_mul_pd(py, s.dx));
    const __m256d scaled = _mm256_mul_pd(across, across);
    const __m256d before = _mm256_cmp_pd(along, _mm256_setzero_pd(), _CMP_LE_OQ);
    const __m256d beyond = _mm256_cmp_pd(along, s.squared, _CMP_GE_OQ);
    if (_mm256_movemask_pd(_mm256_or_pd(before, beyond)) == 0) return scaled;
    const __m256d fromEnd = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(px, px), _mm256_mul_pd(py, py)), s.squared);
    const __m256d qx = _mm256_sub_pd(x, s.toX), qy = _mm256_sub_pd(y, s.toY);
    const __m256d toEnd = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(qx, qx), _mm256_mul_pd(qy, qy)), s.squared);
    return _mm256_blendv_pd(_mm256_blendv_pd(scaled, toEnd, beyond), fromEnd, before);
}

// Each lane keeps the first of its points strictly farther than any before.
struct WideFarthest {
    __m256d scaled, at;
};
[[gnu::target("avx2"), gnu::always_inline]] inline void take(WideFarthest& farthest, __m256d scaled, __m256d at)
{
    const __m256d greater = _mm256_cmp_pd(scaled, farthest.scaled, _CMP_GT_OQ);
    farthest.scaled = _mm256_blendv_pd(farthest.scaled, scaled, greater);
    farthest.at = _mm256_blendv_pd(farthest.at, at, greater);
}

// Four points at a time, in two sets of lanes that take every other four,
// so that neither waits on the other; of the lanes' farthest the first point
// wins, as one at a time.
[[gnu::target("avx2")]] Farthest fourPointsAtATime(const Segment& segment, std::span<const PlanePoint> points)
{
    const WideSegment wide{_mm256_set1_pd(segment.from.x), _mm256_set1_pd(segment.from.y), _mm256_set1_pd(segment.to.x),
                           _mm256_set1_pd(segment.to.y),   _mm256_set1_pd(segment.dx),     _mm256_set1_pd(segment.dy),
                           _mm256_set1_pd(segment.squared)};
    const double* xy = &points.data()->x;
    WideFarthest even{_mm256_set1_pd(-1), _mm256_setzero_pd()}, odd = even;
    __m256d at = _mm256_setr_pd(0, 2, 1, 3);
    const __m256d four = _mm256_set1_pd(4), eight = _mm256_set1_pd(8);
    const std::size_t whole = points.size() / 4 * 4;
    std::size_t i = 0;
    for (; i + 8 <= whole; i += 8) {
        take(even, scaledDistances(wide, xy + 2 * i), at);
        take(odd, scaledDistances(wide, xy + 2 * i + 8), _mm256_add_pd(at, four));
        at = _mm256_add_pd(at, eight);
    }
    if (i < whole) take(even, scaledDistances(wide, xy + 2 * i), at);
    // Each lane's farthest of both sets, the first of them if they tie.
    const __m256d oddFirst = _mm256_or_pd(_mm256_cmp_pd(odd.scaled, even.scaled, _CMP_GT_OQ),
                                          _mm256_and_pd(_mm256_cmp_pd(odd.scaled, even.scaled, _CMP_EQ_OQ),
                                                        _mm256_cmp_pd(odd.at, even.at, _CMP_LT_OQ)));
    double lanes[4], lanesAt[4];
    _mm256_storeu_pd(lanes, _mm256_blendv_pd(even.scaled, odd.scaled, oddFirst));
    _mm256_storeu_pd(lanesAt, _mm256_blendv_pd(even.at, odd.at, oddFirst));
    return onePointAtATime(segment, points, whole, firstOfLanes(lanes, lanesAt));
}

// Eight points at a time, as four at a time but in AVX-512's lanes and masks.
struct WiderSegment {
    __m512d fromX, fromY, toX, toY, dx, dy, squared;
};
// The points whose coordinates are `first` and `second`: the points 0 to 3, then 4 to 7.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d scaledDistances(const WiderSegment& s, __m512d first,
                                                                              __m512d second)
{
    const __m512d x = _mm512_permutex2var_pd(first, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), second);
    const __m512d y = _mm512_permutex2var_pd(first, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), second);
    const __m512d px = _mm512_sub_pd(x, s.fromX), py = _mm512_sub_pd(y, s.fromY);
    const __m512d along = _mm512_add_pd(_mm512_mul_pd(px, s.dx), _mm512_mul_pd(py, s.dy));
    const __m512d across = _mm512_sub_pd(_mm512_mul_pd(px, s.dy), _mm512_mul_pd(py, s.dx));
    const __m512d scaled = _mm512_mul_pd(across, across);
    const __mmask8 before = _mm512_cmp_pd_mask(along, _mm512_setzero_pd(), _CMP_LE_OQ);
    const __mmask8 beyond = _mm512_cmp_pd_mask(along, s.squared, _CMP_GE_OQ);
    if ((before | beyond) == 0) return scaled;
    const __m512d fromEnd = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(px, px), _mm512_mul_pd(py, py)), s.squared);
    const __m512d qx = _mm512_sub_pd(x, s.toX), qy = _mm512_sub_pd(y, s.toY);
    const __m512d toEnd = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(qx, qx), _mm512_mul_pd(qy, qy)), s.squared);
    return _mm512_mask_mov_pd(_mm512_mask_mov_pd(scaled, beyond, toEnd), before, fromEnd);
}
// The eight points at xy.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d scaledDistances(const WiderSegment& s, const double* xy)
{
    return scaledDistances(s, _mm512_loadu_pd(xy), _mm512_loadu_pd(xy + 8));
}
struct WiderFarthest {
    __m512d scaled, at;
};
[[gnu::target("avx512f"), gnu::always_inline]] inline void take(WiderFarthest& farthest, __m512d scaled, __m512d at,
                                                                __mmask8 lanes = 0xff)
{
    const __mmask8 greater = _mm512_cmp_pd_mask(scaled, farthest.scaled, _CMP_GT_OQ) & lanes;
    farthest.scaled = _mm512_mask_mov_pd(farthest.scaled, greater, scaled);
    farthest.at = _mm512_mask_mov_pd(farthest.at, greater, at);
}
[[gnu::target("avx512f")]] Farthest eightPointsAtATime(const Segment& segment, std::span<const PlanePoint> points)
{
    const WiderSegment wide{_mm512_set1_pd(segment.from.x), _mm512_set1_pd(segment.from.y),
                            _mm512_set1_pd(segment.to.x),   _mm512_set1_pd(segment.to.y),
                            _mm512_set1_pd(segment.dx),     _mm512_set1_pd(segment.dy),
                            _mm512_set1_pd(segment.squared)};
    const double* xy = &points.data()->x;
    WiderFarthest even{_mm512_set1_pd(-1), _mm512_setzero_pd()}, odd = even;
    __m512d at = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    const __m512d eight = _mm512_set1_pd(8), sixteen = _mm512_set1_pd(16);
    const std::size_t count = points.size();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        take(even, scaledDistances(wide, xy + 2 * i), at);
        take(odd, scaledDistances(wide, xy + 2 * i + 16), _mm512_add_pd(at, eight));
        at = _mm512_add_pd(at, sixteen);
    }
    if (i + 8 <= count) {
        take(even, scaledDistances(wide, xy + 2 * i), at);
        at = _mm512_add_pd(at, eight);
        i += 8;
    }
    if (i < count) {
        // The last few in lanes of their own: the loads leave the lanes past the end alone.
        const unsigned left = static_cast<unsigned>(count - i), doubles = 2 * left;
        const auto lowBits = [](unsigned n) { return static_cast<__mmask8>(n >= 8 ? 0xff : (1u << n) - 1); };
        const __m512d first = _mm512_maskz_loadu_pd(lowBits(doubles), xy + 2 * i);
        const __m512d second = _mm512_maskz_loadu_pd(lowBits(doubles > 8 ? doubles - 8 : 0), xy + 2 * i + 8);
        take(odd, scaledDistances(wide, first, second), at, lowBits(left));
    }
    // Each lane's farthest of both sets, the first of them if they tie.
    const __mmask8 oddFirst =
        _mm512_cmp_pd_mask(odd.scaled, even.scaled, _CMP_GT_OQ) |
        (_mm512_cmp_pd_mask(odd.scaled, even.scaled, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(odd.at, even.at, _CMP_LT_OQ));
    double lanes[8], lanesAt[8];
    _mm512_storeu_pd(lanes, _mm512_mask_mov_pd(even.scaled, oddFirst, odd.scaled));
    _mm512_storeu_pd(lanesAt, _mm512_mask_mov_pd(even.at, oddFirst, odd.at));
    return firstOfLanes(lanes, lanesAt);
}
#endif

}  // namespace

double Segment::metresOf(double scaled) const
{
    return std::sqrt(squared == 0 ? scaled : scaled / squared);
}

std::optional<bool> Segment::plainlyFartherThan(double scaled, double metres) const
{
    // Tolerances this small would leave no room for the margin.
    if (!(metres >= 1e-100)) return std::nullopt;
    constexpr double kMargin = 1e-9;
    const double bound = metres * metres * (squared == 0 ? 1 : squared);
    if (scaled > bound * (1 + kMargin)) return true;
    if (scaled < bound * (1 - kMargin)) return false;
    return std::nullopt;
}

Farthest farthestFrom(const Segment& segment, std::span<const PlanePoint> points, Instructions instructions)
{
#ifdef KLD2KML_HAS_AVX2_CODE
    if (segment.squared != 0 && points.size() >= 16 && mayUse(instructions, Instructions::avx512))
        return eightPointsAtATime(segment, points);
    if (segment.squared != 0 && points.size() >= 8 && mayUse(instructions, Instructions::avx2))
        return fourPointsAtATime(segment, points);
#else
    (void)instructions;
#endif
    return onePointAtATime(segment, points, 0, {-1, 0});
}

}  // namespace kld2kml
