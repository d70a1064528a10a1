// Arguments outside the contract: every entry point answers NaN, returns its
// scratch, stays inside the caller's arrays and, for the optimizers, draws
// nothing. Arrays are sized exactly, so a stray access shows under the
// sanitizer build.
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calls.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

using reference::DataSet;
using reference::SearchSettings;
using ContractTest = host::HostTest;

struct Labels {
    std::vector<int> labels, ids, sizes;
};

// Four observations in two groups, and label tables that break the coding.
const Labels kMissing{{1, 2, 9, 2}, {2, 1}, {2, 2}};        // 9 is in no table entry
const Labels kCopiedOutside{{1, 3, 1, 2}, {5, 2}, {2, 2}};  // copied, 3 > g
const Labels kCopiedZero{{1, 0, 1, 2}, {1, 2}, {2, 2}};     // copied, 0 < 1
const Labels kCopiedNegative{{1, -4, 1, 2}, {1, 2}, {2, 2}};

std::vector<double> data(int n, int p) {
    std::vector<double> x(static_cast<std::size_t>(n > 0 && p > 0 ? n * p : 0));
    for (std::size_t e = 0; e < x.size(); ++e) x[e] = std::sin(1.0 + e);
    return x;
}

// Calls every index with a group-id table on these arguments.
void each_table_index(const std::function<void(const std::string &, double)> &check, int n, int p,
                      int g, const Labels &l) {
    DataSet d{n, p, g, data(n, p), l.labels, l.ids, l.sizes};
    int r = 2;
    double lambda = 0.2;
    for (int method : {QUORVIK_LDA, QUORVIK_LDA_SCALED, QUORVIK_LR, QUORVIK_PDA}) {
        double v = 0;
        reference::call_index(method, d, r, lambda, &v);
        check(reference::index_entry(method), v);
    }
}

TEST_F(ContractTest, IndicesAnswerNaNForLabelsTheCodingCannotPlace) {
    for (const Labels *l : {&kMissing, &kCopiedOutside, &kCopiedZero, &kCopiedNegative}) {
        const std::string out = host::console_output([&] {
            each_table_index(
                [&](const std::string &name, double v) {
                    EXPECT_TRUE(std::isnan(v)) << name << " labels " << l->labels[1];
                },
                4, 2, 2, *l);
        });
        EXPECT_EQ(out, "");
    }
}

TEST_F(ContractTest, IndicesAnswerNaNForCountsWithoutAResult) {
    const Labels ok{{1, 2, 1, 2}, {1, 2}, {2, 2}};
    struct Case {
        int n, p, g;
    } cases[] = {{-1, 2, 2}, {4, -3, 2}, {4, 2, 0}, {4, 2, -1}};
    for (const Case &c : cases)
        each_table_index(
            [&](const std::string &name, double v) {
                EXPECT_TRUE(std::isnan(v)) << name << " n=" << c.n << " p=" << c.p << " g=" << c.g;
            },
            c.n, c.p, c.g, ok);
    // n < 1 or p < 1 has no LDA result; the Lr index keeps its own for 0.
    {
        std::vector<int> labels{1}, ids{1, 2}, sizes{0, 0};
        int n = 0, p = 2, g = 2;
        double v = 5;
        std::vector<double> x(1);
        discriminant1(&n, &p, &g, x.data(), labels.data(), ids.data(), sizes.data(), &v);
        EXPECT_TRUE(std::isnan(v));
        int r = 1;
        const std::string out = host::console_output([&] {
            discriminant3(&n, &p, &g, x.data(), labels.data(), ids.data(), sizes.data(), &v, &r);
        });
        EXPECT_EQ(v, 0.0);
        EXPECT_EQ(out, "ZERO VARIANCE\n");
    }
}

TEST_F(ContractTest, SplitIndicesAnswerNaNForBadCodesAndCounts) {
    std::vector<double> x = data(4, 2);
    struct Case {
        int n, q, g;
        std::vector<int> codes;
    } cases[] = {{4, 2, 2, {1, 2, 3, 1}}, {4, 2, 2, {1, 0, 2, 1}}, {4, 2, 2, {1, -7, 2, 1}},
                 {0, 2, 2, {}},           {-2, 2, 2, {}},          {4, 2, 0, {1, 1, 1, 1}}};
    for (Case &c : cases) {
        std::vector<int> sizes{2, 2};
        double v = 0;
        cartgini(&c.n, &c.q, &c.g, x.data(), c.codes.data(), sizes.data(), &v);
        EXPECT_TRUE(std::isnan(v)) << "gini n=" << c.n << " g=" << c.g;
        cartentropy(&c.n, &c.q, &c.g, x.data(), c.codes.data(), sizes.data(), &v);
        EXPECT_TRUE(std::isnan(v)) << "entropy n=" << c.n << " g=" << c.g;
    }
    // q <= 0 keeps its defined value.
    int n = 4, q = 0, g = 2;
    std::vector<int> codes{1, 2, 1, 2}, sizes{2, 2};
    double v = 0;
    cartgini(&n, &q, &g, x.data(), codes.data(), sizes.data(), &v);
    EXPECT_EQ(v, 1.0);
}

