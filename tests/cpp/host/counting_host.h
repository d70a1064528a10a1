// The counting stand-in for R that the unit tests and the fuzz harnesses
// link: R's allocator, its generator bracket, its normal deviates and its
// console, with
// counters for every call and a check of what they say.
//
// - R_chk_calloc / R_chk_free: every block is tracked; a free of a block the
//   host never gave out is counted, not performed; a request for no bytes
//   gets a block (as from R) that is poisoned under AddressSanitizer, so that
//   any access to it stops the run.
// - GetRNGstate / PutRNGstate: counted, with a Get while the state is loaded
//   already and a Put without a loaded state counted apart.
// - norm_rand: serves the scripted deviates first, then a fixed stream
//   (Box-Muller on splitmix64 uniforms, the same on every platform); a draw
//   outside the bracket is counted. Its state can be saved and set back
//   through the library's generator hooks (installed by reset), which takes
//   the draws since the save off the count, as setting back R's
//   .Random.seed undoes them.
// - Rprintf: R's console, written to standard output as in a terminal
//   session of R; every write is counted, its text kept since the last
//   reset, and a write from a thread other than the main one counted apart
//   (R's console is not safe off its main thread).
// - Standard output can be captured around a call.
//
// No test framework is needed here; tests/cpp/host/test_host.h adds the
// GoogleTest base that checks the host after every test.
#ifndef QUORVIK_COUNTING_HOST_H
#define QUORVIK_COUNTING_HOST_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct Counters {
    long allocations = 0;         // R_chk_calloc calls
    long empty_requests = 0;      // ... of them for no bytes
    long frees = 0;               // R_chk_free calls
    long outstanding = 0;         // blocks taken and not yet returned
    long bad_frees = 0;           // R_chk_free of a pointer the host never gave out
    long get_rng = 0;             // GetRNGstate calls
    long put_rng = 0;             // PutRNGstate calls
    long nested_get = 0;          // GetRNGstate while the state was loaded already
    long stray_put = 0;           // PutRNGstate without a loaded state
    long normals = 0;             // norm_rand calls
    long normals_outside = 0;     // norm_rand calls not between Get and Put
    long generator_saves = 0;     // states saved for a rewind
    long generator_restores = 0;  // ... and set back
    long bad_rewinds = 0;         // a save or rewind outside the bracket, or of no save
    long console_writes = 0;      // Rprintf calls
    long console_off_main = 0;    // ... of them not on the main thread
};

// Clears the counts, the script and the generator bracket; the fallback
// stream restarts from its seed. Blocks still live stay on the books: they
// count as outstanding (and their free as a free), so a block lost before a
// reset still shows when the host is checked.
void reset(unsigned long long seed = 1);

// Frees every block still live and drops it from the books; for a test base
// that must not inherit what an earlier, failed test left behind.
void release_live_blocks();

const Counters &counters();

// Whether the generator hooks may save a state (until the next reset); a
// host that cannot set its generator back answers every save with nothing.
void allow_rewinds(bool allowed);

// The deviates norm_rand hands out next, appended to what is scripted
// already, before it falls back to its own stream.
void script_normals(const std::vector<double> &values);

// The first count deviates norm_rand gives after reset(seed) with nothing
// scripted: a way to reproduce a search's draws.
std::vector<double> fallback_normals(unsigned long long seed, std::size_t count);

// What the counters say went wrong since the last reset, one sentence per
// fault, or "" when nothing did: a block not returned, a free of a block not
// taken, calloc and free calls that differ, an unbalanced or misnested
// generator bracket, a draw outside it, a console write off the main thread.
std::string problems();

// What a call is handed for an empty array, as R hands over a vector of
// length 0: a pointer that is not null but leads to nothing any call may
// read, poisoned under AddressSanitizer so that a read of it stops the run.
void *nothing_at();

// What Rprintf wrote since the last reset.
const std::string &console();

// Runs fn with standard output (the stream and file descriptor 1) captured
// and returns what it wrote.
std::string capture_stdout(const std::function<void()> &fn);

}  // namespace host

#endif
