// Lr index (discriminant3): the r-th root of the size-weighted between part
// over the r-th root of the within part, both sums of r-th powers of absolute
// differences. No matrix is formed; every power and root goes through pow.
// The zero-variance test is on the within part itself, before its root.
#include <cmath>

#include "quorvik.h"
#include "groups.h"
#include "zero_variance.h"
#include "../contract.h"

extern "C" void discriminant3(int *pn, int *pp, int *pg, double *x, int *labels,
                              int *ids, int *sizes, double *result, int *pr) {
    using namespace quorvik;
    const int n = *pn, p = *pp, g = *pg;
    // n or p of 0 is defined: the within part is 0 and the index reports it.
    if (n < 0 || p < 0 || g < 1) {
        *result = kRejected;
        return;
    }
    ClassMeans cm = take_class_means(n, p, g, x, labels, ids, sizes);
    if (!cm.valid) {
        give_back(cm);
        *result = kRejected;
        return;
    }
    const double r = static_cast<double>(*pr);

    double between = 0.0;
    for (int c = 0; c < g; ++c)
        for (int j = 0; j < p; ++j)
            between = between + std::pow(std::fabs(cm.means[j + c * p] - cm.overall[j]), r) *
                                    static_cast<double>(sizes[c]);
    const double e = 1.0 / r;

    double within = 0.0;
    for (int i = 0; i < n; ++i) {
        const double *m = cm.means + static_cast<long>(cm.codes[i] - 1) * p;
        for (int j = 0; j < p; ++j)
            within = within + std::pow(std::fabs(x[i + static_cast<long>(j) * n] - m[j]), r);
    }

    if (!zero_variance(within, result))
        *result = std::pow(between, e) / std::pow(within, e);
    give_back(cm);
}
