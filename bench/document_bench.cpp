// Writing one track's document: the text assembled from the point table, in
// KML and in the other formats, a track's length, and the whole write to a
// file beside its temporary name.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "coords/coordinate.h"
#include "coords/coordinate_text.h"
#include "formats/document_format.h"
#include "formats/kml_document.h"
#include "track/point_table.h"
#include "run/run_steps.h"
#include "track/simplification.h"
#include "plain_douglas_peucker.h"
#include "track/track_facts.h"

namespace {

kld2kml::PointTable track(std::size_t points)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(-400, 400);
    kld2kml::PointTable table;
    std::int32_t longitude = 419'000'000, latitude = 143'600'000;
    const float correction = kld2kml::correctionDegrees("-0.01", '.');
    for (std::size_t i = 0; i < points; ++i) {
        longitude += step(random);
        latitude += step(random);
        table.append({kld2kml::coordinateDegrees(longitude, "E", correction, correction),
                      kld2kml::coordinateDegrees(latitude, "N", correction, correction)});
    }
    return table;
}

void DocumentText(benchmark::State& state)
{
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto table = track(points);
    for (auto _ : state) benchmark::DoNotOptimize(kld2kml::kmlDocument("/data/tracks/walk-1", table, 1, points));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DocumentText)->Arg(1000)->Arg(65535);

