// The coordinate conversion as the run does it, and its parts alone.
//
//   RunPath/formatCoordinate   CoordinateConverter::degrees, then the buffer
//                              formatter formatCoordinate(float, char*): what
//                              the conversion run does for every coordinate
//   RunPath/to_chars           the same degrees, then std::to_chars(float,
//                              scientific, 17) in their place
//   Format/formatCoordinate    the buffer formatter alone on the run's floats
//   Format/to_chars            std::to_chars(float, scientific, 17) alone on
//                              the same floats
//   Format/formatCoordinateExact  the formatter's 18-digit reference path
//   Format/formatNumber        the other formats' shortest-number formatter
//   Format/formatNumberExact   its reference path, std::to_chars(float, fixed)
//   Degrees                    the arithmetic alone
//   StringApi/ConvertCoordinate  the string form, a new std::string per call
//   Datum/gcj02, Datum/bd09    a converted position shifted into the datum
//                              (positionInDatum), the mainland's test with it
//   Datum/mainland             the mainland's test alone
//
// The points are a walker's fixes near 116.39 E, 39.89 N, longitude and
// latitude in turn, with the default corrections.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <vector>

#include "converted_text.h"
#include "coords/coordinate.h"
#include "coords/coordinate_text.h"
#include "coords/datum.h"
#include "coords/number_text.h"

namespace {

constexpr std::size_t kValues = 1 << 16;

std::vector<kld2kml::RawCoordinate> walk(std::size_t count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-400, 400);
    std::vector<kld2kml::RawCoordinate> raws;
    std::int32_t longitude = 419'000'000, latitude = 143'600'000;
    for (std::size_t i = 0; i < count; i += 2) {
        raws.push_back(longitude += step(random));
        raws.push_back(latitude += step(random));
    }
    return raws;
}

const kld2kml::Corrections kFields{std::string(kld2kml::kDefaultCorrection), std::string(kld2kml::kDefaultCorrection)};

const char* axisOf(std::size_t i)
{
    return (i & 1) ? "N" : "E";
}

// The floats the run formats for the walk: longitude and latitude in turn.
std::vector<float> runFloats()
{
    const auto raws = walk(kValues);
    kld2kml::CoordinateConverter converter;
    std::vector<float> values;
    values.reserve(raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) values.push_back(converter.degrees(raws[i], axisOf(i), kFields, '.'));
    return values;
}

char* formatByToChars(float value, char* out)
{
    return std::to_chars(out, out + kld2kml::kMaxCoordinateText, value, std::chars_format::scientific, 17).ptr;
}

template <char* (*Formatter)(float, char*)>
void RunPath(benchmark::State& state)
{
    const auto raws = walk(kValues);
    kld2kml::CoordinateConverter converter;
    char text[kld2kml::kMaxCoordinateText];
    std::size_t i = 0;
    for (auto _ : state) {
        const float degrees = converter.degrees(raws[i], axisOf(i), kFields, '.');
        benchmark::DoNotOptimize(Formatter(degrees, text));
        benchmark::ClobberMemory();
        i = (i + 1) & (raws.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RunPath<kld2kml::formatCoordinate>)->Name("RunPath/formatCoordinate");
BENCHMARK(RunPath<formatByToChars>)->Name("RunPath/to_chars");

template <char* (*Formatter)(float, char*)>
void Format(benchmark::State& state)
{
    const auto values = runFloats();
    char text[std::max(kld2kml::kMaxCoordinateText, kld2kml::kMaxNumberText)];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Formatter(values[i], text));
        benchmark::ClobberMemory();
        i = (i + 1) & (values.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Format<kld2kml::formatCoordinate>)->Name("Format/formatCoordinate");
BENCHMARK(Format<formatByToChars>)->Name("Format/to_chars");
BENCHMARK(Format<kld2kml::formatCoordinateExact>)->Name("Format/formatCoordinateExact");
BENCHMARK(Format<kld2kml::formatNumber>)->Name("Format/formatNumber");
BENCHMARK(Format<kld2kml::formatNumberExact>)->Name("Format/formatNumberExact");

void Degrees(benchmark::State& state)
{
    const auto raws = walk(kValues);
    kld2kml::CoordinateConverter converter;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter.degrees(raws[i], axisOf(i), kFields, '.'));
        i = (i + 1) & (raws.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Degrees);

void ConvertCoordinate(benchmark::State& state)
{
    const auto raws = walk(kValues);
    kld2kml::CoordinateConverter converter;
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = kld2kml::test::convertCoordinate(converter, raws[i], axisOf(i), kFields, '.');
        benchmark::DoNotOptimize(text);
        i = (i + 1) & (raws.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConvertCoordinate)->Name("StringApi/ConvertCoordinate");

// The walker's fixes as positions, longitude and latitude from the same walk.
std::vector<kld2kml::DatumPosition> positions(std::size_t count)
{
    const auto raws = walk(2 * count);
    kld2kml::CoordinateConverter converter;
    std::vector<kld2kml::DatumPosition> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(
            {converter.degrees(raws[2 * i], "E", kFields, '.'), converter.degrees(raws[2 * i + 1], "N", kFields, '.')});
    return out;
}

void InDatum(benchmark::State& state, kld2kml::Datum datum)
{
    const auto fixes = positions(kValues);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kld2kml::positionInDatum(datum, fixes[i].longitude, fixes[i].latitude));
        i = (i + 1) & (fixes.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(InDatum, gcj02, kld2kml::Datum::gcj02)->Name("Datum/gcj02");
BENCHMARK_CAPTURE(InDatum, bd09, kld2kml::Datum::bd09)->Name("Datum/bd09");

void Mainland(benchmark::State& state)
{
    const auto fixes = positions(kValues);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kld2kml::insideMainlandChina(fixes[i].longitude, fixes[i].latitude));
        i = (i + 1) & (fixes.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Mainland)->Name("Datum/mainland");

}  // namespace
