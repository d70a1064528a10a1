// A light host for the benchmarks: plain calloc and free, and a fast
// pseudo-random normal stream, so that timings measure the library alone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
std::uint64_t state = 0x2545f4914f6cdd1dULL;

double uniform() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (static_cast<double>(state >> 11) + 0.5) * 0x1p-53;
}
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
}
