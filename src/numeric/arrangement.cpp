// The library's quicksort with the steps whose pivot is the lowest key of its
// range taken in one exchange each (see arrangement.h). The depth of
// recursion is at most log2 n: the smaller part is sorted by recursion and
// the larger one by the loop, which leaves the same arrangement since the
// two parts are disjoint.
#include "arrangement.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quorvik {
namespace {

inline bool is_nan(double v) { return v != v; }
inline bool is_nan(int) { return false; }

// The key above every other, for a lower bound of an empty range.
inline double top(double) { return std::numeric_limits<double>::infinity(); }
inline int top(int) { return std::numeric_limits<int>::max(); }

// The lower of a bound and a key; a NaN key leaves the bound.
template <class Key>
inline Key lower(Key bound, Key k) {
    return k < bound ? k : bound;
}

template <class Key>
Key lowest_of(const Key *key, int left, int right) {
    Key low = top(Key{});
    for (int i = left; i <= right; ++i) low = lower(low, key[i]);
    return low;
}

template <class Key>
inline void exchange(Key *key, int *labels, int a, int b) {
    const int l = labels[a];
    labels[a] = labels[b];
    labels[b] = l;
    const Key v = key[a];
    key[a] = key[b];
    key[b] = v;
}

// Sorts left .. right; low is at most the lowest key of the range (NaN
// aside). With marked, only the ranges that hold a marked place.
//
// A pivot equal to low, or NaN, has no key of the range below it: that step
// is one exchange. A pivot above low gets the quicksort's partition, which is
// right whatever lies below it and gives each part its lowest key; so a low
// that has gone stale (every entry holding it already placed) costs one
// partition, never a wrong step.
template <class Key>
void arrange(Key *key, int *labels, int left, int right, Key low, const int *marked) {
    while (right > left) {
        if (marked && marked[right + 1] == marked[left]) return;
        const int mid = static_cast<int>((static_cast<long long>(left) + right) / 2);
        const Key pivot = key[mid];
        exchange(key, labels, left, mid);
        if (is_nan(pivot) || !(low < pivot)) {
            // The quicksort's pass moves nothing and the pivot stays in
            // front: the range shrinks by it.
            ++left;
            continue;
        }
        // The partition without branches on the keys: a key below the pivot
        // is exchanged with the entry after the last one below, the others
        // stay, exactly as the quicksort's pass does.
        int last = left;
        Key below = top(Key{}), above = top(Key{});
        for (int i = left + 1; i <= right; ++i) {
            const int next = last + 1;
            const Key k = key[i], kn = key[next];
            const int l = labels[i], ln = labels[next];
            const bool lt = k < pivot;
            key[next] = lt ? k : kn;
            labels[next] = lt ? l : ln;
            key[i] = lt ? kn : k;
            labels[i] = lt ? ln : l;
            last += lt;
            below = lt ? lower(below, k) : below;
            above = lt ? above : lower(above, k);
        }
        exchange(key, labels, left, last);
        if (last - left < right - last) {
            arrange(key, labels, left, last - 1, below, marked);
            left = last + 1;
            low = above;
        } else {
            arrange(key, labels, last + 1, right, above, marked);
            right = last - 1;
            low = below;
        }
    }
}

// The same on packed words, key in the high half (unsigned) and label in the
// low half: a key is below the pivot exactly when its word is below the
// pivot's key with a zero low half, and every exchange moves one word.
void arrange_words(std::uint64_t *w, int left, int right, std::uint64_t low, const int *marked) {
    constexpr std::uint64_t kHigh = ~std::uint64_t{0} << 32;
    while (right > left) {
        if (marked && marked[right + 1] == marked[left]) return;
        const int mid = static_cast<int>((static_cast<long long>(left) + right) / 2);
        const std::uint64_t pivot = w[mid] & kHigh;
        std::swap(w[left], w[mid]);
        if (!(low < pivot)) {
            ++left;
            continue;
        }
        int last = left;
        std::uint64_t below = ~std::uint64_t{0}, above = ~std::uint64_t{0};
        for (int i = left + 1; i <= right; ++i) {
            // With masks rather than branches, which the keys would mispredict.
            const int next = last + 1;
            const std::uint64_t k = w[i], kn = w[next];
            const std::uint64_t lt = k < pivot;
            const std::uint64_t m = 0 - lt, flip = (k ^ kn) & m;
            w[next] = kn ^ flip;
            w[i] = k ^ flip;
            last += static_cast<int>(lt);
            const std::uint64_t key = k & kHigh;
            const std::uint64_t to_below = key < below ? key : below;
            const std::uint64_t to_above = key < above ? key : above;
            below = below ^ ((below ^ to_below) & m);
            above = above ^ ((above ^ to_above) & ~m);
        }
        std::swap(w[left], w[last]);
        if (last - left < right - last) {
            arrange_words(w, left, last - 1, below, marked);
            left = last + 1;
            low = above;
        } else {
            arrange_words(w, last + 1, right, above, marked);
            right = last - 1;
            low = below;
        }
    }
}

template <class Key>
void arrange_all(Key *key, int *labels, int n, const int *marked) {
    if (n < 2) return;
    arrange(key, labels, 0, n - 1, lowest_of(key, 0, n - 1), marked);
}

}  // namespace

void arrange_like_quicksort(double *keys, int *labels, int n) {
    arrange_all(keys, labels, n, nullptr);
}

void arrange_like_quicksort(int *keys, int *labels, int n) {
    arrange_all(keys, labels, n, nullptr);
}

void arrange_like_quicksort(int *keys, int *labels, int n, const int *marked) {
    arrange_all(keys, labels, n, marked);
}

void arrange_words_like_quicksort(std::uint64_t *words, int n, const int *marked) {
    if (n < 2) return;
    constexpr std::uint64_t kHigh = ~std::uint64_t{0} << 32;
    std::uint64_t low = ~std::uint64_t{0};
    for (int i = 0; i < n; ++i) low = std::min(low, words[i] & kHigh);
    arrange_words(words, 0, n - 1, low, marked);
}

}  // namespace quorvik
