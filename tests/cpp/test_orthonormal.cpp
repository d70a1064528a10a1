// Gram-Schmidt with single-precision sums, norms and coefficients, and the
// magnitude sum.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

using OrthonormalTest = host::HostTest;

// Single-precision unit roundoff: the accuracy of every sum and coefficient.
using support::kFloatRound;

void run(std::vector<double> &a, int p, int q) { orthonormal(a.data(), &p, &q); }

double dot(const double *u, const double *v, int p) {
    double s = 0;
    for (int k = 0; k < p; ++k) s += u[k] * v[k];
    return s;
}

TEST_F(OrthonormalTest, NormIsTheSinglePrecisionRoot) {
    // sqrt(2) in single precision is 1.41421353816986083984375, so the
    // elements come out as 0.7071067932..., not 0.7071067811...
    std::vector<double> a = {1, 1};
    run(a, 2, 1);
    const double expected = 1.0 / 1.41421353816986083984375;
    EXPECT_EQ(a[0], expected);
    EXPECT_EQ(a[1], expected);
    EXPECT_NEAR(a[0], 0.707106793, support::decimal_places(9));
    // Further from the double root than its three roundings in double could
    // put it.
    EXPECT_GT(std::fabs(a[0] - std::sqrt(0.5)), support::roundings(3));
}

TEST_F(OrthonormalTest, CoefficientHeldInSinglePrecision) {
    // The first column is exactly (0.6, 0.8); the coefficient 0.6 is rounded
    // to single precision, so the second column misses (0.8, -0.6) by a few
    // times 1e-8, far more than double rounding would.
    std::vector<double> a = {3, 4, 1, 0};
    run(a, 2, 2);
    EXPECT_EQ(a[0], 3.0 / 5.0);
    EXPECT_EQ(a[1], 4.0 / 5.0);
    // Four float roundings reach these elements: the coefficient, the two
    // terms of the squared norm and its root. The same four in double would
    // leave far less.
    const double in_float = support::roundings(4, 1.0, kFloatRound);
    const double in_double = support::roundings(4);
    EXPECT_NEAR(a[2], 0.8, in_float);
    EXPECT_NEAR(a[3], -0.6, in_float);
    EXPECT_GT(std::fabs(a[2] - 0.8), in_double);
    EXPECT_GT(std::fabs(a[3] + 0.6), in_double);
    EXPECT_NEAR(dot(&a[0], &a[2], 2), 0.0, 4 * kFloatRound);
}

// Gram-Schmidt with the same rounding points: sums and coefficients stored
// in single precision, everything else in double. The modified form takes
// each coefficient after the subtractions before it.
std::vector<double> gram_schmidt(std::vector<double> a, int p, int q, bool modified) {
    auto normalise = [p](double *c) {
        float s = 0;
        for (int k = 0; k < p; ++k) s = static_cast<float>(c[k] * c[k] + s);
        const double norm = static_cast<float>(std::sqrt(static_cast<double>(s)));
        for (int k = 0; k < p; ++k) c[k] = c[k] / norm;
    };
    auto coefficient = [p](const double *u, const double *v) {
        float c = 0;
        for (int k = 0; k < p; ++k) c = static_cast<float>(u[k] * v[k] + c);
        return c;
    };
    normalise(&a[0]);
    std::vector<float> coef(static_cast<std::size_t>(q));
    for (int i = 1; i < q; ++i) {
        double *ai = &a[i * p];
        for (int j = 0; j < i; ++j) coef[j] = coefficient(&a[j * p], ai);
        for (int j = 0; j < i; ++j) {
            if (modified) coef[j] = coefficient(&a[j * p], ai);
            for (int k = 0; k < p; ++k) ai[k] = ai[k] - a[j * p + k] * coef[j];
        }
        normalise(ai);
    }
    return a;
}

TEST_F(OrthonormalTest, ClassicalNotModified) {
    // Every coefficient of a column is taken from the column as given. The
    // fixture is one where the modified form ends in different bits.
    const std::vector<double> given = {1, 1, 1, 1, 1, 2, 1, 2, 1};
    const std::vector<double> classical = gram_schmidt(given, 3, 3, false);
    ASSERT_NE(classical, gram_schmidt(given, 3, 3, true));
    std::vector<double> a = given;
    run(a, 3, 3);
    EXPECT_EQ(a, classical);
}

TEST_F(OrthonormalTest, RandomMatricesMatchTheRoundingPoints) {
    std::mt19937_64 rng(5);
    std::normal_distribution<double> z(0.0, 1.0);
    for (int p = 1; p <= 6; ++p)
        for (int q = 1; q <= p; ++q) {
            std::vector<double> a(static_cast<std::size_t>(p) * q);
            for (double &v : a) v = z(rng);
            const std::vector<double> expected = gram_schmidt(a, p, q, false);
            run(a, p, q);
            EXPECT_EQ(a, expected) << "p " << p << ", q " << q;
        }
}

