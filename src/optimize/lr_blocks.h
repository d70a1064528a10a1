// The Lr index of a projection from the class means of the data and sums
// over fixed blocks of rows, for the polish's own value and gradient: the
// projected class means are the class means of the data times the
// projection, and the within part is summed block by block of kLrBlockRows
// rows, the blocks' sums then added in block order, so every thread count
// gives the same bits. The rows of a block are
// projected and summed by one thread; the blocks go to whatever threads the
// pool has. It differs from the library's rating (whose means are sums of
// quotients of the projected data) by rounding only.
#ifndef QUORVIK_LR_BLOCKS_H
#define QUORVIK_LR_BLOCKS_H

#include <cmath>

#include "workers.h"

namespace quorvik {

// The rows of a block of the within part.
constexpr int kLrBlockRows = 512;

// The data, the class means and the work memory of the blocked Lr index.
struct LrBlocks {
    int n, p, q, g, r;
    const double *x;  // n x p
    const int *codes, *sizes;
    double *means;    // p x g: column c is the mean of class c + 1
    double *between;  // p x g: the class means less the overall mean
    double *d;        // g x q: the projected class means' deviations
    double *sums;     // g x q: the projected class means
    double *blocks;   // the blocks' within sums
};

// |v|^r, a term of the within part: pow's, which is |v| itself for r = 1.
inline double lr_power(double v, int r) {
    const double a = std::fabs(v);
    return r == 1 ? a : std::pow(a, r);
}

// The index (B / W)^(1 / r) of its between and within parts; NaN where
// either part is not positive and finite.
inline double lr_blocks_index(double bsum, double wsum, int r) {
    if (!(bsum > 0.0) || !(wsum > 0.0) || !std::isfinite(bsum) || !std::isfinite(wsum))
        return std::nan("");
    return std::pow(bsum / wsum, 1.0 / r);
}

// The blocks of n rows.
inline int lr_block_count(int n) { return (n + kLrBlockRows - 1) / kLrBlockRows; }

// The doubles lr_blocks_open carves from its memory.
long lr_blocks_doubles(int n, int p, int q, int g);

// The blocked index of x (n x p) with group codes 1..g and power r, in
// `memory` (lr_blocks_doubles() doubles), with the class means of x: each
// column's class sums and overall sum in the order of the rows, the columns
// on the pool where one is given (the same bits without).
LrBlocks lr_blocks_open(int n, int p, int q, int g, int r, const double *x, const int *codes,
                        const int *sizes, double *memory, Workers *workers);

// The between part sum n_c |D_c|^r of the projection b (p x q), D_c the
// projected class means' deviations from the projected overall mean; the
// projected class means into means (g x q), D into d (g x q) where given.
double lr_blocks_between(const LrBlocks &L, const double *b, double *means, double *d);

// The within part's sum over block k of the projected data y (n x q, the
// block's rows projected): |y - m_c|^r column by column, the rows in
// order, m_c from the projected class means `means` (g x q).
double lr_block_within(const LrBlocks &L, const double *y, const double *means, int k);

// The within part sum |y - m_c|^r over the rows, y := x b (into y, n x q)
// and m_c the projected class means in L.sums, block by block on the pool
// where one is given, the blocks' sums (into L.blocks) then in block order.
double lr_blocks_within(const LrBlocks &L, const double *b, double *y, Workers *workers);

// The rows lo .. hi - 1 of block k.
inline void lr_block_rows(int n, int k, int *lo, int *hi) {
    *lo = k * kLrBlockRows;
    *hi = n - *lo < kLrBlockRows ? n : *lo + kLrBlockRows;
}

}  // namespace quorvik

#endif
