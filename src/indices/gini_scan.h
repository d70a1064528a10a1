// The scan of one sorted column for the Gini index: the lowest impurity of
// the whole set and of every split after k = 1 .. n - 1 observations. The
// splits are independent of each other once the left counts are known, so
// the vector kernels rate two (SSE2) or four (AVX2) consecutive splits at a
// time, each lane with the plain loop's operations in the plain loop's order;
// IEEE division and the rest are correctly rounded lane by lane, and no
// split impurity is ever NaN or -0, so the lowest one is the same bits.
//
// Every split counts, between equal values too, as the exported indices
// rate; the R layer's rating of the cuts between distinct values has a scan
// of its own (split.cpp).
//
// Under a controlled call the scans call stopping() every cuts_per_check(g)
// splits and, once told to stop, return early with a value nobody reads.
#ifndef QUORVIK_GINI_SCAN_H
#define QUORVIK_GINI_SCAN_H

#include "../control/control.h"

namespace quorvik {

// Doubles of scratch the vector kernels need for g groups.
constexpr long gini_lanes_scratch(int g) { return 4L * (g > 0 ? g : 0); }

// Splits a scan of g groups rates between two calls of stopping(): a split
// costs a few operations per group. A multiple of four, so that a stretch
// holds whole vectors of splits.
constexpr int cuts_per_check(int g) { return (rows_per_check(4L * g) + 3) / 4 * 4; }

// codes[k - 1] is the code of the k-th smallest value; left holds g ints
// and lanes gini_lanes_scratch(g) doubles of scratch; whole is the impurity
// of the whole set. n >= 1, g >= 1.
double lowest_gini_plain(int n, int g, const int *sizes, const int *codes, int *left, double whole);
double lowest_gini_sse2(int n, int g, const int *sizes, const int *codes, int *left, double *lanes,
                        double whole);
double lowest_gini_avx2(int n, int g, const int *sizes, const int *codes, int *left, double *lanes,
                        double whole);

// The impurity of the split after k observations (0 < k < n), left holding
// their g counts: the plain loop's formula, which every kernel keeps.
double split_gini(int n, int k, int g, const int *sizes, const int *left);

// The fastest of them the processor runs.
double lowest_gini(int n, int g, const int *sizes, const int *codes, int *left, double *lanes,
                   double whole);

}  // namespace quorvik

#endif
