// The quicksorts recurse into the smaller part of every partition and loop
// over the larger one. The two parts are disjoint, so the arrangement they
// leave must be exactly that of the scheme which always recursed into the
// left part (kept here as the reference), while the depth of recursion stays
// below log2 n: a column built so that every pivot is the largest key of its
// range sorts in a thread with a 256 KB stack, where the left-recursive
// scheme needed one frame per element.
#include <pthread.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

using support::same_bits;

// The former scheme: the left part by recursion, the right part by the loop.
template <class Less, class Exchange>
void left_recursive(Less less, Exchange exchange, int left, int right) {
    while (right > left) {
        const int mid = (left + right) / 2;
        exchange(left, mid);
        int last = left;
        for (int i = left + 1; i <= right; ++i)
            if (less(i, left)) exchange(++last, i);
        exchange(left, last);
        left_recursive(less, exchange, left, last - 1);
        left = last + 1;
    }
}

void old_sort_data(std::vector<double> &x, std::vector<int> &labels) {
    left_recursive([&](int a, int b) { return x[a] < x[b]; },
                   [&](int a, int b) {
                       std::swap(x[a], x[b]);
                       std::swap(labels[a], labels[b]);
                   },
                   0, static_cast<int>(x.size()) - 1);
}

// Rows of an n x ncol matrix move with their labels.
void old_sort_group(std::vector<double> &rows, std::vector<int> &labels, int ncol) {
    const int n = static_cast<int>(labels.size());
    left_recursive([&](int a, int b) { return labels[a] < labels[b]; },
                   [&](int a, int b) {
                       std::swap(labels[a], labels[b]);
                       for (int c = 0; c < ncol; ++c)
                           std::swap(rows[a + static_cast<std::size_t>(c) * n],
                                     rows[b + static_cast<std::size_t>(c) * n]);
                   },
                   0, n - 1);
}

// Keys 0 .. n-1 placed so that at every step of the left-recursive scheme the
// middle entry of the range is its largest key: every partition then leaves
// the whole rest of the range on the left. Found by running the scheme's
// exchanges on the positions and handing out the keys from the top.
std::vector<double> every_pivot_largest(int n) {
    std::vector<int> at(n);  // at[slot] = original position now in that slot
    for (int i = 0; i < n; ++i) at[i] = i;
    std::vector<double> key(n, 0.0);
    for (int right = n - 1; right >= 1; --right) {
        std::swap(at[0], at[right / 2]);  // the middle becomes the pivot
        // every other key is smaller: the partition exchanges each entry with
        // itself, then the pivot goes to the end of the range
        std::swap(at[0], at[right]);
        key[at[right]] = right;
    }
    return key;
}

struct Input {
    std::string what;
    std::vector<double> values;
};

std::vector<Input> inputs() {
    std::vector<Input> in;
    std::mt19937 rng(7);
    for (int n : {1, 2, 3, 5, 8, 17, 64, 255, 1000}) {
        for (int range : {1, 2, 3, 10, 1000000}) {  // 1: every key equal
            std::uniform_int_distribution<int> key(0, range - 1);
            Input c{"n=" + std::to_string(n) + " keys<" + std::to_string(range), {}};
            for (int i = 0; i < n; ++i) c.values.push_back(key(rng));
            in.push_back(c);
        }
        Input up{"ascending n=" + std::to_string(n), {}},
            down{"descending n=" + std::to_string(n), {}};
        for (int i = 0; i < n; ++i) {
            up.values.push_back(i);
            down.values.push_back(n - i);
        }
        in.push_back(up);
        in.push_back(down);
        Input adv{"adversarial n=" + std::to_string(n), every_pivot_largest(n)};
        in.push_back(adv);
        // The adversarial column with one tie and with many ties.
        if (n > 2) {
            Input one_tie = adv;
            one_tie.what += " one tie";
            one_tie.values[n / 3] = one_tie.values[n / 2];
            in.push_back(one_tie);
            Input halved = adv;
            halved.what += " keys halved";
            for (double &v : halved.values) v = static_cast<int>(v) / 2;
            in.push_back(halved);
        }
    }
    return in;
}

