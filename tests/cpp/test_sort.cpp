// Quicksorts with labels or rows travelling along, exchanges, run counting
// and clearing. The arrangement of equal keys is part of the behaviour, so
// the sorts are checked entry by entry, not just for order.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

using support::same_bits;

using support::case_name;
using support::kNaN;

// Values compared bit for bit, so NaN entries can be checked in place.

struct SortCase {
    const char *what;
    std::vector<double> values;
    std::vector<int> labels;
    int left, right;
    std::vector<double> sorted_values;
    std::vector<int> sorted_labels;
};

void PrintTo(const SortCase &c, std::ostream *os) { *os << c.what; }

class SortDataTest : public host::HostTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortDataTest, Arrangement) {
    const SortCase &c = GetParam();
    std::vector<double> x = c.values;
    std::vector<int> labels = c.labels;
    sort_data(x.data(), labels.data(), c.left, c.right);
    EXPECT_TRUE(same_bits(x, c.sorted_values)) << c.what;
    EXPECT_EQ(labels, c.sorted_labels) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Scheme, SortDataTest,
    ::testing::Values(
        SortCase{"mixed keys",
                 {3, 1, 2, 1, 3},
                 {1, 2, 3, 4, 5},
                 0,
                 4,
                 {1, 1, 2, 3, 3},
                 {4, 2, 3, 1, 5}},
        // Equal keys are still moved by the exchange with the middle entry.
        SortCase{"four equal keys", {5, 5, 5, 5}, {1, 2, 3, 4}, 0, 3, {5, 5, 5, 5}, {2, 3, 1, 4}},
        SortCase{"five equal keys",
                 {5, 5, 5, 5, 5},
                 {1, 2, 3, 4, 5},
                 0,
                 4,
                 {5, 5, 5, 5, 5},
                 {3, 1, 4, 2, 5}},
        SortCase{"descending", {4, 3, 2, 1}, {1, 2, 3, 4}, 0, 3, {1, 2, 3, 4}, {4, 3, 2, 1}},
        // Only left..right is touched.
        SortCase{"inner range",
                 {9, 3, 1, 2, 0},
                 {1, 2, 3, 4, 5},
                 1,
                 3,
                 {9, 1, 2, 3, 0},
                 {1, 3, 4, 2, 5}},
        SortCase{"single entry", {2, 1}, {1, 2}, 1, 1, {2, 1}, {1, 2}},
        SortCase{"empty range", {2, 1}, {1, 2}, 0, -1, {2, 1}, {1, 2}},
        SortCase{"right before left", {3, 2, 1}, {1, 2, 3}, 2, 0, {3, 2, 1}, {1, 2, 3}},
        // A comparison with NaN is false: a NaN pivot takes nothing behind
        // it, and a NaN is never less than the pivot.
        SortCase{"NaN pivot", {2, kNaN, 1}, {1, 2, 3}, 0, 2, {kNaN, 1, 2}, {2, 3, 1}},
        SortCase{"NaN entry", {kNaN, 3, 1}, {1, 2, 3}, 0, 2, {1, 3, kNaN}, {3, 2, 1}},
        SortCase{"negative zero equals zero",
                 {0.0, -0.0, 0.0},
                 {1, 2, 3},
                 0,
                 2,
                 {-0.0, 0.0, 0.0},
                 {2, 1, 3}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return case_name(info.param.what); });

using SortTest = host::HostTest;

TEST_F(SortTest, RandomValuesComeOutAscendingWithTheirLabels) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> key(0, 9);  // many ties
    for (int n = 1; n <= 60; ++n) {
        std::vector<double> x(static_cast<std::size_t>(n));
        std::vector<int> labels(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            x[i] = key(rng);
            labels[i] = i;
        }
        const std::vector<double> given = x;
        sort_data(x.data(), labels.data(), 0, n - 1);
        EXPECT_TRUE(std::is_sorted(x.begin(), x.end())) << n;
        std::vector<int> seen = labels;
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(seen[i], i);
            EXPECT_EQ(x[i], given[labels[i]]);
        }
    }
}

