// ConvertCoordinate as the window calls it: raw value and axis in, text out,
// the correction texts read from the fields at every call.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "coordinate.h"

namespace {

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

void ConvertCoordinate(benchmark::State& state)
{
    const auto raws = walk(1 << 16);
    const kld2kml::Corrections fields{"-0.01", "-0.01"};
    kld2kml::CoordinateConverter converter;
    std::size_t i = 0;
    for (auto _ : state) {
        const char* axis = (i & 1) ? "N" : "E";
        std::string text = converter.ConvertCoordinate(raws[i], axis, fields, '.');
        benchmark::DoNotOptimize(text);
        i = (i + 1) & (raws.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConvertCoordinate);

// The arithmetic alone: the corrections checked, the value in degrees.
void Degrees(benchmark::State& state)
{
    const auto raws = walk(1 << 16);
    const kld2kml::Corrections fields{"-0.01", "-0.01"};
    kld2kml::CoordinateConverter converter;
    std::size_t i = 0;
    for (auto _ : state) {
        const char* axis = (i & 1) ? "N" : "E";
        benchmark::DoNotOptimize(converter.degrees(raws[i], axis, fields, '.'));
        i = (i + 1) & (raws.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Degrees);

// The formatter alone, and its plain 18-digit path for comparison.
template <char* (*Formatter)(float, char*)>
void FormatOnly(benchmark::State& state)
{
    std::vector<float> values;
    for (auto raw : walk(1 << 16)) values.push_back(kld2kml::coordinateDegrees(raw, "E", 0, 0));
    std::size_t i = 0;
    char text[kld2kml::kMaxCoordinateText];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Formatter(values[i], text));
        benchmark::ClobberMemory();
        i = (i + 1) & (values.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormatOnly<kld2kml::formatCoordinate>)->Name("formatCoordinate");
BENCHMARK(FormatOnly<kld2kml::formatCoordinateExact>)->Name("formatCoordinateExact");

}  // namespace
