// Small pieces the unit tests share: readable names for table cases, NaN and
// the zero-variance line.
#ifndef QUORVIK_TEST_SUPPORT_H
#define QUORVIK_TEST_SUPPORT_H

#include <cctype>
#include <limits>
#include <string>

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

}  // namespace support

#endif
