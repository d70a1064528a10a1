// The pool: helpers wait for a new generation by spinning for a while (a
// search hands out a batch every few tens of microseconds, and a helper that
// fell asleep takes longer than that to wake), then on a condition variable.
// The batch is published without a lock; the lock and the wake are only for
// helpers that sleep. Every batch is taken job by job from one counter, so a
// helper that starts late simply finds less to do.
#include "workers.h"

#include <chrono>

#include "../control/control.h"
#include <system_error>

namespace quorvik {
namespace {

// How long a helper spins before it sleeps, and the caller before it waits
// for the last helper of a batch.
constexpr std::chrono::microseconds kSpinFor{500};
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

// Spins until done() or the spin time is over; whether done() held.
template <class Done>
bool spin_until(const Done &done) {
    const auto until = std::chrono::steady_clock::now() + kSpinFor;
    for (;;) {
        for (int i = 0; i < kSpinsPerClock; ++i) {
            if (done()) return true;
            relax();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}

}  // namespace

Workers::Workers(int threads) {
    for (int t = 1; t < threads; ++t) {
        try {
            helpers_.emplace_back(&Workers::helper_loop, this);
        } catch (const std::system_error &) {
            break;  // run with the helpers started so far
        }
    }
}

Workers::~Workers() {
    closing_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation_.fetch_add(1);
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

void Workers::dispatch(int count, Thunk thunk, const void *job) {
    thunk_ = thunk;
    job_ = job;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_.store(static_cast<int>(helpers_.size()), std::memory_order_relaxed);
    // Sequentially consistent with the helper's count of sleepers: either
    // a helper going to sleep sees the new generation, or this sees it
    // sleeping and wakes it under the lock.
    generation_.fetch_add(1);
    if (sleeping_.load() > 0) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_all();
    }
    take_jobs();
    // Wait until every helper has left the batch, so that its job and its
    // memory may go.
    const auto finished = [this] { return busy_.load(std::memory_order_acquire) == 0; };
    if (spin_until(finished)) return;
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

void Workers::helper_loop() {
    unsigned seen = 0;
    for (;;) {
        const auto moved = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        if (!spin_until(moved)) {
            std::unique_lock<std::mutex> lock(mutex_);
            sleeping_.fetch_add(1);
            wake_.wait(lock, [&] { return generation_.load() != seen; });
            sleeping_.fetch_sub(1);
        }
        seen = generation_.load(std::memory_order_acquire);
        if (closing_.load()) return;
        take_jobs();
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

}  // namespace quorvik
