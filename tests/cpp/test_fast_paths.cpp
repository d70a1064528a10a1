// The fast paths against straightforward versions, bit for bit: every
// projection kernel, on all rows and on row ranges, against one sum per
// element in increasing k (reference/calls.h);
// the blocked class means and the unrolled scatter sums of the determinant
// indices against the element-by-element sums of reference/scatter.h; and
// the split indices' sort of untied columns against the full procedure
// (reference/split.h: rows sorted by group code, each column sorted with
// its codes by the quicksort, every cut scanned), also on tie-heavy
// columns for both indices; and the Gini scan's vector kernels.
#include <algorithm>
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
#include "indices/gini_scan.h"
#include "numeric/cpu.h"

namespace {

using reference::DataSet;

using support::same_bits;

using FastPathTest = host::HostTest;

TEST_F(FastPathTest, ProjectionMatchesOneSumPerElement) {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> z;
    using quorvik::Kernel;
    // Row counts around the blocks of 8, 32, 512 and 2048, variable counts
    // around the panels of 8 and 16, column counts around the kernels' groups
    // of 3 and 4; values of mixed scale and sign so that a different order of
    // summation shows. Every kernel, on all rows and on row ranges cut as
    // threads share them.
    for (int n : {1, 7, 8, 9, 33, 100, 511, 512, 513, 1030, 2085})
        for (int p : {1, 3, 8, 9, 16, 17, 33})
            for (int q : {1, 2, 3, 4, 5, 7, 9}) {
                if (q > p) continue;
                std::vector<double> x(static_cast<std::size_t>(n) * p), a(p * q);
                for (double &v : x) v = z(rng) * std::pow(10.0, static_cast<int>(rng() % 9) - 4);
                for (double &v : a) v = z(rng);
                a[0] = -0.0;
                const std::vector<double> plain = reference::project(n, p, q, x, a);
                for (Kernel kernel :
                     {Kernel::Plain, Kernel::Sse2, Kernel::Avx2, Kernel::Avx512, Kernel::Best}) {
                    std::vector<double> out(static_cast<std::size_t>(n) * q, 99.0);
                    const int cut1 = n / 3, cut2 = n - n / 5;
                    quorvik::project_rows(n, p, q, x.data(), a.data(), out.data(), 0, cut1, kernel);
                    quorvik::project_rows(n, p, q, x.data(), a.data(), out.data(), cut1, cut2,
                                          kernel);
                    quorvik::project_rows(n, p, q, x.data(), a.data(), out.data(), cut2, n, kernel);
                    EXPECT_TRUE(same_bits(out, plain)) << "n=" << n << " p=" << p << " q=" << q
                                                       << " kernel " << static_cast<int>(kernel);
                }
                std::vector<double> out(static_cast<std::size_t>(n) * q, 99.0);
                quorvik::Search s{};
                s.n = n;
                s.p = p;
                s.q = q;
                s.x = x.data();
                s.projected = out.data();
                quorvik::project(s, a.data());
                EXPECT_TRUE(same_bits(out, plain)) << "n=" << n << " p=" << p << " q=" << q;
            }
}

TEST_F(FastPathTest, DeterminantIndicesMatchThePlainSums) {
    std::mt19937_64 rng(23);
    std::normal_distribution<double> z;
    // Orders with their own unrolled sums and beyond, row counts around the
    // blocks of the means, column counts around the means' groups of four,
    // sizes that need not be equal, rows in mixed order and sorted by class,
    // up to the seven classes whose sums share a register and beyond.
    for (int n : {2, 5, 127, 128, 129, 300, 1000})
        for (int p : {1, 2, 3, 4, 5, 6, 9})
            for (int g : {2, 3, 7, 8})
                for (bool sorted : {false, true}) {
                    std::vector<int> codes(n), sizes(g, 0);
                    for (int i = 0; i < n; ++i) {
                        codes[i] = i < g ? i + 1 : 1 + static_cast<int>(rng() % g);
                        sizes[codes[i] - 1] += 1;
                    }
                    // Rows sorted by class, as data often come: long runs of one code.
                    if (sorted) std::sort(codes.begin(), codes.end());
                    std::vector<double> x(static_cast<std::size_t>(n) * p);
                    for (int i = 0; i < n; ++i)
                        for (int j = 0; j < p; ++j)
                            x[i + j * n] = z(rng) * (1 + j) + 0.7 * codes[i] * (j % 2 ? -1 : 1);
                    std::vector<int> ids(g);
                    for (int c = 0; c < g; ++c) ids[c] = c + 1;
                    const DataSet d{n, p, g, x, codes, ids, sizes, codes};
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
                            << " g=" << g << (sorted ? " sorted" : "") << ": " << v << " vs "
                            << plain;
                    }
                }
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
                if (kind == 1) v = std::round(v * 2.0);  // many ties
                if (kind == 2 && i % 7 == 0) v = (i % 2) ? 0.0 : -0.0;
                if (kind == 3 && i == n / 2) v = std::nan("");
                x[i + c * n] = v;
            }
        }
        double fast = -1;
        cartgini(&n, &q, &g, x.data(), codes.data(), sizes.data(), &fast);
        const double plain = reference::split_index(false, n, q, g, x, codes, sizes);
        EXPECT_TRUE(std::memcmp(&fast, &plain, sizeof fast) == 0)
            << "trial " << trial << ": " << fast << " vs " << plain;
    }
}

