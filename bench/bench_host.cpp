// A light host for the benchmarks: plain calloc and free, a fast
// pseudo-random normal stream and standard output as the console, so that
// timings measure the library alone.
// Its state can be saved and set back, as R's can.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/control.h"

namespace {
std::uint64_t state = 0x2545f4914f6cdd1dULL;

double uniform() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (static_cast<double>(state >> 11) + 0.5) * 0x1p-53;
}
// The generator's state for a search that draws ahead, as R's .Random.seed.
int save_state(int *out, int capacity) {
    if (capacity < 2) return 0;
    std::memcpy(out, &state, sizeof state);
    return 2;
}
void restore_state(const int *in, int) { std::memcpy(&state, in, sizeof state); }
const bool installed =
    (quorvik::set_generator_hooks(quorvik::GeneratorHooks{save_state, restore_state}), true);
}  // namespace

extern "C" {
void *R_chk_calloc(std::size_t count, std::size_t size) {
    return std::calloc(count ? count : 1, size ? size : 1);
}
void R_chk_free(void *ptr) { std::free(ptr); }
void GetRNGstate(void) {}
void PutRNGstate(void) {}
double norm_rand(void) {
    return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
}
void Rprintf(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}
}
