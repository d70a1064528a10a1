// quorvik_search: the searches of optimize1, optimize2 and optimize3 through
// the same frame and loops, on group codes, with an optional start, and with
// the ratings on threads when asked for (same result, same draws).
#include "search.h"

#include "frame.h"

namespace {

// Threads for one search: at least 1 and at most kMaxThreads, since the
// searches take one candidate in a few and the ratings after a taken one are
// made again: more lanes than that mostly rate in vain. Data of fewer than
// kMinThreadedData numbers are rated faster than threads can be handed work.
constexpr int kMaxThreads = 8;
constexpr long kMinThreadedData = 1000;
int search_threads(int threads, int n, int p) {
    if (static_cast<long>(n) * p < kMinThreadedData) return 1;
    return threads < 1 ? 1 : threads > kMaxThreads ? kMaxThreads : threads;
}

}  // namespace

extern "C" void quorvik_search(int *n, int *p, int *g, double *x, int *codes, int *sizes,
                               int *method, int *search, double *decay, double *temperature,
                               double *energy, int *q, int *r, double *lambda, double *start,
                               int *has_start, double *index, double *projection,
                               int *threads) {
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
               Tuning{decay, temperature, energy}, index, projection, search_threads(*threads, *n, *p));
}
