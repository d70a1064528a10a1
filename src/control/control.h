// Control of a call the R layer makes through its internal entries
// (quorvik_search, quorvik_rate): a user interrupt polled at a time interval,
// progress reported to the host, and vanished denominators counted instead
// of written to R's console. The exported .C functions never open a
// control, so for their callers nothing here changes anything: no clock is
// read, no host is asked, and the line "ZERO VARIANCE" is written as always.
//
// Long work calls stopping() at points where it can end early: once per pass
// of a search, and every block of rows in the loops of a rating. The call is
// cheap (a pointer test and a countdown); every so many calls it reads the
// clock, and at the poll interval it asks the host whether the user
// interrupted, at the report interval it hands the host the share of work
// done. Asking the host draws no random number. Once it returns true the work
// ends as soon as it can and the entry reports the outcome; nothing jumps.
//
// Threads: only the thread that opened the control talks to the host; any
// other thread calling stopping() just reads the stop flag, and the counts
// are atomic.
#ifndef QUORVIK_CONTROL_H
#define QUORVIK_CONTROL_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace quorvik {

// How a controlled call ended; the status its entry writes.
enum class Outcome : int {
    Done = 0,         // ran to its end
    Interrupted = 1,  // the user interrupted (the R layer raises the interrupt)
    Stopped = 2,      // the host's progress report asked to stop
    Unwound = 3,      // the host unwound during a report; resumed after clean-up
};

// What the host provides. Installed once by the host (R_init_quorvik for R,
// the stand-in host in the C++ tests); with none installed a control only
// counts.
struct HostHooks {
    // Whether the call must end: Outcome::Interrupted when the user asked to
    // interrupt, Outcome::Stopped when the host raised an error of its own
    // (R's time limits), which it raises again once the call has returned,
    // Outcome::Done to go on. Consumes the request, never jumps.
    Outcome (*poll)();
    // Reports the share of the work done (0..1); returns the outcome to end
    // with, Outcome::Done to go on.
    Outcome (*report)(double fraction);
    // Continues an unwinding the host began during a report; does not return.
    void (*resume)();
};

void set_host_hooks(const HostHooks &hooks);

// The host's normal generator saved and set back, for a search that draws
// deviates ahead of a decision whether it would draw them at all. save
// writes the generator's state to state (at most capacity ints) and returns
// how many it wrote, or 0 when the host cannot set its generator back
// exactly; restore sets back a state save wrote, while the generator is
// loaded. Installed by the host like the hooks above; with none installed
// nothing is saved.
struct GeneratorHooks {
    int (*save)(int *state, int capacity);
    void (*restore)(const int *state, int count);
};
void set_generator_hooks(const GeneratorHooks &hooks);

// The host's generator state copied into the int buffer state by its hooks
// (how many ints, 0 without hooks), and set back from it.
int save_host_generator_state(int *state, int capacity);
void restore_host_generator_state(const int *state, int count);
// Room for any state a host saves (R's largest, the Mersenne twister's, is
// 626 ints).
constexpr int kGeneratorStateInts = 1024;

// Intervals in nanoseconds; the stand-in host shortens them in its tests.
struct Pacing {
    std::int64_t clock_ns;   // aim between two clock reads
    std::int64_t poll_ns;    // between two interrupt polls
    std::int64_t report_ns;  // between two progress reports
};
constexpr Pacing kDefaultPacing{1000000, 5000000, 500000000};
void set_pacing(const Pacing &pacing);

class Control {
public:
    Control();
    ~Control();
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    // The control of the running call; nullptr when none is open.
    static Control *active() { return active_.load(std::memory_order_relaxed); }

    void note_rating(bool vanished) {
        ratings_.fetch_add(1, std::memory_order_relaxed);
        if (vanished) vanished_.fetch_add(1, std::memory_order_relaxed);
    }
    // The share of the work done, for the next report.
    void set_fraction(double f) { fraction_ = f; }

    bool tick() {
        if (std::this_thread::get_id() != owner_ || --countdown_ > 0)
            return stop_.load(std::memory_order_relaxed);
        return slow_tick();
    }
    // tick() with the clock read at once on the owner's thread.
    bool tick_now() {
        if (std::this_thread::get_id() != owner_) return stop_.load(std::memory_order_relaxed);
        return slow_tick();
    }

    Outcome outcome() const { return outcome_; }
    long ratings() const { return ratings_.load(); }
    long vanished() const { return vanished_.load(); }
    // Writes the outcome and the counts (vanished ratings, all ratings) to
    // an entry's result arguments.
    void write(int *status, double *counts) const;

private:
    bool slow_tick();
    void end_with(Outcome o);

    static std::atomic<Control *> active_;
    Control *previous_;
    std::thread::id owner_;
    std::atomic<long> ratings_{0}, vanished_{0};
    std::atomic<bool> stop_{false};
    Outcome outcome_ = Outcome::Done;
    double fraction_ = 0.0;
    long countdown_ = 1, stride_ = 1;
    std::int64_t last_clock_, last_poll_, last_report_;
};

// Called by an entry once its control is closed and every piece of scratch
// is back: continues the host's unwinding when a report was unwound, and
// returns otherwise.
void resume_unwinding(Outcome outcome);

// Rows of a rating's loop between two calls of stopping(): a few
// microseconds of work at the least. Loops of fewer rows make no call.
constexpr int kRowsPerCheck = 4096;

// Rows between two calls when a row costs `per_row` operations: kRowsPerCheck
// for a few operations a row, fewer for wide rows, so that a stretch between
// two calls stays near a million operations (a millisecond or less).
constexpr int rows_per_check(long per_row) {
    const long budget = 1L << 20;
    return per_row * kRowsPerCheck <= budget ? kRowsPerCheck
           : per_row >= budget               ? 1
                                             : static_cast<int>(budget / per_row);
}

// True once the running controlled call must end; false, and free of any
// side effect, outside a controlled call.
inline bool stopping() {
    Control *c = Control::active();
    return c != nullptr && c->tick();
}

// stopping() for a thread that waits for others rather than works: its calls
// come at intervals of their own, so each reads the clock (and polls or
// reports when their intervals are up).
inline bool stopping_now() {
    Control *c = Control::active();
    return c != nullptr && c->tick_now();
}

// stopping() with the share of the work done so far.
inline bool stopping(double fraction) {
    Control *c = Control::active();
    if (c == nullptr) return false;
    c->set_fraction(fraction);
    return c->tick();
}

}  // namespace quorvik

#endif
