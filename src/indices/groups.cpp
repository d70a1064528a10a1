// Group coding and class means: labels become 1-based positions in the
// group-id table, and every column gets its mean within each group and over
// all observations. Sizes come from the caller's table and are never counted,
// so the means are sums of quotients x / n_c taken in observation order.
#include "layer.h"
#include "../control/control.h"
#include "../numeric/cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(QUORVIK_X86_KERNELS)
#include <immintrin.h>
#endif

namespace quorvik {
namespace {

#if defined(QUORVIK_X86_KERNELS)
// The quotients of the first len / 4 * 4 values, four at a time; IEEE
// division is correctly rounded in every lane, so each is the scalar
// quotient. Returns how many it formed.
__attribute__((target("avx2"))) int quotients_avx2(const double *x, const double *size_of,
                                                   double dn, int len, double *by_size,
                                                   double *by_n) {
    const __m256d vn = _mm256_set1_pd(dn);
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        const __m256d v = _mm256_loadu_pd(x + i);
        _mm256_storeu_pd(by_size + i, _mm256_div_pd(v, _mm256_loadu_pd(size_of + i)));
        _mm256_storeu_pd(by_n + i, _mm256_div_pd(v, vn));
    }
    return i;
}

// The same eight at a time, which this width divides at about twice the rate.
__attribute__((target("avx512f"))) int quotients_avx512(const double *x, const double *size_of,
                                                        double dn, int len, double *by_size,
                                                        double *by_n) {
    const __m512d vn = _mm512_set1_pd(dn);
    int i = 0;
    for (; i + 8 <= len; i += 8) {
        const __m512d v = _mm512_loadu_pd(x + i);
        _mm512_storeu_pd(by_size + i, _mm512_div_pd(v, _mm512_loadu_pd(size_of + i)));
        _mm512_storeu_pd(by_n + i, _mm512_div_pd(v, vn));
    }
    return i;
}
#endif

}  // namespace

bool copy_codes(int n, int g, const int *labels, int *codes) {
    bool valid = true;
    for (int i = 0; i < n; ++i) {
        codes[i] = labels[i];
        valid = valid && labels[i] >= 1 && labels[i] <= g;
    }
    return valid;
}

bool codes_in_range(int n, int g, const int *codes) {
    // No branch per code: the shells run this at every call. Four codes at a
    // time where the hardware compares in fours; c lies in 1..g exactly when
    // neither 1 > c nor c > g, and, one at a time, when c - 1 taken unsigned
    // is below g.
    int i = 0;
    bool outside = false;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi32(1), top = _mm_set1_epi32(g);
    __m128i bad = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes + i));
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(one, c), _mm_cmpgt_epi32(c, top)));
    }
    outside = _mm_movemask_epi8(bad) != 0;
#endif
    const unsigned limit = static_cast<unsigned>(g);
    unsigned rest = 0;
    for (; i < n; ++i) rest |= static_cast<unsigned>(codes[i]) - 1u >= limit;
    return !outside && rest == 0;
}

bool code_groups(int n, int g, const int *labels, const int *ids, int *codes) {
    if (ids[g - 1] == g) return copy_codes(n, g, labels, codes);
    bool valid = true;
    for (int i = 0; i < n; ++i) {
        int code = codes[i];
        for (int j = 1; j <= g; ++j)
            if (labels[i] == ids[j - 1]) code = j;  // no break: last match wins
        codes[i] = code;
        valid = valid && code >= 1 && code <= g;
    }
    return valid;
}

