// The class means, scatter matrices and index values of the LDA, scaled
// LDA, PDA and Lr indices written out from their definitions, one element
// at a time, for the unit tests to hold the library's fast sums against bit
// for bit. Every sum runs in the order the indices document: the means as
// quotients summed in observation order, each scatter element over the
// observations in order (the lower triangle, mirrored), each between-group
// term added on its own, groups in order. The determinants are eliminated
// here too, step by step as ludcomp eliminates, and every power and root is
// the C library's pow (libm.h).
#ifndef QUORVIK_REFERENCE_SCATTER_H
#define QUORVIK_REFERENCE_SCATTER_H

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "calls.h"
#include "libm.h"

namespace reference {

// The 1-based group code of each label. When the id table's last entry is
// g the labels are the codes already and are copied; otherwise each label
// gets the position of the last entry equal to it, 0 where none is.
inline std::vector<int> codes_of(const std::vector<int> &labels, const std::vector<int> &ids) {
    const int g = static_cast<int>(ids.size());
    if (g > 0 && ids[g - 1] == g) return labels;
    std::vector<int> codes(labels.size(), 0);
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (int c = 0; c < g; ++c)
            if (labels[i] == ids[c]) codes[i] = c + 1;
    return codes;
}

// Group c's mean of column j at m[j + c * p], the overall mean at o[j]:
// each value divided first, by its group's table size or by n, and the
// quotients summed in observation order.
struct Means {
    int p;
    std::vector<double> m, o;
    double group(int c, int j) const { return m[j + static_cast<std::size_t>(c) * p]; }
};

inline Means class_means(int n, int p, int g, const std::vector<double> &x,
                         const std::vector<int> &codes, const std::vector<int> &sizes) {
    Means r{p, std::vector<double>(static_cast<std::size_t>(p) * g, 0.0),
            std::vector<double>(p, 0.0)};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) {
            const double v = x[i + static_cast<std::size_t>(j) * n];
            const int c = codes[i] - 1;
            r.m[j + static_cast<std::size_t>(c) * p] += v / sizes[c];
            r.o[j] += v / n;
        }
    return r;
}

// The three indices that rate a ratio of determinants. With D the
// deviations from the group means, E those of the group means from the
// overall means and n_c the group sizes:
//   LDA:        W = sum_i D_ij D_ik,               B = sum_c n_c E_ca E_cb
//   scaled LDA: W = sum_i D_ij D_ik / n_c(i),       B = sum_c E_ca E_cb
//   PDA:        W = sum_i (1 - l) D_ij D_ik + n l I, B = sum_c (1 - l) n_c E_ca E_cb
// each term formed left to right as written.
enum class Scatter { Lda, ScaledLda, Pda };

struct Scatters {
    std::vector<double> within, total;  // p x p, column-major; total = W + B
};

inline Scatters scatters(Scatter kind, int n, int p, int g, const std::vector<double> &x,
                         const std::vector<int> &codes, const std::vector<int> &sizes,
                         double lambda = 0.0) {
    const Means mm = class_means(n, p, g, x, codes, sizes);
    auto dev = [&](int i, int j) {
        return x[i + static_cast<std::size_t>(j) * n] - mm.group(codes[i] - 1, j);
    };
    Scatters s{std::vector<double>(static_cast<std::size_t>(p) * p, 0.0), {}};
    std::vector<double> &w = s.within;
    for (int j = 0; j < p; ++j)
        for (int k = 0; k <= j; ++k) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) {
                const double nc = sizes[codes[i] - 1];
                const double t = kind == Scatter::Lda ? dev(i, j) * dev(i, k)
                                 : kind == Scatter::ScaledLda
                                     ? dev(i, j) * dev(i, k) / nc
                                     : (1.0 - lambda) * dev(i, j) * dev(i, k);
                sum = sum + t;
            }
            w[j + static_cast<std::size_t>(k) * p] = w[k + static_cast<std::size_t>(j) * p] = sum;
        }
    if (kind == Scatter::Pda)
        for (int j = 0; j < p; ++j)
            w[j + static_cast<std::size_t>(j) * p] =
                w[j + static_cast<std::size_t>(j) * p] + lambda * n;
    s.total = w;
    for (int a = 0; a < p; ++a)
        for (int b = 0; b < p; ++b)
            for (int c = 0; c < g; ++c) {
                const double nc = sizes[c];
                const double ea = mm.group(c, a) - mm.o[a], eb = mm.group(c, b) - mm.o[b];
                const double t = kind == Scatter::Lda         ? nc * ea * eb
                                 : kind == Scatter::ScaledLda ? ea * eb
                                                              : (1.0 - lambda) * nc * ea * eb;
                double &cell = s.total[b + static_cast<std::size_t>(a) * p];
                cell = cell + t;
            }
    return s;
}

