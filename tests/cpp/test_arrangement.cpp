// arrange_like_quicksort against the library's quicksorts, bit for bit: the
// keys and the labels each sort leaves, on inputs built to stress equal keys
// (long runs, few distinct values, NaN, signed zeros, sorted and reversed
// runs), and the row order sort_group leaves against the labels the int
// version carries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "test_host.h"
#include "quorvik.h"
#include "numeric/arrangement.h"

namespace {

using support::kNaN;

using ArrangementTest = host::HostTest;

// Keys of one kind, n of them.
std::vector<double> keys_of(int kind, int n, std::mt19937_64 &rng) {
    std::normal_distribution<double> z;
    std::vector<double> k(n);
    for (int i = 0; i < n; ++i) {
        switch (kind) {
            case 0: k[i] = z(rng); break;                          // untied
            case 1: k[i] = std::round(z(rng)); break;              // few values
            case 2: k[i] = 7.0; break;                             // one run
            case 3: k[i] = static_cast<double>(rng() % 3); break;  // three values
            case 4: k[i] = (rng() % 5 == 0) ? kNaN : std::round(z(rng)); break;
            case 5: k[i] = (rng() % 2) ? 0.0 : -0.0; break;                 // signed zeros
            case 6: k[i] = static_cast<double>(i / 7); break;               // sorted runs
            case 7: k[i] = static_cast<double>((n - i) / 5); break;         // reversed runs
            case 8: k[i] = (i == n / 2) ? -1.0 : 2.0; break;                // one below a run
            case 9: k[i] = (rng() % 3 == 0) ? kNaN : 1.0; break;            // NaN among a run
            default: k[i] = static_cast<double>(rng() % 50) - 25.0; break;  // integers
        }
    }
    return k;
}

TEST_F(ArrangementTest, DoubleKeysEndAsSortDataLeavesThem) {
    std::mt19937_64 rng(20);
    for (int kind = 0; kind <= 10; ++kind)
        for (int n : {0, 1, 2, 3, 4, 5, 8, 13, 64, 257, 1000, 4099}) {
            std::vector<double> a = keys_of(kind, n, rng), b = a;
            std::vector<int> la(n), lb(n);
            for (int i = 0; i < n; ++i) la[i] = lb[i] = static_cast<int>(rng() % 4) + 1;
            sort_data(a.data(), la.data(), 0, n - 1);
            quorvik::arrange_like_quicksort(b.data(), lb.data(), n);
            EXPECT_TRUE(support::same_bits(a, b)) << "kind " << kind << " n=" << n;
            EXPECT_EQ(la, lb) << "kind " << kind << " n=" << n;
        }
}

TEST_F(ArrangementTest, GroupCodesGiveTheRowsSortGroupLeaves) {
    std::mt19937_64 rng(21);
    for (int g : {1, 2, 3, 4, 7})
        for (int n : {1, 2, 5, 9, 100, 1001, 3000}) {
            // Codes drawn at random, and in blocks, as real data often come.
            for (int blocked = 0; blocked < 2; ++blocked) {
                std::vector<int> codes(n);
                for (int i = 0; i < n; ++i)
                    codes[i] = 1 + (blocked ? i * g / n : static_cast<int>(rng() % g));
                // Two columns whose values name their row, moved by sort_group.
                int q = 2, stride = n;
                std::vector<double> rows(2 * n);
                for (int i = 0; i < n; ++i) rows[i] = rows[i + n] = i;
                std::vector<int> work = codes;
                sort_group(rows.data(), work.data(), &q, &stride, 0, n - 1);

                std::vector<int> keys = codes, order(n);
                for (int i = 0; i < n; ++i) order[i] = i;
                quorvik::arrange_like_quicksort(keys.data(), order.data(), n);
                EXPECT_EQ(keys, work) << "g=" << g << " n=" << n;
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(order[i], static_cast<int>(rows[i]))
                        << "g=" << g << " n=" << n << " place " << i;
            }
        }
}

// With some runs of equal keys marked, the keys given as their ranks (apart,
// and packed with their labels in words), the
// marked places end as sort_data leaves them, whatever is left unsorted
// elsewhere.
TEST_F(ArrangementTest, MarkedRunsEndAsSortDataLeavesThem) {
    std::mt19937_64 rng(22);
    for (int kind : {1, 3, 6, 7, 8, 10})
        for (int n : {2, 9, 100, 2001})
            for (int every : {1, 2, 7}) {
                std::vector<double> a = keys_of(kind, n, rng), b = a, sorted = a;
                std::vector<int> la(n), lb(n);
                for (int i = 0; i < n; ++i) la[i] = lb[i] = i;
                std::sort(sorted.begin(), sorted.end());
                // Mark every few runs of the ascending order.
                std::vector<int> marked(n + 1, 0);
                int run = 0, runs = 0;
                for (int k = 1; k <= n; ++k) {
                    if (k < n && !(sorted[k - 1] < sorted[k])) continue;
                    if (runs++ % every == 0)
                        for (int m = run; m < k; ++m) marked[m + 1] = 1;
                    run = k;
                }
                for (int k = 0; k < n; ++k) marked[k + 1] += marked[k];
                std::vector<double> distinct = sorted;
                distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
                std::vector<int> ranks(n);
                for (int i = 0; i < n; ++i)
                    ranks[i] =
                        static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), b[i]) -
                                         distinct.begin());
                std::vector<std::uint64_t> words(n);
                for (int i = 0; i < n; ++i)
                    words[i] =
                        static_cast<std::uint64_t>(ranks[i]) << 32 | static_cast<unsigned>(i);
                sort_data(a.data(), la.data(), 0, n - 1);
                quorvik::arrange_like_quicksort(ranks.data(), lb.data(), n, marked.data());
                quorvik::arrange_words_like_quicksort(words.data(), n, marked.data());
                for (int i = 0; i < n; ++i) {
                    if (marked[i + 1] == marked[i]) continue;
                    ASSERT_EQ(la[i], lb[i])
                        << "kind " << kind << " n=" << n << " every " << every << " place " << i;
                    ASSERT_EQ(la[i], static_cast<int>(words[i] & 0xffffffffu))
                        << "words: kind " << kind << " n=" << n << " every " << every << " place "
                        << i;
                }
            }
}

}  // namespace
