#include "coords/mainland_china.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace kld2kml {
namespace {

struct Vertex {
    double longitude;
    double latitude;
};

// The mainland with Hainan and the waters off their coasts, one ring. Its
// land border is the China outline of Natural Earth's 1:110m Admin 0
// countries (public domain), from the mouth of the Yalu west and south round
// to the mouth of the Beilun; its sea side is drawn here some 20 to 80 km off
// the coast, so that a coastal track does not leave it between two points:
// across the Bohai Strait, down the Yellow and East China Seas, west of Taiwan
// and its islands in the strait, round Hainan and up the Gulf of Tonkin, short
// of the waters of Korea, Taiwan and Vietnam.
constexpr Vertex kMainland[] = {
    // The land border, from the Amur down to the mouth of the Yalu.
    {127.657407, 49.76027},
    {129.397818, 49.4406},
    {130.582293, 48.729687},
    {130.987282, 47.790132},
    {132.506672, 47.78897},
    {133.373596, 48.183442},
    {135.026311, 48.47823},
    {134.500814, 47.57844},
    {134.112362, 47.212467},
    {133.769644, 46.116927},
    {133.097127, 45.144066},
    {131.883454, 45.321162},
    {131.025212, 44.967953},
    {131.288555, 44.11152},
    {131.144688, 42.92999},
    {130.633866, 42.903015},
    {130.640016, 42.395009},
    {129.994267, 42.985387},
    {129.596669, 42.424982},
    {128.052215, 41.994285},
    {128.208433, 41.466772},
    {127.343783, 41.503152},
    {126.869083, 41.816569},
    {126.182045, 41.107336},
    {125.079942, 40.569824},
    {124.265625, 39.928493},
    // The sea side, from the Yalu to the Beilun.
    {124.1, 39.65},
    {123.3, 39.1},
    {122.4, 38.7},
    {121.1, 38.55},
    {122.3, 37.75},
    {122.9, 37.6},
    {122.9, 37.0},
    {121.0, 35.7},
    {120.0, 34.85},
    {121.2, 33.8},
    {122.2, 32.4},
    {122.5, 31.7},
    {122.9, 30.9},
    {123.0, 30.0},
    {122.6, 28.9},
    {122.3, 28.2},
    {121.5, 27.3},
    {121.0, 26.8},
    {120.75, 26.35},
    {120.2, 25.6},
    {119.3, 24.9},
    {118.55, 24.3},
    {118.0, 23.75},
    {117.5, 23.35},
    {116.6, 22.75},
    {115.5, 22.45},
    {114.75, 22.25},
    {114.4, 21.8},
    {113.6, 21.75},
    {113.0, 21.5},
    {112.0, 21.3},
    {111.0, 20.9},
    {111.35, 20.0},
    {111.2, 19.3},
    {110.3, 18.05},
    {109.4, 17.85},
    {108.4, 18.3},
    {108.3, 19.3},
    {108.45, 20.5},
    {108.5, 21.0},
    {108.1, 21.4},
    // The land border from the Beilun round the west to the Amur.
    {108.05018, 21.55238},
    {107.04342, 21.811899},
    {106.567273, 22.218205},
    {106.725403, 22.794268},
    {105.811247, 22.976892},
    {105.329209, 23.352063},
    {104.476858, 22.81915},
    {103.504515, 22.703757},
    {102.706992, 22.708795},
    {102.170436, 22.464753},
    {101.652018, 22.318199},
    {101.80312, 21.174367},
    {101.270026, 21.201652},
    {101.180005, 21.436573},
    {101.150033, 21.849984},
    {100.416538, 21.558839},
    {99.983489, 21.742937},
    {99.240899, 22.118314},
    {99.531992, 22.949039},
    {98.898749, 23.142722},
    {98.660262, 24.063286},
    {97.60472, 23.897405},
    {97.724609, 25.083637},
    {98.671838, 25.918703},
    {98.712094, 26.743536},
    {98.68269, 27.508812},
    {98.246231, 27.747221},
    {97.911988, 28.335945},
    {97.327114, 28.261583},
    {96.248833, 28.411031},
    {96.586591, 28.83098},
    {96.117679, 29.452802},
    {95.404802, 29.031717},
    {94.56599, 29.277438},
    {93.413348, 28.640629},
    {92.503119, 27.896876},
    {91.696657, 27.771742},
    {91.258854, 28.040614},
    {90.730514, 28.064954},
    {90.015829, 28.296439},
    {89.47581, 28.042759},
    {88.814248, 27.299316},
    {88.730326, 28.086865},
    {88.120441, 27.876542},
    {86.954517, 27.974262},
    {85.82332, 28.203576},
    {85.011638, 28.642774},
    {84.23458, 28.839894},
    {83.898993, 29.320226},
    {83.337115, 29.463732},
    {82.327513, 30.115268},
    {81.525804, 30.422717},
    {81.111256, 30.183481},
    {79.721367, 30.882715},
    {78.738894, 31.515906},
    {78.458446, 32.618164},
    {79.176129, 32.48378},
    {79.208892, 32.994395},
    {78.811086, 33.506198},
    {78.912269, 34.321936},
    {77.837451, 35.49401},
    {76.192848, 35.898403},
    {75.896897, 36.666806},
    {75.158028, 37.133031},
    {74.980002, 37.41999},
    {74.829986, 37.990007},
    {74.864816, 38.378846},
    {74.257514, 38.606507},
    {73.928852, 38.505815},
    {73.675379, 39.431237},
    {73.960013, 39.660008},
    {73.822244, 39.893973},
    {74.776862, 40.366425},
    {75.467828, 40.562072},
    {76.526368, 40.427946},
    {76.904484, 41.066486},
    {78.187197, 41.185316},
    {78.543661, 41.582243},
    {80.11943, 42.123941},
    {80.25999, 42.349999},
    {80.18015, 42.920068},
    {80.866206, 43.180362},
    {79.966106, 44.917517},
    {81.947071, 45.317027},
    {82.458926, 45.53965},
    {83.180484, 47.330031},
    {85.16429, 47.000956},
    {85.720484, 47.452969},
    {85.768233, 48.455751},
    {86.598776, 48.549182},
    {87.35997, 49.214981},
    {87.751264, 49.297198},
    {88.013832, 48.599463},
    {88.854298, 48.069082},
    {90.280826, 47.693549},
    {90.970809, 46.888146},
    {90.585768, 45.719716},
    {90.94554, 45.286073},
    {92.133891, 45.115076},
    {93.480734, 44.975472},
    {94.688929, 44.352332},
    {95.306875, 44.241331},
    {95.762455, 43.319449},
    {96.349396, 42.725635},
    {97.451757, 42.74889},
    {99.515817, 42.524691},
    {100.845866, 42.663804},
    {101.83304, 42.514873},
    {103.312278, 41.907468},
    {104.522282, 41.908347},
    {104.964994, 41.59741},
    {106.129316, 42.134328},
    {107.744773, 42.481516},
    {109.243596, 42.519446},
    {110.412103, 42.871234},
    {111.129682, 43.406834},
    {111.829588, 43.743118},
    {111.667737, 44.073176},
    {111.348377, 44.457442},
    {111.873306, 45.102079},
    {112.436062, 45.011646},
    {113.463907, 44.808893},
    {114.460332, 45.339817},
    {115.985096, 45.727235},
    {116.717868, 46.388202},
    {117.421701, 46.672733},
    {118.874326, 46.805412},
    {119.66327, 46.69268},
    {119.772824, 47.048059},
    {118.866574, 47.74706},
    {118.064143, 48.06673},
    {117.295507, 47.697709},
    {116.308953, 47.85341},
    {115.742837, 47.726545},
    {115.485282, 48.135383},
    {116.191802, 49.134598},
    {116.678801, 49.888531},
    {117.879244, 49.510983},
    {119.288461, 50.142883},
    {119.279366, 50.582908},
    {120.18205, 51.643566},
    {120.738191, 51.964115},
    {120.725789, 52.516226},
    {120.177089, 52.753886},
    {121.003085, 53.251401},
    {122.245748, 53.431726},
    {123.571507, 53.458804},
    {125.068211, 53.161045},
    {125.946349, 52.792799},
    {126.564399, 51.784255},
    {126.939157, 51.353894},
    {127.287456, 50.739797},
};

// The places the ring holds that are not the mainland: Hong Kong and Macau,
// whose maps are not shifted, and Kinmen and Matsu, under Taiwan, a few
// kilometres off Fujian. Hong Kong's northern edge follows the Shenzhen River;
// the others are boxes round their islands.
constexpr Vertex kHongKong[] = {
    {113.82, 22.40},  {113.82, 22.13}, {114.50, 22.13}, {114.50, 22.42}, {114.30, 22.57},
    {114.23, 22.555}, {114.10, 22.53}, {114.03, 22.50}, {113.95, 22.51}, {113.88, 22.45},
};
constexpr Vertex kMacau[] = {{113.528, 22.105}, {113.600, 22.105}, {113.600, 22.217}, {113.528, 22.217}};
constexpr Vertex kKinmen[] = {{118.21, 24.37}, {118.50, 24.37}, {118.50, 24.55}, {118.21, 24.55}};
constexpr Vertex kMatsuNangan[] = {{119.88, 26.11}, {120.06, 26.11}, {120.06, 26.27}, {119.88, 26.27}};
constexpr Vertex kMatsuJuguang[] = {{119.90, 25.93}, {120.02, 25.93}, {120.02, 25.99}, {119.90, 25.99}};
constexpr Vertex kMatsuDongyin[] = {{120.44, 26.34}, {120.54, 26.34}, {120.54, 26.40}, {120.44, 26.40}};

// A ring whose edges are sorted into bands of latitude, so that a point is
// tested against the few edges of its band, not against all of them. A
// point is inside when a ray from it eastwards crosses the ring an odd
// number of times; each edge holds the latitudes from its lower end up to,
// not including, its upper one, so that a vertex on the ray counts once.
class Ring {
public:
    explicit Ring(std::span<const Vertex> vertices)
    {
        west_ = east_ = vertices.front().longitude;
        south_ = north_ = vertices.front().latitude;
        for (const auto& vertex : vertices) {
            west_ = std::min(west_, vertex.longitude);
            east_ = std::max(east_, vertex.longitude);
            south_ = std::min(south_, vertex.latitude);
            north_ = std::max(north_, vertex.latitude);
        }
        bands_.resize(static_cast<std::size_t>((north_ - south_) / kBandHeight) + 1);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Vertex& a = vertices[i];
            const Vertex& b = vertices[(i + 1) % vertices.size()];
            if (a.latitude == b.latitude) continue;
            const Vertex& low = a.latitude < b.latitude ? a : b;
            const Vertex& high = a.latitude < b.latitude ? b : a;
            const Edge edge{low.latitude, high.latitude, low.longitude,
                            (high.longitude - low.longitude) / (high.latitude - low.latitude)};
            for (std::size_t band = bandOf(low.latitude); band <= bandOf(high.latitude); ++band)
                bands_[band].push_back(edge);
        }
    }

