// The counting stand-in for R; see counting_host.h.
#include "counting_host.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "control/control.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
// Both arguments are still evaluated, so code that poisons compiles the same way without the
// sanitizer header, and its variables count as used.
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace host {
namespace {

Counters state;
std::unordered_set<void *> live;
std::unordered_set<void *> empty_blocks;  // requests for no bytes, kept poisoned
std::vector<double> scripted;
std::size_t next_scripted = 0;
std::uint64_t fallback_state = 1;
bool rng_loaded = false;
bool rewinds = true;
std::string console_text;
// The thread that runs the static initialisers, which is the main one.
const std::thread::id main_thread = std::this_thread::get_id();

// The generator's state for a search that draws ahead: where the script and
// the fallback stream stand, and the count of draws, which a rewind takes
// back as R's generator would. Saves and rewinds are counted.
struct SavedStream {
    std::uint64_t next_scripted, fallback, normals, outside;
};
// Four 64-bit fields leave no padding: 32 bytes, so 8 ints where an int has four bytes.
constexpr int kSavedInts = static_cast<int>(sizeof(SavedStream) / sizeof(int));

int save_stream(int *out, int capacity) {
    // A save outside the bracket is counted as a fault but still goes ahead; only a refusal or too
    // small a buffer answers 0, for nothing saved.
    if (!rng_loaded) ++state.bad_rewinds;
    if (!rewinds || capacity < kSavedInts) return 0;
    ++state.generator_saves;
    const SavedStream saved{next_scripted, fallback_state,
                            static_cast<std::uint64_t>(state.normals),
                            static_cast<std::uint64_t>(state.normals_outside)};
    // Copied bytewise because an int buffer need not be aligned for 64-bit fields.
    std::memcpy(out, &saved, sizeof saved);
    return kSavedInts;
}

// Takes only a state of exactly the size save_stream writes, and only inside the bracket;
// otherwise it counts a fault and leaves the stream where it stood.
void restore_stream(const int *in, int count) {
    if (count != kSavedInts || !rng_loaded) {
        ++state.bad_rewinds;
        return;
    }
    ++state.generator_restores;
    SavedStream saved;
    std::memcpy(&saved, in, sizeof saved);
    next_scripted = static_cast<std::size_t>(saved.next_scripted);
    fallback_state = saved.fallback;
    state.normals = static_cast<long>(saved.normals);
    state.normals_outside = static_cast<long>(saved.outside);
}

std::uint64_t splitmix(std::uint64_t &s) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// One deviate per call, the same on every platform (unlike
// std::normal_distribution).
double normal_deviate(std::uint64_t &s) {
    // The top 53 bits plus a half, scaled by 2^-53, keep u1 at 2^-54 or more, so the logarithm
    // stays finite.
    const double u1 = (static_cast<double>(splitmix(s) >> 11) + 0.5) * 0x1p-53;
    const double u2 = (static_cast<double>(splitmix(s) >> 11) + 0.5) * 0x1p-53;
    // The sine partner is dropped rather than held back, so each deviate takes exactly two steps
    // of s, and s alone is the whole state to save.
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

void release(void *p) {
    // The byte is made accessible again before the allocator gets it back.
    if (empty_blocks.erase(p)) ASAN_UNPOISON_MEMORY_REGION(p, 1);
    std::free(p);
}

}  // namespace

void reset(unsigned long long seed) {
    state = Counters{};
    // Blocks still live from before the reset stay in the count, so a leak is not forgotten; the
    // allocation and free counts do restart at zero.
    state.outstanding = static_cast<long>(live.size());
    scripted.clear();
    console_text.clear();
    next_scripted = 0;
    fallback_state = seed;
    rewinds = true;
    quorvik::set_generator_hooks(quorvik::GeneratorHooks{save_stream, restore_stream});
    rng_loaded = false;
}

// Lasts until the next reset, which allows rewinds again, so call it after reset.
void allow_rewinds(bool allowed) { rewinds = allowed; }

void release_live_blocks() {
    // release() does not touch live, so the loop's iterator stays valid. These releases do not
    // count as frees.
    for (void *p : live) release(p);
    live.clear();
    state.outstanding = 0;
}

const Counters &counters() { return state; }

const std::string &console() { return console_text; }

void script_normals(const std::vector<double> &values) {
    scripted.insert(scripted.end(), values.begin(), values.end());
}

// Steps its own copy of the seed: the values are those norm_rand gives after reset(seed) with no
// script, and the running stream does not move.
std::vector<double> fallback_normals(unsigned long long seed, std::size_t count) {
    std::uint64_t s = seed;
    std::vector<double> out(count);
    for (double &v : out) v = normal_deviate(s);
    return out;
}

// An empty result means that no check failed; otherwise the failures are joined by "; ".
std::string problems() {
    std::string out;
    auto add = [&out](bool fault, const char *what) {
        if (!fault) return;
        if (!out.empty()) out += "; ";
        out += what;
    };
    add(state.outstanding != 0 || live.size() != 0, "scratch not returned");
    add(state.bad_frees != 0, "R_chk_free of a block not taken");
    add(state.allocations != state.frees, "R_chk_calloc and R_chk_free calls differ");
    add(state.get_rng != state.put_rng, "GetRNGstate and PutRNGstate unbalanced");
    add(state.nested_get != 0 || state.stray_put != 0, "generator bracket misnested");
    add(state.normals_outside != 0, "norm_rand outside GetRNGstate/PutRNGstate");
    add(state.bad_rewinds != 0, "generator saved or set back outside GetRNGstate/PutRNGstate");
    add(state.console_off_main != 0, "Rprintf off the main thread");
    return out;
}

void *nothing_at() {
    alignas(16) static unsigned char cell[16];
    // The static initialiser poisons the cell once, on the first call; later calls return the same
    // address.
    static const bool poisoned = (ASAN_POISON_MEMORY_REGION(cell, sizeof cell), true);
    (void)poisoned;
    return cell;
}

std::string capture_stdout(const std::function<void()> &fn) {
    // Text buffered earlier must reach the real output before the descriptor is switched.
    std::fflush(stdout);
    std::FILE *sink = std::tmpfile();
    const int saved = sink ? dup(fileno(stdout)) : -1;
    if (saved < 0 || dup2(fileno(sink), fileno(stdout)) < 0) {
        std::fprintf(stderr, "stand-in host: cannot capture standard output\n");
        std::abort();
    }
    fn();
    // Flushed while the descriptor still leads to the sink, or the tail of fn's output would land
    // on the restored output.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string text;
    // The duplicated descriptor shares its offset with the sink, which therefore stands at the end
    // of the text.
    std::rewind(sink);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, sink)) > 0;)
        text.append(buffer, got);
    std::fclose(sink);
    return text;
}

}  // namespace host