// The determinant of a (p x p, element (r, c) at r * p + c) by elimination
// with scaled partial pivoting, as ludcomp forms it: the scale of a row is
// its largest element by value; a later row becomes the pivot only with a
// strictly greater |a(k, j) / s(k)| (never a NaN, nor over a NaN); an
// exchange moves the columns from j rightwards and the scales, and negates
// the determinant; the multipliers a(k, j) / a(j, j) and the updates
// a(k, c) - f a(j, c); the pivots multiplied in as they come.
inline double determinant(std::vector<double> a, int p) {
    const auto at = [&](int r, int c) -> double & {
        return a[static_cast<std::size_t>(r) * p + c];
    };
    std::vector<double> s(p);
    for (int r = 0; r < p; ++r) {
        s[r] = at(r, 0);
        for (int c = 1; c < p; ++c)
            if (at(r, c) > s[r]) s[r] = at(r, c);
    }
    double d = 1.0;
    for (int j = 0; j + 1 < p; ++j) {
        int m = j;
        double best = std::fabs(at(j, j) / s[j]);
        for (int k = j + 1; k < p; ++k) {
            const double h = std::fabs(at(k, j) / s[k]);
            if (h > best) {
                best = h;
                m = k;
            }
        }
        if (m != j) {
            for (int c = j; c < p; ++c) std::swap(at(j, c), at(m, c));
            std::swap(s[j], s[m]);
            d = -d;
        }
        for (int k = j + 1; k < p; ++k) {
            const double f = at(k, j) / at(j, j);
            at(k, j) = f;
            for (int c = j + 1; c < p; ++c) at(k, c) = at(k, c) - f * at(j, c);
        }
        d = d * at(j, j);
    }
    return d * at(p - 1, p - 1);
}

// 1 - det(W) / det(W + B), and 0 where det(W + B) falls below the
// zero-variance threshold 1e-8; *vanished, where given, tells which.
inline double determinant_index(Scatter kind, int n, int p, int g, const std::vector<double> &x,
                                const std::vector<int> &codes, const std::vector<int> &sizes,
                                double lambda = 0.0, bool *vanished = nullptr) {
    const Scatters s = scatters(kind, n, p, g, x, codes, sizes, lambda);
    const double det_within = determinant(s.within, p);
    const double det_total = determinant(s.total, p);
    if (vanished) *vanished = det_total < 1e-8;
    return det_total < 1e-8 ? 0.0 : 1.0 - det_within / det_total;
}

inline double determinant_index(Scatter kind, const DataSet &d, double lambda = 0.0) {
    return determinant_index(kind, d.n, d.p, d.g, d.x, codes_of(d.labels, d.ids), d.sizes, lambda);
}

// The Lr index: between = sum over groups, then columns, of
// |E_cj|^r n_c; within = sum over observations, then columns, of |D_ij|^r;
// the r-th root of each taken apart and divided, and 0 where the within part
// falls below 1e-8; *vanished, where given, tells which.
inline double lr_index(const DataSet &d, int r, bool *vanished = nullptr) {
    const int n = d.n, p = d.p, g = d.g;
    const std::vector<int> codes = codes_of(d.labels, d.ids);
    const Means mm = class_means(n, p, g, d.x, codes, d.sizes);
    const double R = r;
    double between = 0.0, within = 0.0;
    for (int c = 0; c < g; ++c)
        for (int j = 0; j < p; ++j)
            between += libm_pow(std::fabs(mm.group(c, j) - mm.o[j]), R) * d.sizes[c];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j)
            within += libm_pow(std::fabs(d.x[i + static_cast<std::size_t>(j) * n] -
                                         mm.group(codes[i] - 1, j)),
                               R);
    if (vanished) *vanished = within < 1e-8;
    if (within < 1e-8) return 0.0;
    const double e = 1.0 / R;
    return libm_pow(between, e) / libm_pow(within, e);
}

}  // namespace reference

#endif
