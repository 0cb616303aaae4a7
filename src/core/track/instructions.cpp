#include "track/instructions.h"

namespace kld2kml {

Instructions widestInstructions()
{
#ifdef KLD2KML_HAS_AVX2_CODE
    // The processor's features, and whether the system saves its wide registers, asked once.
    static const Instructions widest = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) return Instructions::avx512;
        return __builtin_cpu_supports("avx2") ? Instructions::avx2 : Instructions::base;
    }();
    return widest;
#else
    return Instructions::base;
#endif
}

bool mayUse(Instructions asked, Instructions set)
{
    return set <= asked && set <= widestInstructions();
}

}  // namespace kld2kml
