// Determinant by elimination with scaled partial pivoting: worked matrices
// with their pivot rows and overwritten storage, the NaN and zero cases, and
// a scale-free comparison with an independent determinant.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

using support::case_name;
using support::kNaN;

const double kInf = std::numeric_limits<double>::infinity();
constexpr int kUnwritten = -99;

// Equal, or both NaN.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

struct LuCase {
    const char *what;
    int n;
    std::vector<double> a;  // row r, column c at r * n + c
    double det;
    std::vector<int> pivot;     // all n entries; entry n - 1 stays unwritten
    std::vector<double> after;  // the overwritten matrix
};

void PrintTo(const LuCase &c, std::ostream *os) { *os << c.what; }

class LudcompTest : public host::HostTest, public ::testing::WithParamInterface<LuCase> {};

TEST_P(LudcompTest, DeterminantPivotsAndStorage) {
    const LuCase &c = GetParam();
    std::vector<double> a = c.a;
    std::vector<int> pivot(static_cast<std::size_t>(c.n), kUnwritten);
    double det = -12345.0;
    ludcomp(a.data(), c.n, pivot.data(), &det);
    EXPECT_TRUE(same(det, c.det)) << c.what << ": det " << det << ", expected " << c.det;
    EXPECT_EQ(pivot, c.pivot) << c.what;
    ASSERT_EQ(a.size(), c.after.size());
    for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_TRUE(same(a[k], c.after[k]))
            << c.what << ": element " << k << " is " << a[k] << ", expected " << c.after[k];
}

const double third = 1.0 / 3.0;
// Rows (4, 1, 1), (2, 1, 5), (1, 3, 1): step 1 exchanges rows 1 and 2 from
// column 1 on, so the step-0 multiplier 0.5 stays in row 1.
const double f3 = 0.5 / 2.75;
const double last3 = 4.5 - f3 * 0.75;
// Rows (1, 1, 2), (1, 2, 1), (3, 5, 1), scales 2, 2, 5: step 0 takes row 2
// (quotient 0.6) and the scales travel with the rows, so at step 1 row 2
// (now the old row 0, scale 2) wins with |-2/3| / 2 over |1/3| / 2. Scales
// left in place or recomputed would keep row 1.
const double r1c1 = 2.0 - third * 5.0, r1c2 = 1.0 - third * 1.0;
const double r2c1 = 1.0 - third * 5.0, r2c2 = 2.0 - third * 1.0;
const double g1 = r1c1 / r2c1;
const double g2 = r1c2 - g1 * r2c2;

