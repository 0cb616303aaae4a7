#pragma once

// The sine and cosine of angles that move slowly along a track, carried from one taken afresh nearby.

#include <cmath>
#include <limits>
#include <utility>

namespace kld2kml {

// The sine and cosine of angles that move slowly (the latitudes along a
// track, say): they are taken once and carried to an angle nearby by the
// angle-sum formulas, with the series of the small angle's sine and cosine
// to the term that leaves less than 10^-16 within 2^-6 radians (about a
// degree); farther off they are taken afresh.
class NearSines {
public:
    // The sine and cosine of `angle`, in radians.
    std::pair<double, double> at(double angle)
    {
        const double d = angle - base_;
        if (!(std::fabs(d) <= kReach)) {
            base_ = angle;
            sinBase_ = std::sin(angle);
            cosBase_ = std::cos(angle);
            return {sinBase_, cosBase_};
        }
        const double d2 = d * d;
        // By the reciprocals: a division each would cost more than all the rest.
        const double sinD = d * (1 - d2 * (1.0 / 6) * (1 - d2 * (1.0 / 20)));
        const double cosD = 1 - d2 * 0.5 * (1 - d2 * (1.0 / 12) * (1 - d2 * (1.0 / 30)));
        return {sinBase_ * cosD + cosBase_ * sinD, cosBase_ * cosD - sinBase_ * sinD};
    }

private:
    static constexpr double kReach = 1.0 / 64;
    double base_ = std::numeric_limits<double>::quiet_NaN();
    double sinBase_ = 0, cosBase_ = 1;
};

}  // namespace kld2kml
