// optimize1, the cooling search: its number of passes, the scale of each
// pass's candidate, and which candidates it keeps.
#include <cmath>
#include <limits>
#include <vector>

#include "search_fixture.h"

namespace {

using search::Knobs;
using search::Searcher;

class CoolingTest : public host::HostTest {};

// Passes made for an initial temperature and a decay factor, counted by
// the deviates drawn: p*q for the start and p*q per pass.
TEST_F(CoolingTest, PassCount) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double temperature, decay;
        long passes;
    } cases[] = {
        {1.0, 0.9, 66},        // 0.9^65 > 0.001 >= 0.9^66
        {1.0, 1.0, 1000},      // no cooling: the pass limit
        {0.5, 1.25, 1000},     // warming: the pass limit
        {1.0, 0.0, 1},         // T falls to 0 in the first pass
        {1.0, -0.5, 1},        // ... or below
        {1.0, nan, 1},         // ... or to NaN
        {0.001953125, 0.5, 1}, // T reaches 2^-10 < 0.001 after one pass
        {0.001, 0.9, 0},       // the floor itself is not above the floor
        {-1.0, 0.9, 0},
        {nan, 0.9, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "T " << c.temperature << " c " << c.decay);
        host::reset();
        search::Data d = search::labelled_twenty_ten();
        Knobs k;
        k.method = 0;
        k.q = 2;
        k.temperature = c.temperature;
        k.decay = c.decay;
        const search::Outcome out = search::run(Searcher::Cooling, d, k);
        EXPECT_EQ(out.normals, 6 * (1 + c.passes));
        EXPECT_EQ(out.projection, search::fallback_start(3, 2));
        EXPECT_EQ(out.index, 0.0);
    }
}

// A scripted search on the shifted squares, T = 1 halved in every pass, so
// ten passes with scales 1, 1/2, ... 1/512. Pass 1 aims 40 degrees off the
// best direction (better than the start, kept), pass 2 at 60 degrees (worse
// than pass 1, better than the start: dropped), pass 3 at 5 degrees around
// the pass-1 projection (kept), later passes straight up (dropped). The
// result is the pass-3 candidate, bit for bit, only if every pass draws with
// the temperature before its cooling and around the best projection so far.
TEST_F(CoolingTest, KeepsStrictlyBetterCandidatesAroundTheBest) {
    const std::vector<double> start = {0.0, 1.0};
    const std::vector<double> z1 = search::towards(start, search::at_angle(40), 1.0);
    const std::vector<double> first = search::step(start, 1.0, z1, 2, 1);
    const std::vector<double> z2 = search::towards(first, search::at_angle(60), 0.5);
    const std::vector<double> z3 = search::towards(first, search::at_angle(5), 0.25);
    const std::vector<double> third = search::step(first, 0.25, z3, 2, 1);
    host::script_normals(start);
    host::script_normals(z1);
    host::script_normals(z2);
    host::script_normals(z3);
    for (int pass = 4; pass <= 10; ++pass) host::script_normals({0.0, 1e9});

    search::Data d = search::shifted_squares();
    Knobs k;
    k.decay = 0.5;
    const search::Outcome out = search::run(Searcher::Cooling, d, k);
    EXPECT_EQ(out.normals, 2 * (1 + 10));
    EXPECT_EQ(out.projection, third);
    EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, third, 1));
    // The ordering the script relies on.
    EXPECT_GT(reference::rate(1, d, search::at_angle(5), 1), reference::rate(1, d, first, 1));
    EXPECT_GT(reference::rate(1, d, first, 1), reference::rate(1, d, search::at_angle(60), 1));
    EXPECT_GT(reference::rate(1, d, search::at_angle(60), 1), reference::rate(1, d, start, 1));
}

// A candidate that rates exactly like the best so far is dropped: the
// one-pass search from (0, 1) to its negative (0, -1) keeps (0, 1).
TEST_F(CoolingTest, EqualCandidateIsDropped) {
    host::script_normals({0.0, 1.0, 0.0, -1024.0});  // 1 + 2^-9 * -1024 = -1
    search::Data d = search::shifted_squares();
    Knobs k;
    k.temperature = 0.001953125;
    k.decay = 0.5;
    const search::Outcome out = search::run(Searcher::Cooling, d, k);
    EXPECT_EQ(out.normals, 4);
    EXPECT_EQ(out.projection, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, {0.0, 1.0}, 1));
    EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, {0.0, -1.0}, 1));  // a tie
}

}  // namespace