INSTANTIATE_TEST_SUITE_P(
    Worked, LudcompTest,
    ::testing::Values(
        LuCase{"order 1", 1, {7}, 7, {kUnwritten}, {7}},
        LuCase{"order 1, zero", 1, {0}, 0, {kUnwritten}, {0}},
        LuCase{"no exchange", 2, {2, 1, 1, 3}, 5, {0, kUnwritten}, {2, 1, 0.5, 2.5}},
        LuCase{"exchange",
               2,
               {1, 2, 3, 4},
               -(3 * (2 - third * 4)),
               {1, kUnwritten},
               {3, 4, third, 2 - third * 4}},
        // The scale is the largest element by value: -2 for row 0, whose
        // quotient 1 beats 0.75. By magnitude row 1 would win.
        LuCase{"scale by value", 2, {-2, -4, 3, 4}, 4, {0, kUnwritten}, {-2, -4, -1.5, -2}},
        // Scales 2 and 2, quotients 0.5 and 0.5: a tie keeps the earlier row.
        LuCase{"tie keeps the earlier row", 2, {1, 2, -1, 2}, 4, {0, kUnwritten}, {1, 2, -1, 4}},
        LuCase{"partial row exchange",
               3,
               {4, 1, 1, 2, 1, 5, 1, 3, 1},
               -11.0 * last3,
               {0, 2, kUnwritten},
               {4, 1, 1, 0.5, 2.75, 0.75, 0.25, f3, last3}},
        LuCase{"scales travel with their rows",
               3,
               {1, 1, 2, 1, 2, 1, 3, 5, 1},
               (-1.0 * 3.0 * -1.0) * r2c1 *g2,
               {2, 2, kUnwritten},
               {3, 5, 1, third, r2c1, r2c2, third, g1, g2}},
        // Zero pivots: last, it is only multiplied in; first, 0/0 spreads.
        LuCase{"zero last pivot", 2, {1, 0, 0, 0}, 0, {0, kUnwritten}, {1, 0, 0, 0}},
        LuCase{"zero first pivot", 2, {0, 0, 0, 1}, kNaN, {0, kUnwritten}, {0, 0, kNaN, kNaN}},
        LuCase{"zero matrix of order 2",
               2,
               {0, 0, 0, 0},
               kNaN,
               {0, kUnwritten},
               {0, 0, kNaN, kNaN}},
        LuCase{"zero matrix of order 3",
               3,
               std::vector<double>(9, 0.0),
               kNaN,
               {0, 1, kUnwritten},
               {0, 0, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
        // Row 0 has scale 0 and quotient 0/0: a NaN best is never replaced,
        // so the regular matrix (determinant 2) comes out NaN.
        LuCase{"NaN quotient keeps its row",
               2,
               {0, -1, 2, 3},
               kNaN,
               {0, kUnwritten},
               {0, -1, kInf, kInf}},
        // Row 1 has scale 0 and quotient 0/0, which never beats row 0.
        LuCase{"NaN quotient never wins", 2, {2, 1, 0, -1}, -2, {0, kUnwritten}, {2, 1, 0, -1}}),
    [](const ::testing::TestParamInfo<LuCase> &info) { return case_name(info.param.what); });

// An independent determinant: elimination in long double with the pivot of
// largest magnitude.
long double reference_det(std::vector<long double> a, int n) {
    long double d = 1;
    for (int j = 0; j < n; ++j) {
        int m = j;
        for (int k = j + 1; k < n; ++k)
            if (std::fabs(a[k * n + j]) > std::fabs(a[m * n + j])) m = k;
        if (m != j) {
            for (int c = 0; c < n; ++c) std::swap(a[j * n + c], a[m * n + c]);
            d = -d;
        }
        d *= a[j * n + j];
        for (int k = j + 1; k < n; ++k) {
            const long double f = a[k * n + j] / a[j * n + j];
            for (int c = j; c < n; ++c) a[k * n + c] -= f * a[j * n + c];
        }
    }
    return d;
}

using LudcompRandomTest = host::HostTest;

TEST_F(LudcompRandomTest, AgreesWithAnIndependentDeterminant) {
    // Symmetric positive definite matrices, as the indices pass: every row
    // holds its positive diagonal, so no scale is 0 or negative. The error
    // is measured against Hadamard's bound, the product of the row norms,
    // which scales like the determinant itself.
    std::mt19937_64 rng(20240611);
    std::normal_distribution<double> z(0.0, 1.0);
    std::uniform_real_distribution<double> logscale(-6.0, 6.0);
    const double eps = std::numeric_limits<double>::epsilon();
    double worst = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + trial % 8;
        const double scale = std::pow(10.0, logscale(rng));
        std::vector<double> m(static_cast<std::size_t>(n) * (n + 2));
        for (double &v : m) v = z(rng);
        std::vector<double> a(static_cast<std::size_t>(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                double s = 0;
                for (int k = 0; k < n + 2; ++k) s += m[k * n + r] * m[k * n + c];
                a[r * n + c] = s * scale;
            }
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < r; ++c) a[r * n + c] = a[c * n + r];  // exactly symmetric

        double hadamard = 1;
        for (int r = 0; r < n; ++r) {
            double s = 0;
            for (int c = 0; c < n; ++c) s += a[r * n + c] * a[r * n + c];
            hadamard *= std::sqrt(s);
        }
        const long double ref = reference_det(std::vector<long double>(a.begin(), a.end()), n);

        std::vector<int> pivot(static_cast<std::size_t>(n), kUnwritten);
        double det = 0;
        ludcomp(a.data(), n, pivot.data(), &det);
        const double residual =
            static_cast<double>(std::fabs(static_cast<long double>(det) - ref)) /
            (n * hadamard * eps);
        worst = std::max(worst, residual);
        EXPECT_LT(residual, 10.0) << "order " << n << ", trial " << trial;
        for (int j = 0; j + 1 < n; ++j) {
            EXPECT_GE(pivot[j], j);
            EXPECT_LT(pivot[j], n);
        }
        EXPECT_EQ(pivot[n - 1], kUnwritten);
    }
    RecordProperty("worst_residual", std::to_string(worst));
}

}  // namespace
