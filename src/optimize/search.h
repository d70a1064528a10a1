// The internal search entry for the R layer, registered in init.cpp and not
// part of the public header: one of the three searches on group codes 1..g,
// from a random start or from a given one.
#ifndef QUORVIK_SEARCH_H
#define QUORVIK_SEARCH_H

namespace quorvik {

// The most threads a search or a split rating runs on: the searches take one
// candidate in a few and the ratings after a taken one are made again, so
// more lanes than this mostly rate in vain. The R layer reads it to tell a
// caller who asks for more.
constexpr int kMaxThreads = 8;

// The threads a search or a split rating runs on when asked for `threads`:
// at least 1, at most kMaxThreads, and no more than `useful` (the columns of
// a split rating; 1 for a search on data too small to hand out).
int thread_lanes(int threads, int useful);

}  // namespace quorvik

extern "C" {

// n, p, g [in] counts; x [in] n x p data; codes [in] n group codes 1..g
// (the group-id table is 1..g); sizes [in] g group sizes; method [in] method
// code; search [in] 1 cooling, 2 annealing, 3 halving; decay, temperature,
// energy [in] the tuning the search reads (the cooling search decay and
// temperature, the annealing all three, the halving search none); q [in]
// projection columns; r, lambda [in] read only by the Lr and PDA indices;
// start [in] p x q, read only when has_start is 1; has_start [in] 0: a random
// start drawn as the optimizers draw it, and then exactly the result and
// random-number use of optimize1, optimize2 or optimize3 (under controlled =
// 1 for the split indices only where no two projected values are equal:
// see below); 1: start
// orthonormalised is the start and no deviate is drawn for it; index [out];
// projection [out] p x q; status, counts, controlled: below; threads [in]
// how many threads rate candidates
// (thread_lanes(): below 1 counts as 1, above kMaxThreads as kMaxThreads,
// and data of fewer than 1000 numbers, n * p, are searched on one): the result, the deviates drawn
// from R's generator and the library's own, and the lines written are the
// same for every value. A search or has_start outside these values, or
// counts and codes outside the optimizers' contract, give a NaN index and
// projection with nothing drawn.
//
// status [out] and counts [out, 2] are written under controlled [in] = 1,
// the R layer's control (control/control.h): the search polls for a user
// interrupt and reports its progress to the host at time intervals, and
// ends early when either asks it to, with every work array returned and the
// generator state saved as at a normal end; status is then the Outcome
// (0 done, 1 interrupted, 2 stopped by the host, 3 unwound by the host, and
// not seen by R, which the search resumes after its clean-up); counts are the
// ratings whose denominator vanished, counted instead of a "ZERO VARIANCE"
// line each, and all ratings. The split indices (methods 4 and 5) then rate
// as the R layer does: only the cuts between distinct projected values, so
// that a rating depends neither on the order of the rows nor on the group
// codes (where no two projected values are equal, the exported indices'
// value). Otherwise a search not ended early gives the same result and
// random-number use either way. Under controlled = 0 status and counts are
// left as they are and the search is the optimizers' own, every position of
// the sort rated.
void quorvik_search(int *n, int *p, int *g, double *x, int *codes, int *sizes, int *method,
                    int *search, double *decay, double *temperature, double *energy, int *q, int *r,
                    double *lambda, double *start, int *has_start, double *index,
                    double *projection, int *status, double *counts, int *controlled, int *threads);

// One rating under the R layer's control: the index of the method code on
// x (n x p) with group codes 1..g, as the R layer's searches rate (the split
// indices over the cuts between distinct values), into value [out];
// status and counts [out, 2] as for quorvik_search. A vanished denominator
// gives the value 0 and a count of 1, never a line on the console. An
// interrupt ends the rating early (status 1, value NaN). Counts below 1, a
// code outside 1..g or a method outside 1..6 give NaN and status 0.
void quorvik_rate(int *n, int *p, int *g, double *x, int *codes, int *sizes, int *method, int *r,
                  double *lambda, double *value, int *status, double *counts);

// The Gini (method 4) or entropy (5) index of x (n x q) with group codes
// 1..g into value [out], the columns rated on up to threads [in] threads
// (thread_lanes(), at most one a column): quorvik_rate's value on the same arguments, bit for bit,
// for any number of threads. Under the R layer's control like quorvik_rate, with status and counts
// [out, 2] as there: the sorts and scans of every thread stop at their next check once the host
// interrupts, and this thread polls the host while it waits for the others. Counts below 1, a code
// outside 1..g or another method give NaN and leave status and counts as they are.
void quorvik_split_rate(int *n, int *q, int *g, double *x, int *codes, int *sizes, int *method,
                        int *threads, double *value, int *status, double *counts);

// The polish of a projection of a smooth index (method 1 LDA, 2 scaled LDA,
// 3 Lr with power r, 6 PDA with penalty lambda) on x (n x p) with group
// codes 1..g: projection [in/out] p x q with orthonormal columns, moved by
// small rotations towards its complement (and, for the Lr index with r other
// than 2, within its span) while the library's rating of x times it rises,
// the rating quorvik_rate gives those projected data; value [in/out] its
// rating (NaN: rated here first); budget [in] the ratings it may spend (an
// Lr gradient, in closed form, counts as two; one of forward differences,
// for the other indices, as one rating an angle; a round started may run
// past it), ratings [out] those spent. The value returned is never below
// the value given. Always under the R layer's control: status and counts as
// for quorvik_rate; a polish ended early returns the best projection met.
// Counts below 1, q above p, a method outside those four, r below 1 (Lr),
// lambda outside [0, 1) (PDA), a negative budget or a code outside 1..g
// give the value NaN with the projection as it was. threads [in]: the
// threads each rating and Lr gradient shares its rows among on large data
// (thread_lanes()), the same result for every value.
void quorvik_polish(int *n, int *p, int *g, double *x, int *codes, int *sizes, int *method, int *q,
                    int *r, double *lambda, int *budget, double *projection, double *value,
                    int *ratings, int *status, double *counts, int *threads);
}

#endif
