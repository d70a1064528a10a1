// The one driver of the three searches, for the exported optimizers and the
// internal entry alike: the rule of a pass comes from rules.h, and a search
// rates one candidate at a time on one lane or several side by side.
//
// A candidate is the current projection plus scaled deviates, and the
// deviates do not depend on the current projection. So the deviates of the
// next few passes are drawn on this thread in the order the plain loop draws
// them, each pass's candidate is built, orthonormalised, projected and rated
// on a lane of its own, side by side, and the decisions are then taken in
// pass order. The searches take few of their candidates: at the first one
// taken, the ratings after it are dropped, and those passes are built again
// around the new current projection from the deviates already drawn, which
// are the ones the plain loop draws next. Nothing is drawn for a pass the
// plain loop might not run: the cooling search's passes follow from its
// schedule alone, the annealing's while the temperature is above its floor,
// and the halving search's four candidates of a pass are all drawn around
// the current projection and rated together. Below the annealing's floor the
// last change decides whether another pass runs: there the passes are drawn
// ahead from a saved state of both generators, which are set back at the
// first pass the plain loop would not have drawn (where the host cannot set
// its generator back, they go one at a time). The line "ZERO VARIANCE"
// is written here, for each rating the plain loop makes, in its order. So the
// result, the deviates drawn from both generators and the lines written are
// those of the plain loop whatever the number of threads.
//
// One lane is the plain loop itself: a pass is drawn only once every earlier
// one is decided, so its deviates go straight into the search's candidate
// around the current projection, which is orthonormalised, projected and
// rated in the search's own arrays, as the exported optimizers take them.
//
// A single candidate on large data (a pass below the annealing's floor) has
// the rows of its projection shared out among the threads instead.
//
// The lanes only touch memory taken here before the threads start; every
// host call (the generators, the allocator, the console) is made on this
// thread.
#include <cmath>

#include "frame.h"
#include "rules.h"
#include "workers.h"
#include "../control/control.h"
#include "quorvik.h"
#include "../host.h"
#include "../indices/layer.h"
#include "../indices/zero_variance.h"
#include "../numeric/orthonormal.h"
#include "../random/generator.h"

namespace quorvik {
namespace {

// From this many numbers of data on, a single candidate's projection is
// shared out by rows among the threads; for the Lr index, whose terms are
// each a call of pow, from this many terms on as well.
constexpr long kRowsOnThreads = 100000;
constexpr long kLrTermsOnThreads = 1000;

}  // namespace

bool rows_pay(const Search &s) {
    return static_cast<long>(s.n) * s.p >= kRowsOnThreads ||
           (s.method == QUORVIK_LR && static_cast<long>(s.n) * s.q >= kLrTermsOnThreads);
}

Rating rate_on_rows(const Search &s, Workers &workers, const double *a, double *projected,
                    double *scratch, double *terms) {
    if (s.method != QUORVIK_LR) {
        on_rows(workers, s.n, [&](int lo, int hi) {
            project_rows(s.n, s.p, s.q, s.x, a, projected, lo, hi, Kernel::Best);
        });
        return rating_of(s, projected, scratch);
    }
    // For the Lr index the quotients of its means, its n q calls of pow are
    // shared out by rows as well; the sums go in their order on this thread.
    // Deviations that are their own terms (r = 1) are summed as they are
    // formed, which costs this thread no more than summing them written out.
    double *by_size = terms, *by_n = terms + static_cast<long>(s.n) * s.q;
    on_rows(workers, s.n, [&](int lo, int hi) {
        project_rows(s.n, s.p, s.q, s.x, a, projected, lo, hi, Kernel::Best);
        lr_quotients(s.n, s.q, projected, s.codes, s.sizes, lo, hi, by_size, by_n);
    });
    const double between =
        lr_between_of(s.n, s.q, s.g, s.codes, s.sizes, s.r, by_size, by_n, scratch);
    if (lr_terms_plain(s.r))
        return lr_within_rating(s.n, s.q, projected, s.codes, s.r, between, scratch);
    on_rows(workers, s.n, [&](int lo, int hi) {
        lr_terms(s.n, s.q, projected, s.codes, s.r, scratch, lo, hi, terms);
    });
    return lr_finish(s.n, s.q, s.r, between, terms);
}

namespace {

// One candidate's deviates, tuning and work memory. The one lane of a
// search rated one candidate at a time has no deviates and no coefficients
// of its own: it draws into the search's candidate and orthonormalises it
// as the exported orthonormal does, with scratch from the host.
struct Lane {
    double *deviates;   // p x q, in the layout of the projection
    double *candidate;  // p x q
    double *projected;  // n x q
    double *scratch;    // the index's
    float *coef;        // q, for Gram-Schmidt
    double scale;
    double log_pass;  // annealing: ln k of the pass
    float uniform;    // annealing: the own generator's deviate of the pass
    Rating rating;
};

class Lanes {
public:
    // The doubles a lane takes: its deviates, scratch and coefficients, its
    // candidate and its projected data.
    static long doubles_per_lane(const Search &s) {
        return per_lane(s) + s.pq + static_cast<long>(s.n) * s.q;
    }

