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

void class_means(int n, int p, const double *__restrict x, const int *__restrict codes,
                 const int *__restrict sizes, double *__restrict means,
                 double *__restrict overall) {
    // Observations go in blocks: the quotients of a block's column are formed
    // together (two at a time where the hardware divides in pairs), then
    // added in observation order, so every sum takes its terms in the same
    // order as one pass observation by observation would.
    constexpr int kBlock = 128;
    const double dn = static_cast<double>(n);
    double size_of[kBlock], by_size[kBlock], by_n[kBlock];
    static_assert(kRowsPerCheck % kBlock == 0, "checks between blocks");
#if defined(QUORVIK_X86_KERNELS)
    const bool avx2 = cpu_has_avx2();
#endif
    for (int lo = 0; lo < n; lo += kBlock) {
        if (lo > 0 && lo % kRowsPerCheck == 0 && stopping()) return;
        const int len = n - lo < kBlock ? n - lo : kBlock;
        for (int i = 0; i < len; ++i) size_of[i] = static_cast<double>(sizes[codes[lo + i] - 1]);
        for (int j = 0; j < p; ++j) {
            const double *xj = x + static_cast<long>(j) * n + lo;
            int i = 0;
#if defined(QUORVIK_X86_KERNELS)
            if (avx2) i = quotients_avx2(xj, size_of, dn, len, by_size, by_n);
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
            double o = overall[j];
            for (int i = 0; i < len; ++i) {
                double &m = means[j + static_cast<long>(codes[lo + i] - 1) * p];
                m = m + by_size[i];
                o = o + by_n[i];
            }
            overall[j] = o;
        }
    }
}

}  // namespace quorvik
