// The pool: helpers wait for a new generation by spinning for a while (a
// search hands out a batch every few tens of microseconds, and a helper that
// fell asleep takes longer than that to wake), then on a condition variable.
// The batch is published without a lock; the lock and the wake are only for
// helpers that sleep. Every batch is taken job by job from one counter, so a
// helper that starts late simply finds less to do, and which thread runs a
// job never changes what the job computes.
//
// The waiting policy keeps a spinning thread from taking a core that work
// needs. A helper spins only while the gap between two batches, measured by
// the caller, is short enough for a spin to bridge it (twice the mean gap at
// most kSpinFor), and then for the mean batch and twice the mean gap, at
// most kSpinFor; the caller, waiting for the last helper of a batch, spins
// at most twice the mean batch. A spin yields its core between looks.
// When the machine has fewer free cores than the pool has threads (other
// work ready to run, read when the pool starts and every kLookEvery after,
// control/cores.h), nothing spins, every wait blocks at once, and a batch
// takes only as many helpers as there are free cores besides the caller's
// (none: the caller runs it alone); the others sleep through it, so that no
// batch waits for a helper the system has put aside for other work.
#include "workers.h"

#include "../control/control.h"
#include "../control/cores.h"
#include <system_error>

namespace quorvik {
namespace {

// The longest a helper spins before it sleeps, and the caller before it
// waits for the last helper of a batch; the time between two readings of
// the free cores; the weight of the newest gap or batch in its mean (1 in
// kMeanWeight).
constexpr long kSpinFor = 500000;  // ns
constexpr std::chrono::milliseconds kLookEvery{50};
constexpr long kMeanWeight = 4;
// The generation counts batches in steps of kSlots; below it, the helpers
// the batch may take (so at most kSlots - 1 helpers).
constexpr unsigned kSlots = 256;
// How long the caller waits for the last helper between two looks at the
// control of the call (stopping_now()), under a controlled call.
constexpr std::chrono::milliseconds kWaitSlice{1};
// Loads between two reads of the clock.
constexpr int kSpinsPerClock = 256;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() or `spin` ns are over, yielding the core between
// stretches of looks; whether done() held.
template <class Done>
bool spin_until(const Done &done, long spin) {
    if (spin <= 0) return done();
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(spin);
    for (;;) {
        for (int i = 0; i < kSpinsPerClock; ++i) {
            if (done()) return true;
            relax();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
        std::this_thread::yield();
    }
}

// The running mean of a time in ns (mean < 0: none yet).
void add_to_mean(long &mean, long value) {
    mean = mean < 0 ? value : mean + (value - mean) / kMeanWeight;
}

}  // namespace

Workers::Workers(int threads) {
    // Before any helper runs: the free cores with this thread alone.
    if (threads > 1) {
        const int free = free_cores(1);
        contested_ = free < threads;
        allowed_ = contested_ ? (free > 1 ? free - 1 : 0) : threads - 1;
        next_look_ = Clock::now() + kLookEvery;
        helper_spin_.store(contested_ ? 0 : kSpinFor, std::memory_order_relaxed);
        caller_spin_ = contested_ ? 0 : kSpinFor;
    }
    for (int t = 1; t < threads && t < static_cast<int>(kSlots); ++t) {
        try {
            helpers_.emplace_back(&Workers::helper_loop, this, t - 1);
        } catch (const std::system_error &) {
            break;  // run with the helpers started so far
        }
    }
}

Workers::~Workers() {
    closing_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation_.fetch_add(kSlots);
    }
    wake_.notify_all();
    for (std::thread &t : helpers_) t.join();
}

void Workers::take_jobs() {
    for (;;) {
        const int i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= count_) return;
        thunk_(job_, i);
    }
}

int Workers::plan(Clock::time_point now) {
    const int helpers = static_cast<int>(helpers_.size());
    if (mean_batch_ >= 0)
        add_to_mean(mean_gap_,
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_end_).count());
    if (now >= next_look_) {
        // This thread and the helpers not asleep are the pool's own.
        const int awake = size() - sleeping_.load(std::memory_order_relaxed);
        const int free = free_cores(awake);
        contested_ = free < size();
        allowed_ = contested_ ? (free > 1 ? free - 1 : 0) : helpers;
        next_look_ = now + kLookEvery;
    }
    if (allowed_ > helpers) allowed_ = helpers;
    if (contested_) {
        helper_spin_.store(0, std::memory_order_relaxed);
        caller_spin_ = 0;
        return allowed_;
    }
    if (mean_gap_ >= 0) {
        // A helper waits out the rest of a batch and the gap after it.
        const long bridge = mean_batch_ + 2 * mean_gap_;
        helper_spin_.store(2 * mean_gap_ > kSpinFor ? 0
                           : bridge < kSpinFor      ? bridge
                                                    : kSpinFor,
                           std::memory_order_relaxed);
    }
    caller_spin_ = mean_batch_ < 0 || 2 * mean_batch_ > kSpinFor ? kSpinFor : 2 * mean_batch_;
    return allowed_;
}

void Workers::dispatch(int count, int active, Thunk thunk, const void *job) {
    const auto start = Clock::now();
    thunk_ = thunk;
    job_ = job;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_.store(active, std::memory_order_relaxed);
    // Sequentially consistent with the helper's count of sleepers: either
    // a helper going to sleep sees the new generation, or this sees it
    // sleeping and wakes it under the lock. Only this thread writes it.
    const unsigned batch = generation_.load(std::memory_order_relaxed) / kSlots + 1;
    generation_.store(batch * kSlots + static_cast<unsigned>(active));
    if (sleeping_.load() > 0) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_all();
    }
    take_jobs();
    // Wait until every helper has left the batch, so that its job and its
    // memory may go.
    const auto finished = [this] { return busy_.load(std::memory_order_acquire) == 0; };
    if (!spin_until(finished, caller_spin_)) wait_for_helpers(finished);
    last_end_ = Clock::now();
    add_to_mean(mean_batch_,
                std::chrono::duration_cast<std::chrono::nanoseconds>(last_end_ - start).count());
}

template <class Finished>
void Workers::wait_for_helpers(const Finished &finished) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (Control::active() == nullptr) {
        done_.wait(lock, finished);
        return;
    }
    // Under a controlled call the host is still polled and given the
    // progress while the helpers work on, so that an interrupt is seen and
    // passed to them through the stop flag (outside the lock, which the
    // helpers take to say they are done).
    while (!done_.wait_for(lock, kWaitSlice, finished)) {
        lock.unlock();
        stopping_now();
        lock.lock();
    }
}

void Workers::helper_loop(int index) {
    // The last batch this helper took part in; a batch it may not take
    // (index at or above the batch's helpers) it sleeps through.
    unsigned seen = 0;
    const auto mine = [&] {
        const unsigned g = generation_.load(std::memory_order_acquire);
        return closing_.load(std::memory_order_relaxed) ||
               (g / kSlots != seen && static_cast<unsigned>(index) < g % kSlots);
    };
    for (;;) {
        if (!spin_until(mine, helper_spin_.load(std::memory_order_relaxed))) {
            std::unique_lock<std::mutex> lock(mutex_);
            sleeping_.fetch_add(1);
            wake_.wait(lock, mine);
            sleeping_.fetch_sub(1);
        }
        if (closing_.load()) return;
        seen = generation_.load(std::memory_order_acquire) / kSlots;
        take_jobs();
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

}  // namespace quorvik
