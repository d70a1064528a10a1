// For outside callers: the exported clearing, row exchange, quicksorts and
// run counts the library itself does not call. The sorts and the exchange
// unpack their arguments for the library's own (numeric/sort.h), so the
// arrangement of equal keys is the one the split-impurity indices rely on.
#include "quorvik.h"
#include "../numeric/sort.h"

extern "C" {

void zero(double *a, int count) {
    for (int i = 0; i < count; ++i) a[i] = 0.0;
}

void swap_group(double *x, int *labels, int *ncol, int *stride, int i, int j) {
    quorvik::exchange_rows(x, labels, *ncol, *stride, i, j);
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