namespace {

constexpr int kMeansBlock = 128;
constexpr int kMeansColumns = 4;  // columns summed side by side
constexpr int kFewClasses = 64;

// The quotients x / n_c and x / n of rows lo .. lo + len - 1 of column xj.
void block_quotients(const double *xj, const double *size_of, double dn, int len, double *by_size,
                     double *by_n, bool avx2, bool avx512) {
    int i = 0;
#if defined(QUORVIK_X86_KERNELS)
    if (avx512) i = quotients_avx512(xj, size_of, dn, len, by_size, by_n);
    if (avx2) i += quotients_avx2(xj + i, size_of + i, dn, len - i, by_size + i, by_n + i);
#else
    (void)avx2;
    (void)avx512;
#endif
#if defined(__SSE2__)
    const __m128d vn = _mm_set1_pd(dn);
    for (; i + 2 <= len; i += 2) {
        const __m128d v = _mm_loadu_pd(xj + i);
        _mm_storeu_pd(by_size + i, _mm_div_pd(v, _mm_loadu_pd(size_of + i)));
        _mm_storeu_pd(by_n + i, _mm_div_pd(v, vn));
    }
#endif
    for (; i < len; ++i) {
        by_size[i] = xj[i] / size_of[i];
        by_n[i] = xj[i] / dn;
    }
}

// Adds the block's quotients of W consecutive columns from j0 on, row by
// row: every sum still takes its terms in observation order, but the W
// columns' sums are independent, so their additions overlap instead of
// each waiting for the one before. Where the block's rows come in runs of
// one class (data sorted by class), a run's class sums stay in registers
// and go back to the table when the class changes: the same additions in
// the same order, without a store and a load between two of them.
template <int W>
void add_block(int len, const int *codes, int p, int j0, const double (*by_size)[kMeansBlock],
               const double (*by_n)[kMeansBlock], double *means, double *overall, bool runs) {
    double o[W];
    for (int w = 0; w < W; ++w) o[w] = overall[j0 + w];
    if (runs) {
        int i = 0;
        while (i < len) {
            const int c = codes[i];
            double *m = means + j0 + static_cast<long>(c - 1) * p;
            double acc[W];
            for (int w = 0; w < W; ++w) acc[w] = m[w];
            for (; i < len && codes[i] == c; ++i)
                for (int w = 0; w < W; ++w) {
                    acc[w] = acc[w] + by_size[w][i];
                    o[w] = o[w] + by_n[w][i];
                }
            for (int w = 0; w < W; ++w) m[w] = acc[w];
        }
    } else {
        for (int i = 0; i < len; ++i) {
            double *m = means + j0 + static_cast<long>(codes[i] - 1) * p;
            for (int w = 0; w < W; ++w) {
                m[w] = m[w] + by_size[w][i];
                o[w] = o[w] + by_n[w][i];
            }
        }
    }
    for (int w = 0; w < W; ++w) overall[j0 + w] = o[w];
}

#if defined(QUORVIK_X86_KERNELS)
constexpr int kLaneClasses = 7;  // classes whose sums share a register with the overall sum

// The block's sums of W consecutive columns from j0 on, where the rows of at
// most seven classes are mixed: a column's class sums and its overall sum
// are the lanes of one register, class c in lane c - 1 and the overall sum
// in lane 7. A row adds its quotient by its class size to its class's lane
// and its quotient by n to lane 7 with one masked addition that leaves
// every other lane as it was: the same additions in the same order as row
// by row, without a store and a load of the table between two additions to
// one class's sum.
template <int W>
__attribute__((target("avx512f"))) void add_block_lanes(int len, const int *codes, int g, int p,
                                                        int j0,
                                                        const double (*by_size)[kMeansBlock],
                                                        const double (*by_n)[kMeansBlock],
                                                        double *means, double *overall) {
    alignas(64) double lanes[W][8] = {};
    for (int w = 0; w < W; ++w) {
        for (int c = 0; c < g; ++c) lanes[w][c] = means[j0 + w + static_cast<long>(c) * p];
        lanes[w][7] = overall[j0 + w];
    }
    __m512d acc[W];
    for (int w = 0; w < W; ++w) acc[w] = _mm512_load_pd(lanes[w]);
    for (int i = 0; i < len; ++i) {
        const __mmask8 lane = static_cast<__mmask8>((1u << (codes[i] - 1)) | 0x80u);
        for (int w = 0; w < W; ++w) {
            const __m512d terms = _mm512_mask_blend_pd(0x80, _mm512_set1_pd(by_size[w][i]),
                                                       _mm512_set1_pd(by_n[w][i]));
            acc[w] = _mm512_mask_add_pd(acc[w], lane, acc[w], terms);
        }
    }
    for (int w = 0; w < W; ++w) {
        _mm512_store_pd(lanes[w], acc[w]);
        for (int c = 0; c < g; ++c) means[j0 + w + static_cast<long>(c) * p] = lanes[w][c];
        overall[j0 + w] = lanes[w][7];
    }
}
#endif

// Whether the block's rows come in long runs of one class: fewer than one
// change of class in eight rows.
bool in_runs(int len, const int *codes) {
    int changes = 0, i = 1;
#if defined(__SSE2__)
    // Four neighbours at a time: an equal pair is a lane of -1, which the
    // count of equal pairs subtracts.
    __m128i equal = _mm_setzero_si128();
    for (; i + 4 <= len; i += 4) {
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes + i - 1));
        equal = _mm_sub_epi32(equal, _mm_cmpeq_epi32(now, before));
    }
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), equal);
    changes = (i - 1) - (lanes[0] + lanes[1] + lanes[2] + lanes[3]);
#endif
    for (; i < len; ++i) changes += codes[i] != codes[i - 1];
    return changes * 8 < len;
}

