// The three determinant indices, LDA (discriminant1), scaled LDA
// (discriminant2) and PDA (pda): 1 - det(W') / det(W' + B') for scatter
// matrices built alike and weighted differently. W' sums the lower triangle
// observation by observation and mirrors every sum; B' is added in place
// element by element, group after group, with nothing mirrored. The .C
// shells are in entry_points.cpp.
#include <cstring>

#include "layer.h"
#include "zero_variance.h"
#include "../numeric/ludcomp.h"

namespace quorvik {
namespace {

// How each term enters the matrices. dj, dk are deviations from the group
// mean (outer column first), da, db deviations of a group mean from the
// overall mean, nc the group's table size; products run left to right.
struct LdaTerms {
    double within(double dj, double dk, double) const { return dj * dk; }
    double between(double nc, double da, double db) const { return nc * da * db; }
    double diagonal(int) const { return 0.0; }
    static constexpr bool penalised = false;
};

// Every group weighs the same: its scatter divided by its size after the
// product, its mean's deviation taken without the size.
struct ScaledTerms {
    double within(double dj, double dk, double nc) const { return dj * dk / nc; }
    double between(double, double da, double db) const { return da * db; }
    double diagonal(int) const { return 0.0; }
    static constexpr bool penalised = false;
};

// Every term shrunk by (1 - lambda) before it is added, and n * lambda added
// to the diagonal of W' once all observations are in.
struct PdaTerms {
    double lambda;
    double within(double dj, double dk, double) const { return (1.0 - lambda) * dj * dk; }
    double between(double nc, double da, double db) const { return (1.0 - lambda) * nc * da * db; }
    double diagonal(int n) const { return lambda * static_cast<double>(n); }
    static constexpr bool penalised = true;
};

// The lower triangle of W, S(j, k) for k <= j, summed over the observations
// in order; P is the order when known at compile time, 0 otherwise.
template <int P, class Terms>
void within_sums(int n, int order, const double *__restrict x, const int *__restrict codes,
                 const double *__restrict means, const int *__restrict sizes, const Terms &terms,
                 double *__restrict dev, double *__restrict s) {
    const int p = P > 0 ? P : order;
    const int rows = rows_per_check(static_cast<long>(p) * (p + 1) / 2);
    for (int lo = 0; lo < n; lo += rows) {
        if (lo > 0 && stopping()) return;
        const int hi = n - lo < rows ? n : lo + rows;
        for (int i = lo; i < hi; ++i) {
            const int c = codes[i] - 1;
            const double *m = means + static_cast<long>(c) * p;
            const double nc = static_cast<double>(sizes[c]);
#pragma GCC unroll 4
            for (int j = 0; j < p; ++j) dev[j] = x[i + static_cast<long>(j) * n] - m[j];
#pragma GCC unroll 4
            for (int j = 0; j < p; ++j) {
                const double dj = dev[j];
#pragma GCC unroll 4
                for (int k = 0; k <= j; ++k)
                    s[j + k * p] = s[j + k * p] + terms.within(dj, dev[k], nc);
            }
        }
    }
}

template <class Terms>
Rating determinant_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                         const Terms &terms, double *scratch) {
    const long pp = static_cast<long>(p) * p;
    double *means = scratch;
    double *overall = means + static_cast<long>(p) * g;
    double *__restrict s = overall + p;
    double *__restrict lu = s + pp;
    double *__restrict scale = lu + pp;
    double *__restrict dev = scale + p;
    int *pivot = reinterpret_cast<int *>(dev + p);
    // The sums start from 0; everything else is written before it is read.
    for (double *e = means; e < lu; ++e) *e = 0.0;
    class_means(n, p, g, x, codes, sizes, means, overall);

    // W: the lower triangle summed observation by observation; the upper
    // triangle takes the finished sums, the same values a mirror after every
    // term would leave. Small orders get loops the compiler unrolls.
    switch (p) {
        case 1: within_sums<1>(n, p, x, codes, means, sizes, terms, dev, s); break;
        case 2: within_sums<2>(n, p, x, codes, means, sizes, terms, dev, s); break;
        case 3: within_sums<3>(n, p, x, codes, means, sizes, terms, dev, s); break;
        default: within_sums<0>(n, p, x, codes, means, sizes, terms, dev, s); break;
    }
    for (int j = 0; j < p; ++j)
        for (int k = 0; k < j; ++k) s[k + j * p] = s[j + k * p];
    if (Terms::penalised)
        for (int d = 0; d < p; ++d) s[d + d * p] = s[d + d * p] + terms.diagonal(n);

    std::memcpy(lu, s, sizeof(double) * static_cast<std::size_t>(pp));
    const double det_within = lu_determinant(lu, p, pivot, scale);

    for (int a = 0; a < p; ++a)
        for (int b = 0; b < p; ++b) {
            double v = s[b + a * p];
            for (int c = 0; c < g; ++c) {
                const double da = means[a + static_cast<long>(c) * p] - overall[a];
                const double db = means[b + static_cast<long>(c) * p] - overall[b];
                v = v + terms.between(static_cast<double>(sizes[c]), da, db);
            }
            s[b + a * p] = v;
        }

    std::memcpy(lu, s, sizeof(double) * static_cast<std::size_t>(pp));
    const double det_total = lu_determinant(lu, p, pivot, scale);

    if (vanished(det_total)) return Rating{0.0, true};
    return Rating{1.0 - det_within / det_total, false};
}

}  // namespace

// The mean tables, S, its LU work copy, the row scales of the elimination
// and one observation's deviations, then the pivot array.
long determinant_scratch(int, int p, int g) {
    const long pp = static_cast<long>(p) * p;
    return static_cast<long>(p) * g + p + 2 * pp + 2L * p + doubles_for_ints(p);
}

Rating lda_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                 double *scratch) {
    return determinant_index(n, p, g, x, codes, sizes, LdaTerms{}, scratch);
}

Rating lda_scaled_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                        double *scratch) {
    return determinant_index(n, p, g, x, codes, sizes, ScaledTerms{}, scratch);
}

Rating pda_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                 double lambda, double *scratch) {
    return determinant_index(n, p, g, x, codes, sizes, PdaTerms{lambda}, scratch);
}

}  // namespace quorvik
