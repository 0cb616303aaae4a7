// Writing one track's document: the text assembled from the point table, in
// KML and in the other formats, a track's length, and the whole write to a
// file beside its temporary name.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "coords/coordinate.h"
#include "coords/coordinate_text.h"
#include "formats/document_format.h"
#include "formats/kml_document.h"
#include "track/point_table.h"
#include "run/run_steps.h"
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
