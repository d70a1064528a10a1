// The fuzz harnesses' side of the counting stand-in host (tests/cpp/host),
// the input decoder and the marker for unwritten results.
#include "harness.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace fuzz {

void host_reset(std::uint64_t seed, const std::vector<double> &script) {
    if (host::counters().outstanding != 0)
        fail("host_reset", "blocks still live from an earlier call");
    host::reset(seed);
    host::script_normals(script);
}

void fail(const char *where, const char *what) {
    std::fprintf(stderr, "quorvik fuzz: %s: %s\n", where, what);
    std::fflush(stderr);
    std::abort();
}

void check_host_clean(const char *where) {
    const std::string faults = host::problems();
    if (!faults.empty()) fail(where, faults.c_str());
}

// ---------------------------------------------------------------- decoding

// Data never carries the payload of the unwritten marker, which NaN
// arithmetic would pass on to a result.
static double keep_off_marker(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    constexpr std::uint64_t payload = 0x0007ffffffffffffULL;
    if (std::isnan(v) && (bits & payload) == (kUnwrittenBits & payload)) bits ^= 1;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int Bytes::range(int lo, int hi) {
    const unsigned span = static_cast<unsigned>(hi - lo) + 1u;
    unsigned v = byte();
    if (span > 256) v = v | (static_cast<unsigned>(byte()) << 8);
    return lo + static_cast<int>(v % span);
}

int Bytes::any_int() {
    static const int edges[] = {0,          1,       -1,          2,           -2,
                                INT_MAX,    INT_MIN, INT_MAX - 1, INT_MIN + 1, 1 << 30,
                                -(1 << 30), 65536,   1000000};
    const std::uint8_t tag = byte();
    if (tag < 128) return static_cast<int>(tag % 16) - 4;
    if (tag < 192) return edges[byte() % (sizeof edges / sizeof edges[0])];
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | byte();
    int out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

int Bytes::bad_count() {
    static const int bad[] = {0, -1, -2, -7, INT_MIN, INT_MIN + 1, -65536};
    return bad[byte() % (sizeof bad / sizeof bad[0])];
}

double Bytes::value() {
    static const std::uint64_t special_bits[] = {
        0x0000000000000000ULL,  // +0
        0x8000000000000000ULL,  // -0
        0x7ff8000000000000ULL,  // quiet NaN
        0xfff8000000000000ULL,  // negative quiet NaN
        0x7ff0000000000001ULL,  // signalling NaN
        0x7ff4000000000123ULL,  // NaN with payload
        0x7ff0000000000000ULL,  // +inf
        0xfff0000000000000ULL,  // -inf
        0x7fefffffffffffffULL,  // largest double
        0xffefffffffffffffULL,  // most negative double
        0x0010000000000000ULL,  // smallest normal
        0x0000000000000001ULL,  // smallest denormal
        0x800fffffffffffffULL,  // largest negative denormal
        0x3ff0000000000000ULL,  // 1
        0xbff0000000000000ULL,  // -1
        0x3e45798ee2308c3aULL,  // 1e-8, the zero-variance threshold
        0x3e45798ee2308c39ULL,  // just below it
        0x47efffffe0000000ULL,  // largest float
        0x3810000000000000ULL,  // smallest normal float
    };
    const std::uint8_t tag = byte();
    switch (tag % 5) {
        case 0: {
            double v;
            const std::uint64_t bits = special_bits[byte() % (sizeof special_bits / 8)];
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        case 1:
        case 2: return static_cast<double>(static_cast<std::int8_t>(byte())) / 8.0;
        case 3: {
            std::uint64_t bits = 0;
            for (int k = 0; k < 8; ++k) bits = (bits << 8) | byte();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return keep_off_marker(v);
        }
        default: {
            const int mantissa = static_cast<std::int16_t>(byte() | (byte() << 8));
            const int exponent = static_cast<std::int8_t>(byte()) * 9;  // about -1150..1140
            return std::ldexp(static_cast<double>(mantissa), exponent);
        }
    }
}

double Bytes::moderate() {
    const std::uint8_t tag = byte();
    if (tag % 8 == 0) return 0.0;
    const int mantissa = static_cast<std::int16_t>(byte() | (byte() << 8));
    const int exponent = static_cast<int>(tag % 16) - 23;  // |v| within about 1e-7..8
    return std::ldexp(static_cast<double>(mantissa), exponent);
}

std::vector<double> Bytes::values(std::size_t count) {
    std::vector<double> out(count);
    for (double &v : out) v = value();
    return out;
}

namespace {

// Ids for a table that is looked up: last entry never g, duplicates allowed.
std::vector<int> lookup_ids(Bytes &in, int g) {
    std::vector<int> ids(sized(g));
    for (int j = 0; j < g; ++j) ids[j] = in.flag() ? in.any_int() : in.range(-3, 12);
    if (ids[g - 1] == g) ids[g - 1] = -g;
    return ids;
}

int lookup_code(const std::vector<int> &ids, int g, int label) {
    int code = 0;
    for (int j = 1; j <= g; ++j)
        if (ids[j - 1] == label) code = j;
    return code;
}

}  // namespace

Groups valid_groups(Bytes &in, int n, int g) {
    Groups gr;
    gr.labels.assign(sized(n), 0);
    gr.codes.assign(sized(n), 0);
    gr.sizes.assign(sized(g), 0);
    if (in.flag()) {  // labels are codes already
        gr.ids.assign(sized(g), 0);
        for (int j = 0; j < g; ++j) gr.ids[j] = in.flag() ? in.any_int() : j + 1;
        gr.ids[g - 1] = g;
        for (int i = 0; i < n; ++i) gr.labels[i] = gr.codes[i] = in.range(1, g);
    } else {
        gr.ids = lookup_ids(in, g);
        for (int i = 0; i < n; ++i) {
            gr.labels[i] = gr.ids[in.range(0, g - 1)];
            gr.codes[i] = lookup_code(gr.ids, g, gr.labels[i]);
        }
    }
    for (int i = 0; i < n; ++i) ++gr.sizes[gr.codes[i] - 1];
    return gr;
}

Groups broken_groups(Bytes &in, int n, int g, unsigned breakage) {
    if (n < 1 || g < 1) {
        // The counts alone break the call; the tables hold what a caller
        // with these counts would pass: at least one element of anything.
        Groups gr;
        gr.labels.assign(sized(n), 0);
        gr.codes.assign(sized(n), 0);
        gr.ids.assign(sized(g), 0);
        gr.sizes.assign(sized(g), 0);
        for (int &v : gr.labels) v = in.any_int();
        for (int &v : gr.ids) v = in.any_int();
        for (int &v : gr.sizes) v = in.any_int();
        gr.codes = gr.labels;
        gr.labels_valid = n < 1;  // no label to place; a g below 1 rejects anyway
        return gr;
    }
    Groups gr = valid_groups(in, n, g);
    if (breakage & kBreakLabel) {
        const int i = in.range(0, n - 1);
        if (gr.ids[g - 1] == g) {
            // Copied labels: one outside 1..g.
            static const int outside[] = {0, -1, INT_MIN, INT_MAX};
            const int pick = in.range(0, 4);
            gr.labels[i] = pick < 4 ? outside[pick] : g + 1 + in.range(0, 3);
        } else {
            // Looked-up labels: one found nowhere in the table.
            int label = in.any_int();
            while (lookup_code(gr.ids, g, label) != 0)
                label = label == INT_MAX ? INT_MIN : label + 1;
            gr.labels[i] = label;
        }
        gr.codes[i] = gr.labels[i];
        gr.labels_valid = false;
    }
    if (breakage & kBreakSizes)
        for (int &s : gr.sizes)
            if (in.flag()) s = in.any_int();
    return gr;
}

double unwritten() {
    double v;
    std::memcpy(&v, &kUnwrittenBits, sizeof v);
    return v;
}

bool written(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits != kUnwrittenBits;
}

}  // namespace fuzz

extern "C" {

// The indices may write "ZERO VARIANCE" to R's console, which the stand-in
// host writes to standard output; keep libFuzzer's output readable.
int LLVMFuzzerInitialize(int *, char ***) {
    if (!std::freopen("/dev/null", "w", stdout)) fuzz::fail("init", "cannot redirect stdout");
    return 0;
}

}  // extern "C"
