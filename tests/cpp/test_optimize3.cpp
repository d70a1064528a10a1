// optimize3, the halving search: its number of passes when nothing beats
// the start, the rule that decides a candidate's fate within a pass, and the
// end of a search whose every rating is NaN.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "search_fixture.h"

namespace {

using reference::DataSet;
using reference::SearchSettings;

class HalvingTest : public host::HostTest {};

// Six observations on p variables, two groups of three.
DataSet six_by(int p) {
    DataSet d{6, p, 2, {}, {1, 1, 1, 2, 2, 2}, {1, 2}, {3, 3}, {1, 1, 1, 2, 2, 2}};
    for (int k = 0; k < p; ++k)
        for (int i = 0; i < 6; ++i) d.x.push_back(std::sin(1.0 + i + 7.0 * k));
    return d;
}

// Nothing ever beats the start: every candidate fails, each level of the
// second step lasts 2p + 1 passes (8p + 4 failures) and the search makes
// 8 (2p + 1) passes of four candidates, returning its start with value 0.
TEST_F(HalvingTest, EightLevelsOfTwoPPlusOnePassesWhenNothingBeatsTheStart) {
    struct Case {
        int p, q, method;
        long passes;
    } cases[] = {{4, 2, 0, 72}, {4, 1, 7, 72}, {2, 1, -1, 40}, {3, 3, 0, 56}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "p " << c.p << " q " << c.q << " method " << c.method);
        host::reset();
        DataSet d = six_by(c.p);
        SearchSettings k;
        k.method = c.method;
        k.q = c.q;
        const search::Outcome out = search::run(QUORVIK_HALVING, d, k);
        EXPECT_EQ(out.normals, c.p * c.q * (1 + 4 * c.passes));
        EXPECT_EQ(out.projection, search::fallback_start(c.p, c.q));
        EXPECT_EQ(out.index, 0.0);
    }
}

// Two scripted passes on the shifted squares, then every candidate points
// straight up and fails. Pass 1, all four candidates around the start (0, 1),
// which lies 78.7 degrees off the best direction: candidate 1 (first step)
// aims at 40 degrees, candidates 2 to 4 (second step) at 60, 5 and 20. All
// four beat the start, so none fails; 60 and 20 do not beat the best of the
// pass and are dropped; the pass ends on the 5-degree candidate. Pass 2:
// candidate 1 aims at 0 degrees around it and is kept, the other three fail.
// With no failure in the first pass the first level lasts 2p + 2 passes, so
// the search makes 8 (2p + 1) + 1 = 41.
TEST_F(HalvingTest, CandidateAboveCurrentButNotBestIsNeitherFailureNorKept) {
    const double s1 = 0.2 / std::log(7.0);
    const double s2 = 1.5 / std::sqrt(12.0);
    const std::vector<double> start = {0.0, 1.0};
    const std::vector<double> z3 = search::towards(start, search::at_angle(5), s2);
    const std::vector<double> first_pass = search::step(start, s2, z3, 2, 1);
    const std::vector<double> z5 = search::towards(first_pass, search::at_angle(0), s1);
    const std::vector<double> second_pass = search::step(first_pass, s1, z5, 2, 1);
    host::script_normals(start);
    host::script_normals(search::towards(start, search::at_angle(40), s1));
    host::script_normals(search::towards(start, search::at_angle(60), s2));
    host::script_normals(z3);
    host::script_normals(search::towards(start, search::at_angle(20), s2));
    host::script_normals(z5);
    for (int cand = 6; cand <= 4 * 41; ++cand) host::script_normals({0.0, 1e7});

    DataSet d = search::shifted_squares();
    SearchSettings k;
    const search::Outcome out = search::run(QUORVIK_HALVING, d, k);
    EXPECT_EQ(out.normals, 2 * (1 + 4 * 41));
    EXPECT_EQ(out.projection, second_pass);
    EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, second_pass, 1));
    // The ordering the script relies on.
    double previous = reference::rate(QUORVIK_LDA, d, start, 1);
    for (double deg : {60.0, 40.0, 20.0, 5.0}) {
        const double v = reference::rate(QUORVIK_LDA, d, search::at_angle(deg), 1);
        EXPECT_GT(v, previous) << deg;
        previous = v;
    }
    EXPECT_GT(reference::rate(QUORVIK_LDA, d, second_pass, 1),
              reference::rate(QUORVIK_LDA, d, first_pass, 1));
}

// A rating that is NaN never beats the current value, so it counts as a
// failure like any other, the search still ends after 8 (2p + 1) passes and
// returns its start with the start's NaN value.
TEST_F(HalvingTest, NanRatingsStillEndTheSearch) {
    struct Case {
        const char *what;
        DataSet d;
        int method, q, r;
    };
    DataSet nan_data = search::labelled_twenty_ten();
    nan_data.x[3] = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // g = 1: 1 - 0 / ln 1.
        {"entropy of one group",
         {6, 3, 1, six_by(3).x, {1, 1, 1, 1, 1, 1}, {1}, {6}, {1, 1, 1, 1, 1, 1}},
         QUORVIK_ENTROPY,
         2,
         2},
        // r = 0: both parts are n q, and (n q)^inf / (n q)^inf.
        {"Lr power 0", search::labelled_twenty_ten(), QUORVIK_LR, 2, 0},
        // W = 0 has a NaN determinant for q >= 2.
        {"one observation per group",
         {3, 3, 3, {0, 1, 0, 0, 0, 1, 0.5, 0.2, 0.9}, {1, 2, 3}, {1, 2, 3}, {1, 1, 1}, {1, 2, 3}},
         QUORVIK_LDA,
         2,
         2},
        {"NaN in the data", nan_data, QUORVIK_LDA, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host::reset();
        DataSet d = c.d;
        int r = c.r;
        SearchSettings k;
        k.method = c.method;
        k.q = c.q;
        k.r = r;
        search::Outcome out{};
        const std::string text =
            host::console_output([&] { out = search::run(QUORVIK_HALVING, d, k); });
        const std::vector<double> start = search::fallback_start(3, c.q);
        EXPECT_TRUE(std::isnan(reference::rate(c.method, d, start, c.q, r)));
        EXPECT_TRUE(std::isnan(out.index));
        EXPECT_EQ(out.projection, start);
        EXPECT_EQ(out.normals, 3 * c.q * (1 + 4 * 8 * 7));
        EXPECT_EQ(text, "");
    }
}

}  // namespace
