// Cooling search: every pass perturbs the best projection so far with noise
// of scale T, cools T by the decay factor after the draws, and takes the
// candidate only when its index is strictly higher. Passes run while
// T > 0.001, at most 1000 of them, and none when T starts at 0.001 or less.
#include "quorvik.h"
#include "frame.h"
#include "../control/control.h"

namespace quorvik {
namespace {
constexpr double kFloor = 0.001;
constexpr int kMaxPasses = 1000;

}  // namespace

double cooling_passes(double t0, double c) {
    int passes = 0;
    double t = t0;
    do {
        t = t * c;
        ++passes;
    } while (t > kFloor && passes < kMaxPasses);
    return passes;
}

void cooling_loop(Search &s, const Tuning &tuning) {
    const double c = *tuning.decay;
    double t = *tuning.temperature;
    double &best = *s.cell[0], &value = *s.cell[1];
    if (t > kFloor) {
        // Under a control: the passes the schedule allows, for the progress.
        const double planned = Control::active() ? cooling_passes(t, c) : 1.0;
        int passes = 0;
        do {
            const double scale = t;
            t = t * c;  // cooled after the draws, before the rating
            candidate_step(s, scale, &value);
            if (value > best) {
                copy_projection(s, s.current, s.candidate);
                best = value;
            }
            ++passes;
        } while (t > kFloor && passes < kMaxPasses && !stopping(passes / planned));
    }
}

}  // namespace quorvik

extern "C" void optimize1(int *n, int *p, int *g, double *x, int *labels, int *ids,
                          int *sizes, int *method, double *decay, double *temperature,
                          int *q, double *index, double *projection, int *r,
                          double *lambda) {
    using namespace quorvik;
    run_search(Searcher::Cooling, Opening{n, p, g, x, labels, ids, sizes, method, q, r, lambda, nullptr},
               Tuning{decay, temperature, nullptr}, index, projection);
}
