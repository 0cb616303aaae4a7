#pragma once

// The instructions the measuring of a track may use, picked once at run time.

namespace kld2kml {

// The x86-64 base (SSE2), AVX2, or AVX-512's foundation (AVX-512F), where
// the processor and the system running it have them. Whichever is used,
// every measurement comes out the same to the last bit: the wide code does
// each point's very operations, several points at a time, and no multiply
// and add is ever fused into one rounding.
enum class Instructions { base, avx2, avx512 };
Instructions widestInstructions();
// Whether the code built for `set` may run where the caller asked for
// `asked`: no wider than that, nor than the processor has.
bool mayUse(Instructions asked, Instructions set);

}  // namespace kld2kml

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// This compiler builds functions for AVX2 and AVX-512 beside the base ones.
#define KLD2KML_HAS_AVX2_CODE 1
#endif
