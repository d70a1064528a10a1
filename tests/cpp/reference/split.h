// The split indices written out from their definitions: the impurities of
// the whole set and of a cut after the k lowest observations, from the
// group sizes and the counts below the cut, each term formed left to right
// as written and the groups taken in order; the quicksort whose arrangement
// of equal keys decides which observations fall below a cut; and the index
// from them, column by column.
#ifndef QUORVIK_REFERENCE_SPLIT_H
#define QUORVIK_REFERENCE_SPLIT_H

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "libm.h"

namespace reference {

// 1 - sum_j p_j^2 over the groups with p_j = n_j / n above 0.
inline double whole_gini(int n, const std::vector<int> &sizes) {
    double v = 1.0;
    for (int s : sizes) {
        const double pj = static_cast<double>(s) / n;
        if (pj > 0.0) v = v - pj * pj;
    }
    return v;
}

// -sum_j ln(p_j) p_j over the groups with p_j above 0.
inline double whole_entropy(int n, const std::vector<int> &sizes) {
    double v = 0.0;
    for (int s : sizes) {
        const double pj = static_cast<double>(s) / n;
        if (pj > 0.0) v = v - libm_log(pj) * pj;
    }
    return v;
}

// 1 - sum_j (a_j^2 k / n + b_j^2 (n - k) / n), a_j the share of group j
// among the k below the cut, b_j among the n - k above it.
inline double split_gini(int n, int k, const std::vector<int> &sizes,
                         const std::vector<int> &below) {
    double v = 1.0;
    for (std::size_t j = 0; j < sizes.size(); ++j) {
        const double a = static_cast<double>(below[j]) / k;
        const double b = static_cast<double>(sizes[j] - below[j]) / (n - k);
        v = v - a * a * k / n;
        v = v - b * b * (n - k) / n;
    }
    return v;
}

// -sum_j (ln(a_j) a_j k / n + ln(b_j) b_j (n - k) / n), each part only
// where its share is above 0.
inline double split_entropy(int n, int k, const std::vector<int> &sizes,
                            const std::vector<int> &below) {
    double v = 0.0;
    for (std::size_t j = 0; j < sizes.size(); ++j) {
        const double a = static_cast<double>(below[j]) / k;
        const double b = static_cast<double>(sizes[j] - below[j]) / (n - k);
        if (a > 0.0) v = v - libm_log(a) * (a * k) / n;
        if (b > 0.0) v = v - libm_log(b) * (b * (n - k)) / n;
    }
    return v;
}

// Sorts the entries left .. right by key(i): the middle entry is exchanged
// to the front as the pivot, every later entry with a key strictly below the
// pivot's is exchanged to the end of the lower part, the pivot is exchanged
// to its place between the parts, the lower part is sorted by a recursive
// call and the upper one by the loop.
template <class Key, class Exchange>
void quicksort(int left, int right, Key key, Exchange exchange) {
    while (right > left) {
        exchange(left, (left + right) / 2);
        int last = left;
        for (int i = left + 1; i <= right; ++i)
            if (key(i) < key(left)) exchange(++last, i);
        exchange(left, last);
        quicksort(left, last - 1, key, exchange);
        left = last + 1;
    }
}

// The Gini index (entropy false) or the entropy index of x (n x q,
// column-major) with the group codes and sizes: the rows sorted by code,
// then each column with its codes; the lowest impurity of the whole set and
// of every cut; the projection rated by its worst column (the first column's
// impurity, replaced by every later one strictly above it); 1 - best, or
// 1 - best / ln g.
inline double split_index(bool entropy, int n, int q, int g, std::vector<double> x,
                          std::vector<int> codes, const std::vector<int> &sizes) {
    quicksort(
        0, n - 1, [&](int i) { return codes[i]; },
        [&](int a, int b) {
            std::swap(codes[a], codes[b]);
            for (int c = 0; c < q; ++c)
                std::swap(x[a + static_cast<std::size_t>(c) * n],
                          x[b + static_cast<std::size_t>(c) * n]);
        });
    double best = 0.0;
    for (int c = 0; c < q; ++c) {
        std::vector<double> column(x.begin() + static_cast<std::ptrdiff_t>(c) * n,
                                   x.begin() + static_cast<std::ptrdiff_t>(c + 1) * n);
        std::vector<int> work = codes;
        quicksort(
            0, n - 1, [&](int i) { return column[i]; },
            [&](int a, int b) {
                std::swap(column[a], column[b]);
                std::swap(work[a], work[b]);
            });
        std::vector<int> below(g, 0);
        double lowest = entropy ? whole_entropy(n, sizes) : whole_gini(n, sizes);
        for (int k = 1; k < n; ++k) {
            ++below[work[k - 1] - 1];
            const double v =
                entropy ? split_entropy(n, k, sizes, below) : split_gini(n, k, sizes, below);
            if (v < lowest) lowest = v;
        }
        if (c == 0 || lowest > best) best = lowest;
    }
    return entropy ? 1.0 - best / libm_log(static_cast<double>(g)) : 1.0 - best;
}

}  // namespace reference

#endif
