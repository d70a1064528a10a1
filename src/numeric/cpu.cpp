// Run-time detection of AVX2 and AVX-512 (the compiler's processor tests,
// which also ask the operating system whether it saves the wide registers).
#include "cpu.h"

namespace quorvik {
namespace {

#if defined(QUORVIK_X86_KERNELS)
enum class Feature { Avx2, Avx512 };

bool detect(Feature feature) {
    __builtin_cpu_init();
    // The tests take their names as literals only.
    return (feature == Feature::Avx2 ? __builtin_cpu_supports("avx2")
                                     : __builtin_cpu_supports("avx512f")) != 0;
}
#endif

}  // namespace

bool cpu_has_avx2() {
#if defined(QUORVIK_X86_KERNELS)
    static const bool avx2 = detect(Feature::Avx2);
    return avx2;
#else
    return false;
#endif
}

bool cpu_has_avx512() {
#if defined(QUORVIK_X86_KERNELS)
    static const bool avx512 = detect(Feature::Avx512);
    return avx512;
#else
    return false;
#endif
}

}  // namespace quorvik
