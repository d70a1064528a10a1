// The pool: helpers wait for a new generation, spinning a little first (a
// search hands out batches every few tens of microseconds), then on a
// condition variable. Every batch is taken job by job from one counter, so a
// helper that starts late simply finds less to do.
#include "workers.h"

#include <chrono>
#include <system_error>

namespace quorvik {
namespace {
// About 50 microseconds of spinning before a helper sleeps.
constexpr int kSpins = 20000;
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        generation_.fetch_add(1, std::memory_order_release);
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        thunk_ = thunk;
        job_ = job;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        busy_.store(static_cast<int>(helpers_.size()), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    take_jobs();
    // Wait until every helper has left the batch, so that its job and its
    // memory may go.
    for (int spin = 0; spin < kSpins; ++spin)
        if (busy_.load(std::memory_order_acquire) == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_.load(std::memory_order_acquire) == 0; });
}

void Workers::helper_loop() {
    unsigned seen = 0;
    for (;;) {
        unsigned now = generation_.load(std::memory_order_acquire);
        for (int spin = 0; now == seen && spin < kSpins; ++spin)
            now = generation_.load(std::memory_order_acquire);
        if (now == seen) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
            now = generation_.load(std::memory_order_acquire);
        }
        seen = now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closing_) return;
        }
        take_jobs();
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

}  // namespace quorvik
