/*
 * quorvik: class-separation indices and projection-pursuit optimizers.
 *
 * Public C interface of the shared library. The functions R calls through
 * .C take every argument by address; the helpers that only the library itself
 * calls take their counts, positions and scalars by value. Matrices are
 * column-major doubles, labels and counts 32-bit ints.
 *
 * Arguments are marked [in], [out] or [in,out]. Counts, tables and labels
 * are trusted as each comment states: group sizes are never counted and array
 * lengths never checked. The only report the library ever makes is the line
 * "ZERO VARIANCE" on R's console (Rprintf), written by the four indices with
 * a determinant or Lr denominator when that denominator falls strictly below
 * 1e-8 (the index value is then 0).
 *
 * Input outside the contract. Where a call's counts or labels leave no
 * defined result, the call writes NaN as its result and does nothing else: it
 * reads and writes nothing outside the caller's arrays, returns all scratch,
 * and an optimizer then draws nothing and does not touch R's generator state.
 * The cases are
 *   - the four indices with a group-id table: g < 1; n < 1 or p < 1
 *     (discriminant3: n < 0 or p < 0, since n or p of 0 is defined and gives
 *     0 with "ZERO VARIANCE"); a label found nowhere in ids, or, when
 *     ids[g-1] == g and the labels are copied, a label outside 1..g;
 *   - cartgini, cartentropy: n < 1, g < 1, a group code outside 1..g
 *     (q <= 0 is defined: best impurity 0);
 *   - the optimizers: n, p, g or q below 1, q above p, or labels as above;
 *     the index result is NaN and, when p and q are at least 1, every
 *     element of the projection result too;
 *   - ludcomp: n < 1 writes NaN to *det.
 * Checking costs one pass over the labels, fused with the group coding.
 * A group-size table that disagrees with the labels is not detected; it gives
 * wrong (possibly infinite or NaN) values but stays within the arrays.
 */
#ifndef QUORVIK_H
#define QUORVIK_H

#if defined(__GNUC__) || defined(__clang__)
#define QUORVIK_API __attribute__((visibility("default")))
#else
#define QUORVIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Method codes: the index an optimizer maximises (argument 8). Any other
 * value selects no index and leaves every value of the search at 0. */
enum quorvik_method {
    QUORVIK_LDA = 1,        /* discriminant1 */
    QUORVIK_LDA_SCALED = 2, /* discriminant2 */
    QUORVIK_LR = 3,         /* discriminant3 */
    QUORVIK_GINI = 4,       /* cartgini */
    QUORVIK_ENTROPY = 5,    /* cartentropy */
    QUORVIK_PDA = 6         /* pda */
};

/* Search kinds: the three searches, one per optimizer. */
enum quorvik_search_kind {
    QUORVIK_COOLING = 1,   /* optimize1 */
    QUORVIK_ANNEALING = 2, /* optimize2 */
    QUORVIK_HALVING = 3    /* optimize3 */
};

/* The names of the indices and of the searches, as the R functions and the
 * documentation use them, with their codes and entry points: each table
 * applies X(name, code, entry point) to every row. */
#define QUORVIK_INDEX_TABLE(X)                         \
    X("lda", QUORVIK_LDA, discriminant1)               \
    X("lda_scaled", QUORVIK_LDA_SCALED, discriminant2) \
    X("lr", QUORVIK_LR, discriminant3)                 \
    X("gini", QUORVIK_GINI, cartgini)                  \
    X("entropy", QUORVIK_ENTROPY, cartentropy)         \
    X("pda", QUORVIK_PDA, pda)

#define QUORVIK_SEARCH_TABLE(X)                  \
    X("cooling", QUORVIK_COOLING, optimize1)     \
    X("annealing", QUORVIK_ANNEALING, optimize2) \
    X("halving", QUORVIK_HALVING, optimize3)

/* ------------------------------------------------------------------------
 * Class-separation indices
 *
 * Common arguments of discriminant1, discriminant2, discriminant3 and pda:
 *   n       [in]  number of observations
 *   p       [in]  number of columns of x
 *   g       [in]  number of groups
 *   x       [in]  n x p data, column-major
 *   labels  [in]  n group labels, compared only for equality
 *   ids     [in]  g labels, the group-id table. When ids[g-1] == g the
 *                 labels are taken to be group codes 1..g already;
 *                 otherwise each label is looked up and the last matching
 *                 position wins.
 *   sizes   [in]  g group sizes, in the order of ids; trusted, never counted
 *   result  [out] the index value
 * Contract: n >= 1, p >= 1, g >= 1 (discriminant3 also accepts n or p of 0),
 * every label present in ids (or within 1..g when copied).
 * ---------------------------------------------------------------------- */

/* LDA index: 1 - det(W) / det(W + B), Wilks' lambda subtracted from 1. */
QUORVIK_API void discriminant1(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                               double *result);

