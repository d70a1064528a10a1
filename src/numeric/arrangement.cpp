// The library's quicksort with the steps whose pivot is the lowest key of its
// range taken in one exchange each (see arrangement.h). The depth of
// recursion is at most log2 n: the smaller part is sorted by recursion and
// the larger one by the loop, which leaves the same arrangement since the
// two parts are disjoint.
#include "arrangement.h"

namespace quorvik {
namespace {

inline bool is_nan(double v) { return v != v; }
inline bool is_nan(int) { return false; }

// The lowest key of a range (NaN aside) and how many entries hold it; count 0
// when the range holds no key but NaN.
template <class Key>
struct Lowest {
    Key low{};
    int count = 0;
    void add(Key k) {
        if (is_nan(k)) return;
        if (count == 0 || k < low) {
            low = k;
            count = 1;
        } else if (k == low) {
            ++count;
        }
    }
};

template <class Key>
Lowest<Key> lowest_of(const Key *key, int left, int right) {
    Lowest<Key> lw;
    for (int i = left; i <= right; ++i) lw.add(key[i]);
    return lw;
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

// Sorts left .. right, lw describing that range; with marked, only the ranges
// that hold a marked place.
template <class Key>
void arrange(Key *key, int *labels, int left, int right, Lowest<Key> lw, const int *marked) {
    while (right > left) {
        if (marked && marked[right + 1] == marked[left]) return;
        const int mid = static_cast<int>((static_cast<long long>(left) + right) / 2);
        const Key pivot = key[mid];
        if (is_nan(pivot) || !(lw.low < pivot)) {
            // Nothing in the range is below the pivot: the quicksort's pass
            // moves nothing, the pivot stays in front and the range shrinks
            // by it.
            exchange(key, labels, left, mid);
            ++left;
            if (!is_nan(pivot) && --lw.count == 0) lw = lowest_of(key, left, right);
            continue;
        }
        exchange(key, labels, left, mid);
        int last = left;
        Lowest<Key> below, above;
        for (int i = left + 1; i <= right; ++i) {
            if (key[i] < pivot) {
                ++last;
                exchange(key, labels, last, i);
                below.add(key[last]);
            } else {
                above.add(key[i]);
            }
        }
        exchange(key, labels, left, last);
        if (last - left < right - last) {
            arrange(key, labels, left, last - 1, below, marked);
            left = last + 1;
            lw = above;
        } else {
            arrange(key, labels, last + 1, right, above, marked);
            right = last - 1;
            lw = below;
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

void arrange_like_quicksort(double *keys, int *labels, int n, const int *marked) {
    arrange_all(keys, labels, n, marked);
}

void arrange_like_quicksort(int *keys, int *labels, int n) {
    arrange_all(keys, labels, n, nullptr);
}

}  // namespace quorvik
