// orthonormal: classical Gram-Schmidt, in place, with every running sum,
// norm and coefficient stored in single precision while the products, the
// subtractions and the divisions are done in double. The columns come out
// orthonormal to single-precision accuracy; a zero or dependent column is
// divided by a zero norm and turns NaN, and every later column with it.
#include <cmath>

#include "quorvik.h"
#include "../host.h"
#include "orthonormal.h"

namespace {

// Single-precision norm of a column of p doubles; each partial sum of
// squares is formed in double and stored as a float.
float column_norm(const double *col, int p) {
    float s = 0.0f;
    for (int k = 0; k < p; ++k) s = static_cast<float>(col[k] * col[k] + static_cast<double>(s));
    return static_cast<float>(std::sqrt(static_cast<double>(s)));
}

void normalise(double *col, int p) {
    const double norm = column_norm(col, p);
    for (int k = 0; k < p; ++k) col[k] = col[k] / norm;
}

}  // namespace

namespace quorvik {

void orthonormal_columns(double *a, int p, int q, float *coef) {
    if (p < 1 || q < 1) return;  // no elements to change
    normalise(a, p);
    for (int i = 1; i < q; ++i) {
        double *ai = a + static_cast<long>(i) * p;
        // All coefficients from column i as it stands: classical, not modified.
        for (int j = 0; j < i; ++j) {
            const double *aj = a + static_cast<long>(j) * p;
            float c = 0.0f;
            for (int k = 0; k < p; ++k)
                c = static_cast<float>(aj[k] * ai[k] + static_cast<double>(c));
            coef[j] = c;
        }
        for (int j = 0; j < i; ++j) {
            const double *aj = a + static_cast<long>(j) * p;
            const double c = coef[j];
            for (int k = 0; k < p; ++k) ai[k] = ai[k] - aj[k] * c;
        }
        normalise(ai, p);
    }
}

}  // namespace quorvik

extern "C" void orthonormal(double *a, int *pp, int *pq) {
    const int p = *pp, q = *pq;
    if (p < 1 || q < 1) return;  // no elements to change
    float *coef = quorvik::take<float>(q);
    quorvik::orthonormal_columns(a, p, q, coef);
    quorvik::give_back(coef);
}
