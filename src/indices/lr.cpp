// Lr index: the r-th root of the size-weighted between part over the r-th
// root of the within part, both sums of r-th powers of absolute differences.
// No matrix is formed; every power and root is pow's, and for r = 1 and
// mostly for r = 2 the value pow returns is known without the call
// (power_of below). Every call of pow goes through libm_pow, which keeps the
// compiler from replacing it. The zero-variance test is on the within part
// itself, before its root. The .C shell is in entry_points.cpp.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "layer.h"
#include "../control/control.h"
#include "zero_variance.h"

namespace quorvik {

namespace {

// Whether pow's error bound is known: GNU libm's pow (from glibc 2.28) is
// within 0.55 units in the last place of the exact power. Then
// - pow(x, 1.0) is x for every x, NaN with its payload and signed zero
//   included: a result within less than one unit of an exact,
//   representable power can only be that power;
// - pow(d, 2.0), not always d * d, is d * d wherever the exact square lies
//   within 0.44 units of d * d (square_of below): every other double is
//   more than 0.56 units away from it. (On random d, pow's square differs
//   from d * d only where the exact square lies 0.49 units or more from it.)
// Elsewhere every power goes through pow.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
constexpr bool kPowWithinBound = true;
#else
constexpr bool kPowWithinBound = false;
#endif

// pow of the C library on the caller's operands. The empty asm makes the
// exponent a value the compiler cannot know: where a test such as r == 2.0
// fixes it, GCC would put d * d for pow(d, r), which is not what pow returns
// for every d, and it folds other constant exponents too.
inline double libm_pow(double d, double e) {
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2_MATH__))
    __asm__("" : "+x"(e));
#elif defined(__aarch64__)
    __asm__("" : "+w"(e));
#else
    __asm__("" : "+m"(e));
#endif
    return std::pow(d, e);
}

enum class Power { Unit, Square, Other };

Power power_kind(double r) {
    if (kPowWithinBound && r == 1.0) return Power::Unit;
    if (kPowWithinBound && r == 2.0) return Power::Square;
    return Power::Other;
}

// pow(d, 2.0) for d >= 0 (or NaN): the rounded square hi = d * d where the
// exact square hi + lo (lo by Dekker's product: d split into two halves of
// 26 bits, every partial product and difference exact) lies within 0.44 of
// a unit of hi, else pow itself. Outside [2^-900, 2^900], where a partial
// product could leave the normal range, and where hi is a power of two
// (whose unit below is half the unit above), pow decides.
inline double square_of(double d, double r) {
    const double hi = d * d;
    if (!(hi >= 0x1p-900 && hi <= 0x1p+900)) return libm_pow(d, r);
    std::uint64_t bits;
    std::memcpy(&bits, &hi, sizeof bits);
    constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
    if ((bits & kFraction) == 0) return libm_pow(d, r);
    const std::uint64_t unit_bits = (bits & ~kFraction) - (std::uint64_t{52} << 52);
    double unit;
    std::memcpy(&unit, &unit_bits, sizeof unit);
    const double c = 134217729.0 * d;  // 2^27 + 1
    const double dh = c - (c - d), dl = d - dh;
    const double lo = (((dh * dh - hi) + dh * dl) + dl * dh) + dl * dl;
    return std::fabs(lo) < 0.44 * unit ? hi : libm_pow(d, r);
}

// |d|^r as pow gives it, without the call where its value is known.
template <Power K>
inline double power_of(double d, double r) {
    if (K == Power::Unit) return d;
    if (K == Power::Square) return square_of(d, r);
    return libm_pow(d, r);
}

inline double power_of(double d, double r) {
    switch (power_kind(r)) {
        case Power::Unit: return power_of<Power::Unit>(d, r);
        case Power::Square: return power_of<Power::Square>(d, r);
        default: return power_of<Power::Other>(d, r);
    }
}