    Lanes(const Search &s, int count) : count_(count) {
        if (count == 1) {  // the search's own arrays
            single_ = Lane{nullptr, s.candidate, s.projected, s.scratch,         nullptr,
                           0.0,     0.0,         0.0f,        Rating{0.0, false}};
            lanes_ = &single_;
            return;
        }
        const long nq = static_cast<long>(s.n) * s.q, scratch = index_scratch(s);
        per_lane_ = per_lane(s);
        // For one Lr candidate rated on all threads: its n x q quotients
        // x / n_c and x / n, the first of which then take its terms.
        const long terms = s.method == QUORVIK_LR ? 2 * nq : 0;
        // The lanes' candidates side by side as one p x (count q) matrix,
        // and their projected data as one n x (count q) matrix, so that
        // the candidates of a batch are projected in one pass over the data.
        block_ = take<double>((per_lane_ + s.pq + nq) * count + terms);
        candidates_ = block_ + per_lane_ * count;
        projected_ = candidates_ + s.pq * count;
        terms_ = terms > 0 ? projected_ + nq * count : nullptr;
        lanes_ = take<Lane>(count);
        for (int i = 0; i < count; ++i) {
            double *b = block_ + per_lane_ * i;
            Lane &l = lanes_[i];
            l.deviates = b;
            l.scratch = b + s.pq;
            l.coef = reinterpret_cast<float *>(l.scratch + scratch);
            l.candidate = candidates_ + s.pq * i;
            l.projected = projected_ + nq * i;
        }
    }
    ~Lanes() {
        if (lanes_ == &single_) return;
        give_back(lanes_);
        give_back(block_);
    }
    Lanes(const Lanes &) = delete;
    Lanes &operator=(const Lanes &) = delete;

    int count() const { return count_; }
    Lane &operator[](long pass) { return lanes_[pass % count_]; }
    double *terms() const { return terms_; }
    // The candidates of lanes first .. first + m - 1 (no wrap) and their
    // projected data, as p x (m q) and n x (m q) matrices.
    double *candidates(int first, const Search &s) const { return candidates_ + s.pq * first; }
    double *projected(int first, const Search &s) const {
        return projected_ + static_cast<long>(s.n) * s.q * first;
    }

private:
    static long per_lane(const Search &s) {
        const long floats = (s.q + 1) / 2;  // q floats in doubles
        return s.pq + index_scratch(s) + floats;
    }

