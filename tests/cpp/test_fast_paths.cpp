// The fast paths against straightforward versions, bit for bit: the blocked
// projection against one sum per element in increasing k (reference/calls.h);
// the blocked class means and the unrolled scatter sums of the determinant
// indices against the element-by-element sums of reference/scatter.h; and
// the split indices' sort of untied columns against the full procedure
// (rows sorted by group code, each column sorted with the library's
// quicksort, the impurities of reference/split.h).
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "calls.h"
#include "scatter.h"
#include "split.h"
#include "support.h"
#include "test_host.h"
#include "quorvik.h"
#include "optimize/frame.h"

namespace {

using support::same_bits;

using FastPathTest = host::HostTest;

TEST_F(FastPathTest, ProjectionMatchesOneSumPerElement) {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> z;
    // Row counts around the blocks of 8 and 512, variable counts around the
    // panels of 8, every specialised q and one beyond; values of mixed scale
    // and sign so that a different order of summation shows.
    for (int n : {1, 7, 8, 9, 100, 511, 512, 513, 1030})
        for (int p : {1, 3, 8, 9, 17})
            for (int q : {1, 2, 3, 4}) {
                if (q > p) continue;
                std::vector<double> x(static_cast<std::size_t>(n) * p), a(p * q);
                for (double &v : x) v = z(rng) * std::pow(10.0, static_cast<int>(rng() % 9) - 4);
                for (double &v : a) v = z(rng);
                a[0] = -0.0;
                std::vector<double> out(static_cast<std::size_t>(n) * q, 99.0);
                quorvik::Search s{};
                s.n = n;
                s.p = p;
                s.q = q;
                s.x = x.data();
                s.projected = out.data();
                quorvik::project(s, a.data());
                EXPECT_TRUE(same_bits(out, reference::project(n, p, q, x, a)))
                    << "n=" << n << " p=" << p << " q=" << q;
            }
}

TEST_F(FastPathTest, DeterminantIndicesMatchThePlainSums) {
    std::mt19937_64 rng(23);
    std::normal_distribution<double> z;
    // Orders with their own unrolled sums and beyond, row counts around the
    // blocks of the means, sizes that need not be equal.
    for (int n : {2, 5, 127, 128, 129, 300, 1000})
        for (int p : {1, 2, 3, 4, 6})
            for (int g : {2, 3}) {
                std::vector<int> codes(n), sizes(g, 0);
                for (int i = 0; i < n; ++i) {
                    codes[i] = i < g ? i + 1 : 1 + static_cast<int>(rng() % g);
                    sizes[codes[i] - 1] += 1;
                }
                std::vector<double> x(static_cast<std::size_t>(n) * p);
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < p; ++j)
                        x[i + j * n] = z(rng) * (1 + j) + 0.7 * codes[i] * (j % 2 ? -1 : 1);
                std::vector<int> ids(g);
                for (int c = 0; c < g; ++c) ids[c] = c + 1;
                const reference::Data d{n, p, g, x, codes, ids, sizes, codes};
                const struct {
                    int method;
                    reference::Scatter kind;
                } kinds[] = {{QUORVIK_LDA, reference::Scatter::Lda},
                             {QUORVIK_LDA_SCALED, reference::Scatter::ScaledLda},
                             {QUORVIK_PDA, reference::Scatter::Pda}};
                for (const auto &k : kinds) {
                    const double lambda = 0.3;
                    const double v = support::run_index(k.method, d, 2, lambda).value;
                    const double plain =
                        reference::determinant_index(k.kind, n, p, g, x, codes, sizes, lambda);
                    EXPECT_TRUE(same_bits(v, plain))
                        << reference::index_entry(k.method) << " n=" << n << " p=" << p
                        << " g=" << g << ": " << v << " vs " << plain;
                }
            }
}

// The full procedure with the library's exported sorts, step by step.
double plain_gini(int n, int q, int g, const std::vector<double> &x,
                  const std::vector<int> &codes, const std::vector<int> &sizes) {
    std::vector<double> copy = x;
    std::vector<int> work = codes;
    sort_group(copy.data(), work.data(), &q, &n, 0, n - 1);
    const std::vector<int> sorted = work;
    double best = 0.0;
    for (int c = 0; c < q; ++c) {
        std::vector<double> column(copy.begin() + c * n, copy.begin() + (c + 1) * n);
        work = sorted;
        sort_data(column.data(), work.data(), 0, n - 1);
        std::vector<int> left(g, 0);
        double lowest = reference::whole_gini(n, sizes);
        for (int k = 1; k < n; ++k) {
            left[work[k - 1] - 1] += 1;
            const double v = reference::split_gini(n, k, sizes, left);
            if (v < lowest) lowest = v;
        }
        if (c == 0 || lowest > best) best = lowest;
    }
    return 1.0 - best;
}

TEST_F(FastPathTest, SplitIndexMatchesTheFullProcedure) {
    std::mt19937_64 rng(5);
    std::normal_distribution<double> z;
    // Untied columns take the sorted path, columns with ties (rounded values,
    // signed zeros, NaN) the full one; a call may mix both.
    for (int trial = 0; trial < 300; ++trial) {
        int n = 1 + static_cast<int>(rng() % 60), q = 1 + static_cast<int>(rng() % 3),
            g = 1 + static_cast<int>(rng() % 4);
        std::vector<int> codes(n), sizes(g, 0);
        for (int i = 0; i < n; ++i) {
            codes[i] = 1 + static_cast<int>(rng() % g);
            sizes[codes[i] - 1] += 1;
        }
        std::vector<double> x(static_cast<std::size_t>(n) * q);
        for (int c = 0; c < q; ++c) {
            const int kind = static_cast<int>(rng() % 4);
            for (int i = 0; i < n; ++i) {
                double v = z(rng);
                if (kind == 1) v = std::round(v * 2.0);            // many ties
                if (kind == 2 && i % 7 == 0) v = (i % 2) ? 0.0 : -0.0;
                if (kind == 3 && i == n / 2) v = std::nan("");
                x[i + c * n] = v;
            }
        }
        double fast = -1;
        cartgini(&n, &q, &g, x.data(), codes.data(), sizes.data(), &fast);
        const double plain = plain_gini(n, q, g, x, codes, sizes);
        EXPECT_TRUE(std::memcmp(&fast, &plain, sizeof fast) == 0)
            << "trial " << trial << ": " << fast << " vs " << plain;
    }
}

}  // namespace
