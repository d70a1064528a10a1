// Benchmarks of the projection step, one rating of each index and whole
// searches, at four problem sizes n x p x q x g. Items per second are
// ratings (or projections) per second. The projection step is measured beside
// the same product through OpenBLAS dgemm as a reference.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "quorvik.h"
#include "optimize/frame.h"

extern "C" double norm_rand(void);

namespace {

struct Problem {
    int n, p, q, g;
    std::vector<double> x;           // n x p data, classes shifted apart
    std::vector<double> projected;   // n x q: the data through a random projection
    std::vector<double> projection;  // p x q, orthonormal
    std::vector<int> labels, ids, sizes;
};

// Classes of (nearly) equal size, means shifted along every variable.
Problem make_problem(int n, int p, int q, int g) {
    Problem pr{n, p, q, g, {}, {}, {}, {}, {}, {}};
    pr.x.resize(static_cast<std::size_t>(n) * p);
    pr.labels.resize(n);
    pr.ids.resize(g);
    pr.sizes.assign(g, 0);
    for (int c = 0; c < g; ++c) pr.ids[c] = c + 1;
    for (int i = 0; i < n; ++i) {
        const int c = i % g;
        pr.labels[i] = c + 1;
        pr.sizes[c] += 1;
        for (int j = 0; j < p; ++j)
            pr.x[i + static_cast<std::size_t>(j) * n] = norm_rand() + 0.5 * c * ((j % 3) - 1);
    }
    pr.projection.resize(static_cast<std::size_t>(p) * q);
    for (double &v : pr.projection) v = norm_rand();
    orthonormal(pr.projection.data(), &pr.p, &pr.q);
    pr.projected.assign(static_cast<std::size_t>(n) * q, 0.0);
    for (int c = 0; c < q; ++c)
        for (int k = 0; k < p; ++k)
            for (int i = 0; i < n; ++i)
                pr.projected[i + static_cast<std::size_t>(c) * n] +=
                    pr.projection[k + static_cast<std::size_t>(c) * p] *
                    pr.x[i + static_cast<std::size_t>(k) * n];
    return pr;
}

Problem &problem(int n, int p, int q, int g) {
    static std::vector<Problem *> cache;
    for (Problem *pr : cache)
        if (pr->n == n && pr->p == p && pr->q == q && pr->g == g) return *pr;
    cache.push_back(new Problem(make_problem(n, p, q, g)));
    return *cache.back();
}

void sizes(benchmark::internal::Benchmark *b) {
    b->ArgNames({"n", "p", "q", "g"});
    b->Args({150, 4, 2, 3});
    b->Args({2000, 20, 2, 4});
    b->Args({20000, 50, 2, 5});
    b->Args({50000, 50, 2, 5});
    b->Args({100, 1000, 2, 3});
}

// The split indices and their sort reference also at twice the largest n,
// for the growth of their cost.
void split_sizes(benchmark::internal::Benchmark *b) {
    sizes(b);
    b->Args({100000, 50, 2, 5});
}

Problem &problem_of(const benchmark::State &st) {
    return problem(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)),
                   static_cast<int>(st.range(2)), static_cast<int>(st.range(3)));
}

void BM_Projection(benchmark::State &st) {
    Problem &pr = problem_of(st);
    quorvik::Search s{};
    s.n = pr.n;
    s.p = pr.p;
    s.q = pr.q;
    s.x = pr.x.data();
    std::vector<double> out(static_cast<std::size_t>(pr.n) * pr.q);
    s.projected = out.data();
    for (auto _ : st) {
        quorvik::project(s, pr.projection.data());
        benchmark::DoNotOptimize(out.data());
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Projection)->Apply(sizes);

void BM_ProjectionDgemm(benchmark::State &st) {
    Problem &pr = problem_of(st);
    std::vector<double> out(static_cast<std::size_t>(pr.n) * pr.q);
    for (auto _ : st) {
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, pr.n, pr.q, pr.p, 1.0, pr.x.data(),
                    pr.n, pr.projection.data(), pr.p, 0.0, out.data(), pr.n);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ProjectionDgemm)->Apply(sizes);

template <int Method>
void BM_Rating(benchmark::State &st) {
    Problem &pr = problem_of(st);
    int r = 2;
    double lambda = 0.1, value = 0.0;
    double *y = pr.projected.data();
    for (auto _ : st) {
        switch (Method) {
            case QUORVIK_LDA:
                discriminant1(&pr.n, &pr.q, &pr.g, y, pr.labels.data(), pr.ids.data(),
                              pr.sizes.data(), &value);
                break;
            case QUORVIK_LDA_SCALED:
                discriminant2(&pr.n, &pr.q, &pr.g, y, pr.labels.data(), pr.ids.data(),
                              pr.sizes.data(), &value);
                break;
            case QUORVIK_LR:
                discriminant3(&pr.n, &pr.q, &pr.g, y, pr.labels.data(), pr.ids.data(),
                              pr.sizes.data(), &value, &r);
                break;
            case QUORVIK_GINI:
                cartgini(&pr.n, &pr.q, &pr.g, y, pr.labels.data(), pr.sizes.data(), &value);
                break;
            case QUORVIK_ENTROPY:
                cartentropy(&pr.n, &pr.q, &pr.g, y, pr.labels.data(), pr.sizes.data(), &value);
                break;
            case QUORVIK_PDA:
                pda(&pr.n, &pr.q, &pr.g, y, pr.labels.data(), pr.ids.data(), pr.sizes.data(),
                    &value, &lambda);
                break;
        }
        benchmark::DoNotOptimize(value);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK_TEMPLATE(BM_Rating, QUORVIK_LDA)->Name("BM_Rating/lda")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Rating, QUORVIK_LDA_SCALED)->Name("BM_Rating/lda_scaled")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Rating, QUORVIK_LR)->Name("BM_Rating/lr")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Rating, QUORVIK_PDA)->Name("BM_Rating/pda")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Rating, QUORVIK_GINI)->Name("BM_Rating/gini")->Apply(split_sizes);
