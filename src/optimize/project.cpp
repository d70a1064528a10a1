// The projection step: projected data := data (n x p) x projection (p x q),
// every element the sum of its p products from 0 in increasing k. Blocked
// SSE2 kernels for q up to 3 keep the sums in registers; they add the same
// rounded products in the same order as the plain loop, so the bits agree.
#include "frame.h"
#include "../control/control.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvik {

#if defined(__SSE2__)
namespace {

// Projection onto Q columns, eight rows at a time: the 8 * Q sums stay in
// registers while k runs over a panel of variables, and each still adds its
// p products from 0 in increasing k (a product rounded, then added, as in the
// scalar loop). Rows go in blocks and variables in panels, so that the data
// are read as a few sequential streams and the partial sums of a block stay
// in cache between panels. Returns the number of rows done, all n when a
// controlled call must end.
template <int Q>
int project_rows(int n, int p, const double *x, const double *a, double *out) {
    constexpr int kBlockRows = 512, kPanel = 8;
    const int rows = n - n % 8;
    static_assert(kRowsPerCheck % kBlockRows == 0, "checks between blocks");
    for (int block = 0; block < rows; block += kBlockRows) {
        if (block > 0 && block % kRowsPerCheck == 0 && stopping()) return n;
        const int block_end = rows - block < kBlockRows ? rows : block + kBlockRows;
        for (int k0 = 0; k0 < p; k0 += kPanel) {
            const int k1 = p - k0 < kPanel ? p : k0 + kPanel;
            for (int lo = block; lo < block_end; lo += 8) {
                __m128d acc[Q][4];
#pragma GCC unroll 4
                for (int c = 0; c < Q; ++c) {
                    const double *o = out + static_cast<long>(c) * n + lo;
#pragma GCC unroll 4
                    for (int r = 0; r < 4; ++r)
                        acc[c][r] = k0 == 0 ? _mm_setzero_pd() : _mm_loadu_pd(o + 2 * r);
                }
                for (int k = k0; k < k1; ++k) {
                    const double *xk = x + static_cast<long>(k) * n + lo;
                    const __m128d x0 = _mm_loadu_pd(xk), x1 = _mm_loadu_pd(xk + 2),
                                  x2 = _mm_loadu_pd(xk + 4), x3 = _mm_loadu_pd(xk + 6);
#pragma GCC unroll 4
                    for (int c = 0; c < Q; ++c) {
                        const __m128d w = _mm_set1_pd(a[k + static_cast<long>(c) * p]);
                        acc[c][0] = _mm_add_pd(acc[c][0], _mm_mul_pd(w, x0));
                        acc[c][1] = _mm_add_pd(acc[c][1], _mm_mul_pd(w, x1));
                        acc[c][2] = _mm_add_pd(acc[c][2], _mm_mul_pd(w, x2));
                        acc[c][3] = _mm_add_pd(acc[c][3], _mm_mul_pd(w, x3));
                    }
                }
#pragma GCC unroll 4
                for (int c = 0; c < Q; ++c) {
                    double *o = out + static_cast<long>(c) * n + lo;
#pragma GCC unroll 4
                    for (int r = 0; r < 4; ++r) _mm_storeu_pd(o + 2 * r, acc[c][r]);
                }
            }
        }
    }
    return rows;
}

}  // namespace
#endif

void project(const Search &s, const double *a) {
    const int n = s.n, p = s.p, q = s.q;
    int done = 0;
#if defined(__SSE2__)
    if (q == 1) done = project_rows<1>(n, p, s.x, a, s.projected);
    if (q == 2) done = project_rows<2>(n, p, s.x, a, s.projected);
    if (q == 3) done = project_rows<3>(n, p, s.x, a, s.projected);
#endif
    // The remaining rows (all of them for larger q), one sum at a time.
    for (int c = 0; c < q; ++c)
        for (int lo = done; lo < n; lo += kRowsPerCheck) {
            if (lo > done && stopping()) return;
            const int hi = n - lo < kRowsPerCheck ? n : lo + kRowsPerCheck;
            for (int i = lo; i < hi; ++i) {
                double sum = 0.0;
                for (int k = 0; k < p; ++k)
                    sum = sum + a[k + static_cast<long>(c) * p] * s.x[i + static_cast<long>(k) * n];
                s.projected[i + static_cast<long>(c) * n] = sum;
            }
        }
}

}  // namespace quorvik
