// The class means, scatter matrices and index values of the LDA, scaled
// LDA, PDA and Lr indices written out from their definitions, one element
// at a time, for the unit tests to hold the library's fast sums against bit
// for bit. Every sum runs in the order the indices document: the means as
// quotients summed in observation order, each scatter element over the
// observations in order (the lower triangle, mirrored), each between-group
// term added on its own, groups in order. The determinants come from the
// library's ludcomp, which has tests of its own.
#ifndef QUORVIK_REFERENCE_SCATTER_H
#define QUORVIK_REFERENCE_SCATTER_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "calls.h"
#include "quorvik.h"

namespace reference {

// The 1-based group code of each label: its position in the id table. For
// tables of distinct ids, where the first match is the only match, and
// labels that are all in the table.
inline std::vector<int> codes_of(const std::vector<int> &labels, const std::vector<int> &ids) {
    std::vector<int> codes(labels.size(), 0);
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t c = 0; c < ids.size() && codes[i] == 0; ++c)
            if (labels[i] == ids[c]) codes[i] = static_cast<int>(c) + 1;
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
                const double t = kind == Scatter::Lda         ? dev(i, j) * dev(i, k)
                                 : kind == Scatter::ScaledLda ? dev(i, j) * dev(i, k) / nc
                                                              : (1.0 - lambda) * dev(i, j) * dev(i, k);
                sum = sum + t;
            }
            w[j + static_cast<std::size_t>(k) * p] = w[k + static_cast<std::size_t>(j) * p] = sum;
        }
    if (kind == Scatter::Pda)
        for (int j = 0; j < p; ++j)
            w[j + static_cast<std::size_t>(j) * p] = w[j + static_cast<std::size_t>(j) * p] + lambda * n;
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

// The determinant ludcomp gives for a (p x p), on a copy.
inline double determinant(std::vector<double> a, int p) {
    std::vector<int> pivot(p > 1 ? p - 1 : 1);
    double det = 0.0;
    ludcomp(a.data(), p, pivot.data(), &det);
    return det;
}

// 1 - det(W) / det(W + B), and 0 where det(W + B) falls below the
// zero-variance threshold 1e-8.
inline double determinant_index(Scatter kind, int n, int p, int g, const std::vector<double> &x,
                                const std::vector<int> &codes, const std::vector<int> &sizes,
                                double lambda = 0.0) {
    const Scatters s = scatters(kind, n, p, g, x, codes, sizes, lambda);
    const double det_within = determinant(s.within, p);
    const double det_total = determinant(s.total, p);
    return det_total < 1e-8 ? 0.0 : 1.0 - det_within / det_total;
}

inline double determinant_index(Scatter kind, const Data &d, double lambda = 0.0) {
    return determinant_index(kind, d.n, d.p, d.g, d.x, codes_of(d.labels, d.ids), d.sizes, lambda);
}

// The Lr index: between = sum over groups, then columns, of
// |E_cj|^r n_c; within = sum over observations, then columns, of |D_ij|^r;
// the r-th root of each taken apart and divided, and 0 where the within part
// falls below 1e-8.
inline double lr_index(const Data &d, int r) {
    const int n = d.n, p = d.p, g = d.g;
    const std::vector<int> codes = codes_of(d.labels, d.ids);
    const Means mm = class_means(n, p, g, d.x, codes, d.sizes);
    const double R = r;
    double between = 0.0, within = 0.0;
    for (int c = 0; c < g; ++c)
        for (int j = 0; j < p; ++j)
            between += std::pow(std::fabs(mm.group(c, j) - mm.o[j]), R) * d.sizes[c];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j)
            within += std::pow(std::fabs(d.x[i + static_cast<std::size_t>(j) * n] -
                                         mm.group(codes[i] - 1, j)),
                               R);
    if (within < 1e-8) return 0.0;
    return std::pow(between, 1.0 / R) / std::pow(within, 1.0 / R);
}

}  // namespace reference

#endif
