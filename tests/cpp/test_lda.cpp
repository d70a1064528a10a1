// LDA index: the zero-variance report and the whole within matrix; its worked
// values are rows of tests/cases/worked_values.csv (test_worked_values.cpp).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scatter.h"
#include "support.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

using support::case_name;
using support::kNaN;

using LdaTest = host::HostTest;

// One call of discriminant1 on column-major data (support::run_index).
using LdaRun = support::IndexOutcome;

LdaRun lda(int p, std::vector<double> x, std::vector<int> labels, std::vector<int> ids,
           std::vector<int> sizes) {
    const int n = static_cast<int>(labels.size()), g = static_cast<int>(ids.size());
    return support::run_index(
        QUORVIK_LDA,
        {n, p, g, std::move(x), std::move(labels), std::move(ids), std::move(sizes), {}});
}

TEST_F(LdaTest, TwoColumnsUseTheWholeWithinMatrix) {
    // Two groups of four; every mean is exact. W = [[10, 6], [6, 4]] and
    // W + B = [[42, 6], [6, 4]]: both eliminations keep row 0 (a tie of
    // quotients 1 and 1), so the determinants are 10 (4 - 0.6 * 6) and
    // 42 (4 - 6/42 * 6), near 4 and 132.
    const LdaRun r = lda(2, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 1, 2, 0, 1, 1, 2},
                         {1, 1, 1, 1, 2, 2, 2, 2}, {1, 2}, {4, 4});
    const double det_w = 10.0 * (4.0 - (6.0 / 10.0) * 6.0);
    const double det_t = 42.0 * (4.0 - (6.0 / 42.0) * 6.0);
    EXPECT_EQ(r.value, 1.0 - det_w / det_t);
    // The sums are exact; the eliminations round about 27 times relative to
    // the ratio (4 - 3.6 cancels nine-tenths of 3.6's two roundings), the
    // expected value once.
    EXPECT_NEAR(r.value, 1.0 - 4.0 / 132.0, support::one_minus_ratio_error(4.0 / 132.0, 27 + 1));
    EXPECT_EQ(r.out, "");
}

// W and B in matrix form (reference/scatter.h): D holds the deviations from
// the group means, E those of the group means from the overall means.
// W(j, k) sums D(i, j) D(i, k) over the observations in order and is
// mirrored; each B term n_c E(c, a) E(c, b) is then added on its own, groups
// in order.
double reference_lda(int n, int p, int g, const std::vector<double> &x,
                     const std::vector<int> &codes, const std::vector<int> &sizes) {
    return reference::determinant_index(reference::Scatter::Lda, n, p, g, x, codes, sizes);
}

