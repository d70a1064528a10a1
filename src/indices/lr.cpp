// Lr index: the r-th root of the size-weighted between part over the r-th
// root of the within part, both sums of r-th powers of absolute differences.
// No matrix is formed; every power and root is pow's, and for r = 1 the
// value pow returns is known without the call (power_of below). The
// zero-variance test is on the within part itself, before its root. The .C
// shell is in entry_points.cpp.
#include <cmath>

#include "layer.h"
#include "../control/control.h"
#include "zero_variance.h"

namespace quorvik {

namespace {

// Whether pow(x, 1.0) is known to be x for every x. GNU libm's pow (from
// glibc 2.28) has a worst error below 0.55 units in the last place, and a
// result within less than one unit of an exact, representable power can
// only be that power: pow(x, 1.0) returns x, NaN with its payload and
// signed zero included. Elsewhere every power still goes through pow.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
constexpr bool kUnitPowerIsExact = true;
#else
constexpr bool kUnitPowerIsExact = false;
#endif

// pow(x, r), with the call skipped for r = 1 where it returns x.
inline double power_of(double x, double r) {
    if (kUnitPowerIsExact && r == 1.0) return x;
    return std::pow(x, r);
}

// The r-th powers of |x[i + j n] - m[j]| for the p columns of row i, one
// call of pow per term; a template so that the r = 1 loop carries no call
// and no test per term.
template <bool Unit>
inline void row_terms(int n, int p, const double *x, int i, const double *m, double r,
                      double *t) {
    for (int j = 0; j < p; ++j) {
        const double d = std::fabs(x[i + static_cast<long>(j) * n] - m[j]);
        t[j] = Unit ? d : std::pow(d, r);
    }
}

// The between part: the size-weighted r-th powers of the class means'
// deviations from the overall mean, class by class, column index fastest.
double between_part(int p, int g, const int *sizes, const double *means, const double *overall,
                    double r) {
    double between = 0.0;
    for (int c = 0; c < g; ++c)
        for (int j = 0; j < p; ++j)
            between = between + power_of(std::fabs(means[j + static_cast<long>(c) * p] - overall[j]), r) *
                                    static_cast<double>(sizes[c]);
    return between;
}

// The rating from the two parts; a vanished within part is flagged and
// rated 0, tested before its root.
Rating lr_rating(double between, double within, double r) {
    if (vanished(within)) return Rating{0.0, true};
    const double e = 1.0 / r;
    return Rating{power_of(between, e) / power_of(within, e), false};
}

// The within part of lr_index: the terms row by row, column index fastest,
// added in that order, with a check for an interrupt between stretches of
// rows.
template <bool Unit>
double within_part(int n, int p, const double *x, const int *codes, const double *means,
                   double r) {
    double within = 0.0;
    // Every term is a call of pow, some tens of operations (none for r = 1).
    const int rows = rows_per_check(Unit ? 4L * p : 32L * p);
    for (int lo = 0; lo < n; lo += rows) {
        if (lo > 0 && stopping()) break;
        const int hi = n - lo < rows ? n : lo + rows;
        for (int i = lo; i < hi; ++i) {
            const double *m = means + static_cast<long>(codes[i] - 1) * p;
            for (int j = 0; j < p; ++j) {
                const double d = std::fabs(x[i + static_cast<long>(j) * n] - m[j]);
                within = within + (Unit ? d : std::pow(d, r));
            }
        }
    }
    return within;
}

}  // namespace

long lr_scratch(int, int p, int g) { return static_cast<long>(p) * g + p; }

Rating lr_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                int power, double *scratch) {
    double *means = scratch;
    double *overall = means + static_cast<long>(p) * g;
    for (double *e = means; e < overall + p; ++e) *e = 0.0;
    class_means(n, p, x, codes, sizes, means, overall);
    const double r = static_cast<double>(power);
    const double between = between_part(p, g, sizes, means, overall, r);

    const double within = kUnitPowerIsExact && r == 1.0
                              ? within_part<true>(n, p, x, codes, means, r)
                              : within_part<false>(n, p, x, codes, means, r);
    return lr_rating(between, within, r);
}

// The same rating in steps, for a caller that shares rows out among threads.
// Each step does exactly what lr_index does, in its order: the quotients of
// the class means and their sums in observation order, the between part,
// the terms pow(|x - m|, r) with the same operands, and their sum row by
// row, column index fastest.
void lr_quotients(int n, int p, const double *x, const int *codes, const int *sizes, int lo,
                  int hi, double *by_size, double *by_n) {
    // The quotients class_means forms, x / n_c and x / n, each the same
    // correctly rounded division.
    const double dn = static_cast<double>(n);
    for (int j = 0; j < p; ++j) {
        const long col = static_cast<long>(j) * n;
        for (int i = lo; i < hi; ++i) {
            by_size[col + i] = x[col + i] / static_cast<double>(sizes[codes[i] - 1]);
            by_n[col + i] = x[col + i] / dn;
        }
    }
}

double lr_between_of(int n, int p, int g, const int *codes, const int *sizes, int power,
                     const double *by_size, const double *by_n, double *scratch) {
    double *means = scratch;
    double *overall = means + static_cast<long>(p) * g;
    for (double *e = means; e < overall + p; ++e) *e = 0.0;
    // Every mean adds its quotients in observation order, as in class_means.
    for (int j = 0; j < p; ++j) {
        const long col = static_cast<long>(j) * n;
        double o = overall[j];
        for (int lo = 0; lo < n; lo += kRowsPerCheck) {
            if ((lo > 0 || j > 0) && stopping()) return 0.0;
            const int hi = n - lo < kRowsPerCheck ? n : lo + kRowsPerCheck;
            for (int i = lo; i < hi; ++i) {
                double &m = means[j + static_cast<long>(codes[i] - 1) * p];
                m = m + by_size[col + i];
                o = o + by_n[col + i];
            }
        }
        overall[j] = o;
    }
    return between_part(p, g, sizes, means, overall, static_cast<double>(power));
}

void lr_terms(int n, int p, const double *x, const int *codes, int power, const double *scratch,
              int lo, int hi, double *terms) {
    const double *means = scratch;
    const double r = static_cast<double>(power);
    const bool unit = kUnitPowerIsExact && r == 1.0;
    for (int i = lo; i < hi; ++i) {
        const double *m = means + static_cast<long>(codes[i] - 1) * p;
        double *t = terms + static_cast<long>(i) * p;
        if (unit)
            row_terms<true>(n, p, x, i, m, r, t);
        else
            row_terms<false>(n, p, x, i, m, r, t);
    }
}

Rating lr_finish(int n, int p, int power, double between, const double *terms) {
    double within = 0.0;
    const long count = static_cast<long>(n) * p;
    const long stretch = static_cast<long>(kRowsPerCheck) * 8;
    for (long lo = 0; lo < count; lo += stretch) {
        if (lo > 0 && stopping()) break;
        const long hi = count - lo < stretch ? count : lo + stretch;
        for (long k = lo; k < hi; ++k) within = within + terms[k];
    }
    return lr_rating(between, within, static_cast<double>(power));
}

}  // namespace quorvik