extern "C" {

// As R's: a request for no bytes still gets a block, here one that must not
// be touched.
void *R_chk_calloc(std::size_t count, std::size_t size) {
    ++host::state.allocations;
    void *p;
    const bool empty = count == 0 || size == 0;
    if (empty) {
        ++host::state.empty_requests;
        // One real byte gives each empty request an address of its own, which live can track.
        p = std::malloc(1);
    } else {
        p = std::calloc(count, size);
    }
    if (!p) {
        std::fprintf(stderr, "stand-in host: R_chk_calloc(%zu, %zu) failed\n", count, size);
        std::abort();
    }
    if (empty) {
        ASAN_POISON_MEMORY_REGION(p, 1);
        host::empty_blocks.insert(p);
    }
    host::live.insert(p);
    ++host::state.outstanding;
    return p;
}

void R_chk_free(void *ptr) {
    // Counted before the null test, so freeing null also unbalances allocations and frees.
    ++host::state.frees;
    if (!ptr) return;
    // An unknown or already freed pointer is counted and left alone; passing it to std::free would
    // be undefined behaviour.
    if (host::live.erase(ptr) == 0) {
        ++host::state.bad_frees;
        return;
    }
    --host::state.outstanding;
    host::release(ptr);
}

void GetRNGstate(void) {
    ++host::state.get_rng;
    // The bracket is a flag, not a depth: get, get, put, put counts one nested get and one stray
    // put.
    if (host::rng_loaded) ++host::state.nested_get;
    host::rng_loaded = true;
}

void PutRNGstate(void) {
    ++host::state.put_rng;
    if (!host::rng_loaded) ++host::state.stray_put;
    host::rng_loaded = false;
}

double norm_rand(void) {
    ++host::state.normals;
    if (!host::rng_loaded) ++host::state.normals_outside;
    // Scripted values leave the fallback stream unmoved: after a script of three, the fourth draw
    // is the stream's first deviate.
    if (host::next_scripted < host::scripted.size()) return host::scripted[host::next_scripted++];
    return host::normal_deviate(host::fallback_state);
}

void Rprintf(const char *format, ...) {
    ++host::state.console_writes;
    if (std::this_thread::get_id() != host::main_thread) ++host::state.console_off_main;
    char line[4096];
    std::va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf returns the untruncated length: a text of 5000 characters keeps 4095, the last
    // byte of the buffer being the terminator.
    const std::size_t kept = static_cast<std::size_t>(length) < sizeof line
                                 ? static_cast<std::size_t>(length)
                                 : sizeof line - 1;
    host::console_text.append(line, kept);
    std::fwrite(line, 1, kept, stdout);
}

}  // extern "C"
