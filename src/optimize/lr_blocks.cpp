// The blocked Lr index (lr_blocks.h): the class means of the data, the
// between part from them, and the within part in fixed blocks of rows.
#include "lr_blocks.h"

#include <cmath>

#include "frame.h"

namespace quorvik {
namespace {

double dot(const double *u, const double *v, int len) {
    double s = 0.0;
    for (int i = 0; i < len; ++i) s += u[i] * v[i];
    return s;
}

}  // namespace

long lr_blocks_doubles(int n, int p, int q, int g) {
    const long gp = static_cast<long>(p) * g, gq = static_cast<long>(g) * q;
    return 2 * gp + 2 * gq + lr_block_count(n) + p;
}

LrBlocks lr_blocks_open(int n, int p, int q, int g, int r, const double *x, const int *codes,
                        const int *sizes, double *memory, Workers *workers) {
    const long gp = static_cast<long>(p) * g, gq = static_cast<long>(g) * q;
    for (long e = 0; e < lr_blocks_doubles(n, p, q, g); ++e) memory[e] = 0.0;
    LrBlocks L{n,
               p,
               q,
               g,
               r,
               x,
               codes,
               sizes,
               memory,
               memory + gp,
               memory + 2 * gp,
               memory + 2 * gp + gq,
               memory + 2 * gp + 2 * gq};
    double *overall = L.blocks + lr_block_count(n);
    // Column by column, each column's sums in the order of the rows: its
    // class sums go to g doubles of its own in `between` (g x p) and its
    // mean to overall[k], which no other column's thread writes, then to
    // their places.
    const auto column_sums = [&](int k) {
        const double *xk = x + static_cast<long>(k) * n;
        double *sums = L.between + static_cast<long>(k) * g;
        double total = 0.0;
        for (int i = 0; i < n; ++i) {
            sums[codes[i] - 1] += xk[i];
            total += xk[i];
        }
        overall[k] = total / n;
    };
    if (workers)
        workers->run(p, column_sums);
    else
        for (int k = 0; k < p; ++k) column_sums(k);
    for (int k = 0; k < p; ++k)
        for (int c = 0; c < g; ++c)
            L.means[k + static_cast<long>(c) * p] = L.between[c + static_cast<long>(k) * g];
    for (int k = 0; k < p; ++k)
        for (int c = 0; c < g; ++c) {
            double &m = L.means[k + static_cast<long>(c) * p];
            m = sizes[c] > 0 ? m / sizes[c] : 0.0;
            L.between[k + static_cast<long>(c) * p] = m - overall[k];
        }
    return L;
}

double lr_blocks_between(const LrBlocks &L, const double *b, double *means, double *d) {
    const int p = L.p, q = L.q, g = L.g, r = L.r;
    double bsum = 0.0;
    for (int j = 0; j < q; ++j) {
        const double *bj = b + static_cast<long>(j) * p;
        for (int c = 0; c < g; ++c) {
            const double dev = dot(L.between + static_cast<long>(c) * p, bj, p);
            if (d) d[c + static_cast<long>(j) * g] = dev;
            bsum += L.sizes[c] * lr_power(dev, r);
            means[c + static_cast<long>(j) * g] = dot(L.means + static_cast<long>(c) * p, bj, p);
        }
    }
    return bsum;
}

double lr_block_within(const LrBlocks &L, const double *y, const double *means, int k) {
    const int n = L.n, q = L.q, g = L.g, r = L.r;
    int lo, hi;
    lr_block_rows(n, k, &lo, &hi);
    const int *codes = L.codes;
    double w = 0.0;
    for (int j = 0; j < q; ++j) {
        const double *yj = y + static_cast<long>(j) * n;
        const double *mean = means + static_cast<long>(j) * g;
        if (r == 1)  // the deviations themselves, without a test a term
            for (int i = lo; i < hi; ++i) w += std::fabs(yj[i] - mean[codes[i] - 1]);
        else
            for (int i = lo; i < hi; ++i) w += lr_power(yj[i] - mean[codes[i] - 1], r);
    }
    return w;
}

double lr_blocks_within(const LrBlocks &L, const double *b, double *y, Workers *workers) {
    const int n = L.n, p = L.p, q = L.q;
    const int blocks = lr_block_count(n);
    const auto block = [&](int k) {
        int lo, hi;
        lr_block_rows(n, k, &lo, &hi);
        project_rows(n, p, q, L.x, b, y, lo, hi, Kernel::Best);
        L.blocks[k] = lr_block_within(L, y, L.sums, k);
    };
    if (workers)
        workers->run(blocks, block);
    else
        for (int k = 0; k < blocks; ++k) block(k);
    double wsum = 0.0;
    for (int k = 0; k < blocks; ++k) wsum += L.blocks[k];
    return wsum;
}

}  // namespace quorvik
