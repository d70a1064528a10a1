// Halving search: passes of four candidates around the current projection,
// one with the fixed step 0.2 / ln(p + 5) and three with a second step that
// starts at 1.5 / sqrt(p + 10). The best candidate of a pass that beats the
// current value becomes current. After more than 8p failures the second step
// is halved; the search ends after the pass with the eighth halving. The
// decay and the temperature are not read.
//
// A candidate fails when its value minus the current value is not above 0,
// NaN included, so a NaN rating cannot stop the failures from counting and
// the search always ends.
#include <cmath>

#include "quorvik.h"
#include "frame.h"
#include "../control/control.h"

namespace quorvik {
namespace {

// The search ends at the end of the pass with this halving. It is the count
// behind a control value that starts at 89, is halved with the second step
// and must stay above 0.6 for another pass: 89 halved seven times is
// 0.6953125, eight times 0.34765625.
constexpr int kHalvings = 8;
static_assert(89.0 / 128.0 > 0.6 && 89.0 / 256.0 <= 0.6, "eight halvings of 89 to pass 0.6");

constexpr int kSecondSteps = 3;     // candidates with the second step in every pass
constexpr int kFailuresPerP = 8;    // a halving needs more than 8p failures

}  // namespace

void halving_loop(Search &s) {
    const long failure_limit = static_cast<long>(kFailuresPerP) * s.p;
    double &current = *s.cell[0], &pass_best = *s.cell[1], &value = *s.cell[2];
    copy_projection(s, s.best, s.current);
    pass_best = current;

    double second = 1.5 / std::sqrt(static_cast<double>(s.p) + 10.0);
    int halvings = 0;
    long failures = 0;
    do {
        const double first = 0.2 / std::log(static_cast<double>(s.p) + 5.0);
        candidate_step(s, first, &value);
        if (!(value - current > 0.0)) {
            ++failures;
        } else {
            pass_best = value;
            copy_projection(s, s.best, s.candidate);
        }
        for (int m = 0; m < kSecondSteps; ++m) {
            candidate_step(s, second, &value);
            if (!(value - current > 0.0)) {
                ++failures;
            } else if (value > pass_best) {
                pass_best = value;
                copy_projection(s, s.best, s.candidate);
            }
        }
        if (failures > failure_limit) {
            ++halvings;
            second = second * 0.5;
            failures = 0;
        }
        copy_projection(s, s.current, s.best);
        current = pass_best;
        // A level ends after more than failure_limit failures.
        if (halvings < kHalvings &&
            stopping((halvings + static_cast<double>(failures) / (failure_limit + 1)) / kHalvings))
            break;
    } while (halvings < kHalvings);
}

}  // namespace quorvik

extern "C" void optimize3(int *n, int *p, int *g, double *x, int *labels, int *ids,
                          int *sizes, int *method, double * /*decay*/,
                          double * /*temperature*/, int *q, double *index,
                          double *projection, int *r, double *lambda) {
    using namespace quorvik;
    run_search(Searcher::Halving, Opening{n, p, g, x, labels, ids, sizes, method, q, r, lambda, nullptr},
               Tuning{nullptr, nullptr, nullptr}, index, projection);
}