TEST_F(OrthonormalTest, ZeroOrDependentColumnTurnsNaNAndAllAfterIt) {
    struct Case {
        const char *what;
        std::vector<double> a;  // p = 2, q = 3
    };
    const Case cases[] = {
        {"zero column", {1, 0, 0, 0, 0, 1}},
        {"dependent column", {1, 0, 2, 0, 0, 1}},
        {"equal columns, exact residue 0", {1, 1, 1, 1, 0, 1}},
    };
    for (const Case &c : cases) {
        std::vector<double> a = c.a;
        run(a, 2, 3);
        EXPECT_FALSE(std::isnan(a[0]) || std::isnan(a[1])) << c.what;
        for (int k = 2; k < 6; ++k) EXPECT_TRUE(std::isnan(a[k])) << c.what << ", element " << k;
    }
    // A zero first column takes every later column with it.
    std::vector<double> a = {0, 0, 3, 4};
    run(a, 2, 2);
    for (double v : a) EXPECT_TRUE(std::isnan(v));
}

TEST_F(OrthonormalTest, EqualColumnsWithAResidueGiveAUnitVector) {
    // For (1, 2, 3) twice the single-precision coefficient leaves residues
    // that are not zero; they are normalised like any column.
    std::vector<double> a = {1, 2, 3, 1, 2, 3};
    run(a, 3, 2);
    for (double v : a) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(dot(&a[3], &a[3], 3), 1.0, 8 * kFloatRound);
}

TEST_F(OrthonormalTest, OnlyTheGivenColumnsAndRowsChange) {
    // q = 1 normalises column 0 alone; p < 1 means no elements at all.
    std::vector<double> a = {3, 4, 5, 6};
    run(a, 2, 1);
    EXPECT_EQ(a, (std::vector<double>{0.6, 0.8, 5, 6}));
    std::vector<double> b = {3, 4, 5, 6};
    run(b, 0, 2);
    EXPECT_EQ(b, (std::vector<double>{3, 4, 5, 6}));
    run(b, -1, 2);
    EXPECT_EQ(b, (std::vector<double>{3, 4, 5, 6}));
}

TEST_F(OrthonormalTest, RandomMatricesOrthonormalToSinglePrecision) {
    // Q'Q = I and Q'A upper triangular (Gram-Schmidt of the given columns,
    // not any orthonormal basis), both to a few single-precision roundings
    // per term. Tall Gaussian matrices keep the condition modest, which the
    // classical form needs; the data are scaled over many decades.
    std::mt19937_64 rng(42);
    std::normal_distribution<double> z(0.0, 1.0);
    for (int trial = 0; trial < 100; ++trial) {
        const int p = 2 + trial % 11;
        const int q = 1 + trial % (p / 2 + 1);
        const double scale = std::pow(10.0, (trial % 13) - 6);
        std::vector<double> a(static_cast<std::size_t>(p) * q);
        for (double &v : a) v = z(rng) * scale;
        const std::vector<double> given = a;
        run(a, p, q);
        const double tol = support::orthonormality_tolerance(p);
        for (int i = 0; i < q; ++i) {
            const double *qi = &a[i * p];
            for (int j = 0; j < q; ++j)
                EXPECT_NEAR(dot(qi, &a[j * p], p), i == j ? 1.0 : 0.0, tol)
                    << "p " << p << ", q " << q << ", columns " << i << ", " << j;
            for (int j = 0; j < i; ++j) {
                const double *gj = &given[j * p];
                EXPECT_NEAR(dot(qi, gj, p) / std::sqrt(dot(gj, gj, p)), 0.0, tol)
                    << "p " << p << ", q " << q << ", column " << i << " against given " << j;
            }
        }
    }
}

using IszeroTest = host::HostTest;

TEST_F(IszeroTest, MagnitudeSum) {
    struct Case {
        const char *what;
        int n, p;
        std::vector<double> x;
        double sum;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double big = std::ldexp(1.0, 53);
    const Case cases[] = {
        {"signs dropped", 2, 2, {1, -2, 3, -4}, 10},
        {"no rows", 0, 2, {5, 5}, 0},
        {"no columns", 2, 0, {5, 5}, 0},
        {"negative count", -1, 3, {5, 5, 5}, 0},
        {"NaN element", 2, 1, {1, nan}, nan},
        // Row by row: 1 + 1 is formed before 2^53 joins and then the last 1
        // rounds up to 2^53 + 4; column by column every 1 would be lost.
        {"row order", 2, 2, {1, big, 1, 1}, big + 4},
        {"zero matrix", 3, 1, {0, -0.0, 0}, 0},
    };
    for (const Case &c : cases) {
        std::vector<double> x = c.x;
        int n = c.n, p = c.p;
        double result = -1;
        iszero(&n, &p, x.data(), &result);
        if (std::isnan(c.sum))
            EXPECT_TRUE(std::isnan(result)) << c.what;
        else
            EXPECT_EQ(result, c.sum) << c.what;
        EXPECT_EQ(std::memcmp(x.data(), c.x.data(), sizeof(double) * x.size()), 0) << c.what;
    }
}

}  // namespace