    bool contains(double longitude, double latitude) const
    {
        if (!(latitude >= south_ && latitude <= north_ && longitude >= west_ && longitude <= east_)) return false;
        bool inside = false;
        for (const auto& edge : bands_[bandOf(latitude)])
            if (latitude >= edge.south && latitude < edge.north &&
                edge.southLongitude + (latitude - edge.south) * edge.slope > longitude)
                inside = !inside;
        return inside;
    }

private:
    static constexpr double kBandHeight = 0.25;
    struct Edge {
        double south;
        double north;
        double southLongitude;
        double slope;  // degrees of longitude per degree of latitude
    };
    std::size_t bandOf(double latitude) const
    {
        return std::min(bands_.size() - 1, static_cast<std::size_t>((latitude - south_) / kBandHeight));
    }

    double west_, east_, south_, north_;
    std::vector<std::vector<Edge>> bands_;
};

// The rings, made once at first use.
struct Rings {
    Ring mainland{kMainland};
    std::array<Ring, 6> apart{Ring(kHongKong),    Ring(kMacau),        Ring(kKinmen),
                              Ring(kMatsuNangan), Ring(kMatsuJuguang), Ring(kMatsuDongyin)};
};
const Rings& rings()
{
    static const Rings made;
    return made;
}

}  // namespace

bool insideMainlandChina(double longitude, double latitude)
{
    const Rings& all = rings();
    if (!all.mainland.contains(longitude, latitude)) return false;
    return std::none_of(all.apart.begin(), all.apart.end(),
                        [&](const Ring& ring) { return ring.contains(longitude, latitude); });
}

}  // namespace kld2kml
