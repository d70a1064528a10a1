// optimize1, the cooling search: its number of passes, the scale of each
// pass's candidate, and which candidates it keeps.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "scatter.h"
#include "search_fixture.h"

namespace {

using reference::DataSet;
using reference::SearchSettings;

class CoolingTest : public host::HostTest {};

// Passes made for an initial temperature and a decay factor, counted by
// the deviates drawn: p*q for the start and p*q per pass.
TEST_F(CoolingTest, PassCount) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double temperature, decay;
        long passes;
    } cases[] = {
        {1.0, 0.9, 66},         // 0.9^65 > 0.001 >= 0.9^66
        {1.0, 1.0, 1000},       // no cooling: the pass limit
        {0.5, 1.25, 1000},      // warming: the pass limit
        {1.0, 0.0, 1},          // T falls to 0 in the first pass
        {1.0, -0.5, 1},         // ... or below
        {1.0, nan, 1},          // ... or to NaN
        {0.001953125, 0.5, 1},  // T reaches 2^-10 < 0.001 after one pass
        {0.001, 0.9, 0},        // the floor itself is not above the floor
        {-1.0, 0.9, 0},        {nan, 0.9, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "T " << c.temperature << " c " << c.decay);
        host::reset();
        DataSet d = search::labelled_twenty_ten();
        SearchSettings k;
        k.method = 0;
        k.q = 2;
        k.temperature = c.temperature;
        k.decay = c.decay;
        const search::Outcome out = search::run(QUORVIK_COOLING, d, k);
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

    DataSet d = search::shifted_squares();
    SearchSettings k;
    k.decay = 0.5;
    const search::Outcome out = search::run(QUORVIK_COOLING, d, k);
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
    DataSet d = search::shifted_squares();
    SearchSettings k;
    k.temperature = 0.001953125;
    k.decay = 0.5;
    const search::Outcome out = search::run(QUORVIK_COOLING, d, k);
    EXPECT_EQ(out.normals, 4);
    EXPECT_EQ(out.projection, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, {0.0, 1.0}, 1));
    EXPECT_EQ(out.index, reference::rate(QUORVIK_LDA, d, {0.0, -1.0}, 1));  // a tie
}

// The cooling search written out from its rule, rating with the reference
// Lr index (reference/scatter.h, pow for every power and root): the start
// from the first p q deviates after host::reset(seed), every pass a
// candidate around the best projection with the temperature before its
// cooling, taken only when strictly better, until the temperature is no
// longer above 0.001 or 1000 passes are made.
search::Outcome reference_cooling_lr(const DataSet &d, int q, double temperature, double decay,
                                     int r, unsigned long long seed) {
    const int p = d.p;
    const std::size_t pq = static_cast<std::size_t>(p) * q;
    const auto rating = [&](const std::vector<double> &a) {
        DataSet projected = d;
        projected.x = reference::project(d.n, p, q, d.x, a);
        projected.p = q;
        return reference::lr_index(projected, r);
    };
    std::vector<double> normals = host::fallback_normals(seed, pq * 1001);
    const auto deviates = [&](long k) {
        return std::vector<double>(normals.begin() + static_cast<std::ptrdiff_t>(k * pq),
                                   normals.begin() + static_cast<std::ptrdiff_t>((k + 1) * pq));
    };
    search::Outcome best{0.0, search::orthonormal_rows(deviates(0), p, q), 0};
    best.index = rating(best.projection);
    double t = temperature;
    long passes = 0;
    if (t > 0.001) {
        do {
            const std::vector<double> candidate =
                search::step(best.projection, t, search::by_rows(deviates(passes + 1), p, q), p, q);
            t = t * decay;
            const double v = rating(candidate);
            if (v > best.index) {
                best.projection = candidate;
                best.index = v;
            }
            ++passes;
        } while (t > 0.001 && passes <= 999);
    }
    best.normals = static_cast<long>(pq) * (1 + passes);
    return best;
}

// Lr searches with r = 2 against the search written out with the reference
// rating: the same draws, the same candidates kept, the same value. Three
// shapes with a few data and search seeds each, and three searches (found
// among 4800) whose value comes out one unit in the last place off where
// pow(d, 2.0) is formed as d * d.
TEST_F(CoolingTest, LrSearchesMatchTheSearchWrittenOut) {
    struct Search {
        int n, p, g, q;
        unsigned data_seed;
        unsigned long long seed;
    };
    std::vector<Search> searches = {{30, 4, 4, 1, 16, 37},
                                    {30, 4, 4, 1, 31, 19},
                                    {60, 6, 2, 3, 35, 12}};
    for (const Search &s :
         {Search{40, 5, 3, 2, 0, 0}, Search{30, 4, 4, 1, 0, 0}, Search{60, 6, 2, 3, 0, 0}})
        for (unsigned data_seed = 0; data_seed < 3; ++data_seed)
            for (unsigned long long seed = 0; seed < 3; ++seed)
                searches.push_back({s.n, s.p, s.g, s.q, data_seed, seed});
    for (const Search &s : searches) {
        SCOPED_TRACE(testing::Message() << "n " << s.n << " p " << s.p << " data seed "
                                        << s.data_seed << " search seed " << s.seed);
        // Group c lies 1.5 higher in variable c.
        std::mt19937_64 rng(s.data_seed);
        std::normal_distribution<double> z;
        DataSet d{s.n,
                  s.p,
                  s.g,
                  std::vector<double>(static_cast<std::size_t>(s.n) * s.p),
                  std::vector<int>(s.n),
                  std::vector<int>(s.g),
                  std::vector<int>(s.g, 0)};
        for (int c = 0; c < s.g; ++c) d.ids[c] = 10 * (c + 1);
        for (int i = 0; i < s.n; ++i) {
            const int c = static_cast<int>(rng() % static_cast<unsigned>(s.g));
            d.labels[i] = d.ids[c];
            ++d.sizes[c];
            for (int j = 0; j < s.p; ++j)
                d.x[i + static_cast<std::size_t>(j) * s.n] = z(rng) + (j == c ? 1.5 : 0.0);
        }
        const search::Outcome want = reference_cooling_lr(d, s.q, 1.0, 0.9, 2, s.seed);
        host::reset(s.seed);
        int r = 2;
        SearchSettings k;
        k.method = QUORVIK_LR;
        k.q = s.q;
        k.r = r;
        const search::Outcome out = search::run(QUORVIK_COOLING, d, k);
        EXPECT_EQ(out.normals, want.normals);
        EXPECT_TRUE(search::same(out.index, want.index))
            << std::hexfloat << out.index << " against " << want.index;
        EXPECT_EQ(out.projection, want.projection);
    }
}
}  // namespace
