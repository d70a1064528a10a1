// The arrangement the library's quicksort (sort_data, sort_group) leaves,
// reached without its quadratic cost on long runs of equal keys.
//
// The quicksort swaps the middle entry to the front as pivot and moves every
// key strictly below it behind the pivot. When no key of the range is below
// the pivot, that partition exchanges the front entry with the middle one and
// moves on to the range one entry shorter, after a scan of the whole range
// that changes nothing. Keeping the lowest key of the range tells, without
// the scan, when the middle key is such a pivot (it equals the lowest key,
// or it is NaN, which nothing is below), so those steps cost one exchange
// each. Every other step is the quicksort's own partition, which also finds
// the lowest key of each part.
// The exchanges made are exactly the quicksort's, in its order, so values and
// labels end in the same places, equal keys included.
#ifndef QUORVIK_ARRANGEMENT_H
#define QUORVIK_ARRANGEMENT_H

#include <cstdint>

namespace quorvik {

// As sort_data(keys, labels, 0, n - 1).
void arrange_like_quicksort(double *keys, int *labels, int n);

// As sort_data on int keys, which is the arrangement sort_group leaves: with
// labels 0 .. n - 1 on entry, labels[i] is the row that sort_group moves to
// row i (the rows travel with their keys as these labels do).
void arrange_like_quicksort(int *keys, int *labels, int n);

// As the int version in the places that matter: marked (n + 1 entries)
// counts places, marked[i] being the number of marked places among the
// ascending places 0 .. i - 1. A range of the quicksort holds the keys that
// end in its places, so a range without a marked place is left as it stands;
// every marked place ends with the entry the quicksort puts there. Double
// keys without NaN go through this as their ranks (equal values, -0 and +0
// too, one rank), since the quicksort only compares keys.
void arrange_like_quicksort(int *keys, int *labels, int n, const int *marked);

// The same with each key and its label packed in one word, the key (as an
// unsigned number) in the high 32 bits and the label in the low 32: the
// quicksort compares the keys alone, and every exchange moves one word.
void arrange_words_like_quicksort(std::uint64_t *words, int n, const int *marked);

}  // namespace quorvik

#endif
