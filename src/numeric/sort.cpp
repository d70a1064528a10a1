// Clearing, exchanging, sorting and run counting on the caller's arrays.
// Both quicksorts follow one scheme: the middle entry is swapped to the left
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

// Exchanges labels i and j, then row i and row j of every column.
inline void exchange_rows(double *x, int *labels, int ncol, long stride, int i, int j) {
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

void zero(double *a, int count) {
    for (int i = 0; i < count; ++i) a[i] = 0.0;
}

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

void swap_group(double *x, int *labels, int *ncol, int *stride, int i, int j) {
    exchange_rows(x, labels, *ncol, *stride, i, j);
}

void sort_data(double *x, int *labels, int left, int right) {
    quorvik::sort_values(x, labels, left, right);
}

void sort_group(double *x, int *labels, int *ncol, int *stride, int left, int right) {
    quorvik::sort_rows(x, labels, *ncol, *stride, left, right);
}

void countgroup(int *labels, int *result, int n) {
    int runs = 1;
    for (int i = 1; i < n; ++i)
        if (labels[i] != labels[i - 1]) ++runs;
    *result = runs;
}

void countngroup(int *labels, int * /*unused*/, int *sizes, int n) {
    sizes[0] = 1;
    int r = 0;
    for (int i = 1; i < n; ++i) {
        if (labels[i] != labels[i - 1]) ++r;
        sizes[r] += 1;
    }
}

}  // extern "C"
