// The R layer's rating of the split indices (the cuts between distinct
// values): a rating inside a search against the floor of sorting a column
// with its codes and one pass over it, the cost against the number of
// groups, and the cost against n. Each rating takes the next of a pool of
// fresh columns, as a search does: rating one column over and over lets the
// branch predictor learn its comparisons, and a comparison sort then looks
// several times cheaper than it is on a column it has not seen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "quorvik.h"
#include "host.h"
#include "indices/layer.h"

extern "C" void quorvik_search(int *n, int *p, int *g, double *x, int *codes, int *sizes,
                               int *method, int *search, double *decay, double *temperature,
                               double *energy, int *q, int *r, double *lambda, double *start,
                               int *has_start, double *index, double *projection, int *status,
                               double *counts, int *controlled, int *threads);

namespace {

constexpr int kPool = 16;

// kPool data sets of n x q values (normal, shifted by class) with codes
// 1..g in turn.
struct Pool {
    int n, q, g;
    std::vector<double> x;  // kPool blocks of n x q
    std::vector<int> codes, sizes;
    const double *column(int k) const {
        return x.data() + static_cast<std::size_t>(k % kPool) * n * q;
    }
};

Pool make_pool(int n, int q, int g) {
    Pool pl{n, q, g, {}, {}, {}};
    pl.codes.resize(n);
    pl.sizes.assign(g, 0);
    for (int i = 0; i < n; ++i) {
        pl.codes[i] = 1 + i % g;
        ++pl.sizes[i % g];
    }
    pl.x.resize(static_cast<std::size_t>(kPool) * n * q);
    for (std::size_t e = 0; e < pl.x.size(); ++e) pl.x[e] = norm_rand() + 0.3 * pl.codes[e % n] / g;
    return pl;
}

// One rating of the R layer, q columns, on the k-th data set.
template <bool Entropy>
void BM_DistinctRating(benchmark::State &st) {
    const int n = static_cast<int>(st.range(0)), g = static_cast<int>(st.range(1)), q = 1;
    const Pool pl = make_pool(n, q, g);
    std::vector<double> scratch(quorvik::split_scratch(n, q, g));
    int k = 0;
    for (auto _ : st) {
        const double *y = pl.column(k++);
        const quorvik::Rating r =
            Entropy ? quorvik::entropy_index(n, q, g, y, pl.codes.data(), pl.sizes.data(),
                                             scratch.data(), nullptr, quorvik::Cuts::kDistinct)
                    : quorvik::gini_index(n, q, g, y, pl.codes.data(), pl.sizes.data(),
                                          scratch.data(), quorvik::Cuts::kDistinct);
        benchmark::DoNotOptimize(r.value);
    }
    st.SetItemsProcessed(st.iterations());
}
void rows_and_groups(benchmark::internal::Benchmark *b) {
    b->ArgNames({"n", "g"});
    for (int n : {1000, 2000, 10000, 20000, 100000}) b->Args({n, 4});
    for (int g : {2, 10, 100, 1000}) b->Args({20000, g});
    b->Args({200000, 100000});
}
BENCHMARK_TEMPLATE(BM_DistinctRating, false)
    ->Name("BM_DistinctRating/gini")
    ->Apply(rows_and_groups);
BENCHMARK_TEMPLATE(BM_DistinctRating, true)
    ->Name("BM_DistinctRating/entropy")
    ->Apply(rows_and_groups);

// The floor of a rating: a column's values with their codes sorted by
// std::sort, and one pass over them counting the codes.
void BM_SortScanFloor(benchmark::State &st) {
    const int n = static_cast<int>(st.range(0)), g = static_cast<int>(st.range(1));
    const Pool pl = make_pool(n, 1, g);
    struct Pair {
        double value;
        int code;
    };
    std::vector<Pair> pairs(n);
    std::vector<int> left(g);
    int k = 0;
    for (auto _ : st) {
        const double *y = pl.column(k++);
        for (int i = 0; i < n; ++i) pairs[i] = Pair{y[i], pl.codes[i]};
        std::sort(pairs.begin(), pairs.end(),
                  [](const Pair &a, const Pair &b) { return a.value < b.value; });
        std::fill(left.begin(), left.end(), 0);
        std::int64_t sum = 0;
        for (int i = 0; i + 1 < n; ++i) sum += ++left[pairs[i].code - 1];
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_SortScanFloor)->ArgNames({"n", "g"})->Args({2000, 4})->Args({20000, 4});

// A cooling search of the R layer (decay 0.9, controlled, one thread) on
// n x 10 data, q = 1, four classes; items are its ratings, so the time of an
// item is a rating in a search with its projection and candidate step.
template <int Method>
void BM_SearchRating(benchmark::State &st) {
    int n = static_cast<int>(st.range(0)), p = 10, g = 4, q = 1, r = 1, has_start = 0,
        controlled = 1, threads = 1, search = QUORVIK_COOLING, method = Method, status = 0;
    const Pool pl = make_pool(n, p, g);
    std::vector<double> x(pl.x.begin(), pl.x.begin() + static_cast<std::ptrdiff_t>(n) * p);
    std::vector<int> codes = pl.codes, sizes = pl.sizes;
    double decay = 0.9, temperature = 1.0, energy = 0.0, lambda = 0.0, index = 0.0;
    double counts[2] = {0.0, 0.0};
    std::vector<double> projection(p), start(p);
    double ratings = 0.0;
    for (auto _ : st) {
        quorvik_search(&n, &p, &g, x.data(), codes.data(), sizes.data(), &method, &search, &decay,
                       &temperature, &energy, &q, &r, &lambda, start.data(), &has_start, &index,
                       projection.data(), &status, counts, &controlled, &threads);
        ratings += counts[1];
        benchmark::DoNotOptimize(index);
    }
    st.SetItemsProcessed(static_cast<std::int64_t>(ratings));
}
BENCHMARK_TEMPLATE(BM_SearchRating, QUORVIK_GINI)
    ->Name("BM_SearchRating/gini")
    ->ArgName("n")
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SearchRating, QUORVIK_ENTROPY)
    ->Name("BM_SearchRating/entropy")
    ->ArgName("n")
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
