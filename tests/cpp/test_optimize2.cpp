// optimize2, the annealing: its number of passes, the one step of the own
// generator per pass, the acceptance rule at energy 0 and above, and the
// part the own generator plays in the search.
#include <cmath>
#include <vector>

#include "search_fixture.h"

namespace {

using reference::DataSet;
using reference::SearchSettings;

class AnnealingTest : public host::HostTest {};

// Own-generator state reached from `from` after `steps` uniform deviates.
int state_after(int from, long steps) {
    const int saved = randomval;
    randomval = from;
    for (long s = 0; s < steps; ++s) uniformrandom();
    const int reached = randomval;
    randomval = saved;
    return reached;
}

// With method 0 every difference is 0: passes run while T > 0.001, and at
// least one when the stored difference 100 starts above E / 1e6. Counted by
// host deviates (p*q per pass after the start) and by own-generator steps.
TEST_F(AnnealingTest, PassCountAndOneGeneratorStepPerPass) {
    struct Case {
        double temperature, decay, energy;
        long passes;
    } cases[] = {
        {1.0, 0.9, 1.0, 66},                             // T = 0.9^k, as in the cooling search
        {1.0, 0.0, 1.0, 1},                              // T is 0 after the first pass
        {0.001, 0.9, 5e7, 1},                            // 100 > 50: one pass, then D = 0
        {0.001, 0.9, 1e8, 0},                            // 100 is not above 100
        {0.0005, 0.9, 3e8, 0}, {1.0, 1.0, 1.0, 500000},  // the pass limit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "T " << c.temperature << " c " << c.decay << " E " << c.energy);
        host::reset();
        randomval = 12345;
        DataSet d = search::shifted_squares();
        SearchSettings k;
        k.method = 0;
        k.temperature = c.temperature;
        k.decay = c.decay;
        k.energy = c.energy;
        const search::Outcome out = search::run(QUORVIK_ANNEALING, d, k);
        EXPECT_EQ(out.normals, 2 * (1 + c.passes));
        EXPECT_EQ(randomval, state_after(12345, c.passes));
        EXPECT_EQ(out.index, 0.0);
        if (c.passes == 0) {
            EXPECT_EQ(out.projection, search::fallback_start(2, 1));
        }
    }
}

// One pass from (0, 1) to its exact negative, a tie: a positive energy takes
// it when the uniform deviate is below 1 (exp(0) = 1), energy 0 does not
// (0 / 0), and neither does any energy when the deviate is 1, which only the
// largest state gives.
TEST_F(AnnealingTest, TieIsTakenOnlyWithPositiveEnergyAndDeviateBelowOne) {
    const std::vector<double> up = {0.0, 1.0}, down = {0.0, -1.0};
    struct Case {
        double energy;
        int state;  // the next state gives the pass's uniform deviate
        std::vector<double> result;
    } cases[] = {
        {1.0, 12345, down},  // u = 0.338
        {1e-300, 12345, down},
        {0.0, 12345, up},
        {1.0, 49778825, up},  // next state 62748516: u = 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "E " << c.energy << " state " << c.state);
        host::reset();
        host::script_normals({0.0, 1.0, 0.0, -2048.0});  // 1 + 2^-10 * -2048 = -1
        randomval = c.state;
        DataSet d = search::shifted_squares();
        SearchSettings k;
        k.temperature = 0.001953125;  // T = 2^-10 in the one pass
        k.decay = 0.5;
        k.energy = c.energy;
        const search::Outcome out = search::run(QUORVIK_ANNEALING, d, k);
        EXPECT_EQ(out.normals, 4);
        EXPECT_EQ(out.projection, c.result);
        EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, up, 1));
        EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, down, 1));  // a tie
    }
}

