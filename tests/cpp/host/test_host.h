// A stand-in for R in the C++ tests: the allocator counts what each call takes
// and returns, the generator bracket counts its loads and saves, norm_rand
// serves a scripted stream of deviates (then a fixed pseudo-random one), and
// standard output can be captured.
#ifndef QUORVIK_TEST_HOST_H
#define QUORVIK_TEST_HOST_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace host {

struct Counters {
    long allocations = 0;   // R_chk_calloc calls
    long frees = 0;         // R_chk_free calls
    long outstanding = 0;   // blocks taken and not yet returned
    long bad_frees = 0;     // R_chk_free of a pointer the host never gave out
    long get_rng = 0;       // GetRNGstate calls
    long put_rng = 0;       // PutRNGstate calls
    long normals = 0;       // norm_rand calls
    long normals_outside = 0;  // norm_rand calls not between Get and Put
};

// Clears every counter and the scripted stream; the fallback stream restarts
// from its seed.
void reset(unsigned long long seed = 1);

const Counters &counters();

// The deviates norm_rand hands out next, before it falls back to its own
// pseudo-random stream.
void script_normals(const std::vector<double> &values);

// The deviate norm_rand would give as the k-th (0-based) deviate after reset
// with this seed and no script: a way to reproduce a search's draws.
std::vector<double> fallback_normals(unsigned long long seed, std::size_t count);

// Runs fn with standard output captured and returns what it wrote.
std::string capture_stdout(const std::function<void()> &fn);

// Test base: resets the host before each test and checks afterwards that
// every block taken was returned exactly once.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        EXPECT_EQ(counters().outstanding, 0) << "scratch not returned";
        EXPECT_EQ(counters().bad_frees, 0) << "free of a block not taken";
        EXPECT_EQ(counters().allocations, counters().frees);
    }
};

}  // namespace host

#endif
