// Helpers for the optimizer tests: one call of any of the three searches with
// the host's bracket checked, the random start a search builds from a given
// stream of deviates, and fixtures. A direct rating of a projection by the
// index a method code names is reference::rate (reference/calls.h).
#ifndef QUORVIK_TEST_SEARCH_FIXTURE_H
#define QUORVIK_TEST_SEARCH_FIXTURE_H

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "calls.h"
#include "test_host.h"
#include "quorvik.h"

namespace search {

using reference::DataSet;
using reference::SearchSettings;

struct Outcome {
    double index;
    std::vector<double> projection;
    long normals;  // deviates the call drew from the host generator
};

// One call of the search `which` (k.search is set to it) with null for every
// argument it must not read (SearchSettings::null_unread); checks that the
// host generator was loaded and saved once each and that every deviate was
// drawn in between. The projection result starts as NaN: the searches must
// never read it.
inline Outcome run(quorvik_search_kind which, DataSet &d, SearchSettings k) {
    const host::Counters before = host::counters();
    Outcome out{-1.0,
                std::vector<double>(static_cast<size_t>(d.p) * k.q,
                                    std::numeric_limits<double>::quiet_NaN()),
                0};
    k.search = which;
    k.null_unread = true;
    reference::call_search(d, k, &out.index, out.projection.data());
    const host::Counters &after = host::counters();
    const char *name = reference::search_entry(which);
    EXPECT_EQ(after.get_rng - before.get_rng, 1) << name;
    EXPECT_EQ(after.put_rng - before.put_rng, 1) << name;
    EXPECT_EQ(after.normals_outside - before.normals_outside, 0) << name;
    out.normals = after.normals - before.normals;
    return out;
}

// The p x q matrix a search fills from these deviates: row by row, the
// column index fastest.
inline std::vector<double> by_rows(const std::vector<double> &deviates, int p, int q) {
    std::vector<double> a(static_cast<size_t>(p) * q);
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < q; ++j) a[i + j * p] = deviates[i * q + j];
    return a;
}

// The start a search builds from these deviates.
inline std::vector<double> orthonormal_rows(const std::vector<double> &deviates, int p, int q) {
    std::vector<double> a = by_rows(deviates, p, q);
    orthonormal(a.data(), &p, &q);
    return a;
}

// The start of a call made right after host::reset(seed) with nothing
// scripted.
inline std::vector<double> fallback_start(int p, int q, unsigned long long seed = 1) {
    return orthonormal_rows(host::fallback_normals(seed, static_cast<size_t>(p) * q), p, q);
}

// cand := centre + scale * z, element by element, orthonormalised: the
// candidate a search builds around centre from the deviates z, which are
// given here in storage order.
inline std::vector<double> step(const std::vector<double> &centre, double scale,
                                const std::vector<double> &z, int p, int q) {
    std::vector<double> a(centre.size());
    for (size_t e = 0; e < a.size(); ++e) a[e] = centre[e] + scale * z[e];
    orthonormal(a.data(), &p, &q);
    return a;
}

// Largest |A'A - I| over all elements.
inline double orthonormality_error(const std::vector<double> &a, int p, int q) {
    double worst = 0.0;
    for (int i = 0; i < q; ++i)
        for (int j = 0; j < q; ++j) {
            double s = 0.0;
            for (int k = 0; k < p; ++k) s += a[k + i * p] * a[k + j * p];
            worst = std::fmax(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
        }
    return worst;
}

// Exact equality, NaN equal to NaN.
inline bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Ten observations on three variables in two groups whose labels are 20 and
// 10, with the group-id table (20, 10): the last entry is not g, so the table
// is searched, label 20 is group 1 (six observations) and label 10 group 2
// (four). Group 2 lies high in the first variable and low in the second.
inline DataSet labelled_twenty_ten() {
    return DataSet{10,
                   3,
                   2,
                   {0.3, 2.1,  -0.4, 0.8,  1.7,  0.1, 2.6,  -0.2, 0.5,  1.9,
                    1.2, 0.4,  0.9,  1.5,  -0.3, 1.1, 0.2,  0.7,  1.4,  0.1,
                    0.5, -0.7, 1.3,  -1.1, 0.9,  0.2, -0.4, 0.8,  -0.6, 1.0},
                   {20, 10, 20, 20, 10, 20, 10, 20, 20, 10},
                   {20, 10},
                   {6, 4},
                   {1, 2, 1, 1, 2, 1, 2, 1, 1, 2}};
}

// Two variables, two groups of four: unit squares, the second shifted by
// m = (5, 1). The within-group scatter is 2 I, so the LDA index of a unit
// direction a rises with (m . a)^2: the best direction is m itself, and a
// direction and its negative rate exactly alike.
inline DataSet shifted_squares() {
    return DataSet{8,
                   2,
                   2,
                   {0, 1, 0, 1, 5, 6, 5, 6, 0, 0, 1, 1, 1, 1, 2, 2},
                   {1, 1, 1, 1, 2, 2, 2, 2},
                   {1, 2},
                   {4, 4},
                   {1, 1, 1, 1, 2, 2, 2, 2}};
}

// The unit vector at angle deg (degrees) from the direction (5, 1).
inline std::vector<double> at_angle(double deg) {
    const double t = std::atan2(1.0, 5.0) + deg * 3.14159265358979323846 / 180.0;
    return {std::cos(t), std::sin(t)};
}

// Deviates that take a candidate from centre to target with this scale.
inline std::vector<double> towards(const std::vector<double> &centre,
                                   const std::vector<double> &target, double scale) {
    std::vector<double> z(centre.size());
    for (size_t e = 0; e < z.size(); ++e) z[e] = (target[e] - centre[e]) / scale;
    return z;
}

// Classes of random rows, means apart, some values rounded so that the split
// indices meet ties; labels are codes.
inline DataSet random_classes(int n, int p, int g, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> z;
    DataSet d{n, p, g, std::vector<double>(static_cast<std::size_t>(n) * p), {}, {}, {}, {}};
    d.sizes.assign(g, 0);
    for (int j = 0; j < g; ++j) d.ids.push_back(j + 1);
    for (int i = 0; i < n; ++i) {
        const int c = i % g;
        d.codes.push_back(c + 1);
        d.labels.push_back(c + 1);
        ++d.sizes[c];
        for (int k = 0; k < p; ++k) {
            double v = z(rng) + 0.7 * c * ((k % 3) - 1);
            if (k == 0) v = std::round(v * 2.0) / 2.0;
            d.x[i + static_cast<std::size_t>(k) * n] = v;
        }
    }
    return d;
}

}  // namespace search

#endif
