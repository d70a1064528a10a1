// The index layer: the math of the six class-separation indices, for the
// exported .C shells (entry_points.cpp) and for the optimizer frame. Every
// function takes its counts by value, the group codes 1..g already made, the
// group sizes, the data and a scratch block owned by the caller, and returns
// the index value with a flag for a vanished denominator. Nothing here
// allocates or writes to the console, and nothing is checked: the
// callers meet the contract (n, p, g at least 1 where a formula needs them,
// every code within 1..g, scratch of the size the matching *_scratch
// function gives). The one global read is the control of a call the R layer
// makes (control/control.h): the long loops end early, leaving a value
// nobody reads, once such a call must end.
//
// Where the math lives: group coding and class means in groups.cpp; the LDA,
// scaled LDA and PDA indices in discriminant.cpp; the Lr index in lr.cpp;
// the Gini and entropy indices in split.cpp.
#ifndef QUORVIK_INDICES_LAYER_H
#define QUORVIK_INDICES_LAYER_H

namespace quorvik {

// ---------------------------------------------------------------- groups

// codes[i] := 1-based position of labels[i] in ids. When ids[g-1] == g the
// labels are copied as they are; otherwise every position is scanned and the
// last match wins, a missing label keeping the code already in codes (0 in
// fresh scratch). Returns whether every code lies in 1..g, found in the same
// pass; g must be at least 1.
bool code_groups(int n, int g, const int *labels, const int *ids, int *codes);

// codes := labels, which are meant as codes 1..g already; returns whether
// every one lies in 1..g.
bool copy_codes(int n, int g, const int *labels, int *codes);

// Whether every one of the n codes lies in 1..g.
bool codes_in_range(int n, int g, const int *codes);

// means (p x g, one column per group) and overall (p) from one pass over the
// observations: each value is divided first, by its table size or by n, and
// the quotients are summed in observation order. Both arrays must come in 0.
// Every code lies in 1 .. g.
void class_means(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                 double *means, double *overall);

// The sums of class_means from the quotients x / n_c (by_size) and x / n
// (by_n), n x p each, formed beforehand: the same additions in the same
// order, so the same bits. False where the call is to stop (the sums are
// then partial).
bool sum_quotients(int n, int p, int g, const int *codes, const double *by_size, const double *by_n,
                   double *means, double *overall);

// ---------------------------------------------------------------- indices

// An index value and whether its denominator fell strictly below the
// zero-variance threshold; the value is then 0.
struct Rating {
    double value;
    bool vanished;
};

// Scratch is counted in doubles; ints a function needs are packed after its
// doubles, two to a double.
constexpr long doubles_for_ints(long ints) { return (ints + 1) / 2; }

// The scratch of lda_index, lda_scaled_index and pda_index: the mean tables,
// the scatter matrix with its LU work copy, the row scales, one
// observation's deviations and the pivot array.
long determinant_scratch(int n, int p, int g);
// The scratch of lr_index: the mean tables.
long lr_scratch(int n, int p, int g);
// The scratch of gini_index and entropy_index.
long split_scratch(int n, int q, int g);

// x is n x p, column-major; n, p, g >= 1.
Rating lda_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                 double *scratch);
Rating lda_scaled_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                        double *scratch);
Rating pda_index(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                 double lambda, double *scratch);

// n and p may be 0 (the within part is then 0 and vanishes); g >= 1.
Rating lr_index(int n, int p, int g, const double *x, const int *codes, const int *sizes, int r,
                double *scratch);

// lr_index in steps, with the same bits: lr_quotients writes the quotients
// x / n_c and x / n of rows lo .. hi - 1 (n x p each, as x); lr_between_of
// adds them up as class_means does, leaves the means in scratch and returns
// the between part; lr_terms writes the within terms of rows lo .. hi - 1
// to terms (n x p, row by row: term (i, j) at i * p + j); lr_finish sums
// all n * p terms in that order and gives the rating. lr_quotients and
// lr_terms may run on rows apart at once.
void lr_quotients(int n, int p, const double *x, const int *codes, const int *sizes, int lo, int hi,
                  double *by_size, double *by_n);
double lr_between_of(int n, int p, int g, const int *codes, const int *sizes, int r,
                     const double *by_size, const double *by_n, double *scratch);
void lr_terms(int n, int p, const double *x, const int *codes, int r, const double *scratch, int lo,
              int hi, double *terms);
Rating lr_finish(int n, int p, int r, double between, const double *terms);
// Whether the within terms are the deviations themselves (r = 1), cheaper to
// form on the thread that sums them than to write out; lr_within_rating then
// sums them from x and the means lr_between_of left in scratch, as lr_index
// does, and gives the rating.
bool lr_terms_plain(int r);
Rating lr_within_rating(int n, int p, const double *x, const int *codes, int r, double between,
                        const double *scratch);

// The cuts a split index rates in a column. kEvery: after every position
// of the sort, ties included, so that a cut may fall between equal values
// and which of them lie below it follows the sorts' arrangement (the
// exported cartgini and cartentropy, and the optimizers). kDistinct: only
// the cuts between distinct values, the ones a threshold makes, so that the
// value depends neither on the order of the rows nor on the group codes
// (the R layer's rating).
enum class Cuts { kEvery = 0, kDistinct = 1 };

// n, g >= 1; q <= 0 gives best impurity 0. Never vanished.
Rating gini_index(int n, int q, int g, const double *x, const int *codes, const int *sizes,
                  double *scratch, Cuts cuts = Cuts::kEvery);
Rating entropy_index(int n, int q, int g, const double *x, const int *codes, const int *sizes,
                     double *scratch, const double *terms = nullptr, Cuts cuts = Cuts::kEvery);
// terms, where given, is a table made once for many ratings: with kEvery the
// split terms of fill_entropy_terms, with kDistinct the c ln c of fill_xlogx
// (made in the scratch otherwise).

// The entropy index's split terms (ln(c / m) (c / m) m) / n, formed as it
// forms them, for 1 <= c <= the largest of the sizes and of the groups'
// counts in codes, and 1 <= m <= n - 1, at terms[c n + m]: with the table
// entropy_index reads each term instead of forming it (no log call; the
// same bits). entropy_terms_size gives the doubles the table takes, or 0
// where it would take more than limit.
long entropy_terms_size(int n, int g, const int *codes, const int *sizes, long limit);
void fill_entropy_terms(int n, int g, const int *codes, const int *sizes, double *terms);

// xlogx[c] := c ln c for c = 0 .. n (0 at 0): the table of the entropy's
// scan of the cuts between distinct values, n + 1 doubles.
void fill_xlogx(int n, double *xlogx);

// The two steps of gini_index (entropy false) and entropy_index (true), for
// callers that rate the columns apart: the lowest impurity of column c of x
// (with split_scratch(n, 1, g) doubles of scratch), and the index value of
// the worst column's impurity. The index is the value of the first column's
// impurity, replaced by each later one strictly above it, in column order.
// With kDistinct the entropy reads xlogx (fill_xlogx) where given.
double split_column_impurity(bool entropy, int n, int g, const double *x, const int *codes,
                             const int *sizes, int c, double *scratch, Cuts cuts = Cuts::kEvery,
                             const double *xlogx = nullptr);
double split_value(bool entropy, double best, int g);

}  // namespace quorvik

#endif
