// Split indices on data with and without ties: one rating and a short
// cooling search (temperature 1, cooling 0.7: 20 candidates and the start)
// with the Gini and the entropy index, 4 classes, p = 6, q = 2, on
//   untied      normal data, classes shifted apart;
//   dup-same    the same with row 1 a copy of row 0, of the same class;
//   dup-other   the same with row 1 a copy of row 0, of another class;
//   integer     every value rounded to an integer 0 .. 4, so that the rows
//               repeat many times across classes;
// and one rating of two columns of rounded standard normals (heavily tied).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "quorvik.h"

extern "C" double norm_rand(void);

namespace {

enum Ties { kUntied, kDupSame, kDupOther, kInteger };

struct TieProblem {
    int n, p, q, g;
    std::vector<double> x, projected, projection;
    std::vector<int> labels, ids, sizes;
};

TieProblem make_tie_problem(int n, int ties) {
    TieProblem pr{n, 6, 2, 4, {}, {}, {}, {}, {}, {}};
    const int p = pr.p, g = pr.g;
    pr.x.resize(static_cast<std::size_t>(n) * p);
    pr.labels.resize(n);
    pr.ids = {1, 2, 3, 4};
    pr.sizes.assign(g, 0);
    for (int i = 0; i < n; ++i) {
        const int c = i % g;
        pr.labels[i] = c + 1;
        for (int j = 0; j < p; ++j) {
            double v = norm_rand() + 0.5 * c * ((j % 3) - 1);
            if (ties == kInteger) v = std::fmin(4.0, std::fmax(0.0, std::round(v + 2.0)));
            pr.x[i + static_cast<std::size_t>(j) * n] = v;
        }
    }
    if (ties == kDupSame || ties == kDupOther) {
        for (int j = 0; j < p; ++j)
            pr.x[1 + static_cast<std::size_t>(j) * n] = pr.x[static_cast<std::size_t>(j) * n];
        pr.labels[1] = ties == kDupSame ? pr.labels[0] : pr.labels[0] % g + 1;
    }
    for (int i = 0; i < n; ++i) pr.sizes[pr.labels[i] - 1] += 1;
    pr.projection.resize(static_cast<std::size_t>(p) * pr.q);
    for (double &v : pr.projection) v = norm_rand();
    orthonormal(pr.projection.data(), &pr.p, &pr.q);
    pr.projected.assign(static_cast<std::size_t>(n) * pr.q, 0.0);
    for (int c = 0; c < pr.q; ++c)
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < p; ++k)
                sum = sum + pr.projection[k + static_cast<std::size_t>(c) * p] *
                                pr.x[i + static_cast<std::size_t>(k) * n];
            pr.projected[i + static_cast<std::size_t>(c) * n] = sum;
        }
    return pr;
}

TieProblem &tie_problem(int n, int ties) {
    static std::vector<std::pair<long, TieProblem *>> cache;
    const long key = static_cast<long>(n) * 8 + ties;
    for (auto &e : cache)
        if (e.first == key) return *e.second;
    cache.push_back({key, new TieProblem(make_tie_problem(n, ties))});
    return *cache.back().second;
}

void tie_sizes(benchmark::internal::Benchmark *b) {
    b->ArgNames({"n", "ties"});
    for (int n : {20000, 200000})
        for (int t : {kUntied, kDupSame, kDupOther, kInteger}) b->Args({n, t});
}

template <int Method>
void BM_TieRating(benchmark::State &st) {
    TieProblem &pr = tie_problem(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    double value = 0.0;
    for (auto _ : st) {
        if (Method == QUORVIK_GINI)
            cartgini(&pr.n, &pr.q, &pr.g, pr.projected.data(), pr.labels.data(), pr.sizes.data(),
                     &value);
        else
            cartentropy(&pr.n, &pr.q, &pr.g, pr.projected.data(), pr.labels.data(), pr.sizes.data(),
                        &value);
        benchmark::DoNotOptimize(value);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK_TEMPLATE(BM_TieRating, QUORVIK_GINI)
    ->Name("BM_TieRating/gini")
    ->Apply(tie_sizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TieRating, QUORVIK_ENTROPY)
    ->Name("BM_TieRating/entropy")
    ->Apply(tie_sizes)
    ->Unit(benchmark::kMillisecond);

template <int Method>
void BM_TieSearch(benchmark::State &st) {
    TieProblem &pr = tie_problem(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    int method = Method, r = 1;
    double cooling = 0.7, temperature = 1.0, index = 0.0, lambda = 0.1;
    std::vector<double> proj(static_cast<std::size_t>(pr.p) * pr.q);
    for (auto _ : st) {
        optimize1(&pr.n, &pr.p, &pr.g, pr.x.data(), pr.labels.data(), pr.ids.data(),
                  pr.sizes.data(), &method, &cooling, &temperature, &pr.q, &index, proj.data(), &r,
                  &lambda);
        benchmark::DoNotOptimize(index);
    }
    st.SetItemsProcessed(st.iterations() * 21);
}
BENCHMARK_TEMPLATE(BM_TieSearch, QUORVIK_GINI)
    ->Name("BM_TieSearch/gini")
    ->Apply(tie_sizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TieSearch, QUORVIK_ENTROPY)
    ->Name("BM_TieSearch/entropy")
    ->Apply(tie_sizes)
    ->Unit(benchmark::kMillisecond);

// Two columns of standard normals rounded to integers, 200000 rows, 4
// classes: one rating, as pp_index makes it.
void BM_HeavyTies(benchmark::State &st) {
    int n = 200000, q = 2, g = 4;
    static std::vector<double> x;
    static std::vector<int> codes, sizes;
    if (x.empty()) {
        x.resize(static_cast<std::size_t>(n) * q);
        for (double &v : x) v = std::round(norm_rand());
        codes.resize(n);
        sizes.assign(g, 0);
        for (int i = 0; i < n; ++i) {
            codes[i] = 1 + i % g;
            sizes[codes[i] - 1] += 1;
        }
    }
    double value = 0.0;
    for (auto _ : st) {
        cartgini(&n, &q, &g, x.data(), codes.data(), sizes.data(), &value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_HeavyTies)->Unit(benchmark::kMillisecond);

}  // namespace
