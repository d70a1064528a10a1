// The stand-in host: R's allocator, generator bracket and normal deviates,
// with counters the tests read.
#include "test_host.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unordered_set>

namespace host {
namespace {

Counters state;
std::unordered_set<void *> live;
std::deque<double> scripted;
std::uint64_t fallback_state = 1;
bool rng_loaded = false;

std::uint64_t splitmix(std::uint64_t &s) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Box-Muller on 53-bit uniforms, one deviate per call: reproducible on every
// platform, unlike std::normal_distribution.
double fallback_normal(std::uint64_t &s) {
    const double u1 = (static_cast<double>(splitmix(s) >> 11) + 0.5) * 0x1p-53;
    const double u2 = (static_cast<double>(splitmix(s) >> 11) + 0.5) * 0x1p-53;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

}  // namespace

void reset(unsigned long long seed) {
    for (void *p : live) std::free(p);
    live.clear();
    state = Counters{};
    scripted.clear();
    fallback_state = seed;
    rng_loaded = false;
}

const Counters &counters() { return state; }

void script_normals(const std::vector<double> &values) {
    scripted.insert(scripted.end(), values.begin(), values.end());
}

std::vector<double> fallback_normals(unsigned long long seed, std::size_t count) {
    std::uint64_t s = seed;
    std::vector<double> out(count);
    for (double &v : out) v = fallback_normal(s);
    return out;
}

std::string capture_stdout(const std::function<void()> &fn) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace host

extern "C" {

// As R's: a request for 0 elements still gets a block.
void *R_chk_calloc(std::size_t count, std::size_t size) {
    ++host::state.allocations;
    if (count == 0) count = 1;
    if (size == 0) size = 1;
    void *p = std::calloc(count, size);
    if (!p) {
        std::fprintf(stderr, "test host: R_chk_calloc(%zu, %zu) failed\n", count, size);
        std::abort();
    }
    host::live.insert(p);
    ++host::state.outstanding;
    return p;
}

void R_chk_free(void *ptr) {
    ++host::state.frees;
    if (!ptr) return;
    if (host::live.erase(ptr) == 0) {
        ++host::state.bad_frees;
        return;
    }
    --host::state.outstanding;
    std::free(ptr);
}

void GetRNGstate(void) {
    ++host::state.get_rng;
    host::rng_loaded = true;
}

void PutRNGstate(void) {
    ++host::state.put_rng;
    host::rng_loaded = false;
}

double norm_rand(void) {
    ++host::state.normals;
    if (!host::rng_loaded) ++host::state.normals_outside;
    if (!host::scripted.empty()) {
        const double v = host::scripted.front();
        host::scripted.pop_front();
        return v;
    }
    return host::fallback_normal(host::fallback_state);
}

}  // extern "C"
