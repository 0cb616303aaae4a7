/*
 * Checks insideMainlandChina against named places. Cities across the mainland and the coastal
 * waters nearby must count as inside. Hong Kong, Macau, Taiwan with Kinmen and Matsu, the
 * neighbouring capitals that a plain bounding rectangle would take in, the origin and a NaN
 * longitude must count as outside.
 */
#include "coords/mainland_china.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kld2kml {
namespace {

// One place and the answer expected for it.
struct PlaceCase {
    // Used only to label the case in test output.
    const char* name;
    double longitude;
    double latitude;
    // True when the place must count as mainland China.
    bool inside;
};
// Lets googletest print a case by its name instead of its bytes.
void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class MainlandChina : public testing::TestWithParam<PlaceCase> {};

TEST_P(MainlandChina, HoldsThePlace)
{
    // Coordinates are passed as doubles in degrees, longitude first.
    EXPECT_EQ(insideMainlandChina(GetParam().longitude, GetParam().latitude), GetParam().inside);
}

// The last case expects a NaN longitude to count as outside, so it must never fall inside by
// failing every comparison.
INSTANTIATE_TEST_SUITE_P(
    Places, MainlandChina,
    testing::Values(PlaceCase{"Beijing", 116.404, 39.915, true}, PlaceCase{"Kashgar", 75.99, 39.47, true},
                    PlaceCase{"Harbin", 126.63, 45.75, true}, PlaceCase{"Lhasa", 91.11, 29.65, true},
                    PlaceCase{"Sanya", 109.51, 18.25, true}, PlaceCase{"QiongzhouStrait", 110.2, 20.2, true},
                    PlaceCase{"Shenzhen", 114.055, 22.543, true}, PlaceCase{"Zhuhai", 113.58, 22.27, true},
                    PlaceCase{"Xiamen", 118.09, 24.48, true}, PlaceCase{"Dalian", 121.61, 38.91, true},
                    // The waters off the coast: a coastal track stays inside.
                    PlaceCase{"SeaOffShanghai", 122.10, 31.15, true}, PlaceCase{"BohaiStrait", 121.0, 38.3, true},
                    PlaceCase{"SeaOffQingdao", 120.6, 35.9, true},
                    // Hong Kong, Macau, Taiwan with Kinmen and Matsu are not shifted.
                    PlaceCase{"HongKong", 114.17, 22.30, false}, PlaceCase{"HongKongLantau", 113.94, 22.26, false},
                    PlaceCase{"Macau", 113.543, 22.187, false}, PlaceCase{"Taipei", 121.56, 25.04, false},
                    PlaceCase{"Penghu", 119.58, 23.57, false}, PlaceCase{"Kinmen", 118.32, 24.44, false},
                    PlaceCase{"MatsuNangan", 119.94, 26.15, false},
                    // The neighbours the usual rectangle holds.
                    PlaceCase{"Seoul", 126.978, 37.5665, false}, PlaceCase{"Pyongyang", 125.75, 39.03, false},
                    PlaceCase{"Ulaanbaatar", 106.92, 47.92, false}, PlaceCase{"Hanoi", 105.85, 21.03, false},
                    PlaceCase{"Tokyo", 139.69, 35.69, false}, PlaceCase{"Vladivostok", 131.89, 43.12, false},
                    PlaceCase{"Kathmandu", 85.32, 27.71, false}, PlaceCase{"Almaty", 76.89, 43.24, false},
                    PlaceCase{"Nowhere", 0, 0, false}, PlaceCase{"NotANumber", std::nan(""), 30, false}));

}  // namespace
}  // namespace kld2kml