TEST_F(LdaTest, RandomDataFollowTheSummationOrders) {
    std::mt19937_64 rng(99);
    std::normal_distribution<double> z(0.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        const int g = 2 + trial % 3, p = 1 + trial % 4;
        std::vector<int> codes, sizes(static_cast<std::size_t>(g), 0);
        for (int c = 1; c <= g; ++c)
            for (int k = 0; k < 3 + (trial + c) % 5; ++k) codes.push_back(c);
        std::shuffle(codes.begin(), codes.end(), rng);
        for (int c : codes) ++sizes[c - 1];
        const int n = static_cast<int>(codes.size());
        std::vector<double> x(static_cast<std::size_t>(n) * p);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < p; ++j) x[i + j * n] = z(rng) * 0.3 + codes[i] * (j + 1) * 0.7;
        std::vector<int> ids(static_cast<std::size_t>(g));
        for (int c = 0; c < g; ++c) ids[c] = c + 1;
        const LdaRun r = lda(p, x, codes, ids, sizes);
        EXPECT_EQ(r.value, reference_lda(n, p, g, x, codes, sizes)) << "trial " << trial;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(LdaTest, LabelsLookedUpGiveTheSameValueAsCodes) {
    const std::vector<double> x = {1, 2, 4, 5, 0.5, -1, 3, 2.5};
    const LdaRun coded = lda(2, x, {1, 2, 1, 2}, {1, 2}, {2, 2});
    const LdaRun named = lda(2, x, {40, 30, 40, 30}, {40, 30}, {2, 2});
    EXPECT_EQ(coded.value, named.value);
    EXPECT_GT(coded.value, 0.0);
}

TEST_F(LdaTest, CallerArraysAreOnlyRead) {
    int n = 5, p = 2, g = 2;
    std::vector<double> x = {0.3, 1.7, 2.2, 4.1, 5.0, -1.0, 0.4, 0.9, 2.5, 3.3};
    std::vector<int> labels = {7, 7, 9, 9, 9}, ids = {7, 9}, sizes = {2, 3};
    const auto x0 = x;
    const auto labels0 = labels, ids0 = ids, sizes0 = sizes;
    double result = -7.0;
    discriminant1(&n, &p, &g, x.data(), labels.data(), ids.data(), sizes.data(), &result);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(labels, labels0);
    EXPECT_EQ(ids, ids0);
    EXPECT_EQ(sizes, sizes0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(g, 2);
    EXPECT_GT(result, 0.0);
    EXPECT_LT(result, 1.0);
}

// Degenerate scatter: which of them report and what value they leave.
struct DegenerateCase {
    const char *what;
    int p;
    std::vector<double> x;
    std::vector<int> labels, ids, sizes;
    double value;  // NaN where the index is not a number
    bool reported;
};

void PrintTo(const DegenerateCase &c, std::ostream *os) { *os << c.what; }

class LdaDegenerateTest : public host::HostTest,
                          public ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(LdaDegenerateTest, ValueAndReport) {
    const DegenerateCase &c = GetParam();
    const LdaRun r = lda(c.p, c.x, c.labels, c.ids, c.sizes);
    if (std::isnan(c.value))
        EXPECT_TRUE(std::isnan(r.value)) << c.what << ": " << r.value;
    else
        EXPECT_EQ(r.value, c.value) << c.what;
    EXPECT_EQ(r.out, c.reported ? "ZERO VARIANCE\n" : "") << c.what;
}

// Four squares of 5e-5, added one at a time, round to exactly 1e-8; those of
// the next double below fall just short.
const double kEdge = 5e-5;
const double kBelow = std::nextafter(kEdge, 0.0);

INSTANTIATE_TEST_SUITE_P(
    Scatter, LdaDegenerateTest,
    ::testing::Values(
        DegenerateCase{"constant column", 1, {3, 3, 3, 3}, {1, 1, 2, 2}, {1, 2}, {2, 2}, 0.0, true},
        // A zero first row and column: elimination divides 0 by 0, the test
        // against 1e-8 fails for NaN, and nothing is written.
        DegenerateCase{"first of two columns constant",
                       2,
                       {3, 3, 3, 3, 1, 2, 4, 5},
                       {1, 1, 2, 2},
                       {1, 2},
                       {2, 2},
                       kNaN,
                       false},
        // The zero pivot comes last: det(W + B) is 0.
        DegenerateCase{"second of two columns constant",
                       2,
                       {1, 2, 4, 5, 3, 3, 3, 3},
                       {1, 1, 2, 2},
                       {1, 2},
                       {2, 2},
                       0.0,
                       true},
        // One observation per group, one column: W = 0 and the index is 1.
        DegenerateCase{"zero within scatter, one column",
                       1,
                       {0, 1, 3},
                       {1, 2, 3},
                       {1, 2, 3},
                       {1, 1, 1},
                       1.0,
                       false},
        // With two columns a zero W has a NaN determinant.
        DegenerateCase{"zero within scatter, two columns",
                       2,
                       {0, 1, 0, 0, 0, 1},
                       {1, 2, 3},
                       {1, 2, 3},
                       {1, 1, 1},
                       kNaN,
                       false},
        // W = 2 e^2 from the first group, B = 2 e^2 from the two single
        // observations; all means are exactly 0 or +-e. A total of exactly
        // 1e-8 is a divisor, anything below it is reported.
        DegenerateCase{"total scatter exactly 1e-8",
                       1,
                       {kEdge, -kEdge, kEdge, -kEdge},
                       {1, 1, 2, 3},
                       {1, 2, 3},
                       {2, 1, 1},
                       0.5,
                       false},
        DegenerateCase{"total scatter just below 1e-8",
                       1,
                       {kBelow, -kBelow, kBelow, -kBelow},
                       {1, 1, 2, 3},
                       {1, 2, 3},
                       {2, 1, 1},
                       0.0,
                       true}),
    [](const ::testing::TestParamInfo<DegenerateCase> &info) {
        return case_name(info.param.what);
    });

TEST(LdaFixture, TotalScatterOfTheEdgeCaseIsExactly1e8) {
    // W + B as the index sums it: the lower triangle first, then the groups.
    const double w = kEdge * kEdge + kEdge * kEdge;
    EXPECT_EQ(w + 0.0 + kEdge * kEdge + kEdge * kEdge, 1e-8);
    const double wb = kBelow * kBelow + kBelow * kBelow;
    EXPECT_LT(wb + 0.0 + kBelow * kBelow + kBelow * kBelow, 1e-8);
}

}  // namespace
