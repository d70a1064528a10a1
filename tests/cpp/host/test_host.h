// The GoogleTest side of the counting stand-in host (counting_host.h): a
// test base that starts every test from a fresh host and checks it when the
// test ends.
#ifndef QUORVIK_TEST_HOST_H
#define QUORVIK_TEST_HOST_H

#include <gtest/gtest.h>

#include "counting_host.h"

namespace host {

// Resets the host before each test; afterwards every block taken must have
// been returned exactly once and the generator bracket must be balanced,
// with every draw inside it.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        release_live_blocks();
        reset();
    }
    void TearDown() override { EXPECT_EQ(problems(), ""); }
};

}  // namespace host

#endif
