// Lr index (discriminant3): its worked values (tests/cases/worked_values.csv)
// against the plain roots, the zero-variance test on the within part, the
// index against its two sums written out in the shared reference
// (reference/scatter.h), and recorded calls (fixtures/) whose squares pow
// rounds otherwise than d * d.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scatter.h"
#include "support.h"
#include "test_host.h"
#include "quorvik.h"
#include "indices/layer.h"

namespace {

using reference::DataSet;
using support::kNaN;
using support::kZeroVariance;
using support::same_bits;

// An empty array is handed over as a poisoned cell (host::nothing_at),
// which the index must not read.
auto run_lr(DataSet d, int r) { return support::run_index(QUORVIK_LR, std::move(d), r); }

// Groups (1, 2, 3) and (7): means 2 and 7, overall mean 3.25, deviations
// 1, 0, 1, 0 and of the means 1.25 and 3.75.
const DataSet kWorked{4, 1, 2, {1, 2, 3, 7}, {1, 1, 1, 2}, {1, 2}, {3, 1}};

using LrTest = host::HostTest;

// The worked values themselves are rows of tests/cases/worked_values.csv
// (test_worked_values.cpp); here, how close they come to the plain roots.
TEST_F(LrTest, WorkedValuesAgainstThePlainRoots) {
    // Two roots (a pow within two roundings each) and a quotient on both
    // sides.
    EXPECT_NEAR(run_lr(kWorked, 2).value, std::sqrt(18.75) / std::sqrt(2.0),
                support::roundings(2 * (2 + 2 + 1), std::sqrt(18.75 / 2.0)));
    // The root of the quotient differs in the last bit for r = 3.
    EXPECT_NE(run_lr(kWorked, 3).value, std::pow(58.59375 / 2.0, 1.0 / 3));
}

TEST_F(LrTest, DegenerateInputs) {
    struct Case {
        const char *what;
        DataSet data;
        int r;
        double expected;  // NaN: not a number expected
        std::string out;
    } cases[] = {
        {"n = 0", {0, 1, 1, {}, {}, {1}, {0}}, 1, 0.0, kZeroVariance},
        {"n = 0, r = 2", {0, 2, 2, {}, {}, {1, 2}, {0, 0}}, 2, 0.0, kZeroVariance},
        {"p = 0", {3, 0, 2, {}, {1, 2, 2}, {1, 2}, {1, 2}}, 1, 0.0, kZeroVariance},
        {"p = 0, r = 3", {3, 0, 2, {}, {1, 2, 2}, {1, 2}, {1, 2}}, 3, 0.0, kZeroVariance},
        {"all zeros",
         {4, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 2}, {1, 2}, {2, 2}},
         1,
         0.0,
         kZeroVariance},
        {"all zeros, r = 2",
         {4, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 2}, {1, 2}, {2, 2}},
         2,
         0.0,
         kZeroVariance},
        {"all zeros, r = 3",
         {4, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 2}, {1, 2}, {2, 2}},
         3,
         0.0,
         kZeroVariance},
        // One observation per group: the within part is 0 though the between is not.
        {"singletons",
         {3, 1, 3, {0, 1, 3}, {1, 2, 3}, {1, 2, 3}, {1, 1, 1}},
         2,
         0.0,
         kZeroVariance},
        // Within part 5e-11; its square root would pass the threshold.
        {"tiny spread, r = 2",
         {3, 1, 2, {0, 1e-5, 1}, {1, 1, 2}, {1, 2}, {2, 1}},
         2,
         0.0,
         kZeroVariance},
        // Means (2, 6) in both groups, exactly: the between part is 0.
        {"equal means, r = 1",
         {4, 2, 2, {1, 3, 0, 4, 7, 5, 4, 8}, {1, 1, 2, 2}, {1, 2}, {2, 2}},
         1,
         0.0,
         ""},
        {"equal means, r = 2",
         {4, 2, 2, {1, 3, 0, 4, 7, 5, 4, 8}, {1, 1, 2, 2}, {1, 2}, {2, 2}},
         2,
         0.0,
         ""},
        {"equal means, r = 3",
         {4, 2, 2, {1, 3, 0, 4, 7, 5, 4, 8}, {1, 1, 2, 2}, {1, 2}, {2, 2}},
         3,
         0.0,
         ""},
        // A NaN within part is not below the threshold.
        {"NaN datum", {4, 1, 2, {1, kNaN, 4, 5}, {1, 1, 2, 2}, {1, 2}, {2, 2}}, 1, kNaN, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto o = run_lr(c.data, c.r);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(o.value)) << o.value;
        else
            EXPECT_EQ(o.value, c.expected);
        EXPECT_EQ(o.out, c.out);
    }
}

