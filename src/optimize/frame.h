// What the three searches share: the arguments, the work arrays, the random
// start, the projection of the data, the rating by method code and the
// random candidate step. Each search adds only its loop.
#ifndef QUORVIK_FRAME_H
#define QUORVIK_FRAME_H

namespace quorvik {

struct Search {
    // The caller's arguments, read once (counts) or handed on (pointers).
    int n, p, g, q;
    int *pn, *pp, *pg, *pq;
    const double *x;
    int *labels, *ids, *sizes;
    const int *method;
    int *r;
    double *lambda;
    // Work arrays, taken at the start of the call and returned at its end.
    int *codes;
    double *current;
    double *best;  // best of pass: the two-scale search only
    double *candidate;
    double *projected;
    // Value cells, one double each, 0 at the start: two for the cooling
    // search and the annealing, three for the two-scale search.
    double *cell[3];
    int cells;
    // False when the arguments break the contract: no work array is held and
    // nothing was drawn.
    bool ok;
};

// Steps before the loop: group coding, the work arrays (with a best-of-pass
// projection and a third value cell when with_best), GetRNGstate, the random
// start orthonormalised. Counts below 1, q above p or a label the coding
// cannot place leave ok false, with nothing taken and nothing drawn.
Search open_search(int *n, int *p, int *g, double *x, int *labels, int *ids,
                   int *sizes, int *method, int *q, int *r, double *lambda,
                   bool with_best);

// projected := x * a (a is p x q), every element summed from 0 in increasing k.
void project(const Search &s, const double *a);

// The index the method code selects, on the projected data, written to *value;
// any other code leaves *value as it is.
void rate(const Search &s, double *value);

// Projects and rates the current projection.
void rate_current(const Search &s, double *value);

// candidate := current + scale * norm_rand(), row by row, orthonormalised,
// projected and rated into *value.
void candidate_step(const Search &s, double scale, double *value);

// to := from, all p * q elements.
void copy_projection(const Search &s, double *to, const double *from);

// Writes the current projection and value, calls PutRNGstate and returns the
// work arrays.
void close_search(Search &s, double value, double *index, double *projection);

// The answer to arguments outside the contract: index NaN and, where the
// counts give it a size, a projection of NaN.
void reject_search(const Search &s, double *index, double *projection);

}  // namespace quorvik

#endif