// A size table that disagrees with the codes has no promised value, but the
// split arithmetic must stay defined: the sizes minus the counts below a cut
// are taken in double, so a size near INT_MIN cannot overflow an int (the
// sanitizer build stops on that), and a size table the codes agree with gives
// the same values as before.
TEST_F(ContractTest, SplitIndicesTakeSizesMinusCountsWithoutIntOverflow) {
    int n = 2, q = 1, g = 2;
    double x[] = {0.0, 1.0};
    int codes[] = {1, 2};
    int sizes[] = {INT_MIN, 1};
    double v = 0;
    cartgini(&n, &q, &g, x, codes, sizes, &v);
    // One cut, below it the first observation: group 1 has 1 of 1 there and
    // INT_MIN - 1 above, group 2 has 0 below and 1 above.
    const double above = -2147483649.0;
    const double split =
        ((1.0 - 1.0 * 1.0 * 1.0 / 2.0) - above * above * 1.0 / 2.0) - 1.0 * 1.0 * 1.0 / 2.0;
    EXPECT_EQ(v, 1.0 - split);
    // Entropy skips the negative fraction above the cut; the split is pure.
    cartentropy(&n, &q, &g, x, codes, sizes, &v);
    EXPECT_EQ(v, 1.0);
}

TEST_F(ContractTest, LudcompOfOrderBelowOneWritesOnlyNaN) {
    double det = 1, a = 3;
    int pivot = 7;
    for (int n : {0, -5}) {
        ludcomp(&a, n, &pivot, &det);
        EXPECT_TRUE(std::isnan(det));
        EXPECT_EQ(a, 3);
        EXPECT_EQ(pivot, 7);
    }
    EXPECT_EQ(host::counters().allocations, 0);
}

// Each optimizer with the given counts and labels: index and projection NaN,
// no draw, no touch of R's generator state.
void expect_rejected(int n, int p, int g, int q, const Labels &l) {
    for (quorvik_search_kind kind : {QUORVIK_COOLING, QUORVIK_ANNEALING, QUORVIK_HALVING}) {
        host::reset();
        DataSet d{n, p, g, data(n, p), l.labels, l.ids, l.sizes};
        std::vector<double> proj(p >= 1 && q >= 1 ? static_cast<std::size_t>(p * q) : 0, 1.0);
        SearchSettings s;
        s.search = kind;
        s.q = q;
        s.r = 1;
        s.lambda = 0.1;
        double index = 0;
        reference::call_search(d, s, &index, proj.data());
        const std::string where = std::string(reference::search_entry(kind)) +
                                  " n=" + std::to_string(n) + " p=" + std::to_string(p) +
                                  " q=" + std::to_string(q);
        EXPECT_TRUE(std::isnan(index)) << where;
        for (double v : proj) EXPECT_TRUE(std::isnan(v)) << where;
        EXPECT_EQ(host::counters().normals, 0) << where;
        EXPECT_EQ(host::counters().get_rng, 0) << where;
        EXPECT_EQ(host::counters().put_rng, 0) << where;
        EXPECT_EQ(host::counters().outstanding, 0) << where;
    }
}

TEST_F(ContractTest, OptimizersRejectBadCountsAndLabelsWithoutDrawing) {
    const Labels ok{{1, 2, 1, 2}, {1, 2}, {2, 2}};
    expect_rejected(4, 2, 2, 3, ok);  // q above p
    expect_rejected(4, 2, 2, 0, ok);  // q below 1
    expect_rejected(4, 2, 2, -1, ok);
    expect_rejected(4, 0, 2, 1, ok);  // p below 1
    expect_rejected(4, 2, 0, 1, ok);  // g below 1
    expect_rejected(0, 2, 2, 1, ok);  // n below 1
    expect_rejected(4, 2, 2, 2, kMissing);
    expect_rejected(4, 2, 2, 1, kCopiedOutside);
}

}  // namespace