BENCHMARK_TEMPLATE(BM_Rating, QUORVIK_ENTROPY)->Name("BM_Rating/entropy")->Apply(split_sizes);

// Reference for the split indices: sorting each of the q projected columns
// once with std::sort.
void BM_SortColumns(benchmark::State &st) {
    Problem &pr = problem_of(st);
    std::vector<double> column(pr.n);
    for (auto _ : st) {
        for (int c = 0; c < pr.q; ++c) {
            const double *y = pr.projected.data() + static_cast<std::size_t>(c) * pr.n;
            column.assign(y, y + pr.n);
            std::sort(column.begin(), column.end());
            benchmark::DoNotOptimize(column.data());
        }
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_SortColumns)->Apply(split_sizes);

// Cooling search with temperature 1 and cooling 0.9: 66 candidate ratings and
// the start's, so 67 ratings per search.
void BM_SearchCooling(benchmark::State &st) {
    Problem &pr = problem_of(st);
    int method = QUORVIK_LDA, r = 1;
    double cooling = 0.9, temperature = 1.0, index = 0.0, lambda = 0.1;
    std::vector<double> proj(static_cast<std::size_t>(pr.p) * pr.q);
    for (auto _ : st) {
        optimize1(&pr.n, &pr.p, &pr.g, pr.x.data(), pr.labels.data(), pr.ids.data(),
                  pr.sizes.data(), &method, &cooling, &temperature, &pr.q, &index, proj.data(), &r,
                  &lambda);
        benchmark::DoNotOptimize(index);
    }
    st.SetItemsProcessed(st.iterations() * 67);
}
BENCHMARK(BM_SearchCooling)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The same cooling search (67 ratings) with every index at 20000 x 50 x 2 x 5;
// the Lr index with r = 2 and with r = 1 (the R layer's default).
void BM_SearchIndex(benchmark::State &st) {
    Problem &pr = problem(20000, 50, 2, 5);
    int method = static_cast<int>(st.range(0)), r = static_cast<int>(st.range(1));
    double cooling = 0.9, temperature = 1.0, index = 0.0, lambda = 0.1;
    std::vector<double> proj(static_cast<std::size_t>(pr.p) * pr.q);
    for (auto _ : st) {
        optimize1(&pr.n, &pr.p, &pr.g, pr.x.data(), pr.labels.data(), pr.ids.data(),
                  pr.sizes.data(), &method, &cooling, &temperature, &pr.q, &index, proj.data(), &r,
                  &lambda);
        benchmark::DoNotOptimize(index);
    }
    st.SetItemsProcessed(st.iterations() * 67);
}
void index_cases(benchmark::internal::Benchmark *b) {
    b->ArgNames({"method", "r"});
    for (int method = 1; method <= 6; ++method) b->Args({method, 2});
    b->Args({QUORVIK_LR, 1});
}
BENCHMARK(BM_SearchIndex)->Apply(index_cases)->Unit(benchmark::kMillisecond);

// Annealing with energy 0 and cooling 0.9: after cooling it stops at the first
// pass with no change, so the number of ratings varies; items are searches.
void BM_SearchAnnealing(benchmark::State &st) {
    Problem &pr = problem_of(st);
    int method = QUORVIK_LDA, r = 1;
    double cooling = 0.9, temperature = 1.0, index = 0.0, lambda = 0.1, energy = 0.01;
    std::vector<double> proj(static_cast<std::size_t>(pr.p) * pr.q);
    for (auto _ : st) {
        initrandom(12345.0f);
        optimize2(&pr.n, &pr.p, &pr.g, pr.x.data(), pr.labels.data(), pr.ids.data(),
                  pr.sizes.data(), &method, &cooling, &temperature, &pr.q, &index, proj.data(),
                  &energy, &r, &lambda);
        benchmark::DoNotOptimize(index);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_SearchAnnealing)->Apply(sizes)->Unit(benchmark::kMillisecond);

void BM_SearchHalving(benchmark::State &st) {
    Problem &pr = problem_of(st);
    int method = QUORVIK_LDA, r = 1;
    double unused = 0.0, index = 0.0, lambda = 0.1;
    std::vector<double> proj(static_cast<std::size_t>(pr.p) * pr.q);
    for (auto _ : st) {
        optimize3(&pr.n, &pr.p, &pr.g, pr.x.data(), pr.labels.data(), pr.ids.data(),
                  pr.sizes.data(), &method, &unused, &unused, &pr.q, &index, proj.data(), &r,
                  &lambda);
        benchmark::DoNotOptimize(index);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_SearchHalving)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
