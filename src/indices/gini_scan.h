// The scan of one sorted column for the Gini index: the lowest impurity of
// the whole set and of every split after k = 1 .. n - 1 observations. The
// splits are independent of each other once the left counts are known, so
// the vector kernels rate two (SSE2) or four (AVX2) consecutive splits at a
// time, each lane with the plain loop's operations in the plain loop's order;
// IEEE division and the rest are correctly rounded lane by lane, and no
// split impurity is ever NaN or -0, so the lowest one is the same bits.
#ifndef QUORVIK_GINI_SCAN_H
#define QUORVIK_GINI_SCAN_H

namespace quorvik {

// Doubles of scratch the vector kernels need for g groups.
constexpr long gini_lanes_scratch(int g) { return 4L * (g > 0 ? g : 0); }

// codes[k - 1] is the code of the k-th smallest value; left holds g ints and
// lanes gini_lanes_scratch(g) doubles of scratch; whole is the impurity of
// the whole set. n >= 1, g >= 1.
double lowest_gini_plain(int n, int g, const int *sizes, const int *codes, int *left,
                         double whole);
double lowest_gini_sse2(int n, int g, const int *sizes, const int *codes, int *left,
                        double *lanes, double whole);
double lowest_gini_avx2(int n, int g, const int *sizes, const int *codes, int *left,
                        double *lanes, double whole);

// The fastest of them the processor runs.
double lowest_gini(int n, int g, const int *sizes, const int *codes, int *left, double *lanes,
                   double whole);

}  // namespace quorvik

#endif
