// A small pool of threads for one search of the internal entry: started
// before the loop, joined when the search closes. The thread that made the
// pool hands out jobs and takes part in them; the jobs touch only memory the
// search owns (no host call, no allocation, nothing thrown), and every host
// call stays on that thread, which under a controlled call keeps polling the
// host while it waits for the helpers (control/control.h).
#ifndef QUORVIK_WORKERS_H
#define QUORVIK_WORKERS_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvik {

class Workers {
public:
    // Up to threads - 1 helpers besides the calling thread; fewer when the
    // system cannot start them (the pool then runs with what it has).
    explicit Workers(int threads);
    ~Workers();
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    // The calling thread and the helpers.
    int size() const { return static_cast<int>(helpers_.size()) + 1; }

    // Runs job(i) for i = 0 .. count - 1 on the pool and returns once every
    // one has run. Job is called as job(int); it must not throw.
    template <class Job>
    void run(int count, const Job &job) {
        if (count <= 0) return;
        const int active = helpers_.empty() || count == 1 ? 0 : plan(Clock::now());
        if (active == 0) {
            for (int i = 0; i < count; ++i) job(i);
            return;
        }
        dispatch(count, active, &call<Job>, &job);
    }

private:
    using Thunk = void (*)(const void *, int);
    template <class Job>
    static void call(const void *job, int i) {
        (*static_cast<const Job *>(job))(i);
    }
    using Clock = std::chrono::steady_clock;
    // The helpers a batch may take (0: the caller runs it alone), and the
    // spins of the waits, from the gaps and batches measured so far and the
    // cores free now (the waiting policy in workers.cpp).
    int plan(Clock::time_point now);
    void dispatch(int count, int active, Thunk thunk, const void *job);
    void helper_loop(int index);
    void take_jobs();
    // Blocks until finished(), polling the control of the call if any.
    template <class Finished>
    void wait_for_helpers(const Finished &finished);

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // The batch in hand: its generation (the count of batches times kSlots
    // plus the helpers it may take, so that a helper reads both at once),
    // the job, the next index and how many helpers are still inside it.
    std::atomic<unsigned> generation_{0};
    Thunk thunk_ = nullptr;
    const void *job_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    std::atomic<int> busy_{0};
    std::atomic<int> sleeping_{0};  // helpers waiting on wake_
    std::atomic<bool> closing_{false};
    // The waiting policy: how long a helper spins before it sleeps (ns, 0:
    // it sleeps at once), set by the caller, which alone reads and writes
    // the rest: the caller's spin, the mean gap between two batches and the
    // mean batch (ns), when the last batch ended, when the free cores are
    // read next, and the helpers a batch may take as of the last reading.
    std::atomic<long> helper_spin_{0};
    long caller_spin_ = 0, mean_gap_ = -1, mean_batch_ = -1;
    Clock::time_point last_end_{}, next_look_{};
    bool contested_ = false;
    int allowed_ = 0;
};

}  // namespace quorvik

#endif