    int count_;
    long per_lane_ = 0;
    double *block_ = nullptr;
    double *candidates_ = nullptr;
    double *projected_ = nullptr;
    double *terms_ = nullptr;
    Lane *lanes_ = nullptr;
    Lane single_{};
};

// Deviates for one candidate, row by row, column index fastest, as the plain
// candidate step draws them; the one lane adds them to the current
// projection as they come.
void draw(const Search &s, Lane &lane, double scale) {
    lane.scale = scale;
    if (!lane.deviates) {
        draw_around(s, lane.candidate, s.current, scale);
        return;
    }
    for (int i = 0; i < s.p; ++i)
        for (int j = 0; j < s.q; ++j) lane.deviates[i + static_cast<long>(j) * s.p] = norm_rand();
}

// The candidate of a lane: current + scale * deviates, element by element as
// the plain step forms it, orthonormalised.
void build_lane(const Search &s, Lane &lane) {
    if (!lane.deviates) {
        orthonormalise(s, lane.candidate);
        return;
    }
    const double *centre = s.current;
    for (long e = 0; e < s.pq; ++e) lane.candidate[e] = centre[e] + lane.scale * lane.deviates[e];
    orthonormal_columns(lane.candidate, s.p, s.q, lane.coef);
}

// The candidate step on a lane: built, projected and rated by the index the
// method selects (none: the lane is only built). The one lane projects as
// the frame does, with the checks of a controlled call between stretches of
// rows.
void rate_lane(const Search &s, Lane &lane) {
    build_lane(s, lane);
    if (!rates(s)) return;
    if (lane.deviates)
        project_rows(s.n, s.p, s.q, s.x, lane.candidate, lane.projected, 0, s.n, Kernel::Best);
    else
        project(s, lane.candidate);
    lane.rating = rating_of(s, lane.projected, lane.scratch);
}

// The rating of a decided pass into the value cell, with its line where the
// denominator vanished; a method that selects no index leaves the cell.
void write_lane(const Search &s, const Lane &lane, double *value) {
    if (rates(s)) write_rating(lane.rating, value);
}

// From this many numbers of data on, the candidates of a batch are projected
// together, their rows shared out among the threads, in stretches of this
// many rows (a few hundred kilobytes of data, which stay in cache while
// every column of the stretch is summed).
constexpr long kJointProjection = 100000;
constexpr int kJointRows = 256;

// The batch's candidates projected in one pass over the data: the lanes of
// passes from .. to - 1 are consecutive lanes, or every lane when they wrap
// around. Every element is still one sum over k from 0 upwards, so the bits
// are those of projecting each candidate alone.
void project_jointly(const Search &s, Workers &workers, Lanes &lanes, long from, long to) {
    int first = static_cast<int>(from % lanes.count());
    int m = static_cast<int>(to - from);
    if (first + m > lanes.count()) {
        first = 0;
        m = lanes.count();
    }
    const int columns = m * s.q;
    const double *a = lanes.candidates(first, s);
    double *out = lanes.projected(first, s);
    const int stretches = (s.n + kJointRows - 1) / kJointRows;
    const int parts = workers.size();
    const int per_part = (stretches + parts - 1) / parts;
    workers.run(parts, [&](int t) {
        for (int k = t * per_part; k < (t + 1) * per_part && k < stretches; ++k) {
            const int lo = k * kJointRows;
            const int hi = s.n - lo < kJointRows ? s.n : lo + kJointRows;
            project_rows(s.n, s.p, columns, s.x, a, out, lo, hi, Kernel::Best);
        }
    });
}

// Rates passes from .. to - 1 side by side. A single pass on large data (the
// annealing below its temperature floor) has its projection's rows shared
// out instead; every element is still summed by one thread in increasing k,
// so the bits are those of one thread.
void rate_passes(const Search &s, Workers &workers, Lanes &lanes, long from, long to) {
    if (to - from == 1 && workers.size() > 1 && rows_pay(s)) {
        Lane &lane = lanes[from];
        build_lane(s, lane);
        lane.rating =
            rate_on_rows(s, workers, lane.candidate, lane.projected, lane.scratch, lanes.terms());
        return;
    }
    if (to - from > 1 && workers.size() > 1 && static_cast<long>(s.n) * s.p >= kJointProjection) {
        for (long pass = from; pass < to; ++pass) build_lane(s, lanes[pass]);
        project_jointly(s, workers, lanes, from, to);
        workers.run(static_cast<int>(to - from), [&](int i) {
            Lane &lane = lanes[from + i];
            lane.rating = rating_of(s, lane.projected, lane.scratch);
        });
        return;
    }
    workers.run(static_cast<int>(to - from), [&](int i) { rate_lane(s, lanes[from + i]); });
}

void cooling(Search &s, const Tuning &tuning, Workers &workers, Lanes &lanes) {
    const double t0 = *tuning.temperature, c = *tuning.decay;
    CoolingRule rule(t0, c);
    double &best = *s.cell[0], &value = *s.cell[1];
    if (!rule.more()) return;
    // Under a control: the passes the schedule allows, for the progress.
    const double planned = Control::active() ? CoolingRule::passes(t0, c) : 1.0;
    long decided = 0, drawn = 0;
    bool more = true;  // whether pass `drawn` runs
    while (decided < drawn || more) {
        while (more && drawn - decided < lanes.count()) {
            draw(s, lanes[drawn], rule.next());  // cooled after the draws
            ++drawn;
            more = rule.more();
        }
        rate_passes(s, workers, lanes, decided, drawn);
        while (decided < drawn) {
            Lane &lane = lanes[decided++];
            write_lane(s, lane, &value);
            if (CoolingRule::takes(value, best)) {
                copy_projection(s, s.current, lane.candidate);
                best = value;
                break;  // the later passes are built again around it
            }
        }
        if ((decided < drawn || more) && stopping(decided / planned)) return;
    }
}

// Below its temperature floor the annealing runs another pass only while the
// last change is above its threshold, which is known once the pass before is
// decided. Where the host can set its generator back, the passes of a round
// are drawn ahead all the same, from a saved state of both generators: each
// but the first is a guess, and at the first guess the plain loop would not
// have drawn, both generators are set back to the state it would have left
// (the saved one, with the round's passes before the guess drawn again).
class Guesses {
public:
    explicit Guesses(long capacity)
        : state_(capacity > 0 ? take<int>(capacity) : nullptr), capacity_(capacity) {}
    ~Guesses() {
        if (state_) give_back(state_);
    }
    Guesses(const Guesses &) = delete;
    Guesses &operator=(const Guesses &) = delete;

