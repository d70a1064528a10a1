// The library's own generator: x <- (27132 x + 7) mod 62748517, its seeding
// and its single-precision uniform step, which the annealing takes. The state
// is three process-wide globals, zero at load: the congruential state and the
// normal deviate normalrandom (src/outside) holds back.
#include <cmath>

#include "quorvik.h"
#include "generator.h"

namespace {

constexpr long long kMultiplier = 27132;
constexpr long long kIncrement = 7;
constexpr long long kModulus = 62748517;

}  // namespace

extern "C" {

int randomval = 0;
int nset = 0;
double nrand = 0.0;

void initrandom(float seed) {
    // A NaN or infinite seed has no remainder; it seeds the state 0 rather
    // than converting NaN to int.
    const double s = std::isfinite(seed) ? static_cast<double>(seed) : 0.0;
    randomval =
        static_cast<int>(std::floor(std::fmod(std::fabs(s), static_cast<double>(kModulus))));
    nset = 0;
}

}  // extern "C"

namespace quorvik {

float uniform_deviate() {
    randomval = static_cast<int>((randomval * kMultiplier + kIncrement) % kModulus);
    return static_cast<float>(static_cast<double>(randomval) / static_cast<double>(kModulus));
}

}  // namespace quorvik