TEST_F(LrTest, WithinPartOfExactly1e8IsUsed) {
    // Group (0, d) has mean d/2 and absolute deviations d/2, d/2; group (1)
    // none. With r = 1 the within part is d and the index between / d.
    for (double d : {1e-8, std::nextafter(1e-8, 0.0)}) {
        SCOPED_TRACE(d);
        const DataSet data{3, 1, 2, {0, d, 1}, {1, 1, 2}, {1, 2}, {2, 1}};
        const double o = (0.0 / 3 + d / 3) + 1.0 / 3;
        const double between = std::fabs(d / 2 - o) * 2 + std::fabs(1 - o) * 1;
        const auto out = run_lr(data, 1);
        if (d == 1e-8) {
            EXPECT_EQ(out.value, between / d);
            EXPECT_EQ(out.out, "");
        } else {
            EXPECT_EQ(out.value, 0.0);
            EXPECT_EQ(out.out, kZeroVariance);
        }
    }
}

// The two sums from the formula, summed in the library's order: groups then
// columns for the between part, observations then columns for the within
// (reference/scatter.h).
double reference_lr(const DataSet &d, int r) { return reference::lr_index(d, r); }

TEST_F(LrTest, MatchesItsSumsExactly) {
    std::mt19937_64 rng(99);
    const int shapes[][3] = {{7, 1, 2}, {15, 2, 3}, {30, 4, 4}, {50, 3, 5}};
    for (const auto &s : shapes) {
        DataSet d{s[0],
                  s[1],
                  s[2],
                  std::vector<double>(static_cast<std::size_t>(s[0]) * s[1]),
                  std::vector<int>(s[0]),
                  std::vector<int>(s[2]),
                  std::vector<int>(s[2], 0)};
        for (int c = 0; c < d.g; ++c) d.ids[c] = 7 * c + 3;  // looked up, not copied
        for (int i = 0; i < d.n; ++i) {
            const int c = static_cast<int>(rng() % static_cast<unsigned>(d.g));
            d.labels[i] = d.ids[c];
            ++d.sizes[c];
        }
        for (std::size_t e = 0; e < d.x.size(); ++e)
            d.x[e] = 50.0 + static_cast<double>(rng() >> 11) * 0x1p-50 + d.labels[e % d.n] * 0.1;
        for (int r : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "n=" << d.n << " p=" << d.p << " r=" << r);
            const auto o = run_lr(d, r);
            EXPECT_TRUE(same_bits(o.value, reference_lr(d, r))) << o.value;
            EXPECT_EQ(o.out, "");
        }
    }
}

// For r = 1 the index skips pow, whose value there is the argument itself,
// and for r = 2 it mostly does. Data over the whole exponent range,
// subnormal and huge deviations, signed zeros and infinities included, must
// still give pow's bits.
TEST_F(LrTest, PowersOneAndTwoGivePowsBitsOnAnyScale) {
    std::mt19937_64 rng(2026);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 5 + trial % 17, p = 1 + trial % 4, g = 2 + trial % 3;
        DataSet d{n,
                  p,
                  g,
                  std::vector<double>(static_cast<std::size_t>(n) * p),
                  std::vector<int>(n),
                  std::vector<int>(g),
                  std::vector<int>(g, 0)};
        for (int c = 0; c < g; ++c) d.ids[c] = c + 1;
        for (int i = 0; i < n; ++i) {
            d.labels[i] = 1 + (i % g);
            ++d.sizes[i % g];
        }
        const int e0 = static_cast<int>(rng() % 2098) - 1074;
        for (double &v : d.x) {
            const int e = e0 + static_cast<int>(rng() % 8);
            v = std::ldexp(static_cast<double>(rng() >> 11) * 0x1p-53, e) * (rng() & 1 ? 1 : -1);
            if (rng() % 50 == 0) v = (rng() & 1) ? -0.0 : std::numeric_limits<double>::infinity();
        }
        for (int r : {1, 2}) {
            SCOPED_TRACE(testing::Message()
                         << "trial " << trial << " exponent " << e0 << " r " << r);
            const auto o = run_lr(d, r);
            const double want = reference_lr(d, r);
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(o.value)) << o.value;
            else
                EXPECT_TRUE(same_bits(o.value, want)) << o.value << " against " << want;
        }
    }
}

