// The class sums, column ranges and within-class scatter of a data matrix,
// for the R layer's checks of units and rank and for its closed forms: one
// sweep for the ranges and class sums, one for the deviations from the class
// means. The rows fall in fixed blocks whose partial sums are kept apart and
// added in block order at the end, so any number of threads gives the same
// bits; each block sums its rows in order.
#include "class_pass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "../control/control.h"
#include "cpu.h"

#if defined(QUORVIK_X86_KERNELS)
#include <immintrin.h>
#endif

namespace quorvik {
namespace {

constexpr int kMostThreads = 8;            // threads of one pass at most
constexpr int kBlockRows = 4096;           // the fewest rows a block takes
constexpr int kMostBlocks = 64;            // blocks of one pass at most
constexpr long kPartialBudget = 1L << 22;  // doubles of all blocks' partial sums
constexpr int kLanes = 4;                  // class sums of a block, each taking every 4th row
constexpr int kChunk = 256;                // rows whose deviations are read together

long triangle(int p) { return static_cast<long>(p) * (p + 1) / 2; }

// Adds the outer products of the deviations of m rows of one class (d[0..m),
// m from 1 to 4, each p long, in row order) to that class's packed lower
// triangle: each element adds its m rounded products one after another,
// the bits of m rank-one updates in a row, with a quarter of the loads and
// stores.
void add_rows(int p, int m, const double *const *d, double *lower) {
    const double *d0 = d[0], *d1 = d[m > 1 ? 1 : 0], *d2 = d[m > 2 ? 2 : 0], *d3 = d[m > 3 ? 3 : 0];
    for (int j = 0; j < p; ++j) {
        double *row = lower + triangle(j);
        const double a0 = d0[j], a1 = d1[j], a2 = d2[j], a3 = d3[j];
        int k = 0;
        if (m == 4) {
#if defined(QUORVIK_X86_KERNELS)
            const __m128d b0 = _mm_set1_pd(a0), b1 = _mm_set1_pd(a1), b2 = _mm_set1_pd(a2),
                          b3 = _mm_set1_pd(a3);
            for (; k + 1 <= j; k += 2) {
                __m128d r = _mm_loadu_pd(row + k);
                r = _mm_add_pd(r, _mm_mul_pd(b0, _mm_loadu_pd(d0 + k)));
                r = _mm_add_pd(r, _mm_mul_pd(b1, _mm_loadu_pd(d1 + k)));
                r = _mm_add_pd(r, _mm_mul_pd(b2, _mm_loadu_pd(d2 + k)));
                r = _mm_add_pd(r, _mm_mul_pd(b3, _mm_loadu_pd(d3 + k)));
                _mm_storeu_pd(row + k, r);
            }
#endif
            for (; k <= j; ++k) row[k] = row[k] + a0 * d0[k] + a1 * d1[k] + a2 * d2[k] + a3 * d3[k];
            continue;
        }
        for (; k <= j; ++k) {
            double v = row[k] + a0 * d0[k];
            if (m > 1) v = v + a1 * d1[k];
            if (m > 2) v = v + a2 * d2[k];
            row[k] = v;
        }
    }
}

// The packed triangle of one class in a block's partial sums: none when the
// pass leaves out the scatter.
long class_triangle(int p, bool scatter) { return scatter ? triangle(p) : 0; }

// The doubles of one block's partial sums: minimum, maximum and class sums
// in the first sweep, the class triangles, squares and spread in the second.
long partial_size(int p, int g, bool scatter) {
    return std::max(2L * p + kLanes * static_cast<long>(g) * p,
                    g * class_triangle(p, scatter) + 2L * p);
}

int block_count(int n, int p, int g, bool scatter) {
    const long by_rows = (static_cast<long>(n) + kBlockRows - 1) / kBlockRows;
    const long by_room = std::max(1L, kPartialBudget / partial_size(p, g, scatter));
    return static_cast<int>(std::max(1L, std::min({by_rows, by_room, long{kMostBlocks}})));
}

// The factor 2^e as one double, or as two for |e| beyond a double's powers:
// each value is multiplied by the first, then by the second.
void power_of_two(int e, double *first, double *second) {
    if (e >= -1000 && e <= 1000) {
        *first = std::ldexp(1.0, e);
        *second = 1.0;
        return;
    }
    const int half = e >= 0 ? e / 2 : -((-e + 1) / 2);  // floor division
    *first = std::ldexp(1.0, half);
    *second = std::ldexp(1.0, e - half);
}

struct Pass {
    int n, p, g, blocks, rows;
    const double *x;
    const int *codes, *sizes;
    const double *first, *second;  // the column factors, or null
    double *partials;              // blocks x partial_size(p, g)
    double *means;                 // g x p, then the column means (p)
    double *dev;                   // kMostThreads x kChunk x p
    int *order;                    // kMostThreads x (kChunk + g + 1)
    long partial, tri;             // a block's partial sums, a class's triangle in them