// Adds the block's quotients (rows lo .. lo + len - 1, in by_size and by_n
// for the columns j0 .. j0 + width - 1) to the sums, in observation order:
// in lanes of a register where the classes are few and mixed, else column
// groups side by side, with a run's sums in registers where the rows come
// in runs of one class.
void add_quotients(int len, const int *codes, int g, int p, int j0, int width,
                   const double (*by_size)[kMeansBlock], const double (*by_n)[kMeansBlock],
                   double *means, double *overall, bool runs, bool in_lanes) {
#if defined(QUORVIK_X86_KERNELS)
    if (in_lanes && !runs) {
        switch (width) {
            case 1: add_block_lanes<1>(len, codes, g, p, j0, by_size, by_n, means, overall); break;
            case 2: add_block_lanes<2>(len, codes, g, p, j0, by_size, by_n, means, overall); break;
            case 3: add_block_lanes<3>(len, codes, g, p, j0, by_size, by_n, means, overall); break;
            default: add_block_lanes<4>(len, codes, g, p, j0, by_size, by_n, means, overall); break;
        }
        return;
    }
#else
    (void)g;
    (void)in_lanes;
#endif
    switch (width) {
        case 1: add_block<1>(len, codes, p, j0, by_size, by_n, means, overall, runs); break;
        case 2: add_block<2>(len, codes, p, j0, by_size, by_n, means, overall, runs); break;
        case 3: add_block<3>(len, codes, p, j0, by_size, by_n, means, overall, runs); break;
        default: add_block<4>(len, codes, p, j0, by_size, by_n, means, overall, runs); break;
    }
}

// Whether the class sums may share a register's lanes with the overall sum.
bool sums_in_lanes(int g) {
#if defined(QUORVIK_X86_KERNELS)
    return cpu_has_avx512() && g <= kLaneClasses;
#else
    (void)g;
    return false;
#endif
}

}  // namespace

void class_means(int n, int p, int g, const double *__restrict x, const int *__restrict codes,
                 const int *__restrict sizes, double *__restrict means,
                 double *__restrict overall) {
    // Observations go in blocks: the quotients of a block's columns are
    // formed together (two or four at a time where the hardware divides so),
    // then added in observation order, so every sum takes its terms in the
    // same order as one pass observation by observation would.
    const double dn = static_cast<double>(n);
    double size_of[kMeansBlock];
    // The sizes as doubles once a call, where there are few classes.
    double class_size[kFewClasses];
    const bool few = g <= kFewClasses;
    if (few)
        for (int c = 0; c < g; ++c) class_size[c] = static_cast<double>(sizes[c]);
    double by_size[kMeansColumns][kMeansBlock], by_n[kMeansColumns][kMeansBlock];
    static_assert(kRowsPerCheck % kMeansBlock == 0, "checks between blocks");
#if defined(QUORVIK_X86_KERNELS)
    const bool avx2 = cpu_has_avx2(), avx512 = cpu_has_avx512();
#else
    const bool avx2 = false, avx512 = false;
#endif
    const bool in_lanes = sums_in_lanes(g);
    for (int lo = 0; lo < n; lo += kMeansBlock) {
        if (lo > 0 && lo % kRowsPerCheck == 0 && stopping()) return;
        const int len = n - lo < kMeansBlock ? n - lo : kMeansBlock;
        if (few)
            for (int i = 0; i < len; ++i) size_of[i] = class_size[codes[lo + i] - 1];
        else
            for (int i = 0; i < len; ++i)
                size_of[i] = static_cast<double>(sizes[codes[lo + i] - 1]);
        const bool runs = in_runs(len, codes + lo);
        for (int j0 = 0; j0 < p; j0 += kMeansColumns) {
            const int width = p - j0 < kMeansColumns ? p - j0 : kMeansColumns;
            for (int w = 0; w < width; ++w)
                block_quotients(x + static_cast<long>(j0 + w) * n + lo, size_of, dn, len,
                                by_size[w], by_n[w], avx2, avx512);
            add_quotients(len, codes + lo, g, p, j0, width, by_size, by_n, means, overall, runs,
                          in_lanes);
        }
    }
}

bool sum_quotients(int n, int p, int g, const int *__restrict codes,
                   const double *__restrict by_size, const double *__restrict by_n,
                   double *__restrict means, double *__restrict overall) {
    // class_means's blocks and additions, on quotients formed beforehand.
    double size_block[kMeansColumns][kMeansBlock], n_block[kMeansColumns][kMeansBlock];
    const bool in_lanes = sums_in_lanes(g);
    for (int lo = 0; lo < n; lo += kMeansBlock) {
        if (lo > 0 && lo % kRowsPerCheck == 0 && stopping()) return false;
        const int len = n - lo < kMeansBlock ? n - lo : kMeansBlock;
        const bool runs = in_runs(len, codes + lo);
        for (int j0 = 0; j0 < p; j0 += kMeansColumns) {
            const int width = p - j0 < kMeansColumns ? p - j0 : kMeansColumns;
            for (int w = 0; w < width; ++w) {
                const long at = static_cast<long>(j0 + w) * n + lo;
                for (int i = 0; i < len; ++i) {
                    size_block[w][i] = by_size[at + i];
                    n_block[w][i] = by_n[at + i];
                }
            }
            add_quotients(len, codes + lo, g, p, j0, width, size_block, n_block, means, overall,
                          runs, in_lanes);
        }
    }
    return true;
}

}  // namespace quorvik
