// The class pass (numeric/class_pass.h): the same bits on any number of
// threads, the sums of a plain two-pass reference, exact powers of two per
// column, the scatter left out on request, and an early end when the
// controlled call is interrupted.
#include <cmath>
#include <vector>

#include "support.h"
#include "test_host.h"
#include "control/control.h"
#include "numeric/class_pass.h"

namespace {

using support::same_bits;

struct Data {
    int n, p, g;
    std::vector<double> x;
    std::vector<int> codes, sizes;
};

// n rows of p columns in g classes, the class shifting every column.
Data make(int n, int p, int g) {
    Data d{n, p, g, std::vector<double>(static_cast<std::size_t>(n) * p), {}, std::vector<int>(g)};
    for (int i = 0; i < n; ++i) {
        const int c = (i * 7 + i / 5) % g;
        d.codes.push_back(c + 1);
        ++d.sizes[c];
        for (int j = 0; j < p; ++j)
            d.x[i + static_cast<std::size_t>(j) * n] =
                std::sin(0.37 * i + 1.3 * j) * (1.0 + j) + 0.5 * c * (j % 3);
    }
    return d;
}

struct Out {
    std::vector<double> minimum, maximum, sums, total, spread, within, within_scaled;
    bool done = false;
};

Out run(const Data &d, int threads, const int *pre = nullptr, bool scatter = true) {
    const std::size_t p = d.p, pp = p * p;
    Out o{std::vector<double>(p),       std::vector<double>(p),
          std::vector<double>(d.g * p), std::vector<double>(p),
          std::vector<double>(p),       std::vector<double>(pp),
          std::vector<double>(pp),      false};
    std::vector<double> scratch(quorvik::class_pass_scratch(d.n, d.p, d.g, scatter), 0.0);
    const quorvik::PassResult r{o.minimum.data(),
                                o.maximum.data(),
                                o.sums.data(),
                                o.total.data(),
                                o.spread.data(),
                                scatter ? o.within.data() : nullptr,
                                scatter ? o.within_scaled.data() : nullptr};
    o.done = quorvik::class_pass(d.n, d.p, d.g, d.x.data(), d.codes.data(), d.sizes.data(), pre,
                                 threads, scratch.data(), r);
    return o;
}

bool same(const Out &a, const Out &b) {
    return same_bits(a.minimum, b.minimum) && same_bits(a.maximum, b.maximum) &&
           same_bits(a.sums, b.sums) && same_bits(a.total, b.total) &&
           same_bits(a.spread, b.spread) && same_bits(a.within, b.within) &&
           same_bits(a.within_scaled, b.within_scaled);
}

class ClassPass : public host::HostTest {};

// Data large enough to run on threads: 1, 2, 3 and 8 threads, same bits.
TEST_F(ClassPass, SameBitsOnAnyThreads) {
    const Data d = make(70001, 16, 3);
    const Out one = run(d, 1);
    ASSERT_TRUE(one.done);
    for (int threads : {2, 3, 8}) EXPECT_TRUE(same(one, run(d, threads))) << threads << " threads";
}

// Against class means and deviations summed in two plain passes.
TEST_F(ClassPass, AgreesWithTwoPlainPasses) {
    for (const Data &d : {make(9, 3, 2), make(5000, 7, 4)}) {
        const Out o = run(d, 1);
        ASSERT_TRUE(o.done);
        const int n = d.n, p = d.p, g = d.g;
        std::vector<double> means(static_cast<std::size_t>(g) * p, 0.0), overall(p, 0.0);
        for (int j = 0; j < p; ++j)
            for (int i = 0; i < n; ++i) {
                means[d.codes[i] - 1 + j * g] += d.x[i + j * n];
                overall[j] += d.x[i + j * n] / n;
            }
        for (int c = 0; c < g; ++c)
            for (int j = 0; j < p; ++j) means[c + j * g] /= d.sizes[c];
        const double tol = 1e-12;
        for (int j = 0; j < p; ++j) {
            double lo = d.x[j * n], hi = lo, sq = 0.0;
            for (int i = 0; i < n; ++i) {
                lo = std::fmin(lo, d.x[i + j * n]);
                hi = std::fmax(hi, d.x[i + j * n]);
                sq += (d.x[i + j * n] - overall[j]) * (d.x[i + j * n] - overall[j]);
            }
            EXPECT_EQ(o.minimum[j], lo);
            EXPECT_EQ(o.maximum[j], hi);
            EXPECT_NEAR(o.total[j], sq, tol * sq);
            for (int k = 0; k < p; ++k) {
                double w = 0.0, ws = 0.0;
                for (int i = 0; i < n; ++i) {
                    const int c = d.codes[i] - 1;
                    const double t =
                        (d.x[i + j * n] - means[c + j * g]) * (d.x[i + k * n] - means[c + k * g]);
                    w += t;
                    ws += t / d.sizes[c];
                }
                EXPECT_NEAR(o.within[j + k * p], w, tol * sq);
                EXPECT_NEAR(o.within_scaled[j + k * p], ws, tol * sq);
            }
        }
    }
}

// A power of two per column scales every sum exactly; without the scatter
// the rest keeps its bits and the scatter is not written.
TEST_F(ClassPass, PowersOfTwoAndNoScatter) {
    Data d = make(3000, 4, 3);
    const std::vector<int> pre = {3, -2, 0, 1100};
    const Out plain = run(d, 1);
    const Out scaled = run(d, 2, pre.data());
    Data by_hand = d;
    for (int j = 0; j < d.p; ++j)
        for (int i = 0; i < d.n; ++i) {
            double &v = by_hand.x[i + static_cast<std::size_t>(j) * d.n];
            v = v * std::ldexp(1.0, pre[j] / 2) * std::ldexp(1.0, pre[j] - pre[j] / 2);
        }
    // 2^1100 times the values is no double: the last column is compared
    // through the powers of the first three only.
    const Out reference = run(by_hand, 1);
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(same_bits(scaled.total[j], reference.total[j]));
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(same_bits(scaled.within[j + k * d.p],
                                  std::ldexp(plain.within[j + k * d.p], pre[j] + pre[k])));
    }
    EXPECT_TRUE(std::isinf(scaled.maximum[3]));
    const Out light = run(d, 1, nullptr, false);
    EXPECT_TRUE(same_bits(light.sums, plain.sums) && same_bits(light.total, plain.total) &&
                same_bits(light.spread, plain.spread));
    for (double v : light.within) EXPECT_EQ(v, 0.0);
}

quorvik::Outcome interrupt_now() { return quorvik::Outcome::Interrupted; }
quorvik::Outcome go_on(double) { return quorvik::Outcome::Done; }
void no_resume() {}

// An interrupt ends the pass early, on one thread and on several.
TEST_F(ClassPass, EndsOnInterrupt) {
    quorvik::set_host_hooks({interrupt_now, go_on, no_resume});
    quorvik::set_pacing({0, 0, 0});
    const Data d = make(70001, 16, 3);
    for (int threads : {1, 4}) {
        quorvik::Control control;
        EXPECT_FALSE(run(d, threads).done) << threads << " threads";
        EXPECT_EQ(control.outcome(), quorvik::Outcome::Interrupted);
    }
    quorvik::set_host_hooks({nullptr, nullptr, nullptr});
    quorvik::set_pacing(quorvik::kDefaultPacing);
}

}  // namespace