/* Scaled LDA index: each group's within scatter divided by its size, its
 * between term unweighted. */
QUORVIK_API void discriminant2(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                               double *result);

/* Lr index: (sum_c n_c sum_j |m_cj - o_j|^r)^(1/r) divided by
 * (sum_i sum_j |x_ij - m_c(i)j|^r)^(1/r).
 *   r [in] the power; not validated */
QUORVIK_API void discriminant3(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                               double *result, int *r);

/* PDA index: the LDA index on (1-lambda) W + n lambda I and
 * (1-lambda)(W + B) + n lambda I.
 *   lambda [in] the penalty; not validated */
QUORVIK_API void pda(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                     double *result, double *lambda);

/* Split-impurity indices: for every column the best single cut, rated by the
 * worst column. cartgini writes 1 - best Gini impurity, cartentropy
 * 1 - best entropy / ln g. Never report "ZERO VARIANCE".
 * Every position of the column's sort is a cut, ties included: the rows are
 * sorted by code and each column with its codes by the quicksorts below
 * (sort_group, sort_data), and a cut between equal values takes the tied
 * rows the sorts leave before it, so that on tied data the value depends on
 * the order of the rows and on the codes. The optimizers rate so too. The
 * package's R functions rate only the cuts between distinct values, the
 * cuts a threshold makes, which neither changes; the two agree where no two
 * values of a column are equal.
 *   n      [in]  number of observations (>= 1)
 *   q      [in]  number of columns of x; q <= 0 gives best impurity 0
 *   g      [in]  number of groups (>= 1)
 *   x      [in]  n x q data, column-major
 *   codes  [in]  n group codes, each within 1..g
 *   sizes  [in]  g group sizes agreeing with the codes
 *   result [out] the index value */
QUORVIK_API void cartgini(int *n, int *q, int *g, double *x, int *codes, int *sizes,
                          double *result);
QUORVIK_API void cartentropy(int *n, int *q, int *g, double *x, int *codes, int *sizes,
                             double *result);

/* ------------------------------------------------------------------------
 * Projection optimizers
 *
 * Arguments, all by address:
 *   1 n, 2 p, 3 g            [in]  counts (int)
 *   4 x                      [in]  n x p data (double)
 *   5 labels, 6 ids, 7 sizes [in]  as for the indices (int)
 *   8 method                 [in]  method code (int)
 *   9 decay                 [in]  the factor the temperature is
 *                                  multiplied by every pass (double);
 *                                  optimize3: not read
 *  10 temperature           [in]  initial temperature (double); optimize3:
 *                                  not read
 *  11 q                      [in]  number of projection columns (int)
 *  12 index                  [out] index value of the returned projection
 *  13 projection             [out] p x q projection with orthonormal columns
 *  optimize1, optimize3:
 *  14 r                      [in]  Lr power (int), read only by method 3
 *  15 lambda                 [in]  PDA lambda (double), read only by method 6
 *  optimize2:
 *  14 energy                 [in]  energy (double)
 *  15 r, 16 lambda           [in]  as above
 * Each call brackets its draws from R's generator with GetRNGstate and
 * PutRNGstate; optimize2 also advances the library's own generator by one
 * step per pass.
 * ---------------------------------------------------------------------- */

/* Cooling search: candidates around the best projection so far, with a scale
 * shrinking geometrically; a candidate is taken when strictly better. */
QUORVIK_API void optimize1(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                           int *method, double *decay, double *temperature, int *q, double *index,
                           double *projection, int *r, double *lambda);

/* Annealing: a worse candidate may be taken, with a probability set by the
 * energy and the pass number; the result is the projection taken last. */
QUORVIK_API void optimize2(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                           int *method, double *decay, double *temperature, int *q, double *index,
                           double *projection, double *energy, int *r, double *lambda);

/* Halving search: passes of four candidates around the current projection,
 * the second step halved eight times as failures accumulate. */
QUORVIK_API void optimize3(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                           int *method, double *decay, double *temperature, int *q, double *index,
                           double *projection, int *r, double *lambda);

/* ------------------------------------------------------------------------
 * Numerical helpers
 *
 * Those marked "kept for outside callers" are exported for programs that
 * link the library; the library itself does not call them.
 * ---------------------------------------------------------------------- */

/* Determinant by Gaussian elimination with scaled partial pivoting, in place.
 * Kept for outside callers (the indices use the same elimination inside).
 *   a     [in,out] n x n matrix, element (r, c) at r*n + c; overwritten by
 *                  the eliminated upper triangle and the multipliers
 *   n     [in]     order, >= 1
 *   pivot [out]    entries 0..n-2: the pivot row of every step
 *   det   [out]    the determinant
 * The row scale is the largest element by value, not by magnitude, so a
 * regular matrix can give a NaN determinant. */
QUORVIK_API void ludcomp(double *a, int n, int *pivot, double *det);