    template <bool Scaled>
    double value(long i, int j) const {
        const double v = x[i + static_cast<long>(j) * n];
        return Scaled ? v * first[j] * second[j] : v;
    }

    // Minimum, maximum and class sums of block b, the sums in kLanes lanes
    // (row k of the block in lane k mod kLanes), so that rows in a row add
    // to different sums.
    template <bool Scaled>
    bool sums(int b) const {
        double *part = partials + b * partial;
        double *lo = part, *hi = part + p, *s = part + 2L * p;
        const long from = static_cast<long>(b) * rows, to = std::min<long>(n, from + rows);
        for (int j = 0; j < p; ++j) {
            if (stopping()) return false;
            double least = value<Scaled>(from, j), most = least;
            double *l0 = s + static_cast<long>(j) * kLanes * g, *l1 = l0 + g, *l2 = l1 + g,
                   *l3 = l2 + g;
            long i = from;
            for (; i + kLanes <= to; i += kLanes) {
                const double v0 = value<Scaled>(i, j), v1 = value<Scaled>(i + 1, j),
                             v2 = value<Scaled>(i + 2, j), v3 = value<Scaled>(i + 3, j);
                l0[codes[i] - 1] += v0;
                l1[codes[i + 1] - 1] += v1;
                l2[codes[i + 2] - 1] += v2;
                l3[codes[i + 3] - 1] += v3;
                const double a = v0 < v1 ? v0 : v1, c = v2 < v3 ? v2 : v3;
                const double e = v0 > v1 ? v0 : v1, f = v2 > v3 ? v2 : v3;
                least = std::min(least, std::min(a, c));
                most = std::max(most, std::max(e, f));
            }
            for (; i < to; ++i) {
                const double v = value<Scaled>(i, j);
                least = v < least ? v : least;
                most = v > most ? v : most;
                l0[static_cast<long>((i - from) % kLanes) * g + codes[i] - 1] += v;
            }
            lo[j] = least;
            hi[j] = most;
        }
        return true;
    }

    // The class triangles (rows of the lower triangle packed one after
    // another), squares about the column means and spread of block b, on
    // the deviation buffer of thread t.
    template <bool Scaled>
    bool scatter(int b, int t) const {
        double *part = partials + b * partial;
        double *squares = part + g * tri, *spread = squares + p;
        const double *overall = means + static_cast<long>(g) * p;
        double *d = dev + static_cast<long>(t) * kChunk * p;
        const long from = static_cast<long>(b) * rows, to = std::min<long>(n, from + rows);
        const int per_check = std::max(1, rows_per_check(triangle(p)) / kChunk) * kChunk;
        for (long lo = from; lo < to; lo += kChunk) {
            if ((lo - from) % per_check == 0 && stopping()) return false;
            const int count = static_cast<int>(std::min<long>(kChunk, to - lo));
            for (int j = 0; j < p; ++j) {
                const double *mj = means + static_cast<long>(j) * g;
                double sq = squares[j], top = spread[j];
                for (int r = 0; r < count; ++r) {
                    const long i = lo + r;
                    const double v = value<Scaled>(i, j);
                    const double e = v - mj[codes[i] - 1];
                    const double o = v - overall[j];
                    sq += o * o;
                    const double a = std::fabs(e);
                    top = a > top ? a : top;
                    d[static_cast<long>(r) * p + j] = e;
                }
                squares[j] = sq;
                spread[j] = top;
            }
            if (tri == 0) continue;
            // The chunk's rows class by class, each class's in row order.
            int *rows_of = order + static_cast<long>(t) * (kChunk + g + 1),
                *start = rows_of + kChunk;
            std::fill(start, start + g + 1, 0);
            for (int r = 0; r < count; ++r) ++start[codes[lo + r]];
            for (int c = 0; c < g; ++c) start[c + 1] += start[c];
            for (int r = 0; r < count; ++r) rows_of[start[codes[lo + r] - 1]++] = r;
            for (int c = g; c > 0; --c) start[c] = start[c - 1];
            start[0] = 0;
            for (int c = 0; c < g; ++c)
                for (int at = start[c]; at < start[c + 1]; at += 4) {
                    const int m = std::min(4, start[c + 1] - at);
                    const double *rows[4];
                    for (int e = 0; e < m; ++e)
                        rows[e] = d + static_cast<long>(rows_of[at + e]) * p;
                    add_rows(p, m, rows, part + c * tri);
                }
        }
        return true;
    }
};

// Runs job(b, t) for every block b on up to `threads` threads (t the
// thread's number); false once a job returned false.
template <class Job>
bool each_block(int blocks, int threads, const Job &job) {
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    auto work = [&](int t) {
        for (int b; !stopped.load(std::memory_order_relaxed) && (b = next.fetch_add(1)) < blocks;)
            if (!job(b, t)) stopped.store(true);
    };
    std::thread helpers[kMostThreads];
    int started = 0;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers[started] = std::thread(work, t);
            ++started;
        } catch (...) {
            break;  // fewer threads: the blocks and their sums stay the same
        }
    }
    work(0);
    for (int t = 0; t < started; ++t) helpers[t].join();
    return !stopped.load();
}

}  // namespace