    // Saves both generators before the round's first pass; false when the
    // host cannot set its generator back, and passes then go one at a time.
    bool open(long first) {
        if (capacity_ == 0) return false;
        count_ = save_host_generator_state(state_, static_cast<int>(capacity_));
        if (count_ == 0) {
            capacity_ = 0;  // the host will not tell another time either
            return false;
        }
        own_ = randomval;
        first_ = first;
        return true;
    }
    // Sets both generators to the state after the round's passes before
    // `pass`, which the plain loop does not draw.
    void undo_from(const Search &s, Lanes &lanes, long pass) {
        restore_host_generator_state(state_, count_);
        randomval = own_;
        for (long i = first_; i < pass; ++i) {
            Lane &lane = lanes[i];
            draw(s, lane, lane.scale);
            lane.uniform = uniform_deviate();
        }
    }

private:
    int *state_;
    long capacity_;
    int count_ = 0;
    int own_ = 0;
    long first_ = 0;
};

void annealing(Search &s, const Tuning &tuning, Workers &workers, Lanes &lanes, Guesses &guesses) {
    const double t0 = *tuning.temperature, c = *tuning.decay;
    AnnealingRule rule(t0, c, tuning.energy);
    double &current = *s.cell[0], &value = *s.cell[1];
    const double cooled = Control::active() ? AnnealingRule::cooling_passes(t0, c) : 1.0;
    long guessed_from = -1;  // the round's first guess while any is undecided
    long decided = 0, drawn = 0;
    // The next pass's draws, as the plain loop makes them: T cooled, the
    // host's deviates, the own generator's uniform.
    const auto draw_pass = [&] {
        rule.advance();
        Lane &lane = lanes[drawn];
        lane.log_pass = rule.log_pass();
        draw(s, lane, rule.scale());
        lane.uniform = uniform_deviate();
        ++drawn;
    };
    for (;;) {
        // Passes whose test holds whatever the last change: the temperature
        // is still above the floor. Once it is not, a round of passes starts
        // only when every earlier one is decided and the test, on the last
        // change, holds; its later passes are guesses.
        while (drawn - decided < lanes.count()) {
            const bool certain = rule.cooling();
            if (!certain) {
                if (decided < drawn) break;
                if (!rule.more()) return;
                if (guesses.open(drawn)) {  // never with a single lane
                    guessed_from = drawn + 1;
                    while (drawn - decided < lanes.count() && !rule.at_last_pass()) draw_pass();
                    break;
                }
            }
            draw_pass();
            if (!certain) break;
        }
        rate_passes(s, workers, lanes, decided, drawn);
        while (decided < drawn) {
            // A guess was drawn below the floor and before the last pass:
            // the plain loop draws it when the last change is large enough.
            if (guessed_from >= 0 && decided >= guessed_from && !rule.unsettled()) {
                guesses.undo_from(s, lanes, decided);
                return;
            }
            Lane &lane = lanes[decided++];
            write_lane(s, lane, &value);
            if (rule.takes(value - current, lane.log_pass, lane.uniform)) {
                copy_projection(s, s.current, lane.candidate);
                current = value;
                break;  // the later passes are built again around it
            }
        }
        if (decided == drawn) guessed_from = -1;
        if (stopping(AnnealingRule::share(static_cast<int>(decided) + 1, cooled))) {
            if (guessed_from >= 0) guesses.undo_from(s, lanes, decided);
            return;
        }
    }
}

// The four candidates of a pass are all drawn around the current projection,
// so they go in batches of as many as there are lanes and are decided in
// their order.
void halving(Search &s, Workers &workers, Lanes &lanes) {
    HalvingRule rule(s.p);
    double &current = *s.cell[0], &pass_best = *s.cell[1], &value = *s.cell[2];
    copy_projection(s, s.best, s.current);
    pass_best = current;
    const int batch = lanes.count();
    do {
        for (int from = 0; from < HalvingRule::kCandidates; from += batch) {
            const int to = from + batch;
            for (int m = from; m < to; ++m) draw(s, lanes[m], rule.scale(m));
            rate_passes(s, workers, lanes, from, to);
            for (int m = from; m < to; ++m) {
                Lane &lane = lanes[m];
                write_lane(s, lane, &value);
                if (rule.keeps(m, value, current, pass_best)) {
                    pass_best = value;
                    copy_projection(s, s.best, lane.candidate);
                }
            }
        }
        rule.end_pass();
        copy_projection(s, s.current, s.best);
        current = pass_best;
        if (rule.more() && stopping(rule.share())) return;
    } while (rule.more());
}

// On large data the lanes after the first may take together about as much
// memory as the data matrix, and at least kLaneMemoryFloor doubles: more
// threads than that fit are not used. (A split index's lane holds about
// 60 bytes a row, so on 200000 x 20 data three lanes fit, and seven on
// 20000 x 50.)
constexpr long kLaneMemoryFloor = 1L << 20;  // 8 MB

int threads_in_memory(const Search &s, int threads) {
    const long data = static_cast<long>(s.n) * s.p;
    const long budget = data > kLaneMemoryFloor ? data : kLaneMemoryFloor;
    const long fit = 1 + budget / Lanes::doubles_per_lane(s);
    return threads < fit ? threads : static_cast<int>(fit);
}

}  // namespace

void search_loop(SearchKind which, Search &s, const Tuning &t, int requested) {
    // A method that selects no index rates nothing: nothing to share out.
    const int threads = requested > 1 && rates(s) ? threads_in_memory(s, requested) : 1;
    // The halving search rates the four candidates of a pass side by side
    // whenever it has threads; the others as many passes as threads.
    const int lanes =
        which == SearchKind::Halving ? (threads > 1 ? HalvingRule::kCandidates : 1) : threads;
    Lanes memory(s, lanes);  // taken before any thread starts
    Guesses guesses(which == SearchKind::Annealing && lanes > 1 ? kGeneratorStateInts : 0);
    Workers workers(threads);
    switch (which) {
        case SearchKind::Cooling: cooling(s, t, workers, memory); break;
        case SearchKind::Annealing: annealing(s, t, workers, memory, guesses); break;
        case SearchKind::Halving: halving(s, workers, memory); break;
    }
}

}  // namespace quorvik
