// The rule of one pass of each search, with its constants: the scale a pass
// draws its candidates with, whether a candidate is taken, and whether
// another pass follows. The one driver of the searches (loops.cpp) follows
// these rules whether it rates one candidate at a time or several side by
// side, and the progress of a controlled search counts its passes by them.
#ifndef QUORVIK_RULES_H
#define QUORVIK_RULES_H

#include <cmath>

namespace quorvik {

// Cooling search: every pass perturbs the best projection so far with noise
// of scale T, cools T by the decay factor after the draws, and takes the
// candidate only when its index is strictly higher. Passes run while
// T > 0.001, at most 1000 of them, and none when T starts at 0.001 or less.
class CoolingRule {
public:
    static constexpr double kFloor = 0.001;
    static constexpr int kMaxPasses = 1000;

    CoolingRule(double temperature, double decay) : t_(temperature), c_(decay) {}

    // Whether another pass is drawn.
    bool more() const { return t_ > kFloor && passes_ < kMaxPasses; }
    // The scale of the next pass's draws; T is cooled after them, before
    // the candidate is rated.
    double next() {
        const double scale = t_;
        t_ = t_ * c_;
        ++passes_;
        return scale;
    }
    static bool takes(double value, double best) { return value > best; }

    // The passes the schedule allows from t0 > 0.001 with the decay c.
    static double passes(double t0, double c) {
        CoolingRule rule(t0, c);
        do rule.next();
        while (rule.more());
        return rule.passes_;
    }

private:
    double t_, c_;
    int passes_ = 0;
};

// Annealing: every pass cools T first, perturbs the current projection with
// noise of scale T and takes the candidate when exp(d / a) beats a uniform
// deviate of the library's own generator, d being the change of index and
// a = E / ln k / 10000 with k the pass number plus one. Passes run while
// T > 0.001 or the last |d| exceeds E / 1e6, at most 500000 of them; the
// result is the projection taken last.
class AnnealingRule {
public:
    static constexpr double kFloor = 0.001;
    static constexpr int kLastPass = 500001;

    // The energy is read where the rule uses it: by every decision, and by
    // the test of another pass only once T has reached the floor.
    AnnealingRule(double temperature, double decay, const double *energy)
        : t_(temperature), c_(decay), energy_(energy) {}

    // Whether the next pass runs whatever the last change: T is above the
    // floor and the last pass is not reached.
    bool cooling() const { return t_ > kFloor && k_ != kLastPass; }
    // Whether the last change is above its threshold.
    bool unsettled() const { return std::fabs(last_change_) > *energy_ / 1000000.0; }
    // Whether the next pass runs, the last pass decided.
    bool more() const { return (t_ > kFloor || unsettled()) && k_ != kLastPass; }
    bool at_last_pass() const { return k_ == kLastPass; }

    // The next pass: k up by one and T cooled; the pass draws with the
    // cooled T (scale()) and decides with ln k (log_pass()).
    void advance() {
        k_ = k_ + 1;
        t_ = t_ * c_;
    }
    double scale() const { return t_; }
    double log_pass() const { return std::log(static_cast<double>(k_)); }

    // Whether the candidate of a pass with ln k `log_pass` and the own
    // generator's deviate u is taken, d being its value minus the current
    // value; d is the last change from now on, taken or not.
    bool takes(double d, double log_pass, float u) {
        last_change_ = d;
        double a = *energy_ / log_pass;
        a = a / 10000.0;
        return std::exp(d / a) > u;
    }

    // The passes until T, multiplied by c at the start of each, is no
    // longer above the floor, at most the last pass; at least 1.
    static double cooling_passes(double t0, double c) {
        AnnealingRule rule(t0, c, nullptr);
        while (rule.cooling()) rule.advance();
        return rule.k_ > 1 ? rule.k_ - 1 : 1;
    }
    // The share of the search done after pass number k - 1 when cooling
    // takes `cooled` passes: proportional while T cools, then creeping from
    // 0.99 towards 1 while the search waits for the index to settle.
    static double share(int k, double cooled) {
        const double passes = k - 1;
        return passes <= cooled ? 0.99 * passes / cooled : 1.0 - 0.01 * cooled / passes;
    }

private:
    double t_, c_;
    const double *energy_;
    int k_ = 1;
    double last_change_ = 100.0;
};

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
class HalvingRule {
public:
    // The search ends at the end of the pass with this halving. It is the
    // count behind a control value that starts at 89, is halved with the
    // second step and must stay above 0.6 for another pass: 89 halved seven
    // times is 0.6953125, eight times 0.34765625.
    static constexpr int kHalvings = 8;
    static constexpr int kCandidates = 4;    // a pass: one first step, three second
    static constexpr int kFailuresPerP = 8;  // a halving needs more than 8p failures

    explicit HalvingRule(int p)
        : failure_limit_(static_cast<long>(kFailuresPerP) * p),
          first_(0.2 / std::log(static_cast<double>(p) + 5.0)),
          second_(1.5 / std::sqrt(static_cast<double>(p) + 10.0)) {}

    // The scale of candidate m (0 .. 3) of a pass.
    double scale(int m) const { return m == 0 ? first_ : second_; }
    // Whether candidate m, rated `value`, becomes the best of the pass so
    // far; one that does not beat the current value fails. At the start of
    // a pass the best of the pass is the current projection, so the first
    // candidate needs no comparison with it.
    bool keeps(int m, double value, double current, double pass_best) {
        if (!(value - current > 0.0)) {
            ++failures_;
            return false;
        }
        return m == 0 || value > pass_best;
    }
    // After the candidates of a pass: a level ends after more than
    // failure_limit failures, with the second step halved.
    void end_pass() {
        if (failures_ > failure_limit_) {
            ++halvings_;
            second_ = second_ * 0.5;
            failures_ = 0;
        }
    }
    bool more() const { return halvings_ < kHalvings; }
    // The share of the search done, for the progress.
    double share() const {
        return (halvings_ + static_cast<double>(failures_) / (failure_limit_ + 1)) / kHalvings;
    }

private:
    long failure_limit_;
    double first_, second_;
    int halvings_ = 0;
    long failures_ = 0;
};
static_assert(89.0 / 128.0 > 0.6 && 89.0 / 256.0 <= 0.6, "eight halvings of 89 to pass 0.6");

}  // namespace quorvik

#endif
