// quorvik_polish, the polish of the R layer for the smooth indices: the Lr
// slope on the angles is the derivative of the library's rating, the Lr
// polish climbs to the closed-form optimum of the index with r = 2 and the
// difference polish of the determinant indices to theirs, every rating is
// counted against the budget, it never returns less than it was given, and
// it turns away what lies outside its contract.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "indices/layer.h"
#include "optimize/frame.h"
#include "optimize/polish.h"
#include "optimize/search.h"
#include "support.h"
#include "test_host.h"

namespace {

// The polish on one thread, as the R layer calls it for small data.
int one_thread = 1;

using support::kNaN;

using reference::DataSet;

// Three classes of random rows with means apart, p variables.
DataSet random_classes(int n, int p, unsigned seed) {
    DataSet d{n,  p,         3,        std::vector<double>(static_cast<std::size_t>(n) * p),
              {}, {1, 2, 3}, {0, 0, 0}};
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> z;
    for (int i = 0; i < n; ++i) {
        const int c = i % d.g;
        d.codes.push_back(c + 1);
        ++d.sizes[c];
        for (int k = 0; k < p; ++k)
            d.x[i + static_cast<std::size_t>(k) * n] =
                (1.0 + 0.5 * k) * z(rng) + (c == k % d.g ? 1.5 : 0.0) + 0.3 * c * k;
    }
    d.labels = d.codes;
    return d;
}

// Orthonormal columns from random ones, by Gram-Schmidt.
std::vector<double> random_basis(int p, int q, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> z;
    std::vector<double> a(static_cast<std::size_t>(p) * q);
    for (double &v : a) v = z(rng);
    for (int j = 0; j < q; ++j) {
        double *aj = a.data() + static_cast<std::size_t>(j) * p;
        for (int k = 0; k < j; ++k) {
            const double *ak = a.data() + static_cast<std::size_t>(k) * p;
            double s = 0.0;
            for (int i = 0; i < p; ++i) s += ak[i] * aj[i];
            for (int i = 0; i < p; ++i) aj[i] -= s * ak[i];
        }
        double s = 0.0;
        for (int i = 0; i < p; ++i) s += aj[i] * aj[i];
        for (int i = 0; i < p; ++i) aj[i] /= std::sqrt(s);
    }
    return a;
}

class PolishTest : public host::HostTest {};

// Central differences of step 1e-6 of the library's rating on the angles,
// turns within the span included, for r = 1, 2, 3 and p = q; a tolerance
// for differences in double of values of order 1.
TEST_F(PolishTest, SlopeIsTheDerivativeOfTheRating) {
    const DataSet d = random_classes(90, 5, 3);
    const struct {
        int r, p, q;
        bool within;
    } cases[] = {{1, 5, 1, false}, {1, 5, 2, true},  {2, 5, 2, false},
                 {3, 5, 3, true},  {2, 5, 4, false}, {3, 3, 3, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE("r " + std::to_string(k.r) + " p " + std::to_string(k.p) + " q " +
                     std::to_string(k.q));
        // The first k.p variables.
        const std::vector<double> a = random_basis(k.p, k.q, 11 + k.q);
        const int size = k.q * (k.p - k.q) + (k.within ? k.q * (k.q - 1) / 2 : 0);
        ASSERT_GT(size, 0);
        std::mt19937_64 rng(5);
        std::normal_distribution<double> z;
        std::vector<double> theta(size), grad(size, kNaN), unused(size);
        for (double &t : theta) t = 0.3 * z(rng);
        const double value =
            quorvik::lr_on_angles(d.n, k.p, k.q, d.g, k.r, k.within, d.x.data(), d.codes.data(),
                                  d.sizes.data(), a.data(), theta.data(), grad.data());
        ASSERT_TRUE(std::isfinite(value));
        for (int i = 0; i < size; ++i) {
            std::vector<double> up = theta, down = theta;
            up[i] += 1e-6;
            down[i] -= 1e-6;
            const auto at = [&](const std::vector<double> &t) {
                return quorvik::lr_on_angles(d.n, k.p, k.q, d.g, k.r, k.within, d.x.data(),
                                             d.codes.data(), d.sizes.data(), a.data(), t.data(),
                                             unused.data());
            };
            const double difference = (at(up) - at(down)) / 2e-6;
            EXPECT_NEAR(grad[i], difference, 1e-6 * (1.0 + std::fabs(difference))) << "angle " << i;
        }
    }
}

// The symmetric eigenproblem by cyclic Jacobi rotations: values and vectors
// (columns) of the p x p matrix s.
void eigen(int p, std::vector<double> s, std::vector<double> &values,
           std::vector<double> &vectors) {
    vectors.assign(static_cast<std::size_t>(p) * p, 0.0);
    for (int i = 0; i < p; ++i) vectors[i + static_cast<std::size_t>(i) * p] = 1.0;
    const auto at = [p](std::vector<double> &m, int i, int j) -> double & {
        return m[i + static_cast<std::size_t>(j) * p];
    };
    for (int sweep = 0; sweep < 100; ++sweep)
        for (int i = 0; i < p; ++i)
            for (int j = i + 1; j < p; ++j) {
                if (std::fabs(at(s, i, j)) < 1e-300) continue;
                const double theta = (at(s, j, j) - at(s, i, i)) / (2 * at(s, i, j));
                const double t =
                    (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
                for (int k = 0; k < p; ++k) {  // columns i and j
                    const double a = at(s, k, i), b = at(s, k, j);
                    at(s, k, i) = c * a - sn * b;
                    at(s, k, j) = sn * a + c * b;
                }
                for (int k = 0; k < p; ++k) {  // rows i and j
                    const double a = at(s, i, k), b = at(s, j, k);
                    at(s, i, k) = c * a - sn * b;
                    at(s, j, k) = sn * a + c * b;
                }
                for (int k = 0; k < p; ++k) {
                    const double a = at(vectors, k, i), b = at(vectors, k, j);
                    at(vectors, k, i) = c * a - sn * b;
                    at(vectors, k, j) = sn * a + c * b;
                }
            }
    values.resize(p);
    for (int i = 0; i < p; ++i) values[i] = at(s, i, i);
}

// The largest sqrt(tr(A'BA) / tr(A'WA)) over orthonormal p x q A, by the
// trace-ratio iteration: rho, then A the q leading eigenvectors of B - rho W.
double trace_ratio_optimum(const DataSet &d, int q) {
    const int p = d.p, n = d.n;
    std::vector<double> means(static_cast<std::size_t>(p) * d.g, 0.0), overall(p, 0.0);
    for (int k = 0; k < p; ++k)
        for (int i = 0; i < n; ++i) {
            means[k + static_cast<std::size_t>(d.codes[i] - 1) * p] +=
                d.x[i + static_cast<std::size_t>(k) * n] / d.sizes[d.codes[i] - 1];
            overall[k] += d.x[i + static_cast<std::size_t>(k) * n] / n;
        }
    std::vector<double> B(static_cast<std::size_t>(p) * p, 0.0), W = B;
    for (int j = 0; j < p; ++j)
        for (int k = 0; k < p; ++k) {
            for (int c = 0; c < d.g; ++c)
                B[j + static_cast<std::size_t>(k) * p] +=
                    d.sizes[c] * (means[j + static_cast<std::size_t>(c) * p] - overall[j]) *
                    (means[k + static_cast<std::size_t>(c) * p] - overall[k]);
            for (int i = 0; i < n; ++i) {
                const std::size_t c = static_cast<std::size_t>(d.codes[i] - 1) * p;
                W[j + static_cast<std::size_t>(k) * p] +=
                    (d.x[i + static_cast<std::size_t>(j) * n] - means[j + c]) *
                    (d.x[i + static_cast<std::size_t>(k) * n] - means[k + c]);
            }
        }
    double rho = 0.0;
    for (int it = 0; it < 200; ++it) {
        std::vector<double> m(B.size()), values, vectors;
        for (std::size_t e = 0; e < B.size(); ++e) m[e] = B[e] - rho * W[e];
        eigen(p, m, values, vectors);
        double top = 0.0, bottom = 0.0;
        std::vector<bool> taken(p, false);
        for (int j = 0; j < q; ++j) {
            int pick = -1;
            for (int i = 0; i < p; ++i)
                if (!taken[i] && (pick < 0 || values[i] > values[pick])) pick = i;
            taken[pick] = true;
            const double *v = vectors.data() + static_cast<std::size_t>(pick) * p;
            for (int a = 0; a < p; ++a)
                for (int b = 0; b < p; ++b) {
                    top += v[a] * B[a + static_cast<std::size_t>(b) * p] * v[b];
                    bottom += v[a] * W[a + static_cast<std::size_t>(b) * p] * v[b];
                }
        }
        rho = top / bottom;
    }
    return std::sqrt(rho);
}

// With r = 2 and no turns within the span the index has a single peak up to
// the span: from random starts the polish reaches the trace-ratio optimum.
// The value it returns is the library's rating of the projection it returns.
TEST_F(PolishTest, ReachesTheClosedFormOptimumOfTheSquares) {
    const DataSet d = random_classes(150, 5, 9);
    for (int q : {1, 2, 3}) {
        const double optimum = trace_ratio_optimum(d, q);
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE("q " + std::to_string(q) + " seed " + std::to_string(seed));
            std::vector<double> a = random_basis(d.p, q, seed);
            int n = d.n, p = d.p, g = d.g, method = QUORVIK_LR, qq = q, r = 2, budget = 5000,
                ratings = -1, status = -1;
            double lambda = 0.0, value = kNaN, counts[2] = {-1, -1};
            quorvik_polish(&n, &p, &g, const_cast<double *>(d.x.data()),
                           const_cast<int *>(d.codes.data()), const_cast<int *>(d.sizes.data()),
                           &method, &qq, &r, &lambda, &budget, a.data(), &value, &ratings, &status,
                           counts, &one_thread);
            EXPECT_EQ(status, 0);
            EXPECT_GT(ratings, 0);
            EXPECT_LE(counts[1], ratings);  // a gradient counts as two ratings
            EXPECT_NEAR(value, optimum, 1e-9 * optimum);
            std::vector<double> y = reference::project(n, p, q, d.x, a);
            std::vector<int> ids{1, 2, 3};
            double rated = kNaN;
            discriminant3(&n, &qq, &g, y.data(), const_cast<int *>(d.codes.data()), ids.data(),
                          const_cast<int *>(d.sizes.data()), &rated, &r);
            EXPECT_NEAR(rated, value, 1e-12 * value);
        }
    }
}

// Two classes of unequal sizes (30 and 50) in p = 4 correlated variables:
// the between-class scatter of every determinant index has rank 1, so its
// best value over any q has a closed form.
struct TwoClasses {
    int n = 80, p = 4, g = 2;
    std::vector<double> x;
    std::vector<int> codes, sizes{0, 0};
    TwoClasses() {
        std::mt19937_64 rng(17);
        std::normal_distribution<double> z;
        const double shift[] = {1.0, -0.5, 0.8, 0.2};
        x.resize(static_cast<std::size_t>(n) * p);
        for (int i = 0; i < n; ++i) {
            const int c = i % 8 < 3 ? 0 : 1;
            codes.push_back(c + 1);
            ++sizes[c];
            double before = 0.0;
            for (int k = 0; k < p; ++k) {
                const double e = z(rng);
                x[i + static_cast<std::size_t>(k) * n] = e + 0.6 * before + c * shift[k];
                before = e;
            }
        }
    }
};

// The best value of a determinant index, 1 - det(A'W'A) / det(A'(W' + B')A)
// over orthonormal A, with B' = kappa d d' of rank 1 (d the difference of
// the class means): 1 - 1 / (1 + kappa d' W'^-1 d), for every q. LDA: W'
// the within scatter, kappa = n1 n2 / n; scaled LDA: W' = W1 / n1 + W2 / n2,
// the class means' deviations from the overall mean unweighted, kappa =
// (n1^2 + n2^2) / n^2; PDA: W' = (1 - lambda) W + n lambda I, kappa = (1 -
// lambda) n1 n2 / n.
double two_class_optimum(const TwoClasses &d, int method, double lambda) {
    const int p = d.p, n = d.n;
    const double n1 = d.sizes[0], n2 = d.sizes[1];
    std::vector<double> means(static_cast<std::size_t>(2) * p, 0.0);
    for (int k = 0; k < p; ++k)
        for (int i = 0; i < n; ++i)
            means[k + static_cast<std::size_t>(d.codes[i] - 1) * p] +=
                d.x[i + static_cast<std::size_t>(k) * n] / d.sizes[d.codes[i] - 1];
    std::vector<double> w(static_cast<std::size_t>(p) * p, 0.0), diff(p);
    for (int k = 0; k < p; ++k) diff[k] = means[k] - means[k + p];
    for (int j = 0; j < p; ++j)
        for (int k = 0; k < p; ++k)
            for (int i = 0; i < n; ++i) {
                const int c = d.codes[i] - 1;
                const double term = (d.x[i + static_cast<std::size_t>(j) * n] - means[j + c * p]) *
                                    (d.x[i + static_cast<std::size_t>(k) * n] - means[k + c * p]);
                w[j + static_cast<std::size_t>(k) * p] +=
                    method == QUORVIK_LDA_SCALED ? term / d.sizes[c] : term;
            }
    double kappa = n1 * n2 / n;
    if (method == QUORVIK_LDA_SCALED) kappa = (n1 * n1 + n2 * n2) / (n * n);
    if (method == QUORVIK_PDA) {
        kappa *= 1.0 - lambda;
        for (int j = 0; j < p; ++j)
            for (int k = 0; k < p; ++k)
                w[j + static_cast<std::size_t>(k) * p] =
                    (1.0 - lambda) * w[j + static_cast<std::size_t>(k) * p] +
                    (j == k ? n * lambda : 0.0);
    }
    // d' W'^-1 d by Gaussian elimination on the positive definite W'.
    std::vector<double> rhs = diff;
    for (int k = 0; k < p; ++k)
        for (int i = k + 1; i < p; ++i) {
            const double f =
                w[i + static_cast<std::size_t>(k) * p] / w[k + static_cast<std::size_t>(k) * p];
            for (int j = k; j < p; ++j)
                w[i + static_cast<std::size_t>(j) * p] -=
                    f * w[k + static_cast<std::size_t>(j) * p];
            rhs[i] -= f * rhs[k];
        }
    double quad = 0.0;
    std::vector<double> solved(p);
    for (int i = p - 1; i >= 0; --i) {
        double s = rhs[i];
        for (int j = i + 1; j < p; ++j) s -= w[i + static_cast<std::size_t>(j) * p] * solved[j];
        solved[i] = s / w[i + static_cast<std::size_t>(i) * p];
        quad += diff[i] * solved[i];
    }
    return 1.0 - 1.0 / (1.0 + kappa * quad);
}

// The determinant indices, polished by forward differences from random
// starts, reach their closed-form optimum; the value returned is the
// library's rating (quorvik_rate) of the data projected by the projection
// returned, to the bit, and every rating made is counted in ratings.
TEST_F(PolishTest, DifferencesReachTheDeterminantOptimum) {
    const TwoClasses d;
    const double lambda = 0.2;
    for (int method : {QUORVIK_LDA, QUORVIK_LDA_SCALED, QUORVIK_PDA}) {
        const double optimum = two_class_optimum(d, method, lambda);
        for (int q : {1, 2})
            for (unsigned seed : {3u, 4u}) {
                SCOPED_TRACE("method " + std::to_string(method) + " q " + std::to_string(q) +
                             " seed " + std::to_string(seed));
                std::vector<double> a = random_basis(d.p, q, seed);
                int n = d.n, p = d.p, g = d.g, m = method, qq = q, r = 1, budget = 5000,
                    ratings = -1, status = -1;
                double lam = lambda, value = kNaN, counts[2] = {-1, -1};
                quorvik_polish(&n, &p, &g, const_cast<double *>(d.x.data()),
                               const_cast<int *>(d.codes.data()), const_cast<int *>(d.sizes.data()),
                               &m, &qq, &r, &lam, &budget, a.data(), &value, &ratings, &status,
                               counts, &one_thread);
                EXPECT_EQ(status, 0);
                EXPECT_EQ(counts[1], ratings);
                EXPECT_NEAR(value, optimum, 1e-9 * optimum);
                std::vector<double> y = reference::project(n, p, q, d.x, a);
                double rated = kNaN, rate_counts[2];
                int rate_status = -1;
                quorvik_rate(&n, &qq, &g, y.data(), const_cast<int *>(d.codes.data()),
                             const_cast<int *>(d.sizes.data()), &m, &r, &lam, &rated, &rate_status,
                             rate_counts);
                EXPECT_EQ(rated, value);
            }
    }
}

// A difference gradient costs one rating an angle and every rating counts
// against the budget: the ratings reported are the ratings made, a budget
// of 0 spends the one rating of the start, a polish with a smaller budget
// stops before the one with the full, and none runs past twice its budget
// and a few hundred.
TEST_F(PolishTest, DifferencesSpendTheBudget) {
    const TwoClasses d;
    const std::vector<double> start = random_basis(d.p, 2, 8);
    const auto polish = [&](int budget) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        std::vector<double> a = start;
        int n = d.n, p = d.p, g = d.g, m = QUORVIK_LDA, q = 2, r = 1, b = budget, ratings = -1,
            status = -1;
        double lambda = 0.0, value = kNaN, counts[2] = {-1, -1};
        quorvik_polish(&n, &p, &g, const_cast<double *>(d.x.data()),
                       const_cast<int *>(d.codes.data()), const_cast<int *>(d.sizes.data()), &m, &q,
                       &r, &lambda, &b, a.data(), &value, &ratings, &status, counts, &one_thread);
        EXPECT_EQ(counts[1], ratings);
        EXPECT_LE(ratings, 2 * budget + 400);
        return ratings;
    };
    const int full = polish(5000);
    EXPECT_EQ(polish(0), 1);
    int before = 1;
    for (int budget : {8, 30}) {
        const int spent = polish(budget);
        EXPECT_GT(spent, before);
        EXPECT_LT(spent, full);
        before = spent;
    }
}

// What the polish is given stays where nothing rises above it: a budget of 0
// spends nothing, and a value above every rating (at the optimum and for r = 1)
// comes back with the projection unchanged.
TEST_F(PolishTest, NeverReturnsLessThanItWasGiven) {
    const DataSet d = random_classes(120, 4, 21);
    const std::vector<double> start = random_basis(d.p, 2, 4);
    const struct {
        const char *what;
        int method, r, budget;
        double value;
    } cases[] = {{"budget 0", QUORVIK_LR, 1, 0, 0.5},
                 {"above every rating, r = 1", QUORVIK_LR, 1, 400, 1e6},
                 {"above every rating, r = 2", QUORVIK_LR, 2, 400, 1e6},
                 {"budget 0, PDA", QUORVIK_PDA, 1, 0, 0.5},
                 {"above every rating, LDA", QUORVIK_LDA, 1, 400, 1e6}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<double> a = start;
        int n = d.n, p = d.p, g = d.g, method = k.method, q = 2, r = k.r, budget = k.budget,
            ratings = -1, status = -1;
        double lambda = 0.1, value = k.value, counts[2];
        quorvik_polish(&n, &p, &g, const_cast<double *>(d.x.data()),
                       const_cast<int *>(d.codes.data()), const_cast<int *>(d.sizes.data()),
                       &method, &q, &r, &lambda, &budget, a.data(), &value, &ratings, &status,
                       counts, &one_thread);
        EXPECT_EQ(value, k.value);
        EXPECT_TRUE(support::same_bits(a, start));
        if (k.budget == 0) {
            EXPECT_EQ(ratings, 0);
        }
    }
}

// On threads each rating and Lr gradient shares its rows out (data large
// enough for that): the projection, value and ratings spent are those of one
// thread, bit for bit. The Lr polish climbs on its own value, in blocks of
// rows (two and more here), and reports the library's rating of the
// projection it returns.
TEST_F(PolishTest, OnThreadsGivesTheBitsOfOneThread) {
    const DataSet lr_data = random_classes(1100, 6, 31), wide = random_classes(5000, 20, 32);
    const struct {
        const char *what;
        const DataSet &d;
        int method, r, budget;
    } cases[] = {{"Lr, r = 1", lr_data, QUORVIK_LR, 1, 300},
                 {"Lr, r = 2", lr_data, QUORVIK_LR, 2, 300},
                 {"LDA", wide, QUORVIK_LDA, 1, 80},
                 {"PDA", wide, QUORVIK_PDA, 1, 80}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<double> start = random_basis(k.d.p, 2, 5);
        std::vector<double> one;
        double one_value = 0.0;
        int one_ratings = 0;
        for (int threads : {1, 2, 3}) {
            std::vector<double> a = start;
            int n = k.d.n, p = k.d.p, g = k.d.g, method = k.method, q = 2, r = k.r,
                budget = k.budget, ratings = -1, status = -1;
            double lambda = 0.1, value = kNaN, counts[2];
            quorvik_polish(&n, &p, &g, const_cast<double *>(k.d.x.data()),
                           const_cast<int *>(k.d.codes.data()), const_cast<int *>(k.d.sizes.data()),
                           &method, &q, &r, &lambda, &budget, a.data(), &value, &ratings, &status,
                           counts, &threads);
            EXPECT_EQ(status, 0);
            if (method == QUORVIK_LR) {
                std::vector<double> y(static_cast<std::size_t>(n) * q),
                    scratch(quorvik::lr_scratch(n, q, g));
                quorvik::project_rows(n, p, q, k.d.x.data(), a.data(), y.data(), 0, n,
                                      quorvik::Kernel::Plain);
                const quorvik::Rating rated =
                    quorvik::lr_index(n, q, g, y.data(), k.d.codes.data(), k.d.sizes.data(), r,
                                      scratch.data());
                EXPECT_TRUE(support::same_bits(value, rated.value)) << threads << " threads";
            }
            if (threads == 1) {
                one = a;
                one_value = value;
                one_ratings = ratings;
                EXPECT_GT(ratings, 10);
                continue;
            }
            EXPECT_TRUE(support::same_bits(a, one)) << threads << " threads";
            EXPECT_TRUE(support::same_bits(value, one_value));
            EXPECT_EQ(ratings, one_ratings);
        }
    }
}

// Outside the contract: NaN, the projection as it was, nothing rated.
TEST_F(PolishTest, OutsideTheContractGivesNaN) {
    const DataSet d = random_classes(30, 3, 2);
    const int lr = QUORVIK_LR, pda = QUORVIK_PDA;
    const struct {
        const char *what;
        int n, p, g, method, q, r;
        double lambda;
        int budget, bad_code;
    } cases[] = {{"n 0", 0, 3, 3, lr, 1, 1, 0.0, 10, 0},
                 {"q above p", 30, 3, 3, lr, 4, 1, 0.0, 10, 0},
                 {"q 0", 30, 3, 3, lr, 0, 1, 0.0, 10, 0},
                 {"r 0", 30, 3, 3, lr, 1, 0, 0.0, 10, 0},
                 {"budget -1", 30, 3, 3, lr, 1, 1, 0.0, -1, 0},
                 {"code 4", 30, 3, 3, lr, 1, 1, 0.0, 10, 4},
                 {"method 0", 30, 3, 3, 0, 1, 1, 0.0, 10, 0},
                 {"Gini, not smooth", 30, 3, 3, QUORVIK_GINI, 1, 1, 0.0, 10, 0},
                 {"entropy, not smooth", 30, 3, 3, QUORVIK_ENTROPY, 1, 1, 0.0, 10, 0},
                 {"method 7", 30, 3, 3, 7, 1, 1, 0.0, 10, 0},
                 {"PDA, lambda 1", 30, 3, 3, pda, 1, 1, 1.0, 10, 0},
                 {"PDA, lambda below 0", 30, 3, 3, pda, 1, 1, -0.1, 10, 0},
                 {"PDA, lambda NaN", 30, 3, 3, pda, 1, 1, kNaN, 10, 0},
                 {"LDA, code 4", 30, 3, 3, QUORVIK_LDA, 1, 1, 0.0, 10, 4}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<int> codes = d.codes;
        if (k.bad_code) codes[7] = k.bad_code;
        std::vector<double> a = random_basis(3, 1, 1), given = a;
        int n = k.n, p = k.p, g = k.g, method = k.method, q = k.q, r = k.r, budget = k.budget,
            ratings = -1, status = -1;
        double lambda = k.lambda, value = 0.25, counts[2];
        quorvik_polish(&n, &p, &g, const_cast<double *>(d.x.data()), codes.data(),
                       const_cast<int *>(d.sizes.data()), &method, &q, &r, &lambda, &budget,
                       a.data(), &value, &ratings, &status, counts, &one_thread);
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(ratings, 0);
        EXPECT_TRUE(support::same_bits(a, given));
        EXPECT_EQ(host::counters().allocations, 0);
    }
}

}  // namespace
