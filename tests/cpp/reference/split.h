// The impurities of the split indices written out from their definitions:
// of the whole set and of a cut after the k lowest observations, from the
// group sizes and the counts below the cut, each term formed left to right
// as written and the groups taken in order.
#ifndef QUORVIK_REFERENCE_SPLIT_H
#define QUORVIK_REFERENCE_SPLIT_H

#include <cmath>
#include <cstddef>
#include <vector>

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
        if (pj > 0.0) v = v - std::log(pj) * pj;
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
        if (a > 0.0) v = v - std::log(a) * (a * k) / n;
        if (b > 0.0) v = v - std::log(b) * (b * (n - k)) / n;
    }
    return v;
}

}  // namespace reference

#endif
