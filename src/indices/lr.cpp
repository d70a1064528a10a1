// Lr index: the r-th root of the size-weighted between part over the r-th
// root of the within part, both sums of r-th powers of absolute differences.
// No matrix is formed; every power and root goes through pow. The
// zero-variance test is on the within part itself, before its root. The .C
// shell is in entry_points.cpp.
#include <cmath>

#include "layer.h"
#include "../control/control.h"
#include "zero_variance.h"

namespace quorvik {

long lr_scratch(int, int p, int g) { return static_cast<long>(p) * g + p; }

Rating lr_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                int power, double *scratch) {
    double *means = scratch;
    double *overall = means + static_cast<long>(p) * g;
    for (double *e = means; e < overall + p; ++e) *e = 0.0;
    class_means(n, p, x, codes, sizes, means, overall);
    const double r = static_cast<double>(power);

    double between = 0.0;
    for (int c = 0; c < g; ++c)
        for (int j = 0; j < p; ++j)
            between = between + std::pow(std::fabs(means[j + static_cast<long>(c) * p] - overall[j]), r) *
                                    static_cast<double>(sizes[c]);
    const double e = 1.0 / r;

    double within = 0.0;
    // Every term is a call of pow, some tens of operations.
    const int rows = rows_per_check(32L * p);
    for (int lo = 0; lo < n; lo += rows) {
        if (lo > 0 && stopping()) break;
        const int hi = n - lo < rows ? n : lo + rows;
        for (int i = lo; i < hi; ++i) {
            const double *m = means + static_cast<long>(codes[i] - 1) * p;
            for (int j = 0; j < p; ++j)
                within = within + std::pow(std::fabs(x[i + static_cast<long>(j) * n] - m[j]), r);
        }
    }

    if (vanished(within)) return Rating{0.0, true};
    return Rating{std::pow(between, e) / std::pow(within, e), false};
}

}  // namespace quorvik
