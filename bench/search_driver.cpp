// One cooling search (decay 0.9, 67 ratings) per index through optimize1 at
// 20000 x 50 x 2 x 5, seven times each; prints the median and the least
// time and the value found. Built against two source trees by
// side_by_side.sh, so that it only calls what every version exports.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

extern "C" void optimize1(int *, int *, int *, double *, int *, int *, int *, int *, double *,
                          double *, int *, double *, double *, int *, double *);

int main() {
    int n = 20000, p = 50, q = 2, g = 5;
    std::mt19937_64 rng(7);
    std::normal_distribution<double> z;
    std::vector<double> x(static_cast<std::size_t>(n) * p);
    std::vector<int> labels(n), ids(g), sizes(g, 0);
    for (int c = 0; c < g; ++c) ids[c] = c + 1;
    for (int i = 0; i < n; ++i) {
        labels[i] = 1 + i % g;
        ++sizes[i % g];
    }
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i)
            x[i + static_cast<std::size_t>(j) * n] = z(rng) + 0.3 * labels[i] * (j % 3);
    const struct {
        int method, r;
        const char *name;
    } cases[] = {{1, 2, "lda"},  {2, 2, "lda_scaled"}, {3, 1, "lr r=1"}, {3, 2, "lr r=2"},
                 {4, 2, "gini"}, {5, 2, "entropy"},    {6, 2, "pda"}};
    for (const auto &c : cases) {
        int method = c.method, r = c.r;
        double decay = 0.9, temperature = 1.0, index = 0.0, lambda = 0.1;
        std::vector<double> projection(static_cast<std::size_t>(p) * q), times;
        for (int rep = 0; rep < 7; ++rep) {
            const auto start = std::chrono::steady_clock::now();
            optimize1(&n, &p, &g, x.data(), labels.data(), ids.data(), sizes.data(), &method,
                      &decay, &temperature, &q, &index, projection.data(), &r, &lambda);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::sort(times.begin(), times.end());
        std::printf("%-10s median %7.1f ms  least %7.1f ms  value %.17g\n", c.name, times[3],
                    times[0], index);
    }
}
