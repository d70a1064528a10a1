// The exported optimizers: optimize1 the cooling search, optimize2 the
// annealing, optimize3 the halving search (their rules in rules.h), each one
// whole search through the frame from a random start, on one thread.
#include "quorvik.h"
#include "frame.h"

extern "C" void optimize1(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                          int *method, double *decay, double *temperature, int *q, double *index,
                          double *projection, int *r, double *lambda) {
    using namespace quorvik;
    run_search(SearchKind::Cooling,
               Opening{n, p, g, x, labels, ids, sizes, method, q, r, lambda, nullptr},
               Tuning{decay, temperature, nullptr}, index, projection);
}

extern "C" void optimize2(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                          int *method, double *decay, double *temperature, int *q, double *index,
                          double *projection, double *energy, int *r, double *lambda) {
    using namespace quorvik;
    run_search(SearchKind::Annealing,
               Opening{n, p, g, x, labels, ids, sizes, method, q, r, lambda, nullptr},
               Tuning{decay, temperature, energy}, index, projection);
}

// The decay and the temperature are not read.
extern "C" void optimize3(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                          int *method, double * /*decay*/, double * /*temperature*/, int *q,
                          double *index, double *projection, int *r, double *lambda) {
    using namespace quorvik;
    run_search(SearchKind::Halving,
               Opening{n, p, g, x, labels, ids, sizes, method, q, r, lambda, nullptr},
               Tuning{nullptr, nullptr, nullptr}, index, projection);
}
