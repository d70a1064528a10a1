// Annealing: every pass cools T first, perturbs the current projection with
// noise of scale T and takes the candidate when exp(d / a) beats a uniform
// deviate of the library's own generator, d being the change of index and
// a = E / ln k / 10000 with k the pass number plus one. Passes run while
// T > 0.001 or the last |d| exceeds E / 1e6, at most 500000 of them; the
// result is the projection taken last.
#include <cmath>

#include "quorvik.h"
#include "frame.h"
#include "../control/control.h"
#include "../random/generator.h"

namespace quorvik {
namespace {
constexpr double kFloor = 0.001;
constexpr int kLastPass = 500001;

}  // namespace

// The passes until T, multiplied by c at the start of each, is no longer
// above the floor, at most the last pass; at least 1.
double annealing_cooling_passes(double t0, double c) {
    int k = 1;
    double t = t0;
    while (t > kFloor && k != kLastPass) {
        t = t * c;
        ++k;
    }
    return k > 1 ? k - 1 : 1;
}

// The share of the search done after pass number k - 1 when cooling takes
// `cooled` passes: proportional while T cools, then creeping from 0.99
// towards 1 while the search waits for the index to settle.
double annealing_share(int k, double cooled) {
    const double passes = k - 1;
    return passes <= cooled ? 0.99 * passes / cooled : 1.0 - 0.01 * cooled / passes;
}

void annealing_loop(Search &s, const Tuning &tuning) {
    const double c = *tuning.decay;
    double t = *tuning.temperature;
    const double *energy = tuning.energy;
    double &current = *s.cell[0], &value = *s.cell[1];
    int k = 1;
    double last_change = 100.0;
    const double cooled = Control::active() ? annealing_cooling_passes(t, c) : 1.0;
    // The energy is read for the test only once T has reached the floor.
    while ((t > kFloor || std::fabs(last_change) > *energy / 1000000.0) && k != kLastPass) {
        k = k + 1;
        const double l = std::log(static_cast<double>(k));
        t = t * c;
        candidate_step(s, t, &value);
        const float u = uniform_deviate();
        const double d = value - current;
        last_change = d;
        double a = *energy / l;
        a = a / 10000.0;
        if (std::exp(d / a) > u) {
            copy_projection(s, s.current, s.candidate);
            current = value;
        }
        if (stopping(annealing_share(k, cooled))) break;
    }
}

}  // namespace quorvik

extern "C" void optimize2(int *n, int *p, int *g, double *x, int *labels, int *ids,
                          int *sizes, int *method, double *decay, double *temperature,
                          int *q, double *index, double *projection, double *energy,
                          int *r, double *lambda) {
    using namespace quorvik;
    run_search(Searcher::Annealing, Opening{n, p, g, x, labels, ids, sizes, method, q, r, lambda, nullptr},
               Tuning{decay, temperature, energy}, index, projection);
}
