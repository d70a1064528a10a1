// Small pieces the unit tests share: readable names for table cases, NaN, the
// zero-variance line, the precisions in play and the tolerances built from
// them, bitwise equality, and the call and outcome of an index call on a
// data set (reference::DataSet).
#ifndef QUORVIK_TEST_SUPPORT_H
#define QUORVIK_TEST_SUPPORT_H

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "calls.h"
#include "test_host.h"

namespace support {

// A readable test name and failure label from a case's description.
inline std::string case_name(const char *what) {
    std::string s;
    for (const char *c = what; *c; ++c)
        s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return s;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The line an index writes when its denominator vanishes.
const std::string kZeroVariance = "ZERO VARIANCE\n";

// The precisions in play: the unit roundoff of double and of float, the
// largest relative error of one correctly rounded operation.
constexpr double kDoubleRound = 0x1p-53;
constexpr double kFloatRound = 0x1p-24;

// A first-order bound on the error of a value formed by k roundings, each
// off by at most `unit` relative to quantities of at most `scale` in
// magnitude: what a tolerance is built from, with k counted from the
// operations on both sides of a comparison.
constexpr double roundings(int k, double scale = 1.0, double unit = kDoubleRound) {
    return k * unit * scale;
}

// The error bound of 1 - r when the ratio r carries k relative roundings
// (each at r's magnitude) and the difference one more (at the result's).
inline double one_minus_ratio_error(double r, int k) {
    return kDoubleRound * (k * std::fabs(r) + std::fabs(1.0 - r));
}

// Half a unit in the last place of a decimal written with `places` digits
// after the point: how far a value may lie from the decimal it is quoted as.
inline double decimal_places(int places) { return 0.5 * std::pow(10.0, -places); }

// How far Q'Q may lie from I, element by element, for the single-precision
// Gram-Schmidt of well-conditioned columns of length p: a few float
// roundings per term of the p-term dot products.
inline double orthonormality_tolerance(int p) { return 8.0 * p * kFloatRound; }

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

using reference::DataSet;

// What one index call gave and wrote to R's console.
struct IndexOutcome {
    double value;
    std::string out;
};

// One call of the index the method code names on a copy of d, with
// its console output captured; the result starts at -1, a value no index
// gives, so that a missing write shows.
inline IndexOutcome run_index(int method, DataSet d, int r = 2, double lambda = 0.0) {
    IndexOutcome o{-1.0, ""};
    o.out = host::console_output([&] { reference::call_index(method, d, r, lambda, &o.value); });
    return o;
}

}  // namespace support

#endif
