#pragma once

// Douglas and Peucker's division as plainly as it can be written, to set the simplification beside.

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "track/simplification.h"

namespace kld2kml {

// The points kept on one plane: every stretch's points measured, the
// farthest one kept while it lies farther than `metres`.
inline std::vector<std::size_t> plainDouglasPeucker(std::span<const PlanePoint> plane, double metres)
{
    std::vector<std::size_t> kept{0, plane.size() - 1};
    std::vector<std::pair<std::size_t, std::size_t>> stretches{{0, plane.size() - 1}};
    while (!stretches.empty()) {
        const auto [lo, hi] = stretches.back();
        stretches.pop_back();
        double farthest = -1;
        std::size_t at = lo;
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const double distance = segmentDistance(plane[i], plane[lo], plane[hi]);
            if (distance > farthest) farthest = distance, at = i;
        }
        if (!(farthest > metres)) continue;
        kept.push_back(at);
        stretches.push_back({lo, at});
        stretches.push_back({at, hi});
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

}  // namespace kld2kml
