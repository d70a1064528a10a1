// Shared parts of the fuzz harnesses: the counting stand-in host for R
// (allocator, generator bracket, normal deviates) that the unit tests use
// too, a decoder that turns fuzz bytes into counts, labels and data, and the
// checks every harness makes after a call.
#ifndef QUORVIK_FUZZ_HARNESS_H
#define QUORVIK_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "counting_host.h"

namespace fuzz {

// ---------------------------------------------------------------- host

// The host is the counting stand-in of the unit tests (counting_host.h),
// held to a stricter rule: a call must leave nothing behind.

// Clears the host's counters; norm_rand serves `script` first, then
// deviates of a fixed generator started from `seed`. Aborts when a block of
// an earlier call is still live.
void host_reset(std::uint64_t seed, const std::vector<double> &script = {});

// Aborts with the host's findings (counting_host.h, host::problems) when it
// saw a leak, a bad free, an unbalanced or misnested generator bracket or a
// draw outside it.
void check_host_clean(const char *where);

// Prints the message to stderr and aborts, so that libFuzzer records the input.
[[noreturn]] void fail(const char *where, const char *what);

// ---------------------------------------------------------------- decoding

class Bytes {
public:
    Bytes(const std::uint8_t *data, std::size_t size) : p_(data), end_(data + size) {}
    std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    bool flag() { return byte() & 1; }
    // A value in lo..hi (hi - lo below 65536).
    int range(int lo, int hi);
    // Any int, often an edge value.
    int any_int();
    // A count that breaks a lower bound of 1: 0, negative or INT_MIN.
    int bad_count();
    // A double: special values (NaN with payloads, infinities, the extremes,
    // denormals, zeros), small fractions, raw bit patterns or scaled powers.
    double value();
    // A double restricted to moderate finite magnitudes (or exactly 0).
    double moderate();
    std::vector<double> values(std::size_t count);
    bool empty() const { return p_ >= end_; }

private:
    const std::uint8_t *p_, *end_;
};

// The labels, group-id table, size table and effective codes of one call.
struct Groups {
    std::vector<int> labels, ids, sizes, codes;
    bool labels_valid = true;  // every label codes to 1..g
};

// Labels that the coding places, with sizes counted from them. Half the
// time the id table ends in g, so labels are taken as codes.
Groups valid_groups(Bytes &in, int n, int g);

// What breaks in an outside-the-contract call.
enum Breakage : unsigned {
    kBreakN = 1,
    kBreakP = 2,
    kBreakG = 4,
    kBreakLabel = 8,
    kBreakSizes = 16,
    kBreakQ = 32,
};

// Groups for a call with the given breakage mask, arrays sized as a sound
// caller would size them for the counts (at least one element each).
Groups broken_groups(Bytes &in, int n, int g, unsigned breakage);

// Arrays are std::vectors of exactly the size a call may use (libstdc++
// allocates exactly what is asked for), so ASan sees an access past the end.
// At least one element, as a caller passes for an empty R vector.
inline std::size_t sized(long count) { return count > 0 ? static_cast<std::size_t>(count) : 1; }
inline std::size_t sized(long a, long b) {
    return a > 0 && b > 0 ? static_cast<std::size_t>(a * b) : 1;
}

// ---------------------------------------------------------------- checks

// A NaN with a payload no arithmetic produces, to see whether a result was
// written.
constexpr std::uint64_t kUnwrittenBits = 0x7ff8'5eed'dead'beefULL;
double unwritten();
bool written(double v);

template <class T>
bool same_bytes(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace fuzz

#endif
