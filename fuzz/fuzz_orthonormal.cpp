// orthonormal and iszero on a decoded matrix. orthonormal must return its
// scratch, keep p and q, leave the matrix alone when p or q is below 1, and
// once a column holds a NaN turn every later column wholly NaN; columns of
// moderate size well away from dependence come out orthonormal to
// single-precision accuracy. iszero must write the magnitude sum in its
// documented order (0 when a count is below 1) and change nothing else.
#include <cmath>
#include <vector>

#include "harness.h"
#include "quorvik.h"

namespace {

using fuzz::fail;

// Smallest ratio over the columns of a's Gram-Schmidt residual norm to the
// column's own norm, in long double: how far the columns are from dependent.
long double independence(const std::vector<double> &a, int p, int q) {
    std::vector<long double> u(a.begin(), a.end());
    long double least = 1.0L;
    for (int j = 0; j < q; ++j) {
        long double *uj = u.data() + static_cast<long>(j) * p;
        long double own = 0;
        for (int k = 0; k < p; ++k) own += uj[k] * uj[k];
        if (own == 0) return 0;
        for (int i = 0; i < j; ++i) {
            const long double *ui = u.data() + static_cast<long>(i) * p;
            long double d = 0;
            for (int k = 0; k < p; ++k) d += ui[k] * uj[k];
            for (int k = 0; k < p; ++k) uj[k] -= d * ui[k];
        }
        long double rest = 0;
        for (int k = 0; k < p; ++k) rest += uj[k] * uj[k];
        least = std::fmin(least, std::sqrt(rest / own));
        const long double norm = std::sqrt(rest);
        if (norm == 0) return 0;
        for (int k = 0; k < p; ++k) uj[k] /= norm;
    }
    return least;
}

void check_orthonormal(fuzz::Bytes &in, int p, int q, bool moderate) {
    std::vector<double> a(fuzz::sized(p, q));
    for (double &v : a) v = moderate ? in.moderate() : in.value();
    const std::vector<double> a0 = a;
    int pp = p, pq = q;
    fuzz::host_reset(1);
    orthonormal(a.data(), &pp, &pq);
    fuzz::check_host_clean("orthonormal");
    if (pp != p || pq != q) fail("orthonormal", "p or q changed");
    if (p < 1 || q < 1) {
        if (!fuzz::same_bytes(a, a0)) fail("orthonormal", "no columns, yet the matrix changed");
        if (host::counters().allocations != 0) fail("orthonormal", "no columns, yet scratch taken");
        return;
    }
    bool nan_seen = false;
    for (int j = 0; j < q; ++j) {
        const double *col = a.data() + static_cast<long>(j) * p;
        bool has_nan = false, all_nan = true;
        for (int k = 0; k < p; ++k) {
            has_nan = has_nan || std::isnan(col[k]);
            all_nan = all_nan && std::isnan(col[k]);
        }
        if (nan_seen && !all_nan) fail("orthonormal", "a column after a NaN column is not NaN");
        nan_seen = nan_seen || has_nan;
    }
    // Columns of moderate size well away from dependence must come out
    // orthonormal to single-precision accuracy; classical Gram-Schmidt loses
    // orthogonality with the square of the condition, hence the margin.
    if (moderate && q <= p && independence(a0, p, q) > 0.25L) {
        for (int i = 0; i < q; ++i)
            for (int j = 0; j <= i; ++j) {
                double d = 0;
                for (int k = 0; k < p; ++k)
                    d += a[k + static_cast<long>(i) * p] * a[k + static_cast<long>(j) * p];
                const double want = i == j ? 1.0 : 0.0;
                if (!(std::fabs(d - want) <= 1e-3))
                    fail("orthonormal", "independent columns did not come out orthonormal");
            }
    }
}

void check_iszero(fuzz::Bytes &in, int n, int p) {
    std::vector<double> x = in.values(fuzz::sized(n, p));
    const std::vector<double> x0 = x;
    int pn = n, pp = p;
    double result = fuzz::unwritten();
    fuzz::host_reset(1);
    iszero(&pn, &pp, x.data(), &result);
    fuzz::check_host_clean("iszero");
    if (pn != n || pp != p || !fuzz::same_bytes(x, x0)) fail("iszero", "an input changed");
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) sum = sum + std::fabs(x0[i + static_cast<long>(j) * n]);
    if (!fuzz::same_bits(result, sum) && !(std::isnan(result) && std::isnan(sum)))
        fail("iszero", "not the magnitude sum in row order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const std::uint8_t mode = in.byte();
    const bool outside = mode & 1;
    int p, q, n;
    if (!outside) {
        p = in.range(1, 10);
        q = in.range(1, 10);  // q above p is fine: the later columns turn NaN
        n = in.range(1, 12);
    } else {
        const std::uint8_t which = in.byte();
        p = which & 1 ? in.bad_count() : in.range(1, 6);
        q = which & 2 ? in.bad_count() : in.range(1, 6);
        if (!(which & 3)) q = in.bad_count();
        n = which & 4 ? in.bad_count() : in.range(1, 6);
    }
    check_orthonormal(in, p, q, !outside && (mode & 2));
    check_iszero(in, n, p);
    return 0;
}
