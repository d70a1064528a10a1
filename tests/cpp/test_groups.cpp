// Group coding and class means: the two coding branches, the last-match rule,
// and means built as sums of quotients with sizes taken from the table.
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support.h"
#include "test_host.h"
#include "quorvik.h"
#include "indices/layer.h"

namespace {

using support::case_name;

struct CodingCase {
    const char *what;
    std::vector<int> ids;
    std::vector<int> labels;
    std::vector<int> codes;
};

void PrintTo(const CodingCase &c, std::ostream *os) { *os << c.what; }

class GroupCodingTest : public host::HostTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(GroupCodingTest, CodesFromLabels) {
    const CodingCase &c = GetParam();
    const int n = static_cast<int>(c.labels.size());
    const int g = static_cast<int>(c.ids.size());
    std::vector<int> codes(c.labels.size(), 0);  // the callers hand in zeros
    quorvik::code_groups(n, g, c.labels.data(), c.ids.data(), codes.data());
    EXPECT_EQ(codes, c.codes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Branches, GroupCodingTest,
    ::testing::Values(
        // ids[g-1] == g: the labels are copied.
        CodingCase{"codes already", {1, 2, 3}, {3, 1, 2}, {3, 1, 2}},
        // Only the last entry decides the branch; a lookup would give 0, 1, 2.
        CodingCase{"copy without lookup", {5, 2}, {5, 1, 2}, {5, 1, 2}},
        // Otherwise each label becomes its position in the table.
        CodingCase{"lookup", {10, 20, 30}, {20, 30, 10, 20}, {2, 3, 1, 2}},
        CodingCase{"last entry is not g", {2, 1}, {2, 1, 1, 2}, {1, 2, 2, 1}},
        CodingCase{"permuted codes", {3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
        // The scan never stops at a match: the highest position wins.
        CodingCase{"last match wins", {7, 7}, {7, 7}, {2, 2}},
        CodingCase{"last of three matches", {4, 9, 4, 9, 6}, {4, 9, 6}, {3, 4, 5}},
        // A label missing from the table keeps the zero it came with.
        CodingCase{"missing label", {10, 20}, {10, 30, 20}, {1, 0, 2}},
        CodingCase{"negative labels", {-1, -2}, {-2, -1}, {2, 1}}),
    [](const ::testing::TestParamInfo<CodingCase> &info) { return case_name(info.param.what); });

using ClassMeansTest = host::HostTest;

// The mean of column j in group c sits at j + c * p.
TEST_F(ClassMeansTest, SizesComeFromTheTable) {
    // Group 1 holds 2 and 4 in column 0 and 10, 30 in column 1, but its table
    // entry says 4: 2/4 + 4/4 = 1.5 and 10/4 + 30/4 = 10.
    const int n = 3, p = 2;
    const double x[] = {2, 4, 8, 10, 30, -3};
    const int codes[] = {1, 1, 2}, sizes[] = {4, 1};
    std::vector<double> means(p * 2, 0.0), overall(p, 0.0);
    quorvik::class_means(n, p, 2, x, codes, sizes, means.data(), overall.data());
    EXPECT_EQ(means, (std::vector<double>{1.5, 10.0, 8.0, -3.0}));
    EXPECT_EQ(overall[0], 2.0 / 3 + 4.0 / 3 + 8.0 / 3);
    EXPECT_EQ(overall[1], 10.0 / 3 + 30.0 / 3 + -3.0 / 3);
}

TEST_F(ClassMeansTest, SumOfQuotientsInObservationOrder) {
    // Three values where the order of the rounding shows: dividing first and
    // summing in observation order differs from dividing the sum and from
    // summing the quotients backwards.
    const double v[] = {0.1, 0.2, 0.2};
    const double forward = v[0] / 3 + v[1] / 3 + v[2] / 3;
    ASSERT_NE(forward, (v[0] + v[1] + v[2]) / 3);
    ASSERT_NE(forward, v[2] / 3 + v[1] / 3 + v[0] / 3);

    const int n = 3, p = 1, codes[] = {1, 1, 1}, sizes[] = {3};
    double mean = 0, overall = 0;
    quorvik::class_means(n, p, 1, v, codes, sizes, &mean, &overall);
    EXPECT_EQ(mean, forward);
    EXPECT_EQ(overall, forward);
}

TEST_F(ClassMeansTest, EmptyGroupKeepsZero) {
    // Group 2 has table entry 0 and no observations: nothing is divided by 0.
    const int n = 2, p = 2;
    const double x[] = {1, 3, 5, 7};
    const int codes[] = {1, 3}, sizes[] = {1, 0, 1};
    std::vector<double> means(p * 3, 0.0), overall(p, 0.0);
    quorvik::class_means(n, p, 3, x, codes, sizes, means.data(), overall.data());
    EXPECT_EQ(means, (std::vector<double>{1, 5, 0, 0, 3, 7}));
    EXPECT_EQ(overall, (std::vector<double>{2, 6}));
}

TEST_F(ClassMeansTest, NoObservationsLeavesZeros) {
    const int codes[] = {1}, sizes[] = {0};
    const double x[] = {42};
    std::vector<double> means(2, 0.0), overall(2, 0.0);
    quorvik::class_means(0, 2, 1, x, codes, sizes, means.data(), overall.data());
    EXPECT_EQ(means, (std::vector<double>{0, 0}));
    EXPECT_EQ(overall, (std::vector<double>{0, 0}));
}

TEST_F(ClassMeansTest, CodedAndAveragedInOneBlockOfScratch) {
    // Labels looked up through the table, then averaged: groups (2, 5) and
    // (1, 4) with means 3.5 and 2.5, so W = 9, B = 1 and the LDA index is
    // 1 - 9/10. The
    // codes and every table of the call come from one block, returned when
    // the call ends (checked when the test ends).
    int n = 4, p = 1, g = 2;
    double x[] = {1, 2, 4, 5};
    int labels[] = {20, 10, 20, 10}, ids[] = {10, 20}, sizes[] = {2, 2};
    double v = -1;
    discriminant1(&n, &p, &g, x, labels, ids, sizes, &v);
    EXPECT_EQ(v, 1.0 - 9.0 / 10.0);
    EXPECT_EQ(host::counters().allocations, 1);
}

}  // namespace
