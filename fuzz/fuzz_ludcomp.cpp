// ludcomp on a decoded matrix. Within the contract (order 1..8) it must
// write the determinant, a pivot row j..n-1 for each of the n-1 steps and
// nothing past them, and return its scratch; on small whole-number matrices
// whose rows all have a positive scale, a finite determinant must agree with
// the exact one. Outside it (order below 1) it writes NaN to *det and
// touches neither the matrix nor the pivot array.
#include <cmath>
#include <vector>

#include "harness.h"
#include "quorvik.h"

namespace {

using fuzz::fail;

// Exact determinant of a small integer matrix by Bareiss elimination.
long double exact_det(std::vector<long long> m, int n) {
    long long sign = 1, prev = 1;
    for (int k = 0; k < n - 1; ++k) {
        if (m[k * n + k] == 0) {
            int r = k + 1;
            while (r < n && m[r * n + k] == 0) ++r;
            if (r == n) return 0.0L;
            for (int c = 0; c < n; ++c) std::swap(m[k * n + c], m[r * n + c]);
            sign = -sign;
        }
        for (int i = k + 1; i < n; ++i)
            for (int j = k + 1; j < n; ++j)
                m[i * n + j] = (m[i * n + j] * m[k * n + k] - m[i * n + k] * m[k * n + j]) / prev;
        prev = m[k * n + k];
    }
    return static_cast<long double>(sign * m[(n - 1) * n + (n - 1)]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const bool outside = in.byte() & 1;
    const int n = outside ? in.bad_count() : in.range(1, 8);
    const bool whole = !outside && in.flag() && n <= 6;

    std::vector<double> a(fuzz::sized(n, n));
    if (whole)
        for (double &v : a) v = static_cast<double>(in.range(-9, 9));
    else
        for (double &v : a) v = in.value();
    const std::vector<double> a0 = a;
    // n - 1 pivot entries, at least one; a sentinel shows any write.
    std::vector<int> pivot(fuzz::sized(n > 1 ? n - 1 : 0), -12345);
    const std::vector<int> pivot0 = pivot;
    double det = fuzz::unwritten();

    fuzz::host_reset(1);
    ludcomp(a.data(), n, pivot.data(), &det);
    fuzz::check_host_clean("ludcomp");
    if (!fuzz::written(det)) fail("ludcomp", "no determinant written");

    if (outside) {
        if (!std::isnan(det)) fail("ludcomp", "order below 1 gave no NaN");
        if (!fuzz::same_bytes(a, a0) || !fuzz::same_bytes(pivot, pivot0))
            fail("ludcomp", "order below 1 changed the matrix or the pivots");
        if (host::counters().allocations != 0) fail("ludcomp", "order below 1 took scratch");
        return 0;
    }
    if (n == 1) {
        if (!fuzz::same_bytes(pivot, pivot0)) fail("ludcomp", "order 1 wrote a pivot");
        if (!(det == a0[0] || (std::isnan(det) && std::isnan(a0[0]))))
            fail("ludcomp", "order 1 determinant is not the element");
        return 0;
    }
    for (int j = 0; j < n - 1; ++j)
        if (pivot[j] < j || pivot[j] >= n) fail("ludcomp", "pivot row out of range");

    if (whole && std::isfinite(det)) {
        bool positive_scales = true;
        for (int r = 0; r < n; ++r) {
            double largest = a0[r * n];
            for (int c = 1; c < n; ++c) largest = std::fmax(largest, a0[r * n + c]);
            positive_scales = positive_scales && largest > 0;
        }
        if (positive_scales) {
            std::vector<long long> m(a0.begin(), a0.end());
            const long double ref = exact_det(m, n);
            // Hadamard's bound scales the rounding error: elimination with
            // partial pivoting is backward stable to n roundings per
            // element times a growth of at most 2^(n-1), and each of the n
            // elements of a row carries it into the determinant.
            long double hadamard = 1.0L;
            for (int r = 0; r < n; ++r) {
                long double s = 0;
                for (int c = 0; c < n; ++c)
                    s += static_cast<long double>(a0[r * n + c]) * a0[r * n + c];
                hadamard *= std::sqrt(s);
            }
            const long double bound = static_cast<long double>(n) * n * std::ldexp(1.0L, n - 1) *
                                      std::ldexp(1.0L, -53) * hadamard;
            if (ref != 0 && std::fabs(static_cast<long double>(det) - ref) > bound)
                fail("ludcomp", "determinant far from the exact one");
        }
    }
    return 0;
}
