// The pool of a search and the free cores its waiting reads: every job of
// every batch runs once, whether the pool spins or (with every core busy
// with other work) blocks at each wait, and the free cores fall to none
// while other threads keep every core busy.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "control/cores.h"
#include "optimize/workers.h"

namespace {

// Threads that keep `count` cores busy until they go out of scope.
class Burners {
public:
    explicit Burners(int count) {
        for (int t = 0; t < count; ++t)
            threads_.emplace_back([this] {
                started_.fetch_add(1);
                volatile unsigned long spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
            });
        while (started_.load() < count) std::this_thread::yield();
    }
    ~Burners() {
        stop_.store(true);
        for (std::thread &t : threads_) t.join();
    }

private:
    std::vector<std::thread> threads_;
    std::atomic<int> started_{0};
    std::atomic<bool> stop_{false};
};

// Runs batches of every size from 1 to 40 on a pool of `threads`, with gaps
// of serial work between some of them; whether every job ran exactly once.
bool every_job_once(int threads) {
    quorvik::Workers pool(threads);
    std::vector<std::atomic<int>> runs(40);
    for (int round = 0; round < 3; ++round)
        for (int count = 1; count <= 40; ++count) {
            for (auto &r : runs) r.store(0);
            pool.run(count, [&](int i) { runs[i].fetch_add(1); });
            for (int i = 0; i < 40; ++i)
                if (runs[i].load() != (i < count ? 1 : 0)) return false;
            if (count % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(800));
        }
    return true;
}

TEST(Workers, EveryJobRunsOnceWhetherThePoolSpinsOrBlocks) {
    for (int threads : {1, 2, 4}) EXPECT_TRUE(every_job_once(threads)) << threads << " threads";
    // Every core busy: the pool reads no free core, blocks at every wait
    // and runs its batches on the caller alone.
    const int machine = static_cast<int>(std::thread::hardware_concurrency());
    Burners busy(machine > quorvik::usable_cores() ? machine : quorvik::usable_cores());
    for (int threads : {2, 4}) EXPECT_TRUE(every_job_once(threads)) << threads << " threads";
}

TEST(Cores, FreeCoresLieBetweenNoneAndTheUsableOnesAndFallToNoneWhenAllAreBusy) {
    const int cores = quorvik::usable_cores();
    EXPECT_GE(cores, 1);
    const int idle = quorvik::free_cores(1);
    EXPECT_GE(idle, 0);
    EXPECT_LE(idle, cores);
    // The caller's own threads never count against it.
    EXPECT_EQ(quorvik::free_cores(1 << 20), cores);
#if defined(__linux__)
    // One burner for every core of the machine, whatever this process may
    // run on.
    const int machine = static_cast<int>(std::thread::hardware_concurrency());
    Burners busy(machine > cores ? machine : cores);
    EXPECT_EQ(quorvik::free_cores(1), 0);
#endif
}

}  // namespace
