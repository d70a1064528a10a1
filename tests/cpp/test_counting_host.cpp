// The counting stand-in host itself: each fault it is there to catch shows
// in host::problems(), and a clean sequence shows none.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "counting_host.h"
#include "host.h"  // the services, as the library declares them

namespace {

// Not a HostTest: these tests make the faults on purpose and clear them.
class CountingHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Blocks go back before the counters are cleared, because a reset alone still counts a
        // live block as outstanding and a leak from an earlier test would show up in this one.
        host::release_live_blocks();
        host::reset();
    }
    void TearDown() override {
        host::release_live_blocks();
        host::reset();
    }
};

TEST_F(CountingHostTest, CleanCallsShowNothing) {
    void *a = R_chk_calloc(3, sizeof(double));
    // The empty request counts both as an allocation and as an empty request, and it needs its own
    // free: two allocations, two frees.
    void *b = R_chk_calloc(0, sizeof(double));  // a block, though of no bytes
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<double *>(a)[2], 0.0);  // zero-filled
    GetRNGstate();
    norm_rand();
    PutRNGstate();
    R_chk_free(b);
    R_chk_free(a);
    const host::Counters &c = host::counters();
    EXPECT_EQ(c.allocations, 2);
    EXPECT_EQ(c.empty_requests, 1);
    EXPECT_EQ(c.frees, 2);
    EXPECT_EQ(c.normals, 1);
    EXPECT_EQ(host::problems(), "");
}

TEST_F(CountingHostTest, EachFaultIsNamed) {
    // The lambdas capture nothing, so they convert to plain function pointers and each case
    // carries its whole fault with it.
    struct Case {
        const char *what;
        void (*fault)();
        const char *named;
    } cases[] = {
        {"leak", [] { R_chk_calloc(1, 8); }, "scratch not returned"},
        {"foreign free",
         [] {
             int x;
             R_chk_free(&x);
         },
         "R_chk_free of a block not taken"},
        {"double free",
         [] {
             void *p = R_chk_calloc(1, 8);
             R_chk_free(p);
             R_chk_free(p);
         },
         "R_chk_free of a block not taken"},
        {"Get without Put", [] { GetRNGstate(); }, "GetRNGstate and PutRNGstate unbalanced"},
        {"Get twice",
         [] {
             // Two Gets and two Puts balance in number, so only a check of their order can name
             // this fault.
             GetRNGstate();
             GetRNGstate();
             PutRNGstate();
             PutRNGstate();
         },
         "generator bracket misnested"},
        {"Put first",
         [] {
             // Again one of each: the counts agree and only the order is wrong.
             PutRNGstate();
             GetRNGstate();
         },
         "generator bracket misnested"},
        {"draw outside", [] { norm_rand(); }, "norm_rand outside GetRNGstate/PutRNGstate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The leak case leaves its block live; without this release it would still be reported in
        // the cases after it.
        host::release_live_blocks();
        host::reset();
        c.fault();
        // A substring is enough, since one fault may be reported together with others.
        EXPECT_NE(host::problems().find(c.named), std::string::npos) << host::problems();
    }
}

TEST_F(CountingHostTest, BlockLostBeforeAResetStillShows) {
    // The pointer is dropped on purpose; TearDown releases the block.
    R_chk_calloc(2, 4);
    host::reset();
    EXPECT_EQ(host::counters().outstanding, 1);
    EXPECT_NE(host::problems(), "");
}

TEST_F(CountingHostTest, ScriptFirstThenTheFallbackStream) {
    host::reset(7);
    host::script_normals({0.5, -2.0});
    GetRNGstate();
    std::vector<double> drawn;
    for (int k = 0; k < 5; ++k) drawn.push_back(norm_rand());
    PutRNGstate();
    const std::vector<double> fallback = host::fallback_normals(7, 3);
    // The scripted draws use up nothing of the fallback stream: draw 3 is its first value for seed
    // 7, draw 5 its third.
    EXPECT_EQ(drawn, (std::vector<double>{0.5, -2.0, fallback[0], fallback[1], fallback[2]}));
    EXPECT_EQ(host::counters().normals, 5);
    EXPECT_EQ(host::problems(), "");
}

TEST_F(CountingHostTest, CapturesStdioAndNestedCaptures) {
    std::string inner;
    const std::string outer = host::capture_stdout([&] {
        std::puts("ZERO VARIANCE");
        inner = host::capture_stdout([] { std::printf("%d", 42); });
        // Written after the inner capture has ended, this must land in the outer text again, while
        // 42 stays out of it.
        std::fputs("after", stdout);
    });
    EXPECT_EQ(outer, "ZERO VARIANCE\nafter");
    EXPECT_EQ(inner, "42");
}

// R's console: the text goes to standard output and is kept until the next
// reset; a write from another thread is a fault.
TEST_F(CountingHostTest, ConsoleKeepsItsTextAndItsThread) {
    const std::string out = host::capture_stdout([] {
        Rprintf("ZERO VARIANCE\n");
        Rprintf("%d rows", 3);
    });
    EXPECT_EQ(out, "ZERO VARIANCE\n3 rows");
    EXPECT_EQ(host::console(), out);
    // Calls are counted, not lines: the second write has no newline.
    EXPECT_EQ(host::counters().console_writes, 2);
    EXPECT_EQ(host::problems(), "");
    // The join ends the write before the capture closes and the counters are read.
    host::capture_stdout([] { std::thread([] { Rprintf("x"); }).join(); });
    EXPECT_EQ(host::counters().console_off_main, 1);
    EXPECT_EQ(host::problems(), "Rprintf off the main thread");
    host::reset();
    EXPECT_EQ(host::console(), "");
}

}  // namespace
