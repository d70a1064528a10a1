// For outside callers: the exported deviates of the library's own generator
// (random/generator.h) and the two noise fills, none of which the library
// itself draws. Normal deviates by Marsaglia's polar method, one of each
// accepted pair held back (nset, nrand) for the next call.
#include <cmath>

#include "quorvik.h"
#include "../host.h"
#include "../random/generator.h"

namespace {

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
