// Split-impurity indices (cartgini, cartentropy), whose worked values are
// rows of tests/cases/worked_values.csv: the limit cases in n, q and g, ties
// across groups, and both indices against a brute-force scan over this
// file's own copy of the sorting scheme, with the impurities of the shared
// reference (reference/split.h). The R layer's
// rating of the same indices (Cuts::kDistinct) against a brute force over
// thresholds, which neither the order of the rows nor the codes change.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "calls.h"
#include "split.h"
#include "support.h"
#include "test_host.h"
#include "quorvik.h"
#include "indices/layer.h"

namespace {

using reference::DataSet;

using support::same_bits;

using support::kNaN;

// A data set for the split indices: q columns, group codes and sizes, no
// labels or id table.
DataSet coded(int n, int q, int g, std::vector<double> x, std::vector<int> codes,
              std::vector<int> sizes) {
    return DataSet{n, q, g, std::move(x), {}, {}, std::move(sizes), std::move(codes)};
}

struct Both {
    double gini, entropy;
};

// Runs both indices on copies of the arguments, checks that the caller's
// arrays come back unchanged and that nothing was written to stdout.
Both run_split(const DataSet &d) {
    DataSet a = d, b = d;
    Both r{-1.0, -1.0};
    int power = 2;
    double lambda = 0.0;
    const std::string out = host::console_output([&] {
        reference::call_index(QUORVIK_GINI, a, power, lambda, &r.gini);
        reference::call_index(QUORVIK_ENTROPY, b, power, lambda, &r.entropy);
    });
    EXPECT_EQ(out, "");
    for (const DataSet *c : {&a, &b}) {
        EXPECT_TRUE(d.x.empty() ||
                    std::memcmp(c->x.data(), d.x.data(), sizeof(double) * d.x.size()) == 0);
        EXPECT_EQ(c->codes, d.codes);
        EXPECT_EQ(c->sizes, d.sizes);
        EXPECT_EQ(c->n, d.n);
        EXPECT_EQ(c->p, d.p);
        EXPECT_EQ(c->g, d.g);
    }
    return r;
}

void expect_value(double value, double expected, double tolerance) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(value)) << value;
    else
        EXPECT_NEAR(value, expected, tolerance);
}

// The error bound of an impurity index against a value worked out in
// double: fourteen roundings per group at the best cut (the two shares,
// their products and quotients, a logarithm counted as two), four for the
// scaling by ln g and the difference from 1, and ten for the expected value;
// all at magnitudes of at most 1.
double split_tolerance(int g) { return support::roundings(14 * g + 4 + 10); }

// Best entropy split of codes 1, 2, 1, 2: one observation against
// (1/3, 2/3) on the other side.
const double kAlternatingEntropy =
    1.0 - (0.75 * std::log(3.0) - 0.5 * std::log(2.0)) / std::log(2.0);

using SplitTest = host::HostTest;

// The worked values are rows of tests/cases/worked_values.csv
// (test_worked_values.cpp); here, the limit cases in n, q and g.
// Group codes 1..g drawn at random for the rows of d, with their sizes.
void draw_codes(DataSet &d, std::mt19937_64 &rng) {
    d.codes.resize(d.n);
    d.sizes.assign(d.g, 0);
    for (int &c : d.codes) {
        c = 1 + static_cast<int>(rng() % static_cast<unsigned>(d.g));
        ++d.sizes[c - 1];
    }
}

