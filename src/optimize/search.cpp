// quorvik_search: the searches of optimize1, optimize2 and optimize3 through
// the same frame and loops, on group codes, with an optional start, and with
// the ratings on threads when asked for (same result, same draws); under the
// R layer's control with its rating of the split indices, the cuts between
// distinct values. quorvik_split_rate: that rating with the columns on
// threads.
#include "search.h"

#include "frame.h"
#include "../control/control.h"
#include "workers.h"
#include "quorvik.h"
#include "../contract.h"
#include "../host.h"
#include "../indices/layer.h"

namespace quorvik {

int thread_lanes(int threads, int useful) {
    int lanes = threads < 1 ? 1 : threads;
    if (lanes > kMaxThreads) lanes = kMaxThreads;
    if (lanes > useful) lanes = useful;
    return lanes < 1 ? 1 : lanes;
}

}  // namespace quorvik

namespace {

// Data of fewer than this many numbers, n * p, are rated faster than threads
// can be handed work: their searches run on one.
constexpr long kMinThreadedData = 1000;

}  // namespace

extern "C" void quorvik_search(int *n, int *p, int *g, double *x, int *codes, int *sizes,
                               int *method, int *search, double *decay, double *temperature,
                               double *energy, int *q, int *r, double *lambda, double *start,
                               int *has_start, double *index, double *projection, int *status,
                               double *counts, int *controlled, int *threads) {
    using namespace quorvik;
    const int which = *search, given = *has_start;
    const bool known =
        which == QUORVIK_COOLING || which == QUORVIK_ANNEALING || which == QUORVIK_HALVING;
    if (!known || (given != 0 && given != 1)) {
        reject_search(*p, *q, index, projection);
        return;
    }
    const Opening opening{n,     p,      g, x, codes,  nullptr,
                          sizes, method, q, r, lambda, given ? start : nullptr};
    const Tuning tuning{decay, temperature, energy};
    const int lanes =
        thread_lanes(*threads, static_cast<long>(*n) * *p < kMinThreadedData ? 1 : kMaxThreads);
    if (*controlled != 1) {
        run_search(static_cast<SearchKind>(which), opening, tuning, index, projection, lanes, true);
        return;
    }
    Outcome outcome;
    {
        Control control;
        run_search(static_cast<SearchKind>(which), opening, tuning, index, projection, lanes, true,
                   Cuts::kDistinct);
        control.write(status, counts);
        outcome = control.outcome();
    }
    resume_unwinding(outcome);
}

extern "C" void quorvik_split_rate(int *n, int *q, int *g, double *x, int *codes, int *sizes,
                                   int *method, int *threads, double *value, int *status,
                                   double *counts) {
    using namespace quorvik;
    const int rows = *n, columns = *q, groups = *g;
    const bool entropy = *method == QUORVIK_ENTROPY;
    if (rows < 1 || groups < 1 || (*method != QUORVIK_GINI && !entropy)) {
        *value = kRejected;
        return;
    }
    for (int i = 0; i < rows; ++i)
        if (codes[i] < 1 || codes[i] > groups) {
            *value = kRejected;
            return;
        }
    if (columns <= 0) {  // no column: best impurity 0
        *value = split_value(entropy, 0.0, groups);
        return;
    }
    // One scratch block a thread; thread t rates columns t, t + lanes, ...
    const int lanes = thread_lanes(*threads, columns);
    const long per_lane = split_scratch(rows, 1, groups);
    double *block = take<double>(per_lane * lanes + columns + (entropy ? rows + 1L : 0L));
    double *lowest = block + per_lane * lanes;
    // The entropy's table of c ln c, made once for every column.
    double *xlogx = entropy ? lowest + columns : nullptr;
    if (entropy) fill_xlogx(rows, xlogx);
    Outcome outcome;
    {
        // The lanes stop at their next check once the control must end; this
        // thread polls for them while it waits (Workers).
        Control control;
        {
            Workers workers(lanes);
            workers.run(lanes, [&](int t) {
                for (int c = t; c < columns && !stopping(); c += lanes)
                    lowest[c] = split_column_impurity(entropy, rows, groups, x, codes, sizes, c,
                                                      block + per_lane * t, Cuts::kDistinct, xlogx);
            });
        }
        // The helpers may have rated every column before this thread took
        // one or polled: an interrupt pending now still ends the rating.
        stopping_now();
        control.note_rating(false);
        control.write(status, counts);
        outcome = control.outcome();
    }
    if (outcome == Outcome::Done) {
        double best = 0.0;
        for (int c = 0; c < columns; ++c)
            if (c == 0 || lowest[c] > best) best = lowest[c];
        *value = split_value(entropy, best, groups);
    } else {
        *value = kRejected;
    }
    give_back(block);
    resume_unwinding(outcome);
}
