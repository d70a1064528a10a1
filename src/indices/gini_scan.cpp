// The Gini scan, plain and in vector lanes (see gini_scan.h). Per split
// after k observations, for every group j in code order:
//   v := v - ((a * a) * k) / n,  a = l_j / k
//   v := v - ((b * b) * (n - k)) / n,  b = (s_j - l_j) / (n - k)
// from v = 1; the lowest v over k, started from the whole set's impurity.
#include "gini_scan.h"

#include "../numeric/cpu.h"

#if defined(QUORVIK_X86_KERNELS)
#include <immintrin.h>
#endif

namespace quorvik {

// The impurity of the split after k observations, left holding their
// counts.
double split_gini(int n, int k, int g, const int *sizes, const int *left) {
    const double dn = n, dk = k, du = n - k;
    double v = 1.0;
    for (int j = 0; j < g; ++j) {
        const double a = static_cast<double>(left[j]) / dk;
        v = v - a * a * dk / dn;
        const double b = (static_cast<double>(sizes[j]) - left[j]) / du;
        v = v - b * b * du / dn;
    }
    return v;
}

namespace {

// The splits from k on, one at a time, left holding the counts of the
// first k - 1 observations.
inline double scan_tail(int n, int g, const int *sizes, const int *codes, int *left, int k,
                        double lowest) {
    const int stretch = cuts_per_check(g);
    while (k < n) {
        const int end = n - k > stretch ? k + stretch : n;
        for (; k < end; ++k) {
            left[codes[k - 1] - 1] += 1;
            const double v = split_gini(n, k, g, sizes, left);
            if (v < lowest) lowest = v;
        }
        if (k < n && stopping()) break;
    }
    return lowest;
}

// The left counts of W consecutive splits, k .. k + W - 1, as doubles in
// lanes[j * W + t]; left advances by the W observations.
template <int W>
inline void fill_lanes(int g, const int *codes, int k, int *left, double *lanes) {
    for (int j = 0; j < g; ++j) {
        const double l = left[j];
        for (int t = 0; t < W; ++t) lanes[j * W + t] = l;
    }
    for (int t = 0; t < W; ++t) {
        const int c = codes[k - 1 + t] - 1;
        left[c] += 1;
        for (int u = t; u < W; ++u) lanes[c * W + u] += 1.0;
    }
}

}  // namespace

double lowest_gini_plain(int n, int g, const int *sizes, const int *codes, int *left,
                         double whole) {
    for (int j = 0; j < g; ++j) left[j] = 0;
    return scan_tail(n, g, sizes, codes, left, 1, whole);
}

#if defined(QUORVIK_X86_KERNELS)

double lowest_gini_sse2(int n, int g, const int *sizes, const int *codes, int *left, double *lanes,
                        double whole) {
    constexpr int W = 2;
    for (int j = 0; j < g; ++j) left[j] = 0;
    const __m128d dn = _mm_set1_pd(n), one = _mm_set1_pd(1.0);
    __m128d lo = _mm_set1_pd(whole);
    const int stretch = cuts_per_check(g);
    int k = 1;
    for (int checked = 1; k + W - 1 < n; k += W) {
        if (k - checked >= stretch) {
            if (stopping()) return whole;
            checked = k;
        }
        fill_lanes<W>(g, codes, k, left, lanes);
        const __m128d dk = _mm_set_pd(k + 1, k), du = _mm_set_pd(n - k - 1, n - k);
        __m128d v = one;
        for (int j = 0; j < g; ++j) {
            const __m128d l = _mm_loadu_pd(lanes + j * W);
            const __m128d a = _mm_div_pd(l, dk);
            v = _mm_sub_pd(v, _mm_div_pd(_mm_mul_pd(_mm_mul_pd(a, a), dk), dn));
            const __m128d b = _mm_div_pd(_mm_sub_pd(_mm_set1_pd(sizes[j]), l), du);
            v = _mm_sub_pd(v, _mm_div_pd(_mm_mul_pd(_mm_mul_pd(b, b), du), dn));
        }
        lo = _mm_min_pd(v, lo);  // v < lo ? v : lo
    }
    double lane[W];
    _mm_storeu_pd(lane, lo);
    double lowest = whole;
    for (int t = 0; t < W; ++t)
        if (lane[t] < lowest) lowest = lane[t];
    return scan_tail(n, g, sizes, codes, left, k, lowest);
}

__attribute__((target("avx2"))) double lowest_gini_avx2(int n, int g, const int *sizes,
                                                        const int *codes, int *left, double *lanes,
                                                        double whole) {
    constexpr int W = 4;
    for (int j = 0; j < g; ++j) left[j] = 0;
    const __m256d dn = _mm256_set1_pd(n), one = _mm256_set1_pd(1.0);
    __m256d lo = _mm256_set1_pd(whole);
    const int stretch = cuts_per_check(g);
    int k = 1;
    for (int checked = 1; k + W - 1 < n; k += W) {
        if (k - checked >= stretch) {
            if (stopping()) return whole;
            checked = k;
        }
        fill_lanes<W>(g, codes, k, left, lanes);
        const __m256d dk = _mm256_set_pd(k + 3, k + 2, k + 1, k);
        const __m256d du = _mm256_set_pd(n - k - 3, n - k - 2, n - k - 1, n - k);
        __m256d v = one;
        for (int j = 0; j < g; ++j) {
            const __m256d l = _mm256_loadu_pd(lanes + j * W);
            const __m256d a = _mm256_div_pd(l, dk);
            v = _mm256_sub_pd(v, _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(a, a), dk), dn));
            const __m256d b = _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(sizes[j]), l), du);
            v = _mm256_sub_pd(v, _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(b, b), du), dn));
        }
        lo = _mm256_min_pd(v, lo);  // v < lo ? v : lo
    }
    double lane[W];
    _mm256_storeu_pd(lane, lo);
    double lowest = whole;
    for (int t = 0; t < W; ++t)
        if (lane[t] < lowest) lowest = lane[t];
    return scan_tail(n, g, sizes, codes, left, k, lowest);
}

#else

double lowest_gini_sse2(int n, int g, const int *sizes, const int *codes, int *left, double *,
                        double whole) {
    return lowest_gini_plain(n, g, sizes, codes, left, whole);
}

double lowest_gini_avx2(int n, int g, const int *sizes, const int *codes, int *left, double *,
                        double whole) {
    return lowest_gini_plain(n, g, sizes, codes, left, whole);
}

#endif

double lowest_gini(int n, int g, const int *sizes, const int *codes, int *left, double *lanes,
                   double whole) {
#if defined(QUORVIK_X86_KERNELS)
    if (cpu_has_avx2()) return lowest_gini_avx2(n, g, sizes, codes, left, lanes, whole);
    return lowest_gini_sse2(n, g, sizes, codes, left, lanes, whole);
#else
    (void)lanes;
    return lowest_gini_plain(n, g, sizes, codes, left, whole);
#endif
}

}  // namespace quorvik
