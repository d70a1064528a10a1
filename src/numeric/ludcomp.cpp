// Determinant by Gaussian elimination with scaled partial pivoting, in place.
// The scale of a row is its largest element by value, not by magnitude, so a
// row of non-positive numbers can have scale 0 and a regular matrix a NaN
// determinant. A NaN pivot quotient never wins; a tie keeps the earlier row.
// An exchange moves only the columns from the pivot column rightwards.
#include <cmath>

#include "ludcomp.h"
#include "../control/control.h"
#include "../contract.h"

namespace quorvik {
namespace {
constexpr int kLargeOrder = 64;
}  // namespace

double lu_determinant(double *a, int n, int *pivot, double *scale) {
    for (int r = 0; r < n; ++r) {
        const double *row = a + static_cast<long>(r) * n;
        double largest = row[0];
        for (int c = 1; c < n; ++c)
            if (row[c] > largest) largest = row[c];
        scale[r] = largest;
    }

    double d = 1.0;
    for (int j = 0; j < n - 1; ++j) {
        // A large matrix (an elimination step of (n - j)^2 operations) can
        // end early in a controlled call that must end; its value is not
        // read then.
        if (n - j >= kLargeOrder && stopping()) return kRejected;
        double *pj = a + static_cast<long>(j) * n;
        int m = j;
        double best = std::fabs(pj[j] / scale[j]);
        for (int k = j + 1; k < n; ++k) {
            const double h = std::fabs(a[static_cast<long>(k) * n + j] / scale[k]);
            if (h > best) {  // false for a NaN on either side
                best = h;
                m = k;
            }
        }
        pivot[j] = m;
        if (m != j) {
            double *pm = a + static_cast<long>(m) * n;
            for (int c = j; c < n; ++c) {
                const double t = pj[c];
                pj[c] = pm[c];
                pm[c] = t;
            }
            const double t = scale[j];
            scale[j] = scale[m];
            scale[m] = t;
            d = -d;
        }
        for (int k = j + 1; k < n; ++k) {
            double *pk = a + static_cast<long>(k) * n;
            const double f = pk[j] / pj[j];
            pk[j] = f;
            for (int c = j + 1; c < n; ++c) pk[c] = pk[c] - f * pj[c];
        }
        d = d * pj[j];
    }
    return d * a[static_cast<long>(n - 1) * n + (n - 1)];
}

}  // namespace quorvik