// The same track's whole document in another format, from its table.
void FormatText(benchmark::State& state, kld2kml::DocumentFormat format)
{
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto table = track(points);
    const auto only = kld2kml::trackOfDocument(kld2kml::DocumentChoice("/data/tracks/walk-1"), 1, table);
    for (auto _ : state) benchmark::DoNotOptimize(kld2kml::trackDocument(format, only.name, {&only, 1}, {}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(FormatText, gpx, kld2kml::DocumentFormat::gpx)->Arg(1000);
BENCHMARK_CAPTURE(FormatText, geojson, kld2kml::DocumentFormat::geojson)->Arg(1000);
BENCHMARK_CAPTURE(FormatText, csv, kld2kml::DocumentFormat::csv)->Arg(1000);

// The same track simplified to a tolerance in metres (its steps are up to
// 11 m each way at random), to set beside its GPX document formed in memory.
void Simplify(benchmark::State& state)
{
    const auto table = track(static_cast<std::size_t>(state.range(0)));
    std::size_t kept = 0;
    for (auto _ : state) {
        const auto indices = kld2kml::simplifiedIndices(table.points(), static_cast<double>(state.range(1)));
        kept = indices.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Simplify)->Args({1000, 5})->Args({1000, 20});

// A walk of 1000 points, steps of 1 to 5 m turning gently, as a logger
// records one, simplified to 5 m; and its GPX document.
kld2kml::PointTable walk(std::size_t points)
{
    std::mt19937 random(12);
    std::uniform_real_distribution<double> step(1, 5), bend(-0.3, 0.3);
    kld2kml::PointTable table;
    double heading = 0, east = 0, north = 0;
    for (std::size_t i = 0; i < points; ++i) {
        heading += bend(random);
        const double metres = step(random);
        east += metres * std::sin(heading), north += metres * std::cos(heading);
        table.append({static_cast<float>(116.3 + east / 85'390), static_cast<float>(39.9 + north / 111'030)});
    }
    return table;
}
void SimplifyWalk(benchmark::State& state)
{
    const auto table = walk(static_cast<std::size_t>(state.range(0)));
    std::size_t kept = 0;
    for (auto _ : state) kept = kld2kml::simplifiedIndices(table.points(), 5).size();
    state.counters["kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SimplifyWalk)->Arg(1000);
// The same walk's points laid on their plane, the first step of its simplification.
void PlaneRunsWalk(benchmark::State& state)
{
    const auto table = walk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(kld2kml::planeRuns(table.points()).data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlaneRunsWalk)->Arg(1000);
void WalkGpx(benchmark::State& state)
{
    const auto table = walk(static_cast<std::size_t>(state.range(0)));
    const auto only = kld2kml::trackOfDocument(kld2kml::DocumentChoice("/data/tracks/walk-1"), 1, table);
    for (auto _ : state)
        benchmark::DoNotOptimize(kld2kml::trackDocument(kld2kml::DocumentFormat::gpx, only.name, {&only, 1}, {}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WalkGpx)->Arg(1000);

// The same track at most 100 points, by the smallest tolerance that fits.
void MaxPoints(benchmark::State& state)
{
    const auto table = track(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(kld2kml::simplificationWithin(table.points(), 100).indices.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MaxPoints)->Arg(1000);

// The worst case of Douglas and Peucker's method: a zigzag east along the
// equator whose swings shrink slowly, 0.6 m a step (39 km in all, on one
// plane) and 20 m to 10 m across, so
// that the farthest point from every chord is the one after its start and
// each division peels off one point; at 1 m every point stays.
std::vector<kld2kml::PointTable::Point> peelingZigzag(std::size_t points)
{
    std::vector<kld2kml::PointTable::Point> zigzag;
    constexpr double kDegreesPerMetre = 1 / 111'320.0;
    for (std::size_t i = 0; i < points; ++i) {
        const double swing = 20 - 10 * static_cast<double>(i) / static_cast<double>(points);
        zigzag.push_back({static_cast<float>(0.1 + 0.6 * static_cast<double>(i) * kDegreesPerMetre),
                          static_cast<float>((i % 2 ? swing : -swing) * kDegreesPerMetre)});
    }
    return zigzag;
}

void WorstCaseSimplify(benchmark::State& state)
{
    const auto zigzag = peelingZigzag(static_cast<std::size_t>(state.range(0)));
    std::size_t kept = 0;
    for (auto _ : state) kept = kld2kml::simplifiedIndices(zigzag, 1).size();
    state.counters["kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WorstCaseSimplify)->Arg(65535)->Unit(benchmark::kMillisecond);

void WorstCasePlainDouglasPeucker(benchmark::State& state)
{
    const auto zigzag = peelingZigzag(static_cast<std::size_t>(state.range(0)));
    const auto runs = kld2kml::planeRuns(zigzag);
    std::size_t kept = 0;
    for (auto _ : state) kept = kld2kml::plainDouglasPeucker(runs.front().plane, 1).size();
    state.counters["kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WorstCasePlainDouglasPeucker)->Arg(65535)->Unit(benchmark::kMillisecond);

// A track's length, as GeoJSON's properties and the track facts give it.
void TrackMetres(benchmark::State& state)
{
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto table = track(points);
    for (auto _ : state) benchmark::DoNotOptimize(kld2kml::trackMetres(table.points()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TrackMetres)->Arg(1000);

// The geodesic between points anywhere on the earth, hundreds to thousands of
// kilometres apart: the far way of a track's leaps.
void FarGeodesicMetres(benchmark::State& state)
{
    std::mt19937 random(12);
    std::uniform_real_distribution<float> longitude(-180.0f, 180.0f), latitude(-80.0f, 80.0f);
    std::vector<kld2kml::PointTable::Point> points(1024);
    for (auto& point : points) point = {longitude(random), latitude(random)};
    for (auto _ : state) {
        double metres = 0;
        for (std::size_t i = 1; i < points.size(); ++i) metres += kld2kml::geodesicMetres(points[i - 1], points[i]);
        benchmark::DoNotOptimize(metres);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size() - 1));
}
BENCHMARK(FarGeodesicMetres);

// The geodesic between points within a degree of each other's antipode, where
// Vincenty's iteration gives way to Karney's method.
void NearlyAntipodalGeodesicMetres(benchmark::State& state)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<float> longitude(-179.0f, -1.0f), latitude(-80.0f, 80.0f), offset(-0.7f, 0.7f);
    std::vector<std::pair<kld2kml::PointTable::Point, kld2kml::PointTable::Point>> pairs(1024);
    for (auto& [from, to] : pairs) {
        from = {longitude(random), latitude(random)};
        to = {from.longitude + 180.0f + offset(random), -from.latitude + offset(random)};
    }
    for (auto _ : state) {
        double metres = 0;
        for (const auto& [from, to] : pairs) metres += kld2kml::geodesicMetres(from, to);
        benchmark::DoNotOptimize(metres);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}
BENCHMARK(NearlyAntipodalGeodesicMetres);

void WriteDocument(benchmark::State& state)
{
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto table = track(points);
    const auto folder = std::filesystem::temp_directory_path() / "kld2kml-document-bench";
    std::filesystem::create_directories(folder);
    kld2kml::DiskDocuments disk;
    // The track's document as a run writes it: named, formed, staged and committed.
    const kld2kml::DocumentChoice choice(folder / "walk-1");
    const auto only = kld2kml::trackOfDocument(choice, 1, table);
    for (auto _ : state) kld2kml::writeChosenDocuments(choice, {&only, 1}, disk);
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WriteDocument)->Arg(1000)->Arg(65535);

}  // namespace