long class_pass_scratch(int n, int p, int g, bool scatter) {
    return block_count(n, p, g, scatter) * partial_size(p, g, scatter) +
           static_cast<long>(g + 1) * p + static_cast<long>(kMostThreads) * kChunk * p + 2L * p +
           (static_cast<long>(kMostThreads) * (kChunk + g + 1) + 1) / 2;
}

bool class_pass(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                const int *pre, int threads, double *scratch, const PassResult &out) {
    const bool scatter = out.within != nullptr;
    Pass s{};
    s.n = n;
    s.p = p;
    s.g = g;
    s.blocks = block_count(n, p, g, scatter);
    s.rows = (n + s.blocks - 1) / s.blocks;
    s.x = x;
    s.codes = codes;
    s.sizes = sizes;
    s.partial = partial_size(p, g, scatter);
    s.tri = class_triangle(p, scatter);
    s.partials = scratch;
    s.means = s.partials + s.blocks * s.partial;
    s.dev = s.means + static_cast<long>(g + 1) * p;
    double *factors = s.dev + static_cast<long>(kMostThreads) * kChunk * p;
    s.order = reinterpret_cast<int *>(factors + 2L * p);
    if (pre != nullptr) {
        for (int j = 0; j < p; ++j) power_of_two(pre[j], factors + j, factors + p + j);
        s.first = factors;
        s.second = factors + p;
    }
    threads = std::min(std::clamp(threads, 1, kMostThreads), s.blocks);

    const bool scaled = pre != nullptr;
    if (!each_block(s.blocks, threads,
                    [&](int b, int) { return scaled ? s.sums<true>(b) : s.sums<false>(b); }))
        return false;
    for (int b = 0; b < s.blocks; ++b) {
        const double *part = s.partials + b * s.partial;
        for (int j = 0; j < p; ++j) {
            out.minimum[j] = b == 0 || part[j] < out.minimum[j] ? part[j] : out.minimum[j];
            out.maximum[j] = b == 0 || part[p + j] > out.maximum[j] ? part[p + j] : out.maximum[j];
        }
        for (long e = 0; e < static_cast<long>(g) * p; ++e) {
            const double *lanes = part + 2L * p + (e / g) * kLanes * g + e % g;
            out.sums[e] += ((lanes[0] + lanes[g]) + lanes[2L * g]) + lanes[3L * g];
        }
    }
    double *overall = s.means + static_cast<long>(g) * p;
    for (int j = 0; j < p; ++j) {
        double column = 0.0;
        for (int c = 0; c < g; ++c) {
            const double sum = out.sums[c + static_cast<long>(j) * g];
            s.means[c + static_cast<long>(j) * g] = sizes[c] > 0 ? sum / sizes[c] : 0.0;
            column += sum;
        }
        overall[j] = column / n;
    }

    std::fill(s.partials, s.partials + s.blocks * s.partial, 0.0);
    if (!each_block(s.blocks, threads, [&](int b, int t) {
            return scaled ? s.scatter<true>(b, t) : s.scatter<false>(b, t);
        }))
        return false;
    const long tri = s.tri;
    for (int b = 0; b < s.blocks; ++b) {
        const double *part = s.partials + b * s.partial;
        for (int c = 0; c < g && scatter; ++c) {
            const double *t = part + c * tri;
            const double nc = static_cast<double>(sizes[c]);
            for (int j = 0; j < p; ++j)
                for (int k = 0; k <= j; ++k) {
                    // Class c's block sum goes to the scaled sum once divided.
                    const double v = t[triangle(j) + k];
                    const long at = j + static_cast<long>(k) * p;
                    out.within[at] += v;
                    if (nc > 0) out.within_scaled[at] += v / nc;
                }
        }
        for (int j = 0; j < p; ++j) {
            out.total[j] += part[g * tri + j];
            const double top = part[g * tri + p + j];
            out.spread[j] = top > out.spread[j] ? top : out.spread[j];
        }
    }
    for (int j = 0; j < p && scatter; ++j)
        for (int k = 0; k < j; ++k) {
            out.within[k + static_cast<long>(j) * p] = out.within[j + static_cast<long>(k) * p];
            out.within_scaled[k + static_cast<long>(j) * p] =
                out.within_scaled[j + static_cast<long>(k) * p];
        }
    return true;
}

}  // namespace quorvik
