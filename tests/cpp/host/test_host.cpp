// The stand-in host: R's allocator, generator bracket and normal deviates,
// with counters the tests read.
#include "test_host.h"
#include "normal_stream.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unordered_set>

namespace host {
namespace {

Counters state;
// Holds the blocks R_chk_calloc gave out and R_chk_free has not taken back; its size must stay
// equal to state.outstanding.
std::unordered_set<void *> live;
std::deque<double> scripted;
std::uint64_t fallback_state = 1;
bool rng_loaded = false;

double fallback_normal(std::uint64_t &s) { return normal_deviate(s); }

}  // namespace

void reset(unsigned long long seed) {
    // The set is the sole record of these blocks, so they are freed before it is cleared.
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
    // Working on a local state leaves the stream norm_rand draws from where it was.
    std::uint64_t s = seed;
    std::vector<double> out(count);
    for (double &v : out) v = fallback_normal(s);
    return out;
}

std::string capture_stdout(const std::function<void()> &fn) {
    // Text buffered before the call must go out first, or it would land in the capture.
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
    // calloc may answer null for zero bytes, which the check below would take for a failure and
    // abort.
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
    // A null pointer counts as a free but leaves outstanding and bad_frees alone.
    if (!ptr) return;
    // A second free of the same block finds it erased already, so it is counted as bad and never
    // reaches std::free.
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
    // The fallback stream stands still while the script lasts: after two scripted values, the
    // third draw is the stream's first.
    if (!host::scripted.empty()) {
        const double v = host::scripted.front();
        host::scripted.pop_front();
        return v;
    }
    return host::fallback_normal(host::fallback_state);
}

}  // extern "C"
