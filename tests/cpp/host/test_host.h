// The GoogleTest side of the counting stand-in host (counting_host.h): a
// test base that starts every test from a fresh host and checks it when the
// test ends, and the capture of what a library call writes.
#ifndef QUORVIK_TEST_HOST_H
#define QUORVIK_TEST_HOST_H

#include <functional>
#include <string>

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

// What fn wrote to standard output, which must all have come through R's
// console (Rprintf) on the main thread: the library writes nothing past it.
inline std::string console_output(const std::function<void()> &fn) {
    const std::string &console = host::console();
    const std::size_t said = console.size();
    const long off_main = counters().console_off_main;
    const std::string out = capture_stdout(fn);
    EXPECT_EQ(console.size() >= said ? console.substr(said) : console, out)
        << "written to standard output past R's console";
    EXPECT_EQ(counters().console_off_main, off_main) << "Rprintf off the main thread";
    return out;
}

}  // namespace host

#endif
