// The library's own generator: states, seeding, the single-precision uniform
// deviate, the polar-method pair with its held-back half, and the two noise
// fills. Every test sets the process-wide state it starts from.
#include <limits>
#include <vector>

#include "host.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

class RandomTest : public host::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        randomval = 0;
        nset = 0;
        nrand = 0.0;
    }
};

// From the state at load: three steps of 27132 x + 7 mod 62748517, each
// deviate the new state over the modulus.
TEST_F(RandomTest, StepsFromZero) {
    for (int state : {7, 189931, 7829505}) {
        const float u = uniformrandom();
        EXPECT_EQ(randomval, state);
        EXPECT_EQ(u, static_cast<float>(state / 62748517.0));
    }
}

// Seeding: floor(fmod(|seed|, 62748517)) of the float seed, which may come
// already rounded.
TEST_F(RandomTest, Seeds) {
    struct Case {
        float seed;
        int state;
    } cases[] = {
        {12345.0f, 12345},
        {-3.7f, 3},
        {1e9f, 58772245},
        {0.5f, 0},
        {62748517.0f, 62748516},  // the float nearest 62748517 is 62748516
        {62748520.0f, 3},
        {std::numeric_limits<float>::quiet_NaN(), 0},  // no remainder: state 0
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case &c : cases) {
        randomval = 99;
        initrandom(c.seed);
        EXPECT_EQ(randomval, c.state) << c.seed;
    }
}

// The quotient is taken in double and rounded once to float. Only the
// largest state gives 1; its neighbour stays below (a float division of the
// rounded state would give 1 as well).
TEST_F(RandomTest, UniformRoundsTheDoubleQuotient) {
    struct Case {
        int from, to;
        float u;
    } cases[] = {
        {12345, 21201962, 0.337887853384f},
        {49778825, 62748516, 1.0f},
        {16783355, 62748515, 0.99999994f},
        {20025778, 0, 0.0f},
    };
    for (const Case &c : cases) {
        randomval = c.from;
        EXPECT_EQ(uniformrandom(), c.u) << c.from;
        EXPECT_EQ(randomval, c.to);
    }
}

// The polar method with its single-precision rounding points (x and y, then
// f); the returned deviate comes from the second uniform of the pair, the
// held-back one from the first, and the second call does not step.
TEST_F(RandomTest, NormalPairs) {
    struct Case {
        int from;
        double first, second;
        int state;  // after both calls
    } cases[] = {
        {12345, 0.8381417752525522, -1.8520742577996998, 35977652},
        // The first pair (states 7, 189931) lies outside the unit circle.
        {0, -0.21293144388437213, -1.007795936720015, 26399622},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        randomval = c.from;
        nset = 0;
        EXPECT_EQ(normalrandom(), c.first);
        EXPECT_EQ(nset, 1);
        EXPECT_EQ(nrand, c.second);
        EXPECT_EQ(normalrandom(), c.second);
        EXPECT_EQ(nset, 0);
        EXPECT_EQ(randomval, c.state);
    }
}

// initrandom drops the held-back deviate: the next call draws a new pair.
TEST_F(RandomTest, SeedingDropsTheHeldBackDeviate) {
    initrandom(12345.0f);
    const double first = normalrandom();
    initrandom(12345.0f);
    EXPECT_EQ(nset, 0);
    EXPECT_EQ(normalrandom(), first);
    EXPECT_EQ(randomval, 35977652);
}

// Both fills consume their deviates row by row and write z * sd + mean,
// also when the output is the mean itself.
TEST_F(RandomTest, FillsGoRowByRow) {
    int n = 2, p = 3;
    const std::vector<double> mean = {1.0, -2.0, 0.5, 3.0, -0.25, 4.0};
    const double sd = 0.5;
    // The six deviates, in the order they are drawn.
    initrandom(12345.0f);
    std::vector<double> z(6);
    for (double &v : z) v = normalrandom();
    const std::vector<double> scripted = {0.3, -1.2, 0.8, 0.5, -0.7, 1.9};

    std::vector<double> expected(6), expected1(6);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) {
            expected[i + j * n] = z[i * p + j] * sd + mean[i + j * n];
            expected1[i + j * n] = scripted[i * p + j] * sd + mean[i + j * n];
        }

    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "separate");
        std::vector<double> m = mean, out(6, -99.0);
        double *target = in_place ? m.data() : out.data();

        initrandom(12345.0f);
        normal_fill(&n, &p, target, sd, m.data());
        EXPECT_EQ(std::vector<double>(target, target + 6), expected);

        m = mean;
        host::reset();
        host::script_normals(scripted);
        const int state = randomval;
        // Called as the searches call it, inside their generator bracket.
        GetRNGstate();
        normal_fill1(&n, &p, target, sd, m.data());
        EXPECT_EQ(std::vector<double>(target, target + 6), expected1);
        // R's deviates, drawn without loading or saving R's generator state.
        EXPECT_EQ(host::counters().normals, 6);
        EXPECT_EQ(host::counters().get_rng, 1);
        EXPECT_EQ(host::counters().put_rng, 0);
        PutRNGstate();
        EXPECT_EQ(randomval, state);
    }
}

// With a count of 0 or less neither fill draws or writes anything.
TEST_F(RandomTest, EmptyFillsDrawNothing) {
    for (auto np : {std::pair<int, int>{0, 3}, {2, 0}, {-1, 3}, {2, -2}}) {
        int n = np.first, p = np.second;
        std::vector<double> out(6, -99.0), mean(6, 1.0);
        randomval = 12345;
        nset = 0;
        normal_fill(&n, &p, out.data(), 1.0, mean.data());
        normal_fill1(&n, &p, out.data(), 1.0, mean.data());
        EXPECT_EQ(randomval, 12345);
        EXPECT_EQ(nset, 0);
        EXPECT_EQ(host::counters().normals, 0);
        EXPECT_EQ(out, std::vector<double>(6, -99.0));
    }
}

}  // namespace