using SortDepthTest = host::HostTest;

TEST_F(SortDepthTest, SortDataLeavesTheLeftRecursiveArrangement) {
    for (const Input &c : inputs()) {
        const int n = static_cast<int>(c.values.size());
        std::vector<double> x = c.values, ox = c.values;
        std::vector<int> labels(n), olabels(n);
        for (int i = 0; i < n; ++i) labels[i] = olabels[i] = i;
        sort_data(x.data(), labels.data(), 0, n - 1);
        old_sort_data(ox, olabels);
        EXPECT_TRUE(same_bits(x, ox)) << c.what;
        EXPECT_EQ(labels, olabels) << c.what;
    }
}

TEST_F(SortDepthTest, SortGroupLeavesTheLeftRecursiveArrangement) {
    for (const Input &c : inputs()) {
        const int n = static_cast<int>(c.values.size());
        int ncol = 2, stride = n;
        std::vector<int> labels(n);
        std::vector<double> rows(2 * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            labels[i] = static_cast<int>(c.values[i]);
            rows[i] = i;
            rows[i + static_cast<std::size_t>(n)] = -i;
        }
        std::vector<int> olabels = labels;
        std::vector<double> orows = rows;
        sort_group(rows.data(), labels.data(), &ncol, &stride, 0, n - 1);
        old_sort_group(orows, olabels, 2);
        EXPECT_EQ(labels, olabels) << c.what;
        EXPECT_TRUE(same_bits(rows, orows)) << c.what;
    }
}

// The deepest nesting of the left-recursive scheme on these keys.
int left_recursive_depth(std::vector<double> &x, int left, int right, int depth) {
    int deepest = depth;
    while (right > left) {
        const int mid = (left + right) / 2;
        std::swap(x[left], x[mid]);
        int last = left;
        for (int i = left + 1; i <= right; ++i)
            if (x[i] < x[left]) std::swap(x[++last], x[i]);
        std::swap(x[left], x[last]);
        deepest = std::max(deepest, left_recursive_depth(x, left, last - 1, depth + 1));
        left = last + 1;
    }
    return deepest;
}

// The adversarial column is what it claims: the left-recursive scheme puts
// every pivot at the end of its range and nests once per element.
TEST_F(SortDepthTest, AdversarialColumnMakesTheLeftRecursiveSchemeGoDeep) {
    const int n = 200;
    std::vector<double> x = every_pivot_largest(n);
    EXPECT_EQ(left_recursive_depth(x, 0, n - 1, 1), n);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
}

struct DeepSort {
    int n;
    bool sorted_data = false, sorted_group = false;
};

void *sort_deep(void *arg) {
    DeepSort &d = *static_cast<DeepSort *>(arg);
    std::vector<double> x = every_pivot_largest(d.n);
    std::vector<int> labels(d.n);
    for (int i = 0; i < d.n; ++i) labels[i] = i;
    sort_data(x.data(), labels.data(), 0, d.n - 1);
    d.sorted_data = std::is_sorted(x.begin(), x.end());

    std::vector<double> keys = every_pivot_largest(d.n);
    std::vector<int> group(d.n);
    for (int i = 0; i < d.n; ++i) group[i] = static_cast<int>(keys[i]);
    int ncol = 0, stride = d.n;
    sort_group(nullptr, group.data(), &ncol, &stride, 0, d.n - 1);
    d.sorted_group = std::is_sorted(group.begin(), group.end());
    return nullptr;
}

// 20000 nested frames of the left-recursive scheme would need several times
// the 256 KB this thread has; the sorts now need at most 15.
TEST_F(SortDepthTest, AdversarialColumnSortsOnASmallStack) {
    DeepSort d{20000};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, sort_deep, &d), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(d.sorted_data);
    EXPECT_TRUE(d.sorted_group);
}

}  // namespace
