// Default searches of the internal entry on 1, 2 and 4 threads: annealing
// with pp_optimize's defaults, decay 0.999, temperature 1, energy 0.001 and
// q = 1 (about 6900 passes above the temperature floor, then on until a
// change is below 1e-9), on data like bench_main.cpp's, 2000 x 20 with 4
// groups and 20000 x 50 with 5. Items are searches; one search per figure,
// the own generator seeded alike for every thread count.
#include <benchmark/benchmark.h>

#include <vector>

#include "quorvik.h"
#include "optimize/search.h"

extern "C" double norm_rand(void);

namespace {

struct Data {
    int n, p, g;
    std::vector<double> x;
    std::vector<int> codes, sizes;
};

Data &data(int n, int p, int g) {
    static std::vector<Data *> cache;
    for (Data *d : cache)
        if (d->n == n && d->p == p && d->g == g) return *d;
    Data *d = new Data{n, p, g, std::vector<double>(static_cast<std::size_t>(n) * p), {}, {}};
    d->sizes.assign(g, 0);
    for (int i = 0; i < n; ++i) {
        const int c = i % g;
        d->codes.push_back(c + 1);
        d->sizes[c] += 1;
        for (int j = 0; j < p; ++j)
            d->x[i + static_cast<std::size_t>(j) * n] = norm_rand() + 0.5 * c * ((j % 3) - 1);
    }
    cache.push_back(d);
    return *d;
}

void BM_SearchThreads(benchmark::State &st) {
    const int n = static_cast<int>(st.range(0)), p = static_cast<int>(st.range(1));
    Data &d = data(n, p, n > 5000 ? 5 : 4);
    int method = static_cast<int>(st.range(2)), threads = static_cast<int>(st.range(3));
    int search = QUORVIK_ANNEALING, q = 1, r = 1, has_start = 0, status = 0, controlled = 0;
    double counts[2] = {0.0, 0.0};
    double decay = 0.999, temperature = 1.0, energy = 0.001, lambda = 0.1, index = 0.0;
    std::vector<double> start(static_cast<std::size_t>(p) * q), proj(start.size());
    for (auto _ : st) {
        initrandom(4711.0f);
        quorvik_search(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &method,
                       &search, &decay, &temperature, &energy, &q, &r, &lambda, start.data(),
                       &has_start, &index, proj.data(), &status, counts, &controlled, &threads);
        benchmark::DoNotOptimize(index);
    }
    st.SetItemsProcessed(st.iterations());
}

void thread_sizes(benchmark::internal::Benchmark *b) {
    b->ArgNames({"n", "p", "method", "threads"});
    for (int size = 0; size < 2; ++size)
        for (int method : {QUORVIK_LDA, QUORVIK_LR, QUORVIK_GINI, QUORVIK_ENTROPY})
            for (int threads : {1, 2, 4})
                b->Args({size ? 20000 : 2000, size ? 50 : 20, method, threads});
}
BENCHMARK(BM_SearchThreads)
    ->Apply(thread_sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