// Each within term for r = 2 is pow(|x - m|, 2.0) to the bit, the ones
// where pow does not return the rounded square included: they are found by
// scanning random values, and rated with means of 0 so that each term is
// pow of the datum itself.
TEST(LrTerms, SquaresArePowsSquares) {
    // A variable, so that the compiler calls pow rather than forming v * v.
    volatile double two = 2.0;
    const auto pow2 = [&](double v) { return std::pow(v, static_cast<double>(two)); };
    std::mt19937_64 rng(7);
    std::vector<double> x;
    long off_square = 0;
    while (x.size() < 40000) {
        const int e = static_cast<int>(rng() % 2100) - 1080;
        const double v = std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52, e);
        const bool differs = !same_bits(pow2(v), v * v);
        if (differs || rng() % 64 == 0) x.push_back(rng() & 1 ? v : -v);
        off_square += differs;
    }
    for (double v : {0.0, -0.0, 1.0, 0x1p-900, 0x1p450, 0x1p-537, std::sqrt(0x1p900),
                     std::numeric_limits<double>::infinity(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()})
        x.push_back(v);
    const int n = static_cast<int>(x.size());
    std::vector<int> codes(n, 1);
    std::vector<double> means(2, 0.0), terms(x.size());
    quorvik::lr_terms(n, 1, x.data(), codes.data(), 2, means.data(), 0, n, terms.data());
    long wrong = 0;
    for (int i = 0; i < n; ++i)
        if (!same_bits(terms[i], pow2(std::fabs(x[i])))) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(off_square, 1000);  // the scan met the cases that matter
}

// A recorded call (fixtures/lr-*.txt): the arguments as passed, doubles in
// hexadecimal, and the value pow for every power and root gives.
struct Recorded {
    DataSet data;
    int r = 0;
    double expected = 0.0;
};

Recorded read_recorded(const std::string &name) {
    std::ifstream in(std::string(QUORVIK_TEST_FIXTURES) + "/" + name);
    EXPECT_TRUE(in) << name;
    Recorded rec;
    rec.data = DataSet{0, 0, 0, {}, {}, {}, {}};
    std::string line;
    const auto ints = [](std::istringstream &s) {
        std::vector<int> v;
        for (int k; s >> k;) v.push_back(k);
        return v;
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(':');
        const std::string key = line.substr(0, colon);
        std::istringstream rest(line.substr(colon + 1));
        if (key == "n p g r") {
            rest >> rec.data.n >> rec.data.p >> rec.data.g >> rec.r;
        } else if (key == "labels") {
            rec.data.labels = ints(rest);
        } else if (key == "ids") {
            rec.data.ids = ints(rest);
        } else if (key == "sizes") {
            rec.data.sizes = ints(rest);
        } else if (key == "x (column-major)" || key == "expected") {
            std::vector<double> v;
            for (std::string w; rest >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
            if (key == "expected")
                rec.expected = v.at(0);
            else
                rec.data.x = v;
        }
    }
    EXPECT_EQ(rec.data.x.size(), static_cast<std::size_t>(rec.data.n) * rec.data.p) << name;
    return rec;
}

// d = 0x1.8000000000003p+1: its exact square lies a hair above the
// midpoint of two doubles; d * d rounds up to 0x1.2000000000005p+3, while
// GNU libm's pow(d, 2.0) gives 0x1.2000000000004p+3. Groups (0, 2d) and
// (v): the group mean is d, and both within terms are that square. The
// values are those of pow for every power and root.
TEST_F(LrTest, SquaresThatPowRoundsBelowTheProduct) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the values are GNU libm's pow";
#endif
    const double d = 0x1.8000000000003p+1;
    struct Case {
        double v, expected;
    } cases[] = {
        {0.0, 0x1.279a74590331dp-1},   // d * d everywhere: ...31cp-1
        {10.0, 0x1.58dedd1283b9ep+0},  // ...b9dp+0
        {-7.0, 0x1.ecac173f0552dp+0},  // ...52bp+0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        const auto o = run_lr(DataSet{3, 1, 2, {0.0, 2 * d, c.v}, {1, 1, 2}, {1, 2}, {2, 1}}, 2);
        EXPECT_TRUE(same_bits(o.value, c.expected)) << std::hexfloat << o.value;
    }
}

// Four calls with r = 2 found by a differential run, among them tables with
// repeated ids and an empty group. Each has a within or between term whose
// square pow rounds otherwise than d * d, so the index is off in the last
// bit wherever pow(d, 2.0) is formed as d * d.
TEST_F(LrTest, RecordedCallsGivePowsBits) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the values are GNU libm's pow";
#endif
    for (const char *name :
         {"lr-r2-case1.txt", "lr-r2-case2.txt", "lr-r2-case3.txt", "lr-r2-case4.txt"}) {
        SCOPED_TRACE(name);
        const Recorded rec = read_recorded(name);
        const auto o = run_lr(rec.data, rec.r);
        EXPECT_TRUE(same_bits(o.value, rec.expected))
            << std::hexfloat << o.value << " against " << rec.expected;
        EXPECT_TRUE(same_bits(reference_lr(rec.data, rec.r), rec.expected));
        EXPECT_EQ(o.out, "");
    }
}

}  // namespace
