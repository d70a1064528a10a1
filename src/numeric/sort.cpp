// The library's quicksorts, with the clearing and exchanging the library
// uses. Both quicksorts follow one scheme: the middle entry is swapped to the left
// as pivot, a strict less-than pass moves smaller keys behind it and the
// pivot goes to its place. Equal keys are moved too, and the arrangement they
// end in is relied on by the split-impurity indices. The two parts either
// side of the pivot are disjoint, so the order in which they are sorted
// changes nothing in the arrangement: the smaller part is sorted by a
// recursive call and the larger by the loop, which bounds the depth of
// recursion by log2 of the range's length whatever the keys.
#include "quorvik.h"
#include "sort.h"
#include "../control/control.h"

namespace {

// Entries a partition scans between two calls of stopping() in a call the R
// layer controls; a sort the host calls directly makes no call.
constexpr long kScanPerCheck = 1L << 20;

// A controlled call that must end leaves the range partly sorted: the rating
// it serves is abandoned.
template <class Less, class Exchange>
void quicksort(Less less, Exchange exchange, int left, int right) {
    while (right > left) {
        if (right - left >= quorvik::kRowsPerCheck && quorvik::stopping()) return;
        const int mid = static_cast<int>((static_cast<long long>(left) + right) / 2);
        exchange(left, mid);
        int last = left;
        for (long lo = left + 1L; lo <= right; lo += kScanPerCheck) {
            const int hi =
                right - lo < kScanPerCheck ? right : static_cast<int>(lo + kScanPerCheck - 1);
            for (int i = static_cast<int>(lo); i <= hi; ++i)
                if (less(i, left)) exchange(++last, i);
            if (hi < right && quorvik::stopping()) return;
        }
        exchange(left, last);
        if (static_cast<long long>(last) - left < static_cast<long long>(right) - last) {
            quicksort(less, exchange, left, last - 1);
            left = last + 1;
        } else {
            quicksort(less, exchange, last + 1, right);
            right = last - 1;
        }
    }
}

}  // namespace

namespace quorvik {

void exchange_rows(double *x, int *labels, int ncol, long stride, int i, int j) {
    const int l = labels[i];
    labels[i] = labels[j];
    labels[j] = l;
    for (int c = 0; c < ncol; ++c) {
        double *col = x + c * stride;
        const double v = col[i];
        col[i] = col[j];
        col[j] = v;
    }
}

void sort_values(double *values, int *labels, int left, int right) {
    quicksort([values](int a, int b) { return values[a] < values[b]; },  // false with a NaN
              [values, labels](int a, int b) { swap_data(values, labels, a, b); }, left, right);
}

void sort_rows(double *rows, int *labels, int ncol, long stride, int left, int right) {
    quicksort([labels](int a, int b) { return labels[a] < labels[b]; },
              [=](int a, int b) { exchange_rows(rows, labels, ncol, stride, a, b); }, left, right);
}

}  // namespace quorvik

extern "C" {

void zero_int(int *a, int count) {
    for (int i = 0; i < count; ++i) a[i] = 0;
}

void swap_data(double *x, int *labels, int i, int j) {
    const int l = labels[i];
    labels[i] = labels[j];
    labels[j] = l;
    const double v = x[i];
    x[i] = x[j];
    x[j] = v;
}

}  // extern "C"
