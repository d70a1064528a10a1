// The library's own quicksorts with counts and ranges by value, for the
// split-impurity indices, and the exchange of two rows they make; the
// exported sort_data, sort_group and swap_group (src/outside) are these with
// their arguments unpacked.
#ifndef QUORVIK_SORT_H
#define QUORVIK_SORT_H

namespace quorvik {

// values[left..right] ascending, labels[i] moving with values[i].
void sort_values(double *values, int *labels, int left, int right);

// labels[left..right] ascending, row i of the matrix (ncol columns, stride
// elements apart) moving with labels[i]; with ncol <= 0 the labels alone.
void sort_rows(double *rows, int *labels, int ncol, long stride, int left, int right);

// Exchanges labels i and j, then row i and row j of every one of the ncol
// columns, stride elements apart.
void exchange_rows(double *x, int *labels, int ncol, long stride, int i, int j);

}  // namespace quorvik

#endif
