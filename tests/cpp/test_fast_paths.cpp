// The fast paths against straightforward versions kept here, bit for bit:
// the blocked projection against one sum per element in increasing k, and the
// split indices' sort of untied columns against the full procedure (rows
// sorted by group code, each column sorted with the library's quicksort).
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "test_host.h"
#include "quorvik.h"
#include "optimize/frame.h"

namespace {

using FastPathTest = host::HostTest;

std::vector<double> plain_projection(int n, int p, int q, const std::vector<double> &x,
                                     const std::vector<double> &a) {
    std::vector<double> out(static_cast<std::size_t>(n) * q);
    for (int c = 0; c < q; ++c)
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < p; ++k) sum = sum + a[k + c * p] * x[i + k * n];
            out[i + c * n] = sum;
        }
    return out;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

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
                EXPECT_TRUE(same_bits(out, plain_projection(n, p, q, x, a)))
                    << "n=" << n << " p=" << p << " q=" << q;
            }
}

struct Plain {
    static double gini_whole(int n, int g, const int *s) {
        double v = 1.0;
        for (int j = 0; j < g; ++j) {
            const double pj = static_cast<double>(s[j]) / n;
            if (pj > 0.0) v = v - pj * pj;
        }
        return v;
    }
    static double gini_split(int n, int k, int g, const int *s, const int *l) {
        double v = 1.0;
        for (int j = 0; j < g; ++j) {
            const double a = static_cast<double>(l[j]) / k;
            v = v - a * a * k / n;
            const double b = static_cast<double>(s[j] - l[j]) / (n - k);
            v = v - b * b * (n - k) / n;
        }
        return v;
    }
};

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
        double lowest = Plain::gini_whole(n, g, sizes.data());
        for (int k = 1; k < n; ++k) {
            left[work[k - 1] - 1] += 1;
            const double v = Plain::gini_split(n, k, g, sizes.data(), left.data());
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
