// The internal search entry for the R layer, registered in init.cpp and not
// part of the public header: one of the three searches on group codes 1..g,
// from a random start or from a given one.
#ifndef QUORVIK_SEARCH_H
#define QUORVIK_SEARCH_H

extern "C" {

// n, p, g [in] counts; x [in] n x p data; codes [in] n group codes 1..g
// (the group-id table is 1..g); sizes [in] g group sizes; method [in] method
// code; search [in] 1 cooling, 2 annealing, 3 halving; decay, temperature,
// energy [in] the tuning the search reads (the cooling search decay and
// temperature, the annealing all three, the halving search none); q [in]
// projection columns; r, lambda [in] read only by the Lr and PDA indices;
// start [in] p x q, read only when has_start is 1; has_start [in] 0: a random
// start drawn as the optimizers draw it, and then exactly the result and
// random-number use of optimize1, optimize2 or optimize3; 1: start
// orthonormalised is the start and no deviate is drawn for it; index [out];
// projection [out] p x q; threads [in] how many threads rate candidates
// (below 1 counts as 1, above 8 as 8, and data of fewer than 1000 numbers,
// n * p, are searched on one): the result, the deviates drawn
// from R's generator and the library's own, and the lines written are the
// same for every value. A search or has_start outside these values, or
// counts and codes outside the optimizers' contract, give a NaN index and
// projection with nothing drawn.
void quorvik_search(int *n, int *p, int *g, double *x, int *codes, int *sizes, int *method,
                    int *search, double *decay, double *temperature, double *energy, int *q,
                    int *r, double *lambda, double *start, int *has_start, double *index,
                    double *projection, int *threads);

// The Gini (method 4) or entropy (5) index of x (n x q) with group codes
// 1..g into value [out], the columns rated on up to threads [in] threads
// (at most 8): the value of cartgini or cartentropy on the same arguments,
// bit for bit. Counts below 1, a code outside 1..g or another method give
// NaN.
void quorvik_split_rate(int *n, int *q, int *g, double *x, int *codes, int *sizes, int *method,
                        int *threads, double *value);
}

#endif
