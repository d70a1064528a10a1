// quorvik_search: the searches of optimize1, optimize2 and optimize3 through
// the same frame and loops, on group codes, with an optional start.
#include "search.h"

#include "frame.h"
#include "../control/control.h"

extern "C" void quorvik_search(int *n, int *p, int *g, double *x, int *codes, int *sizes,
                               int *method, int *search, double *decay, double *temperature,
                               double *energy, int *q, int *r, double *lambda, double *start,
                               int *has_start, double *index, double *projection, int *status,
                               double *counts, int *controlled) {
    using namespace quorvik;
    const int which = *search, given = *has_start;
    const bool known = which == QUORVIK_COOLING || which == QUORVIK_ANNEALING ||
                       which == QUORVIK_HALVING;
    if (!known || (given != 0 && given != 1)) {
        reject_search(*p, *q, index, projection);
        return;
    }
    const Opening opening{n, p, g, x, codes, nullptr, sizes, method, q, r, lambda,
                          given ? start : nullptr};
    const Tuning tuning{decay, temperature, energy};
    if (*controlled != 1) {
        run_search(static_cast<Searcher>(which), opening, tuning, index, projection);
        return;
    }
    Outcome outcome;
    {
        Control control;
        run_search(static_cast<Searcher>(which), opening, tuning, index, projection);
        control.write(status, counts);
        outcome = control.outcome();
    }
    resume_unwinding(outcome);
}