// One pass from (1, 0) to the worse (0, 1), a change d < 0, with the energy
// E = -2e6 d: then |d| is below E / 1e6, so there is no second pass, and in
// the first pass (k = 2) exp(d / a) with a = E / ln 2 / 10000 is
// 2^(-1/200) = 0.99654. The candidate is taken when the uniform deviate is
// below that and dropped when it is above.
TEST_F(AnnealingTest, WorseCandidateIsTakenBelowItsAcceptanceBound) {
    const std::vector<double> best = {1.0, 0.0}, worse = {0.0, 1.0};
    DataSet d = search::shifted_squares();
    const double change =
        reference::rate(QUORVIK_LDA, d, worse, 1) - reference::rate(QUORVIK_LDA, d, best, 1);
    ASSERT_LT(change, 0.0);
    struct Case {
        int state;
        std::vector<double> result;
    } cases[] = {
        {47119194, worse},  // next state 62434774: u = 0.995
        {24912535, best},   // next state 62623020: u = 0.998
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        host::reset();
        host::script_normals({1.0, 0.0, -1024.0, 1024.0});  // (1, 0) + 2^-10 z = (0, 1)
        randomval = c.state;
        SearchSettings k;
        k.temperature = 0.001953125;
        k.decay = 0.5;
        k.energy = -2e6 * change;
        const search::Outcome out = search::run(QUORVIK_ANNEALING, d, k);
        EXPECT_EQ(out.normals, 4);
        EXPECT_EQ(out.projection, c.result);
        EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, c.result, 1));
    }
}

// Energy 0 takes exactly the strictly better candidates, and once T is at
// the floor stops at the first pass whose difference is 0. From (0, 1),
// with T halved before each pass (scales 1/2, 1/4, ... all exact): pass 1
// ties at (0, -1), pass 2 is worse (perpendicular to the best direction),
// pass 3 lands exactly on (1, 0), which is better, and passes 4 to 10 redraw
// (1, 0) itself. T is 2^-10 after pass 10 and that pass's difference is 0.
TEST_F(AnnealingTest, EnergyZeroTakesOnlyStrictlyBetterCandidates) {
    const std::vector<double> start = {0.0, 1.0};
    const double worse_x = 1.0 / std::sqrt(26.0), worse_y = -5.0 / std::sqrt(26.0);
    host::script_normals(start);
    host::script_normals({0.0, -4.0});
    host::script_normals(search::towards(start, {worse_x, worse_y}, 0.25));
    host::script_normals({8.0, -8.0});
    for (int pass = 4; pass <= 10; ++pass) host::script_normals({0.0, 0.0});
    randomval = 12345;

    DataSet d = search::shifted_squares();
    SearchSettings k;
    k.decay = 0.5;
    k.energy = 0.0;
    const search::Outcome out = search::run(QUORVIK_ANNEALING, d, k);
    EXPECT_EQ(out.normals, 2 * (1 + 10));
    EXPECT_EQ(randomval, state_after(12345, 10));
    EXPECT_EQ(out.projection, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, {1.0, 0.0}, 1));
    EXPECT_LT(reference::rate(QUORVIK_LDA, d, {worse_x, worse_y}, 1),
              reference::rate(QUORVIK_LDA, d, start, 1));
}

// With a moderate energy worse candidates are taken or not by the uniform
// deviate: the same host stream gives the same search from the same
// own-generator state and another search from another state.
TEST_F(AnnealingTest, OwnGeneratorStateSteersTheSearch) {
    auto search_from = [](int state) {
        host::reset();
        randomval = state;
        DataSet d = search::labelled_twenty_ten();
        SearchSettings k;
        k.q = 2;
        k.energy = 1000.0;
        return search::run(QUORVIK_ANNEALING, d, k);
    };
    const search::Outcome a = search_from(1);
    const search::Outcome b = search_from(1);
    const search::Outcome c = search_from(12345);
    EXPECT_EQ(a.projection, b.projection);
    EXPECT_EQ(a.index, b.index);
    EXPECT_NE(a.projection, c.projection);
}

}  // namespace