// The r-th powers of |x[i + j n] - m[j]| for the p columns of row i, one
// call of pow per term at most; a template so that the loop carries no
// test of the power per term.
template <Power K>
inline void row_terms(int n, int p, const double *x, int i, const double *m, double r, double *t) {
    for (int j = 0; j < p; ++j)
        t[j] = power_of<K>(std::fabs(x[i + static_cast<long>(j) * n] - m[j]), r);
}

// The between part: the size-weighted r-th powers of the class means'
// deviations from the overall mean, class by class, column index fastest.
double between_part(int p, int g, const int *sizes, const double *means, const double *overall,
                    double r) {
    double between = 0.0;
    for (int c = 0; c < g; ++c)
        for (int j = 0; j < p; ++j)
            between =
                between + power_of(std::fabs(means[j + static_cast<long>(c) * p] - overall[j]), r) *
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
template <Power K>
double within_part(int n, int p, const double *x, const int *codes, const double *means, double r) {
    double within = 0.0;
    // A call of pow is some tens of operations.
    const int rows = rows_per_check(K == Power::Unit ? 4L * p : 32L * p);
    for (int lo = 0; lo < n; lo += rows) {
        if (lo > 0 && stopping()) break;
        const int hi = n - lo < rows ? n : lo + rows;
        for (int i = lo; i < hi; ++i) {
            const double *m = means + static_cast<long>(codes[i] - 1) * p;
            for (int j = 0; j < p; ++j)
                within = within + power_of<K>(std::fabs(x[i + static_cast<long>(j) * n] - m[j]), r);
        }
    }
    return within;
}

}  // namespace

long lr_scratch(int, int p, int g) { return static_cast<long>(p) * g + p; }

Rating lr_index(int n, int p, int g, const double *x, const int *codes, const int *sizes, int power,
                double *scratch) {
    double *means = scratch;
    double *overall = means + static_cast<long>(p) * g;
    for (double *e = means; e < overall + p; ++e) *e = 0.0;
    class_means(n, p, g, x, codes, sizes, means, overall);
    const double r = static_cast<double>(power);
    const double between = between_part(p, g, sizes, means, overall, r);
    return lr_within_rating(n, p, x, codes, power, between, scratch);
}

// The same rating in steps, for a caller that shares rows out among threads.
// Each step does exactly what lr_index does, in its order: the quotients of
// the class means and their sums in observation order, the between part,
// the terms pow(|x - m|, r) with the same operands, and their sum row by
// row, column index fastest.
void lr_quotients(int n, int p, const double *x, const int *codes, const int *sizes, int lo, int hi,
                  double *by_size, double *by_n) {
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
    if (!sum_quotients(n, p, g, codes, by_size, by_n, means, overall)) return 0.0;
    return between_part(p, g, sizes, means, overall, static_cast<double>(power));
}

bool lr_terms_plain(int power) { return power_kind(static_cast<double>(power)) == Power::Unit; }

Rating lr_within_rating(int n, int p, const double *x, const int *codes, int power, double between,
                        const double *scratch) {
    const double r = static_cast<double>(power);
    double within;
    switch (power_kind(r)) {
        case Power::Unit: within = within_part<Power::Unit>(n, p, x, codes, scratch, r); break;
        case Power::Square: within = within_part<Power::Square>(n, p, x, codes, scratch, r); break;
        default: within = within_part<Power::Other>(n, p, x, codes, scratch, r); break;
    }
    return lr_rating(between, within, r);
}

void lr_terms(int n, int p, const double *x, const int *codes, int power, const double *scratch,
              int lo, int hi, double *terms) {
    const double *means = scratch;
    const double r = static_cast<double>(power);
    const Power kind = power_kind(r);
    for (int i = lo; i < hi; ++i) {
        const double *m = means + static_cast<long>(codes[i] - 1) * p;
        double *t = terms + static_cast<long>(i) * p;
        switch (kind) {
            case Power::Unit: row_terms<Power::Unit>(n, p, x, i, m, r, t); break;
            case Power::Square: row_terms<Power::Square>(n, p, x, i, m, r, t); break;
            default: row_terms<Power::Other>(n, p, x, i, m, r, t); break;
        }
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
