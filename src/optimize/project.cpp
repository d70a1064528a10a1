// The projection step: projected data := data (n x p) x projection (p x q),
// every element the sum of its p products from 0 in increasing k. Blocked
// kernels keep the sums of several rows of a few columns in vector registers:
// SSE2, the baseline of x86-64, 8 rows of up to three columns at a time;
// AVX2, chosen at run time, 8 or 16 rows of up to four; AVX-512, also chosen
// at run time, 32 rows of up to four. Each lane adds the same rounded
// products in the same order as the plain loop (a product rounded, then
// added; never a fused multiply-add), so the bits agree whatever kernel ran
// and however the rows were shared out.
#include "frame.h"
#include "../control/control.h"

#include "../numeric/cpu.h"

#if defined(QUORVIK_X86_KERNELS)
#include <immintrin.h>
#endif

namespace quorvik {
namespace {

constexpr int kBlockRows = 512, kPanel = 8;
// The AVX2 and AVX-512 kernels read the data in longer runs: 2048 rows by 16
// variables, asking for each variable's rows 512 bytes (AVX2) or 1 KB
// (AVX-512) ahead of the loads; at 20000 x 50 they stream the data 1.4 to
// 1.8 times as fast as blocks of 512 rows by 8 variables without the hints.
constexpr int kWideRows = 32, kWideBlockRows = 2048, kWidePanel = 16;
constexpr int kAhead = 64, kWideAhead = 128;

#if defined(QUORVIK_X86_KERNELS)

// Columns c0 .. c0 + Q - 1 of rows lo .. hi - 1 (hi - lo a multiple of 8),
// eight rows at a time: the 8 * Q sums stay in registers while k runs over a
// panel of variables, and each still adds its p products from 0 in
// increasing k. Rows go in blocks and variables in panels, so that the data
// are read as a few sequential streams and the partial sums of a block stay
// in cache between panels.
template <int Q>
void panel_sse2(int n, int p, const double *x, const double *a, double *out, int c0, int lo,
                int hi) {
    for (int block = lo; block < hi; block += kBlockRows) {
        const int block_end = hi - block < kBlockRows ? hi : block + kBlockRows;
        for (int k0 = 0; k0 < p; k0 += kPanel) {
            const int k1 = p - k0 < kPanel ? p : k0 + kPanel;
            for (int r = block; r < block_end; r += 8) {
                __m128d acc[Q][4];
#pragma GCC unroll 4
                for (int c = 0; c < Q; ++c) {
                    const double *o = out + static_cast<long>(c0 + c) * n + r;
#pragma GCC unroll 4
                    for (int v = 0; v < 4; ++v)
                        acc[c][v] = k0 == 0 ? _mm_setzero_pd() : _mm_loadu_pd(o + 2 * v);
                }
                for (int k = k0; k < k1; ++k) {
                    const double *xk = x + static_cast<long>(k) * n + r;
                    const __m128d x0 = _mm_loadu_pd(xk), x1 = _mm_loadu_pd(xk + 2),
                                  x2 = _mm_loadu_pd(xk + 4), x3 = _mm_loadu_pd(xk + 6);
#pragma GCC unroll 4
                    for (int c = 0; c < Q; ++c) {
                        const __m128d w = _mm_set1_pd(a[k + static_cast<long>(c0 + c) * p]);
                        acc[c][0] = _mm_add_pd(acc[c][0], _mm_mul_pd(w, x0));
                        acc[c][1] = _mm_add_pd(acc[c][1], _mm_mul_pd(w, x1));
                        acc[c][2] = _mm_add_pd(acc[c][2], _mm_mul_pd(w, x2));
                        acc[c][3] = _mm_add_pd(acc[c][3], _mm_mul_pd(w, x3));
                    }
                }
#pragma GCC unroll 4
                for (int c = 0; c < Q; ++c) {
                    double *o = out + static_cast<long>(c0 + c) * n + r;
#pragma GCC unroll 4
                    for (int v = 0; v < 4; ++v) _mm_storeu_pd(o + 2 * v, acc[c][v]);
                }
            }
        }
    }
}

// The same with four lanes, 4 * V rows at a time in V registers a column
// (hi - lo a multiple of 4 * V), the data read in the AVX-512 kernel's runs.
// Sixteen rows of up to three columns fit the sixteen registers; four
// columns take eight rows.
template <int Q, int V>
__attribute__((target("avx2"))) void panel_avx2(int n, int p, const double *x, const double *a,
                                                double *out, int c0, int lo, int hi) {
    for (int block = lo; block < hi; block += kWideBlockRows) {
        const int block_end = hi - block < kWideBlockRows ? hi : block + kWideBlockRows;
        for (int k0 = 0; k0 < p; k0 += kWidePanel) {
            const int k1 = p - k0 < kWidePanel ? p : k0 + kWidePanel;
            for (int r = block; r < block_end; r += 4 * V) {
                __m256d acc[Q][V];
#pragma GCC unroll 4
                for (int c = 0; c < Q; ++c) {
                    const double *o = out + static_cast<long>(c0 + c) * n + r;
#pragma GCC unroll 4
                    for (int v = 0; v < V; ++v)
                        acc[c][v] = k0 == 0 ? _mm256_setzero_pd() : _mm256_loadu_pd(o + 4 * v);
                }
                for (int k = k0; k < k1; ++k) {
                    const double *xk = x + static_cast<long>(k) * n + r;
#pragma GCC unroll 2
                    for (int v = 0; v < V; v += 2)
                        _mm_prefetch(reinterpret_cast<const char *>(xk + kAhead + 4 * v),
                                     _MM_HINT_T0);
                    __m256d xv[V];
#pragma GCC unroll 4
                    for (int v = 0; v < V; ++v) xv[v] = _mm256_loadu_pd(xk + 4 * v);
#pragma GCC unroll 4
                    for (int c = 0; c < Q; ++c) {
                        const __m256d w =
                            _mm256_broadcast_sd(a + k + static_cast<long>(c0 + c) * p);
#pragma GCC unroll 4
                        for (int v = 0; v < V; ++v)
                            acc[c][v] = _mm256_add_pd(acc[c][v], _mm256_mul_pd(w, xv[v]));
                    }
                }
#pragma GCC unroll 4
                for (int c = 0; c < Q; ++c) {
                    double *o = out + static_cast<long>(c0 + c) * n + r;
#pragma GCC unroll 4
                    for (int v = 0; v < V; ++v) _mm256_storeu_pd(o + 4 * v, acc[c][v]);
                }
            }
        }
    }
}

// Columns c0 .. c0 + Q - 1 of rows lo .. hi - 1 (hi - lo a multiple of 32),
// 32 rows at a time in four registers a column.
template <int Q>
__attribute__((target("avx512f"))) void panel_avx512(int n, int p, const double *x, const double *a,
                                                     double *out, int c0, int lo, int hi) {
    for (int block = lo; block < hi; block += kWideBlockRows) {
        const int block_end = hi - block < kWideBlockRows ? hi : block + kWideBlockRows;
        for (int k0 = 0; k0 < p; k0 += kWidePanel) {
            const int k1 = p - k0 < kWidePanel ? p : k0 + kWidePanel;
            for (int r = block; r < block_end; r += kWideRows) {
                __m512d acc[Q][4];
#pragma GCC unroll 4
                for (int c = 0; c < Q; ++c) {
                    const double *o = out + static_cast<long>(c0 + c) * n + r;
#pragma GCC unroll 4
                    for (int v = 0; v < 4; ++v)
                        acc[c][v] = k0 == 0 ? _mm512_setzero_pd() : _mm512_loadu_pd(o + 8 * v);
                }
                for (int k = k0; k < k1; ++k) {
                    const double *xk = x + static_cast<long>(k) * n + r;
                    // A hint only: a prefetch past the end of the data never faults.
#pragma GCC unroll 4
                    for (int v = 0; v < 4; ++v)
                        _mm_prefetch(reinterpret_cast<const char *>(xk + kWideAhead + 8 * v),
                                     _MM_HINT_T0);
                    __m512d xv[4];
#pragma GCC unroll 4
                    for (int v = 0; v < 4; ++v) xv[v] = _mm512_loadu_pd(xk + 8 * v);
#pragma GCC unroll 4
                    for (int c = 0; c < Q; ++c) {
                        const __m512d w = _mm512_set1_pd(a[k + static_cast<long>(c0 + c) * p]);
#pragma GCC unroll 4
                        for (int v = 0; v < 4; ++v)
                            acc[c][v] = _mm512_add_pd(acc[c][v], _mm512_mul_pd(w, xv[v]));
                    }
                }
#pragma GCC unroll 4
                for (int c = 0; c < Q; ++c) {
                    double *o = out + static_cast<long>(c0 + c) * n + r;
#pragma GCC unroll 4
                    for (int v = 0; v < 4; ++v) _mm512_storeu_pd(o + 8 * v, acc[c][v]);
                }
            }
        }
    }
}

// Every column of rows lo .. hi - 1 (a multiple of 8 of them; of 32 for
// AVX-512), a few columns at a time.
void columns_sse2(int n, int p, int q, const double *x, const double *a, double *out, int lo,
                  int hi) {
    int c = 0;
    for (; c + 3 <= q; c += 3) panel_sse2<3>(n, p, x, a, out, c, lo, hi);
    if (q - c == 2) panel_sse2<2>(n, p, x, a, out, c, lo, hi);
    if (q - c == 1) panel_sse2<1>(n, p, x, a, out, c, lo, hi);
}

void columns_avx2(int n, int p, int q, const double *x, const double *a, double *out, int lo,
                  int hi) {
    const int mid = lo + (hi - lo) / 16 * 16;
    int c = 0;
    for (; c + 4 <= q; c += 4) panel_avx2<4, 2>(n, p, x, a, out, c, lo, hi);
    if (q - c == 3) {
        panel_avx2<3, 4>(n, p, x, a, out, c, lo, mid);
        panel_avx2<3, 2>(n, p, x, a, out, c, mid, hi);
    }
    if (q - c == 2) {
        panel_avx2<2, 4>(n, p, x, a, out, c, lo, mid);
        panel_avx2<2, 2>(n, p, x, a, out, c, mid, hi);
    }
    if (q - c == 1) {
        panel_avx2<1, 4>(n, p, x, a, out, c, lo, mid);
        panel_avx2<1, 2>(n, p, x, a, out, c, mid, hi);
    }
}

void columns_avx512(int n, int p, int q, const double *x, const double *a, double *out, int lo,
                    int hi) {
    int c = 0;
    for (; c + 4 <= q; c += 4) panel_avx512<4>(n, p, x, a, out, c, lo, hi);
    if (q - c == 3) panel_avx512<3>(n, p, x, a, out, c, lo, hi);
    if (q - c == 2) panel_avx512<2>(n, p, x, a, out, c, lo, hi);
    if (q - c == 1) panel_avx512<1>(n, p, x, a, out, c, lo, hi);
}

#endif

// Rows lo .. hi - 1 of every column, one sum at a time.
void rows_plain(int n, int p, int q, const double *x, const double *a, double *out, int lo,
                int hi) {
    for (int c = 0; c < q; ++c)
        for (int i = lo; i < hi; ++i) {
            double sum = 0.0;
            for (int k = 0; k < p; ++k)
                sum = sum + a[k + static_cast<long>(c) * p] * x[i + static_cast<long>(k) * n];
            out[i + static_cast<long>(c) * n] = sum;
        }
}

}  // namespace

void project_rows(int n, int p, int q, const double *x, const double *a, double *out, int lo,
                  int hi, Kernel kernel) {
    int done = lo;
#if defined(QUORVIK_X86_KERNELS)
    const int blocked = lo + (hi - lo) / 8 * 8;
    if (kernel == Kernel::Best)
        kernel = cpu_has_avx512() ? Kernel::Avx512 : cpu_has_avx2() ? Kernel::Avx2 : Kernel::Sse2;
    if (kernel == Kernel::Avx512 && !cpu_has_avx512()) kernel = Kernel::Avx2;
    if (kernel == Kernel::Avx2 && !cpu_has_avx2()) kernel = Kernel::Sse2;
    if (kernel == Kernel::Avx512) {
        // 32 rows at a time, then the AVX2 kernel's 8 for what is left.
        const int wide = lo + (hi - lo) / kWideRows * kWideRows;
        columns_avx512(n, p, q, x, a, out, lo, wide);
        columns_avx2(n, p, q, x, a, out, wide, blocked);
        done = blocked;
    } else if (kernel == Kernel::Avx2) {
        columns_avx2(n, p, q, x, a, out, lo, blocked);
        done = blocked;
    } else if (kernel == Kernel::Sse2) {
        columns_sse2(n, p, q, x, a, out, lo, blocked);
        done = blocked;
    }
#else
    (void)kernel;
#endif
    rows_plain(n, p, q, x, a, out, done, hi);
}

void project(const Search &s, const double *a) {
    // Every row is its own sums, so the rows can go in stretches, with a
    // check between two for a controlled call that must end; a rounded
    // multiple of 8 rows keeps the kernels' blocks whole.
    if (Control::active() == nullptr) {
        project_rows(s.n, s.p, s.q, s.x, a, s.projected, 0, s.n, Kernel::Best);
        return;
    }
    const int rows = (rows_per_check(static_cast<long>(s.p) * s.q) + 7) / 8 * 8;
    for (int lo = 0; lo < s.n; lo += rows) {
        if (lo > 0 && stopping()) return;
        const int hi = s.n - lo < rows ? s.n : lo + rows;
        project_rows(s.n, s.p, s.q, s.x, a, s.projected, lo, hi, Kernel::Best);
    }
}

}  // namespace quorvik
