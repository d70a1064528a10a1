// quorvik_search: the searches of optimize1, optimize2 and optimize3 through
// the same frame and loops, on group codes, with an optional start.
#include "search.h"

#include "frame.h"

extern "C" void quorvik_search(int *n, int *p, int *g, double *x, int *codes, int *sizes,
                               int *method, int *search, double *decay, double *temperature,
                               double *energy, int *q, int *r, double *lambda, double *start,
                               int *has_start, double *index, double *projection) {
    using namespace quorvik;
    const int which = *search, given = *has_start;
    const bool known = which == QUORVIK_COOLING || which == QUORVIK_ANNEALING ||
                       which == QUORVIK_HALVING;
    if (!known || (given != 0 && given != 1)) {
        reject_search(*p, *q, index, projection);
        return;
    }
    run_search(static_cast<Searcher>(which),
               Opening{n, p, g, x, codes, nullptr, sizes, method, q, r, lambda,
                       given ? start : nullptr},
               Tuning{decay, temperature, energy}, index, projection);
}
