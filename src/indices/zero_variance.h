// The one report the indices make: a vanished denominator.
#ifndef QUORVIK_ZERO_VARIANCE_H
#define QUORVIK_ZERO_VARIANCE_H

#include <cstdio>

namespace quorvik {

// Denominators strictly below this are taken to have vanished.
constexpr double kZeroVariance = 1e-8;

// Writes "ZERO VARIANCE" and the index value 0 when denominator is strictly
// below the threshold (a NaN denominator is not) and returns true.
inline bool zero_variance(double denominator, double *result) {
    if (!(denominator < kZeroVariance)) return false;
    std::puts("ZERO VARIANCE");
    *result = 0.0;
    return true;
}

}  // namespace quorvik

#endif
