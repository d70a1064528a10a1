// Small pieces the unit tests share: readable names for table cases, NaN, the
// zero-variance line, bitwise equality, and the arguments, call and outcome
// of an index call.
#ifndef QUORVIK_TEST_SUPPORT_H
#define QUORVIK_TEST_SUPPORT_H

#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "calls.h"
#include "counting_host.h"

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

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The arguments of one index call: the counts, the data and the grouping
// (labels with an id table, and codes for the split indices).
using IndexData = reference::Data;

// What one index call gave and wrote to standard output.
struct IndexOutcome {
    double value;
    std::string out;
};

// One call of the index the method code names on a copy of d, with
// standard output captured; the result starts at -1, a value no index
// gives, so that a missing write shows.
inline IndexOutcome run_index(int method, IndexData d, int r = 2, double lambda = 0.0) {
    IndexOutcome o{-1.0, ""};
    o.out = host::capture_stdout([&] { reference::call_index(method, d, r, lambda, &o.value); });
    return o;
}

}  // namespace support

#endif
