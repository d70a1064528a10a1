// The pacing of a controlled call: a countdown between clock reads whose
// length adapts so that the clock is read about once per clock interval,
// whatever a tick costs; at the poll interval the host is asked for a user
// interrupt, at the report interval it is given the share of work done.
#include "control.h"

#include <chrono>

namespace quorvik {
namespace {

HostHooks hooks{nullptr, nullptr, nullptr};
GeneratorHooks generator_hooks{nullptr, nullptr};
Pacing pacing = kDefaultPacing;
constexpr long kMaxStride = 1L << 20;

std::int64_t clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::atomic<Control *> Control::active_{nullptr};

void set_host_hooks(const HostHooks &h) { hooks = h; }
void set_generator_hooks(const GeneratorHooks &h) { generator_hooks = h; }

int save_host_generator_state(int *state, int capacity) {
    return generator_hooks.save && generator_hooks.restore ? generator_hooks.save(state, capacity)
                                                           : 0;
}

void restore_host_generator_state(const int *state, int count) {
    if (generator_hooks.restore && count > 0) generator_hooks.restore(state, count);
}
void set_pacing(const Pacing &p) { pacing = p; }

Control::Control() : previous_(active_.exchange(this)), owner_(std::this_thread::get_id()) {
    last_clock_ = last_poll_ = last_report_ = clock_ns();
}

Control::~Control() { active_.store(previous_); }

void Control::end_with(Outcome o) {
    if (outcome_ == Outcome::Done) outcome_ = o;
    stop_.store(true, std::memory_order_relaxed);
}

bool Control::slow_tick() {
    const std::int64_t now = clock_ns();
    const std::int64_t since = now - last_clock_;
    if (since < pacing.clock_ns / 2 && stride_ < kMaxStride)
        stride_ *= 2;
    else if (since > 2 * pacing.clock_ns && stride_ > 1)
        stride_ /= 2;
    countdown_ = stride_;
    last_clock_ = now;
    if (stop_.load(std::memory_order_relaxed)) return true;

    if (hooks.poll && now - last_poll_ >= pacing.poll_ns) {
        last_poll_ = now;
        const Outcome o = hooks.poll();
        if (o != Outcome::Done) {
            end_with(o);
            return true;
        }
    }
    if (hooks.report && now - last_report_ >= pacing.report_ns) {
        const double f = fraction_ < 0.0 ? 0.0 : fraction_ > 1.0 ? 1.0 : fraction_;
        // The host runs code of its own during the report; a call of the
        // library from there is not part of this call.
        active_.store(previous_);
        const Outcome o = hooks.report(f);
        active_.store(this);
        // The next report is an interval after this one ended, however long
        // the host took.
        last_report_ = last_clock_ = clock_ns();
        if (o != Outcome::Done) {
            end_with(o);
            return true;
        }
    }
    return false;
}

void Control::write(int *status, double *counts) const {
    *status = static_cast<int>(outcome_);
    counts[0] = static_cast<double>(vanished());
    counts[1] = static_cast<double>(ratings());
}

void resume_unwinding(Outcome outcome) {
    if (outcome == Outcome::Unwound && hooks.resume) hooks.resume();
}

}  // namespace quorvik