TEST_F(SortTest, SortGroupMovesRowsWithStride) {
    // Three rows of two columns inside a 5-row buffer (stride 5): rows 3 and
    // 4 of every column lie outside the range and must stay put.
    int ncol = 2, stride = 5;
    std::vector<int> labels = {2, 1, 2};
    std::vector<double> x = {10, 11, 12, -1, -2, 20, 21, 22, -3, -4};
    sort_group(x.data(), labels.data(), &ncol, &stride, 0, 2);
    EXPECT_EQ(labels, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(x, (std::vector<double>{11, 10, 12, -1, -2, 21, 20, 22, -3, -4}));
}

TEST_F(SortTest, SortGroupArrangesEqualLabelsLikeSortData) {
    // Rows identified by their values: four equal labels end as b, c, a, d.
    int ncol = 2, stride = 4;
    std::vector<int> labels = {7, 7, 7, 7};
    std::vector<double> x = {1, 2, 3, 4, 10, 20, 30, 40};
    sort_group(x.data(), labels.data(), &ncol, &stride, 0, 3);
    EXPECT_EQ(x, (std::vector<double>{2, 3, 1, 4, 20, 30, 10, 40}));

    // Labels 3, 1, 2, 1, 3 with row ids 1..5: ids 4, 2, 3, 1, 5.
    int one = 1, five = 5;
    std::vector<int> keys = {3, 1, 2, 1, 3};
    std::vector<double> ids = {1, 2, 3, 4, 5};
    sort_group(ids.data(), keys.data(), &one, &five, 0, 4);
    EXPECT_EQ(keys, (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(ids, (std::vector<double>{4, 2, 3, 1, 5}));
}

TEST_F(SortTest, SortGroupWithoutColumnsSortsLabelsOnly) {
    for (int ncol : {0, -2}) {
        int stride = 3;
        std::vector<int> labels = {3, -1, 2};
        std::vector<double> x = {1, 2, 3};
        sort_group(x.data(), labels.data(), &ncol, &stride, 0, 2);
        EXPECT_EQ(labels, (std::vector<int>{-1, 2, 3})) << ncol;
        EXPECT_EQ(x, (std::vector<double>{1, 2, 3})) << ncol;
    }
}

TEST_F(SortTest, Exchanges) {
    std::vector<double> v = {1, 2, 3};
    std::vector<int> l = {7, 8, 9};
    swap_data(v.data(), l.data(), 0, 2);
    EXPECT_EQ(v, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(l, (std::vector<int>{9, 8, 7}));

    int ncol = 2, stride = 3;
    std::vector<double> m = {1, 2, 3, 4, 5, 6};
    swap_group(m.data(), l.data(), &ncol, &stride, 1, 2);
    EXPECT_EQ(m, (std::vector<double>{1, 3, 2, 4, 6, 5}));
    EXPECT_EQ(l, (std::vector<int>{9, 7, 8}));

    int none = 0;
    swap_group(m.data(), l.data(), &none, &stride, 0, 1);
    EXPECT_EQ(m, (std::vector<double>{1, 3, 2, 4, 6, 5}));
    EXPECT_EQ(l, (std::vector<int>{7, 9, 8}));
}

TEST_F(SortTest, RunCounting) {
    struct Case {
        std::vector<int> labels;
        int runs;
        std::vector<int> sizes;  // the size array after countngroup, from zeros
    };
    const Case cases[] = {
        {{1, 1, 2, 2, 2, 1}, 3, {2, 3, 1, 0, 0, 0}},
        {{4, 4, 4}, 1, {3, 0, 0}},
        {{1, 2, 1, 2}, 4, {1, 1, 1, 1}},  // a label met again starts a new run
        {{5}, 1, {1}},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.labels.size());
        std::vector<int> labels = c.labels;
        int runs = -1;
        countgroup(labels.data(), &runs, n);
        EXPECT_EQ(runs, c.runs);
        std::vector<int> sizes(c.labels.size(), 0);
        countngroup(labels.data(), nullptr, sizes.data(), n);  // second argument unread
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(SortTest, RunCountingOfAtMostOneLabel) {
    for (int n : {0, 1, -3}) {
        int labels[] = {8, 9}, runs = -1;
        countgroup(labels, &runs, n);
        EXPECT_EQ(runs, 1) << n;
        int sizes[] = {-5, -5, -5};
        countngroup(labels, nullptr, sizes, n);
        EXPECT_EQ(sizes[0], 1) << n;
        EXPECT_EQ(sizes[1], -5) << n;
        EXPECT_EQ(sizes[2], -5) << n;
    }
}

TEST_F(SortTest, CountngroupAddsIntoTheSizeArray) {
    // Entry 0 is set, later entries are only added to.
    int labels[] = {1, 2, 2}, sizes[] = {9, 10, 100};
    countngroup(labels, nullptr, sizes, 3);
    EXPECT_EQ(sizes[0], 1);
    EXPECT_EQ(sizes[1], 12);
    EXPECT_EQ(sizes[2], 100);
}

TEST_F(SortTest, Clearing) {
    for (int count : {0, -1}) {
        double d[] = {1, 2};
        int i[] = {1, 2};
        zero(d, count);
        zero_int(i, count);
        EXPECT_EQ(d[0], 1);
        EXPECT_EQ(i[0], 1);
    }
    double d[] = {1, 2, 3};
    int i[] = {1, 2, 3};
    zero(d, 2);
    zero_int(i, 2);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{0, 0, 3}));
    EXPECT_EQ(std::vector<int>(i, i + 3), (std::vector<int>{0, 0, 3}));
}

}  // namespace
