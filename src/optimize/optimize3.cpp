// Two-scale search: passes of four candidates around the current projection,
// one with the fixed step 0.2 / ln(p + 5) and three with a second step that
// starts at 1.5 / sqrt(p + 10). The best candidate of a pass that beats the
// current value becomes current. After more than 8p failures the second step
// and a control value starting at 89 are halved; the search ends after the
// pass with the eighth halving. Cooling and temperature are not read.
//
// A candidate fails when its value minus the current value is not above 0,
// NaN included, so a NaN rating cannot stop the failures from counting and
// the search always ends.
#include <cmath>

#include "quorvik.h"
#include "frame.h"

namespace {
constexpr double kControlStart = 89.0;
constexpr double kControlEnd = 0.6;
constexpr int kSecondSteps = 3;
}  // namespace

extern "C" void optimize3(int *n, int *p, int *g, double *x, int *labels, int *ids,
                          int *sizes, int *method, double * /*cooling*/,
                          double * /*temperature*/, int *q, double *index,
                          double *projection, int *r, double *lambda) {
    using namespace quorvik;
    Search s = open_search(n, p, g, x, labels, ids, sizes, method, q, r, lambda, true);
    if (!s.ok) {
        reject_search(s, index, projection);
        return;
    }
    const int failure_limit = 8 * s.p;

    double &current = *s.cell[0], &pass_best = *s.cell[1], &value = *s.cell[2];
    rate_current(s, &current);
    copy_projection(s, s.best, s.current);
    pass_best = current;

    double second = 1.5 / std::sqrt(static_cast<double>(s.p + 10));
    double control = kControlStart;
    int failures = 0;
    do {
        const double first = 0.2 / std::log(static_cast<double>(s.p + 5));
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
            control = control * 0.5;
            second = second * 0.5;
            failures = 0;
        }
        copy_projection(s, s.current, s.best);
        current = pass_best;
    } while (control > kControlEnd);
    close_search(s, current, index, projection);
}
