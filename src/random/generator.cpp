// The library's own generator: x <- (27132 x + 7) mod 62748517, with
// single-precision uniform deviates, standard normal deviates by Marsaglia's
// polar method (one of each accepted pair held back for the next call) and
// two noise fills. The state is three process-wide globals, zero at load.
#include <cmath>

#include "quorvik.h"
#include "generator.h"
#include "../host.h"

namespace {

constexpr long long kMultiplier = 27132;
constexpr long long kIncrement = 7;
constexpr long long kModulus = 62748517;

template <class Draw>
void fill(int n, int p, double *out, double sd, const double *mean, Draw draw) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) {
            const long e = i + static_cast<long>(j) * n;
            const double m = mean[e];  // read first: out may be mean
            out[e] = draw() * sd + m;
        }
}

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

float uniformrandom(void) { return quorvik::uniform_deviate(); }

double normalrandom(void) {
    if (nset == 1) {
        nset = 0;
        return nrand;
    }
    float x, y;
    double s;
    do {
        x = static_cast<float>(2.0 * quorvik::uniform_deviate() - 1.0);
        y = static_cast<float>(2.0 * quorvik::uniform_deviate() - 1.0);
        s = static_cast<double>(x) * x + static_cast<double>(y) * y;
    } while (s >= 1.0);
    const float f = static_cast<float>(std::sqrt(-2.0 * std::log(s) / s));
    nrand = static_cast<double>(f) * x;  // exact: a product of two floats
    nset = 1;
    return static_cast<double>(f) * y;
}

void normal_fill(int *n, int *p, double *out, double sd, double *mean) {
    fill(*n, *p, out, sd, mean, [] { return normalrandom(); });
}

void normal_fill1(int *n, int *p, double *out, double sd, double *mean) {
    fill(*n, *p, out, sd, mean, [] { return norm_rand(); });
}

}  // extern "C"

namespace quorvik {

float uniform_deviate() {
    randomval = static_cast<int>((randomval * kMultiplier + kIncrement) % kModulus);
    return static_cast<float>(static_cast<double>(randomval) / static_cast<double>(kModulus));
}

}  // namespace quorvik
