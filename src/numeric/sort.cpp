// Clearing, exchanging, sorting and run counting on the caller's arrays.
// Both quicksorts follow one scheme: the middle entry is swapped to the left
// as pivot, a strict less-than pass moves smaller keys behind it, the pivot
// goes to its place, the left part is sorted recursively and the right part
// by the loop. Equal keys are moved too, and the arrangement they end in is
// relied on by the split-impurity indices.
#include "quorvik.h"

namespace {

template <class Less, class Exchange>
void quicksort(Less less, Exchange exchange, int left, int right) {
    while (right > left) {
        const int mid = static_cast<int>((static_cast<long long>(left) + right) / 2);
        exchange(left, mid);
        int last = left;
        for (int i = left + 1; i <= right; ++i)
            if (less(i, left)) exchange(++last, i);
        exchange(left, last);
        quicksort(less, exchange, left, last - 1);
        left = last + 1;
    }
}

}  // namespace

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
    const int l = labels[i];
    labels[i] = labels[j];
    labels[j] = l;
    const int cols = *ncol;
    const long step = *stride;
    for (int c = 0; c < cols; ++c) {
        double *col = x + c * step;
        const double v = col[i];
        col[i] = col[j];
        col[j] = v;
    }
}

void sort_data(double *x, int *labels, int left, int right) {
    quicksort([x](int a, int b) { return x[a] < x[b]; },  // false with a NaN
              [x, labels](int a, int b) { swap_data(x, labels, a, b); }, left, right);
}

void sort_group(double *x, int *labels, int *ncol, int *stride, int left, int right) {
    quicksort([labels](int a, int b) { return labels[a] < labels[b]; },
              [=](int a, int b) { swap_group(x, labels, ncol, stride, a, b); }, left, right);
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