// Tie-heavy columns at sizes where the row sort by group code and the
// column sorts meet long runs of equal keys: both indices against the full
// procedure above, bit for bit.
TEST_F(FastPathTest, SplitIndicesWithTiesMatchTheFullProcedure) {
    std::mt19937_64 rng(8);
    std::normal_distribution<double> z;
    struct Case {
        const char *what;
        int n, q, g;
        int kind;
    } cases[] = {
        {"rounded normals", 3000, 2, 4, 0},
        {"rounded normals, classes in blocks", 2500, 2, 3, 1},
        {"one duplicated row, same class", 2000, 2, 4, 2},
        {"one duplicated row, other class", 2000, 3, 4, 3},
        {"small integers", 1500, 2, 5, 4},
        {"constant column beside an untied one", 1200, 2, 2, 5},
        {"NaN and signed zeros among ties", 1000, 2, 3, 6},
        {"one small class among large ones", 2000, 2, 3, 7},
        {"duplicated rows in every class", 1600, 2, 4, 8},
    };
    for (const Case &cs : cases) {
        int n = cs.n, q = cs.q, g = cs.g;
        std::vector<int> codes(n), sizes(g, 0);
        for (int i = 0; i < n; ++i) {
            int c = 1 + static_cast<int>(rng() % g);
            if (cs.kind == 1) c = 1 + i * g / n;
            if (cs.kind == 7) c = (i % 50 == 0) ? 1 : 2 + static_cast<int>(rng() % (g - 1));
            codes[i] = c;
        }
        std::vector<double> x(static_cast<std::size_t>(n) * q);
        for (int c = 0; c < q; ++c)
            for (int i = 0; i < n; ++i) {
                double v = z(rng);
                if (cs.kind == 0 || cs.kind == 1 || cs.kind == 7) v = std::round(v);
                if (cs.kind == 4) v = static_cast<double>(rng() % 12);
                if (cs.kind == 5 && c == 0) v = 3.0;
                if (cs.kind == 6) v = (i % 3 == 0) ? ((i % 2) ? 0.0 : -0.0) : std::round(v);
                if (cs.kind == 6 && i % 97 == 0) v = std::nan("");
                x[i + static_cast<std::size_t>(c) * n] = v;
            }
        // Row 1 repeats row 0 (kinds 2, 3) or every tenth row the one before.
        for (int i = 1; i < n; ++i) {
            const bool copy = (cs.kind == 2 || cs.kind == 3) ? i == 1 : cs.kind == 8 && i % 10 == 0;
            if (!copy) continue;
            for (int c = 0; c < q; ++c)
                x[i + static_cast<std::size_t>(c) * n] = x[i - 1 + static_cast<std::size_t>(c) * n];
            codes[i] = cs.kind == 3 ? 1 + codes[i - 1] % g : codes[i - 1];
        }
        for (int i = 0; i < n; ++i) sizes[codes[i] - 1] += 1;
        double gini = -1, entropy = -1;
        cartgini(&n, &q, &g, x.data(), codes.data(), sizes.data(), &gini);
        cartentropy(&n, &q, &g, x.data(), codes.data(), sizes.data(), &entropy);
        const double plain_g = reference::split_index(false, n, q, g, x, codes, sizes);
        const double plain_e = reference::split_index(true, n, q, g, x, codes, sizes);
        EXPECT_TRUE(same_bits(gini, plain_g)) << cs.what << ": " << gini << " vs " << plain_g;
        EXPECT_TRUE(same_bits(entropy, plain_e)) << cs.what << ": " << entropy << " vs " << plain_e;
    }
}

// The Gini scan's vector kernels against this file's own plain scan, bit for
// bit, at lengths around the lane widths and for one to many groups; the AVX2
// kernel where the processor runs it; every split counts.
TEST_F(FastPathTest, GiniScanKernelsMatchThePlainScan) {
    std::mt19937_64 rng(12);
    for (int g : {1, 2, 3, 5, 17})
        for (int n : {1, 2, 3, 4, 5, 6, 7, 9, 64, 1001}) {
            std::vector<int> codes(n), sizes(g, 0), left(g);
            for (int &c : codes) {
                c = 1 + static_cast<int>(rng() % g);
                ++sizes[c - 1];
            }
            std::vector<int> l(g, 0);
            double plain = reference::whole_gini(n, sizes);
            const double whole = plain;
            for (int k = 1; k < n; ++k) {
                ++l[codes[k - 1] - 1];
                const double v = reference::split_gini(n, k, sizes, l);
                if (v < plain) plain = v;
            }
            SCOPED_TRACE(testing::Message() << "g=" << g << " n=" << n);
            std::vector<double> lanes(quorvik::gini_lanes_scratch(g));
            const double a =
                quorvik::lowest_gini_plain(n, g, sizes.data(), codes.data(), left.data(), whole);
            const double b = quorvik::lowest_gini_sse2(n, g, sizes.data(), codes.data(),
                                                       left.data(), lanes.data(), whole);
            EXPECT_TRUE(same_bits(a, plain)) << a << " vs " << plain;
            EXPECT_TRUE(same_bits(b, plain)) << "sse2 " << b << " vs " << plain;
            if (quorvik::cpu_has_avx2()) {
                const double c = quorvik::lowest_gini_avx2(n, g, sizes.data(), codes.data(),
                                                           left.data(), lanes.data(), whole);
                EXPECT_TRUE(same_bits(c, plain)) << "avx2 " << c << " vs " << plain;
            }
        }
}

}  // namespace
