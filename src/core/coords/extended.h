#pragma once

// Extended: the x87 extended precision that the corrections' arithmetic is done in.

#include <limits>

namespace kld2kml {

// The arithmetic is done in x87 extended precision. A toolchain whose long
// double is anything else would give other digits, so it must not build.
static_assert(std::numeric_limits<long double>::digits == 64,
              "kld2kml needs a long double with a 64-bit significand (x86 GCC, Clang or MinGW-w64)");
using Extended = long double;

}  // namespace kld2kml