TEST_F(SplitTest, LimitCases) {
    struct Case {
        const char *what;
        DataSet data;
        double gini, entropy;  // NaN: not a number expected
        double tolerance;      // 0 where every step is exact
    } cases[] = {
        // No split: the whole set, one group, has impurity 0.
        {"n = 1", coded(1, 1, 2, {0.5}, {2}, {0, 1}), 1.0, 1.0, 0.0},
        {"n = 1, two columns", coded(1, 2, 3, {0.5, -1}, {3}, {0, 0, 1}), 1.0, 1.0, 0.0},
        // No column: best stays 0.
        {"q = 0", coded(3, 0, 3, {}, {1, 2, 3}, {1, 1, 1}), 1.0, 1.0, 0.0},
        {"q = -1", coded(2, -1, 2, {}, {1, 2}, {1, 1}), 1.0, 1.0, 0.0},
        {"q = 0, g = 1", coded(2, 0, 1, {}, {1, 1}, {2}), 1.0, kNaN, 0.0},
        // Three groups in a row: the best cut takes one group off pure and
        // leaves two halves on the other side, weighted 4/6.
        {"three groups in a row", coded(6, 1, 3, {1, 2, 3, 4, 5, 6}, {1, 1, 2, 2, 3, 3}, {2, 2, 2}),
         1.0 - 1.0 / 3.0, 1.0 - (2.0 / 3.0) * std::log(2.0) / std::log(3.0), split_tolerance(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Both r = run_split(c.data);
        expect_value(r.gini, c.gini, c.tolerance);
        expect_value(r.entropy, c.entropy, c.tolerance);
    }
}

TEST_F(SplitTest, TiesFollowTheSortArrangement) {
    // Constant column, codes 1, 1, 2, 2. The group sort leaves the codes as
    // they are; sort_data on four equal keys a, b, c, d leaves b, c, a, d
    // (mid 1 is swapped to the front, nothing is less than it, the rest
    // repeats on b.. from the pivot at 1 = c), so the codes below the cuts run
    // 1, 2, 1, 2: the alternating case, not the pure cut after two.
    const Both constant = run_split(coded(4, 1, 2, {5, 5, 5, 5}, {1, 1, 2, 2}, {2, 2}));
    EXPECT_NEAR(constant.gini, 2.0 / 3.0, split_tolerance(2));
    EXPECT_NEAR(constant.entropy, kAlternatingEntropy, split_tolerance(2));

    // Values 0, 2, 1, 0 with codes 1, 1, 1, 2.
    // Group sort on keys 1, 1, 1, 2: rows r0..r3 become r1, r0, r2, r3
    // (swap 0 and mid 1), then r1, r2, r0, r3 (swap 1 and mid 2); the column
    // is 2, 1, 0, 0 with codes 1, 1, 1, 2.
    // sort_data: swap 0 and mid 1 -> 1, 2, 0, 0; pivot 1; 0 at i = 2 goes to
    // 1 -> 1, 0, 2, 0; 0 at i = 3 goes to 2 -> 1, 0, 0, 2 with codes
    // 1, 1, 2, 1; pivot to 2 -> 0, 0, 1, 2 with codes 2, 1, 1, 1. The left
    // part (0, 0) keeps its order. Group 2 ends first, so the cut after one
    // is pure and both indices write 1. Had the two zeros kept their input
    // order (codes 1, 2, 1, 1), the best cut would leave Gini 1/4 and entropy
    // ln 2 / 2, giving 0.75 and 0.5.
    const Both tied = run_split(coded(4, 1, 2, {0, 2, 1, 0}, {1, 1, 1, 2}, {3, 1}));
    EXPECT_EQ(tied.gini, 1.0);
    EXPECT_EQ(tied.entropy, 1.0);
}

// --- Brute force ----------------------------------------------------------

// The quicksort of reference/split.h on a permutation of 0 .. n - 1 by
// key(entry).
template <class Key>
void scheme_sort(std::vector<int> &order, const Key &key) {
    reference::quicksort(
        0, static_cast<int>(order.size()) - 1, [&](int i) { return key(order[i]); },
        [&](int a, int b) { std::swap(order[a], order[b]); });
}

// The indices from the best parting of each column and the worst column's:
// cuts(c, visit) calls visit(k, left) for every parting of column c it
// offers, k rows below the cut, left[j] of them of code j + 1; the whole
// set is always one.
template <class Cuts>
Both best_partings(const DataSet &d, Cuts cuts) {
    const int n = d.n, g = d.g;
    double best_gini = 0.0, best_entropy = 0.0;
    for (int c = 0; c < d.p; ++c) {
        double low_gini = reference::whole_gini(n, d.sizes),
               low_entropy = reference::whole_entropy(n, d.sizes);
        cuts(c, [&](int k, const std::vector<int> &left) {
            const double vg = reference::split_gini(n, k, d.sizes, left);
            const double ve = reference::split_entropy(n, k, d.sizes, left);
            if (vg < low_gini) low_gini = vg;
            if (ve < low_entropy) low_entropy = ve;
        });
        if (c == 0 || low_gini > best_gini) best_gini = low_gini;
        if (c == 0 || low_entropy > best_entropy) best_entropy = low_entropy;
    }
    return {1.0 - best_gini, 1.0 - best_entropy / std::log(static_cast<double>(g))};
}

// Every column sorted by the scheme after the rows were sorted by code;
// every cut counted afresh.
Both brute_force(const DataSet &d) {
    const int n = d.n, g = d.g;
    std::vector<int> rows(n);
    for (int i = 0; i < n; ++i) rows[i] = i;
    scheme_sort(rows, [&](int r) { return d.codes[r]; });
    return best_partings(d, [&](int c, auto visit) {
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) order[i] = i;
        scheme_sort(order, [&](int i) { return d.x[rows[i] + static_cast<std::size_t>(c) * n]; });
        for (int k = 1; k < n; ++k) {
            std::vector<int> left(g, 0);
            for (int i = 0; i < k; ++i) ++left[d.codes[rows[order[i]]] - 1];
            visit(k, left);
        }
    });
}

TEST_F(SplitTest, MatchesBruteForceOnTieHeavyData) {
    std::mt19937_64 rng(31);
    for (int rep = 0; rep < 400; ++rep) {
        DataSet d{};
        d.n = 1 + static_cast<int>(rng() % 14);
        d.p = static_cast<int>(rng() % 4);
        d.g = 1 + static_cast<int>(rng() % 4);
        draw_codes(d, rng);
        // Few distinct values, so that most columns hold ties across groups;
        // now and then a NaN, which is never less than anything.
        d.x.resize(static_cast<std::size_t>(d.n) * d.p);
        for (double &v : d.x) {
            const unsigned k = static_cast<unsigned>(rng() % 41);
            v = k == 40 ? kNaN : 0.5 * (k % 4);
        }
        SCOPED_TRACE(testing::Message()
                     << "rep " << rep << ": n=" << d.n << " q=" << d.p << " g=" << d.g);
        const Both lib = run_split(d);
        const Both ref = brute_force(d);
        EXPECT_TRUE(same_bits(lib.gini, ref.gini)) << lib.gini << " vs " << ref.gini;
        EXPECT_TRUE(same_bits(lib.entropy, ref.entropy)) << lib.entropy << " vs " << ref.entropy;
    }
}

// --- Cuts between distinct values --------------------------------------

// The layer's rating of d with the given cuts: Gini, and entropy with and
// without its table (which must agree to the bit): the split terms for
// every cut, c ln c for the cuts between distinct values.
Both layer_split(const DataSet &d, quorvik::Cuts cuts) {
    std::vector<double> scratch(quorvik::split_scratch(d.n, d.p, d.g) + 1);
    const double gini = quorvik::gini_index(d.n, d.p, d.g, d.x.data(), d.codes.data(),
                                            d.sizes.data(), scratch.data(), cuts)
                            .value;
    const double entropy = quorvik::entropy_index(d.n, d.p, d.g, d.x.data(), d.codes.data(),
                                                  d.sizes.data(), scratch.data(), nullptr, cuts)
                               .value;
    const bool distinct = cuts == quorvik::Cuts::kDistinct;
    const long size =
        distinct ? d.n + 1L
                 : quorvik::entropy_terms_size(d.n, d.g, d.codes.data(), d.sizes.data(), 1L << 20);
    if (size > 0) {
        std::vector<double> terms(size);
        if (distinct)
            quorvik::fill_xlogx(d.n, terms.data());
        else
            quorvik::fill_entropy_terms(d.n, d.g, d.codes.data(), d.sizes.data(), terms.data());
        const double tabled =
            quorvik::entropy_index(d.n, d.p, d.g, d.x.data(), d.codes.data(), d.sizes.data(),
                                   scratch.data(), terms.data(), cuts)
                .value;
        EXPECT_TRUE(same_bits(tabled, entropy)) << tabled << " vs " << entropy;
    }
    return {gini, entropy};
}

// Every threshold t among the values of a column but its largest: the rows
// with values up to t below, the others above; and the whole set.
Both by_thresholds(const DataSet &d) {
    const int n = d.n, g = d.g;
    return best_partings(d, [&](int c, auto visit) {
        const double *col = d.x.data() + static_cast<std::size_t>(c) * n;
        std::vector<double> levels(col, col + n);
        std::sort(levels.begin(), levels.end());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        for (std::size_t t = 0; t + 1 < levels.size(); ++t) {
            std::vector<int> left(g, 0);
            int k = 0;
            for (int i = 0; i < n; ++i)
                if (col[i] <= levels[t]) {
                    ++left[d.codes[i] - 1];
                    ++k;
                }
            visit(k, left);
        }
    });
}

// x = 0, 0, 0, 0, 0, 1, 1, 0 with codes 2, 2, 2, 2, 1, 2, 2, 1: the only cut
// a threshold makes (0 | 1) leaves Gini impurity 1/3 (six rows, two of code
// 1, below; two of code 2 above). Every position of the sort gives the
// exported values, which depend on where the sorts leave the tied rows:
// 5/6, 3/4 with the rows reversed and 3/4 with the codes swapped.
TEST_F(SplitTest, TheRLayersRatingTakesOnlyCutsBetweenDistinctValues) {
    const DataSet given =
        coded(8, 1, 2, {0, 0, 0, 0, 0, 1, 1, 0}, {2, 2, 2, 2, 1, 2, 2, 1}, {2, 6});
    DataSet reversed = given, swapped = given;
    std::reverse(reversed.x.begin(), reversed.x.end());
    std::reverse(reversed.codes.begin(), reversed.codes.end());
    for (int &c : swapped.codes) c = 3 - c;
    swapped.sizes = {6, 2};
    const struct {
        const char *what;
        const DataSet &d;
        double every;
    } cases[] = {{"as given", given, 5.0 / 6.0},
                 {"rows reversed", reversed, 0.75},
                 {"codes swapped", swapped, 0.75}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(run_split(c.d).gini, c.every, split_tolerance(2));
        EXPECT_NEAR(layer_split(c.d, quorvik::Cuts::kEvery).gini, c.every, split_tolerance(2));
        EXPECT_NEAR(layer_split(c.d, quorvik::Cuts::kDistinct).gini, 2.0 / 3.0, split_tolerance(2));
    }
    // A constant column makes no cut: the whole set, 1 - 1/2 on alternating
    // codes, where every position of the sort gives 4/7.
    const DataSet constant =
        coded(8, 1, 2, std::vector<double>(8, 3.0), {1, 2, 1, 2, 1, 2, 1, 2}, {4, 4});
    EXPECT_EQ(layer_split(constant, quorvik::Cuts::kDistinct).gini, 0.5);
    EXPECT_NEAR(run_split(constant).gini, 4.0 / 7.0, split_tolerance(2));
}

// Tie-heavy data of up to 3000 rows (std::sort and the radix sort, -0 and
// +0 among the values): the rating over distinct values is the brute force
// over thresholds within the formula's roundings (where two cuts tie within
// rounding either may win), and so is the same data with the rows shuffled,
// the Gini index to the bit (its running sums are exact); on data without
// ties it is the exported value within the same roundings.
TEST_F(SplitTest, DistinctCutsMatchTheThresholdsWhateverTheRowOrder) {
    std::mt19937_64 rng(47);
    for (int rep = 0; rep < 120; ++rep) {
        DataSet d{};
        d.n = rep < 100 ? 1 + static_cast<int>(rng() % 30) : 2600 + static_cast<int>(rng() % 400);
        d.p = 1 + static_cast<int>(rng() % 3);
        d.g = 1 + static_cast<int>(rng() % 4);
        draw_codes(d, rng);
        const unsigned levels = 1 + static_cast<unsigned>(rng() % 12);
        d.x.resize(static_cast<std::size_t>(d.n) * d.p);
        for (double &v : d.x) {
            const unsigned k = static_cast<unsigned>(rng() % levels);
            v = k == 0 ? (rng() % 2 ? -0.0 : 0.0) : 0.25 * k;
        }
        SCOPED_TRACE(testing::Message() << "rep " << rep << ": n=" << d.n << " q=" << d.p
                                        << " g=" << d.g << " levels " << levels);
        const Both ref = by_thresholds(d);
        const Both lib = layer_split(d, quorvik::Cuts::kDistinct);
        const double tolerance = split_tolerance(d.g);
        expect_value(lib.gini, ref.gini, tolerance);
        expect_value(lib.entropy, ref.entropy, tolerance);
        DataSet shuffled = d;
        std::vector<int> order(d.n);
        for (int i = 0; i < d.n; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (int i = 0; i < d.n; ++i) {
            shuffled.codes[i] = d.codes[order[i]];
            for (int c = 0; c < d.p; ++c)
                shuffled.x[i + static_cast<std::size_t>(c) * d.n] =
                    d.x[order[i] + static_cast<std::size_t>(c) * d.n];
        }
        const Both moved = layer_split(shuffled, quorvik::Cuts::kDistinct);
        EXPECT_TRUE(same_bits(moved.gini, lib.gini));
        expect_value(moved.entropy, lib.entropy, tolerance);
        // Spread apart, no value repeats: both rules are the exported value.
        DataSet untied = d;
        for (std::size_t e = 0; e < untied.x.size(); ++e)
            untied.x[e] += static_cast<double>(e) * 1e-6;
        const Both exported = run_split(untied);
        const Both distinct = layer_split(untied, quorvik::Cuts::kDistinct);
        expect_value(distinct.gini, exported.gini, tolerance);
        expect_value(distinct.entropy, exported.entropy, tolerance);
    }
}

// The lowest impurity of column c over the cuts thresholds make, and how far
// the next lowest lies above it (infinite where there is one cut or none).
struct Lowest {
    double gini, gini_gap, entropy, entropy_gap;
};
Lowest column_by_thresholds(const DataSet &d, int c) {
    DataSet one = d;
    one.p = 1;
    one.x.assign(d.x.begin() + static_cast<std::ptrdiff_t>(c) * d.n,
                 d.x.begin() + static_cast<std::ptrdiff_t>(c + 1) * d.n);
    const double inf = std::numeric_limits<double>::infinity();
    Lowest low{reference::whole_gini(d.n, d.sizes), inf, reference::whole_entropy(d.n, d.sizes),
               inf};
    const auto keep = [](double v, double &lowest, double &gap) {
        if (v < lowest) {
            gap = lowest - v;
            lowest = v;
        } else if (v - lowest < gap) {
            gap = v - lowest;
        }
    };
    std::vector<double> levels(one.x);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    for (std::size_t t = 0; t + 1 < levels.size(); ++t) {
        std::vector<int> left(d.g, 0);
        int k = 0;
        for (int i = 0; i < d.n; ++i)
            if (one.x[i] <= levels[t]) {
                ++left[d.codes[i] - 1];
                ++k;
            }
        keep(reference::split_gini(d.n, k, d.sizes, left), low.gini, low.gini_gap);
        keep(reference::split_entropy(d.n, k, d.sizes, left), low.entropy, low.entropy_gap);
    }
    return low;
}

// A column with a NaN has no order of its own: the rows sorted by code,
// then the column, by the quicksort, and the cuts between values that are
// not equal (a NaN equals nothing), as Lowest above.
Lowest column_by_arrangement(const DataSet &d, int c) {
    const int n = d.n;
    std::vector<int> rows(n), order(n);
    for (int i = 0; i < n; ++i) rows[i] = order[i] = i;
    scheme_sort(rows, [&](int r) { return d.codes[r]; });
    const double *col = d.x.data() + static_cast<std::size_t>(c) * n;
    scheme_sort(order, [&](int i) { return col[rows[i]]; });
    const double inf = std::numeric_limits<double>::infinity();
    Lowest low{reference::whole_gini(n, d.sizes), inf, reference::whole_entropy(n, d.sizes), inf};
    std::vector<int> left(d.g, 0);
    for (int k = 1; k < n; ++k) {
        ++left[d.codes[rows[order[k - 1]]] - 1];
        if (col[rows[order[k - 1]]] == col[rows[order[k]]]) continue;
        const double vg = reference::split_gini(n, k, d.sizes, left);
        const double ve = reference::split_entropy(n, k, d.sizes, left);
        low.gini = std::min(low.gini, vg);
        low.entropy = std::min(low.entropy, ve);
    }
    return low;
}

// The running scan of the cuts between distinct values, column by column,
// against the brute force over thresholds: within the formula's roundings,
// and where the lowest cut is unique by more than that, the same cut (any
// other lies further off). Ties, many groups (up to 1000, more than n / 2),
// groups absent from the data, one group, one and two rows, a constant
// column; a column with NaN against the quicksorts' arrangement.
TEST_F(SplitTest, RunningScanMatchesTheThresholds) {
    std::mt19937_64 rng(53);
    const struct {
        const char *what;
        int n, g, used, levels;  // codes 1 .. used of g; levels 0: no ties
        bool nan = false;        // a few NaN in the first column
    } cases[] = {{"ties", 60, 3, 3, 5},
                 {"NaN column", 40, 3, 3, 6, true},
                 {"NaN column, radix sort", 600, 4, 4, 0, true},
                 {"many ties, many groups", 400, 40, 40, 7},
                 {"1000 groups", 3000, 1000, 1000, 0},
                 {"1000 groups, ties", 3000, 1000, 1000, 50},
                 {"groups above n / 2", 30, 20, 20, 0},
                 {"groups absent", 50, 9, 4, 6},
                 {"one group", 20, 1, 1, 4},
                 {"one row", 1, 2, 2, 0},
                 {"two rows", 2, 2, 2, 0},
                 {"two equal rows", 2, 2, 2, 1},
                 {"constant", 25, 3, 3, 1},
                 {"radix sort", 2000, 6, 6, 0},
                 {"radix sort, ties", 2000, 6, 6, 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DataSet d{};
        d.n = c.n;
        d.p = 3;
        d.g = c.g;
        d.codes.resize(d.n);
        d.sizes.assign(d.g, 0);
        for (int i = 0; i < d.n; ++i) {
            // every used group at least once where the rows allow
            d.codes[i] = 1 + (i < c.used ? i : static_cast<int>(rng() % c.used)) * (c.g / c.used);
            ++d.sizes[d.codes[i] - 1];
        }
        d.x.resize(static_cast<std::size_t>(d.n) * d.p);
        for (double &v : d.x)
            v = c.levels ? static_cast<double>(rng() % c.levels)
                         : std::ldexp(static_cast<double>(rng() >> 11), -53);
        if (c.nan)
            for (int i = 0; i < d.n; i += 7) d.x[i] = kNaN;
        std::vector<double> scratch(quorvik::split_scratch(d.n, 1, d.g));
        const double tolerance = split_tolerance(d.g);
        for (int col = 0; col < d.p; ++col) {
            const Lowest ref =
                c.nan && col == 0 ? column_by_arrangement(d, col) : column_by_thresholds(d, col);
            const double gini =
                quorvik::split_column_impurity(false, d.n, d.g, d.x.data(), d.codes.data(),
                                               d.sizes.data(), col, scratch.data(),
                                               quorvik::Cuts::kDistinct);
            const double entropy =
                quorvik::split_column_impurity(true, d.n, d.g, d.x.data(), d.codes.data(),
                                               d.sizes.data(), col, scratch.data(),
                                               quorvik::Cuts::kDistinct);
            EXPECT_NEAR(gini, ref.gini, tolerance);
            EXPECT_NEAR(entropy, ref.entropy, tolerance);
            // A unique lowest cut: the scan's cut is that one, to the bit.
            if (ref.gini_gap > 2 * tolerance) {
                EXPECT_TRUE(same_bits(gini, ref.gini));
            }
            if (ref.entropy_gap > 2 * tolerance) {
                EXPECT_TRUE(same_bits(entropy, ref.entropy));
            }
        }
    }
}

}  // namespace
