// What the three searches share: the guard on the arguments, the group
// coding, the work arrays, the start (random or given), the projection of the
// data, the rating by method code through the index layer and the random
// candidate's draws. The loops of the three searches are one driver
// (search_loop) that follows each search's rule of a pass (rules.h); the
// exported optimizers and the internal entry quorvik_search all run through
// run_search.
#ifndef QUORVIK_FRAME_H
#define QUORVIK_FRAME_H

#include "quorvik.h"
#include "../indices/layer.h"
#include "workers.h"

namespace quorvik {

// The three searches of optimize1, optimize2 and optimize3: the header's
// search kinds (the search argument of quorvik_search), scoped.
enum class SearchKind {
    Cooling = QUORVIK_COOLING,
    Annealing = QUORVIK_ANNEALING,
    Halving = QUORVIK_HALVING
};

// The arguments of one search as the caller passed them, by address.
struct Opening {
    const int *n, *p, *g;
    const double *x;
    const int *labels;
    const int *ids;  // the group-id table; nullptr when the labels are codes 1..g
    const int *sizes;
    const int *method;
    const int *q;
    const int *r;          // read only by the Lr index
    const double *lambda;  // read only by the PDA index
    const double *start;   // p x q start to orthonormalise; nullptr for a random one
};

// The tuning a loop reads: the cooling search decay and temperature, the
// annealing all three, the halving search none.
struct Tuning {
    const double *decay;
    const double *temperature;
    const double *energy;
};

struct Search {
    // Counts and inputs, read once after the guard.
    int n, p, g, q;
    long pq;  // p * q
    const double *x;
    const int *sizes;
    int method;
    int r;          // 0 unless the method is the Lr index
    double lambda;  // 0 unless the method is the PDA index
    // Work arrays, taken at the start of the call and returned at its end.
    int *codes;
    double *current;
    double *best;  // best of pass: the halving search only
    double *candidate;
    double *projected;
    // Value cells, one double each, 0 at the start: two for the cooling
    // search and the annealing, three for the halving search. cell[0] holds
    // the value of the current projection.
    double *cell[3];
    int cells;
    // The index layer's scratch for the method, taken once per search.
    double *scratch;
    // The entropy index's table for the internal entry's searches: c ln c
    // (fill_xlogx) with kDistinct, else the split terms (entropy_terms_size)
    // where they fit; nullptr otherwise.
    double *terms;
    // The cuts the split indices rate: every position of the sort for the
    // exported optimizers, only those between distinct values for the R
    // layer's searches and ratings.
    Cuts cuts;
};

// One whole search: guard, open, start, rating of the start into cell[0],
// the loop of `which`, results and close. Arguments outside the contract
// give a NaN index (and projection, when p and q are at least 1) with
// nothing taken and nothing drawn.
// With threads above 1 and a method that selects an index, the loop rates on
// that many threads (search_loop) with the same result, the same draws and
// the same lines written. With `tables`, the internal entry's, a search of
// the entropy index on data of a few thousand rows takes its table of split
// terms besides (the same result without a log call a rating); the exported
// optimizers take exactly the work arrays above. `cuts` is the split
// indices' rule (layer.h).
void run_search(SearchKind which, const Opening &o, const Tuning &t, double *index,
                double *projection, int threads = 1, bool tables = false, Cuts cuts = Cuts::kEvery);

// The answer to arguments outside the contract: index NaN and, where p and
// q give it a size, a projection of NaN.
void reject_search(int p, int q, double *index, double *projection);

// The loop of `which` (loops.cpp), starting with the current projection
// rated into cell[0] and leaving the value of the projection it returns
// there: one candidate at a time with threads 1, the ratings of several side
// by side on that many threads otherwise, with the same result, the same
// draws and the same lines written.
void search_loop(SearchKind which, Search &s, const Tuning &t, int threads);

// Whether the method code selects an index (1..6): any other rates nothing,
// and the value cells keep what they hold.
inline bool rates(const Search &s) { return s.method >= QUORVIK_LDA && s.method <= QUORVIK_PDA; }

// projected := x * a (a is p x q), every element summed from 0 in increasing k.
void project(const Search &s, const double *a);

// The layer's scratch for the method on n x q projected data; a method that
// selects no index needs none.
long index_scratch(int method, int n, int q, int g);

// The kernels of the projection: the plain loop, SSE2, AVX2 (where the
// processor runs it, else SSE2), AVX-512 (else AVX2), or the best the
// processor runs. All give the same bits; the choice is for the tests and the
// benchmarks.
enum class Kernel { Plain, Sse2, Avx2, Avx512, Best };

// Rows lo .. hi - 1 of out := x * a (x is n x p, a is p x q, out n x q).
void project_rows(int n, int p, int q, const double *x, const double *a, double *out, int lo,
                  int hi, Kernel kernel);

// The index the method code selects, on the projected data, written to *value
// (with the line "ZERO VARIANCE" when its denominator vanished); any other
// code leaves *value as it is.
void rate(const Search &s, double *value);

// The rating of n x q projected data y with the given scratch, by the index
// the method code selects (1..6), the split indices by the search's cuts;
// nothing is written anywhere.
Rating rating_of(const Search &s, const double *y, double *scratch);

// Doubles of index scratch one rating needs.
long index_scratch(const Search &s);

// Whether a single candidate's rating pays for sharing its rows among
// threads: on large data, and for the Lr index (whose terms are each a call
// of pow) on many projected values.
bool rows_pay(const Search &s);

// Runs part(lo, hi) on the pool for stretches of rows lo .. hi - 1 that
// together make 0 .. n - 1, one stretch a thread, each a multiple of 8 rows
// but the last.
template <class Part>
void on_rows(Workers &workers, int n, const Part &part) {
    const int parts = workers.size();
    const int rows = (n / parts + 8) / 8 * 8;
    workers.run(parts, [&](int t) {
        const long lo = static_cast<long>(t) * rows;
        if (lo >= n) return;
        part(static_cast<int>(lo), lo + rows < n ? static_cast<int>(lo + rows) : n);
    });
}

// The rating of the candidate a (p x q), projected into `projected` (n x q)
// with its rows shared out among the pool's threads, and for the Lr index
// its n q calls of pow as well (terms: 2 n q doubles; unread for the other
// indices); every sum goes in its order on this thread, so the bits are
// rating_of's on one thread.
Rating rate_on_rows(const Search &s, Workers &workers, const double *a, double *projected,
                    double *scratch, double *terms);

// to := centre + scale * norm_rand(), row by row, column index fastest:
// element i + j*p gets the (i*q + j)-th deviate.
void draw_around(const Search &s, double *to, const double *centre, double scale);

// a (p x q) orthonormalised in place by the exported orthonormal.
void orthonormalise(const Search &s, double *a);

// to := from, all p * q elements.
void copy_projection(const Search &s, double *to, const double *from);

}  // namespace quorvik

#endif
