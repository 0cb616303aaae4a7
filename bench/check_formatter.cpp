// Exhaustive check of the coordinate formatter, outside the test suite.
//
// For every 32-bit raw coordinate on both axes, with the default corrections,
// the text must be byte for byte the one the formatter's plain 18-digit path
// gives, parse back to the same float, and carry at most 15 significant
// digits. Neighbouring raw values often round to the same float; a float
// equal to the one just checked gives the same text, so it is not formatted
// again. With --all-floats every finite float is compared as well.
// With --numbers, the shortest-number formatter of the other formats instead:
// for every finite float of either sign, its text must be byte for byte the
// one std::to_chars gives.
// Prints what it checked and the time it took; exits 1 at the first mismatch.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "coords/coordinate.h"
#include "coords/coordinate_text.h"
#include "coords/number_text.h"

namespace {

using kld2kml::formatCoordinate;
using kld2kml::formatCoordinateExact;
using kld2kml::kMaxCoordinateText;

struct Tally {
    std::uint64_t values = 0;
    std::uint64_t formatted = 0;
    bool failed = false;
};

int significantDigits(std::string_view text)
{
    int count = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++count;
    }
    return count;
}

bool checkOne(float value, const char* what, std::int64_t which)
{
    char fast[kMaxCoordinateText];
    char exact[kMaxCoordinateText];
    const std::string_view fastText(fast, static_cast<std::size_t>(formatCoordinate(value, fast) - fast));
    const std::string_view exactText(exact, static_cast<std::size_t>(formatCoordinateExact(value, exact) - exact));
    if (fastText != exactText) {
        std::printf("MISMATCH %s %lld (%a): \"%.*s\" against \"%.*s\"\n", what, static_cast<long long>(which),
                    static_cast<double>(value), static_cast<int>(fastText.size()), fastText.data(),
                    static_cast<int>(exactText.size()), exactText.data());
        return false;
    }
    float back = 0;
    const auto parsed = std::from_chars(fastText.data(), fastText.data() + fastText.size(), back);
    if (parsed.ec != std::errc() || parsed.ptr != fastText.data() + fastText.size() ||
        std::memcmp(&back, &value, sizeof value) != 0 || significantDigits(fastText) > 15) {
        std::printf("BAD TEXT %s %lld (%a): \"%.*s\"\n", what, static_cast<long long>(which),
                    static_cast<double>(value), static_cast<int>(fastText.size()), fastText.data());
        return false;
    }
    return true;
}

Tally checkAxis(const char* axis)
{
    const float ns = kld2kml::correctionDegrees(kld2kml::kDefaultCorrection, '.');
    const float we = kld2kml::correctionDegrees(kld2kml::kDefaultCorrection, '.');
    Tally tally;
    std::uint32_t previous = 0;
    bool havePrevious = false;
    for (std::int64_t raw = INT32_MIN; raw <= INT32_MAX; ++raw) {
        const float value = kld2kml::coordinateDegrees(static_cast<std::int32_t>(raw), axis, ns, we);
        ++tally.values;
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (havePrevious && bits == previous) continue;
        previous = bits;
        havePrevious = true;
        ++tally.formatted;
        if (!checkOne(value, axis, raw)) {
            tally.failed = true;
            return tally;
        }
    }
    return tally;
}

// Every float whose bits run from `first` to `last`, and its negation, by
// check(value, which); stops at the first that fails.
template <class Check>
Tally checkFloats(std::uint32_t first, std::uint32_t last, Check check)
{
    Tally tally;
    for (std::uint64_t bits = first; bits <= last; ++bits) {
        float value;
        const auto word = static_cast<std::uint32_t>(bits);
        std::memcpy(&value, &word, sizeof value);
        ++tally.values;
        ++tally.formatted;
        if (!check(value, static_cast<std::int64_t>(bits)) || !check(-value, -static_cast<std::int64_t>(bits))) {
            tally.failed = true;
            return tally;
        }
    }
    return tally;
}

// Every finite float from the bits `first` on, both signs, half on each of two
// threads; prints how many magnitudes it checked and the time it took.
template <class Check>
bool checkEveryFloat(std::uint32_t first, Check check, const char* what, const char* passed)
{
    const auto start = std::chrono::steady_clock::now();
    constexpr std::uint32_t kLastFinite = 0x7F7FFFFF;
    Tally low, high;
    {
        std::jthread a([&] { low = checkFloats(first, kLastFinite / 2, check); });
        std::jthread b([&] { high = checkFloats(kLastFinite / 2 + 1, kLastFinite, check); });
    }
    const bool failed = low.failed || high.failed;
    std::printf("%s, both signs: %llu magnitudes: %s\n", what, static_cast<unsigned long long>(low.values + high.values),
                failed ? "FAILED" : passed);
    std::printf("time: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return !failed;
}

bool checkNumber(float value, std::int64_t which)
{
    char fast[kld2kml::kMaxNumberText];
    char exact[kld2kml::kMaxNumberText];
    const std::string_view fastText(fast, static_cast<std::size_t>(kld2kml::formatNumber(value, fast) - fast));
    const std::string_view exactText(exact,
                                     static_cast<std::size_t>(kld2kml::formatNumberExact(value, exact) - exact));
    if (fastText == exactText) return true;
    std::printf("MISMATCH number %lld (%a): \"%.*s\" against \"%.*s\"\n", static_cast<long long>(which),
                static_cast<double>(value), static_cast<int>(fastText.size()), fastText.data(),
                static_cast<int>(exactText.size()), exactText.data());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--numbers")
        return checkEveryFloat(0, checkNumber, "numbers, every finite float", "all identical to std::to_chars") ? 0 : 1;
    const bool allFloats = argc > 1 && std::string_view(argv[1]) == "--all-floats";
    const auto start = std::chrono::steady_clock::now();
    Tally longitude, latitude;
    {
        std::jthread east([&] { longitude = checkAxis("E"); });
        std::jthread north([&] { latitude = checkAxis("N"); });
    }
    const double axesSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("raw values, axis E: %llu values, %llu distinct floats formatted: %s\n",
                static_cast<unsigned long long>(longitude.values), static_cast<unsigned long long>(longitude.formatted),
                longitude.failed ? "FAILED" : "all identical, parse back, at most 15 digits");
    std::printf("raw values, axis N: %llu values, %llu distinct floats formatted: %s\n",
                static_cast<unsigned long long>(latitude.values), static_cast<unsigned long long>(latitude.formatted),
                latitude.failed ? "FAILED" : "all identical, parse back, at most 15 digits");
    std::printf("time: %.1f s\n", axesSeconds);
    bool failed = longitude.failed || latitude.failed;
    if (allFloats && !failed) {
        const auto coordinate = [](float value, std::int64_t which) { return checkOne(value, "float", which); };
        failed = !checkEveryFloat(1, coordinate, "every finite nonzero float",
                                  "all identical, parse back, at most 15 digits");
    }
    return failed ? 1 : 0;
}