/* Classical Gram-Schmidt with single-precision sums, norms and coefficients.
 *   a [in,out] p x q matrix, column-major; columns made orthonormal
 *   p [in]     rows; q [in] columns
 * A zero or dependent column becomes NaN, and so does every later column. */
QUORVIK_API void orthonormal(double *a, int *p, int *q);

/* Magnitude sum of the n x p matrix, row by row. Kept for outside callers.
 *   n, p   [in]  dimensions; nothing is summed when either is <= 0
 *   x      [in]  n x p matrix, column-major
 *   result [out] the sum of |x| */
QUORVIK_API void iszero(int *n, int *p, double *x, double *result);

/* Clear count entries; nothing when count <= 0. zero is kept for outside
 * callers.
 *   a     [out] the array
 *   count [in]  entries to clear */
QUORVIK_API void zero(double *a, int count);
QUORVIK_API void zero_int(int *a, int count);

/* Exchange values i and j together with labels i and j.
 *   x      [in,out] values
 *   labels [in,out] labels
 *   i, j   [in]     positions */
QUORVIK_API void swap_data(double *x, int *labels, int i, int j);

/* Exchange labels i and j and rows i and j of a matrix with *ncol columns
 * *stride elements apart; with *ncol <= 0 only the labels. Kept for outside
 * callers.
 *   x      [in,out] matrix
 *   labels [in,out] one label per row
 *   ncol   [in]     columns; stride [in] elements between columns
 *   i, j   [in]     rows */
QUORVIK_API void swap_group(double *x, int *labels, int *ncol, int *stride, int i, int j);

/* Quicksorts over the inclusive range left..right: the middle entry is
 * swapped to the left as pivot, a strict less-than partition follows, and
 * the smaller of the two parts is sorted recursively and the larger by a
 * loop, so the depth of recursion is at most log2 of the range's length.
 * Not stable; the arrangement of equal keys is part of the behaviour (the
 * parts are disjoint, so the order they are sorted in does not change it).
 * Kept for outside callers; the split indices use the same sorts inside.
 * sort_data: values ascending, each label moving with its value.
 *   x [in,out] values; labels [in,out] labels; left, right [in] the range
 * sort_group: labels ascending, each matrix row moving with its label.
 *   x [in,out] matrix; labels [in,out] the keys, one per row;
 *   ncol [in] columns (<= 0: the labels alone); stride [in] elements
 *   between columns; left, right [in] the range */
QUORVIK_API void sort_data(double *x, int *labels, int left, int right);
QUORVIK_API void sort_group(double *x, int *labels, int *ncol, int *stride, int left, int right);

/* Runs of equal neighbouring labels among the first n labels. Kept for
 * outside callers.
 * countgroup: *result = number of runs (1 when n <= 1).
 *   labels [in] labels; result [out] the number of runs; n [in] labels
 * countngroup: sizes[0] = 1, then each run's length added into its entry.
 *   labels [in] labels; unused [in] not read; sizes [in,out] one entry per
 *   run, entries 1 onward coming in as 0; n [in] labels */
QUORVIK_API void countgroup(int *labels, int *result, int n);
QUORVIK_API void countngroup(int *labels, int *unused, int *sizes, int n);

/* ------------------------------------------------------------------------
 * The library's own generator: x <- (27132 x + 7) mod 62748517
 * ---------------------------------------------------------------------- */

QUORVIK_API extern int randomval; /* state, 0..62748516; 0 at load */
QUORVIK_API extern int nset;      /* 1 while a normal deviate is held back */
QUORVIK_API extern double nrand;  /* the held-back normal deviate */

/* State := floor(fmod(|seed|, 62748517)); drops a held-back deviate. A NaN
 * or infinite seed sets the state 0.
 *   seed [in] */
QUORVIK_API void initrandom(float seed);

/* One generator step; the new state / 62748517, rounded to float. Kept for
 * outside callers (the annealing takes the same step inside). */
QUORVIK_API float uniformrandom(void);

/* Standard normal deviate by the polar method; one of each pair is held
 * back and returned by the next call. Kept for outside callers. */
QUORVIK_API double normalrandom(void);

/* out[i + j*n] = z * sd + mean[i + j*n] for i outer, j inner, with z from
 * normalrandom (normal_fill) or R's norm_rand (normal_fill1). normal_fill1
 * does not load or save R's generator state. Kept for outside callers.
 *   n, p [in]     dimensions; nothing is drawn when either is <= 0
 *   out  [out]    n x p result; may be mean itself
 *   sd   [in]     standard deviation
 *   mean [in]     n x p means, each read before its element of out is
 *                 written */
QUORVIK_API void normal_fill(int *n, int *p, double *out, double sd, double *mean);
QUORVIK_API void normal_fill1(int *n, int *p, double *out, double sd, double *mean);

#ifdef __cplusplus
}
#endif

#endif /* QUORVIK_H */
