// Split-impurity indices, cartgini and cartentropy: for every column the
// single cut with the lowest weighted impurity of its two sides, the
// projection rated by its worst column. Rows are first ordered by group code
// and each column then sorted with its codes; both quicksorts leave equal keys
// in an order of their own, and that order decides which tied observations
// fall below a cut, so the sorts are the library's own and are used as such.
//
// A column without ties has only one ascending order, whatever the sorts do
// with equal keys: such a column is sorted once with its codes by std::sort
// and scanned, and the row sort by group code, whose cost grows with the
// square of the group sizes, is only made when a column has a tie or a NaN.
// The .C shells are in entry_points.cpp.
#include <algorithm>
#include <cmath>

#include "quorvik.h"
#include "../control/control.h"
#include "layer.h"
#include "../numeric/sort.h"

namespace quorvik {
namespace {

// Impurity of the whole set from the size table: 1 - sum p_j^2.
struct Gini {
    static double whole(int n, int g, const int *sizes) {
        double v = 1.0;
        for (int j = 0; j < g; ++j) {
            const double pj = static_cast<double>(sizes[j]) / static_cast<double>(n);
            if (pj > 0.0) v = v - pj * pj;
        }
        return v;
    }
    // k observations below the cut; each side weighted by its share of n.
    // The count above the cut is taken in double: exact for sizes that agree
    // with the codes, and no int overflow for a table that does not.
    static double split(int n, int k, int g, const int *sizes, const int *left) {
        const double dn = n, dk = k, du = n - k;
        double v = 1.0;
        for (int j = 0; j < g; ++j) {
            const double a = static_cast<double>(left[j]) / dk;
            v = v - a * a * dk / dn;
            const double b = (static_cast<double>(sizes[j]) - left[j]) / du;
            v = v - b * b * du / dn;
        }
        return v;
    }
    static double value(double best, int) { return 1.0 - best; }
};

// Entropy -sum p_j ln p_j; a zero fraction is skipped (0 ln 0).
struct Entropy {
    static double whole(int n, int g, const int *sizes) {
        double v = 0.0;
        for (int j = 0; j < g; ++j) {
            const double pj = static_cast<double>(sizes[j]) / static_cast<double>(n);
            if (pj > 0.0) v = v - std::log(pj) * pj;
        }
        return v;
    }
    static double split(int n, int k, int g, const int *sizes, const int *left) {
        const double dn = n, dk = k, du = n - k;
        double v = 0.0;
        for (int j = 0; j < g; ++j) {
            const double a = static_cast<double>(left[j]) / dk;
            if (a > 0.0) v = v - std::log(a) * (a * dk) / dn;
            const double b = (static_cast<double>(sizes[j]) - left[j]) / du;
            if (b > 0.0) v = v - std::log(b) * (b * du) / dn;
        }
        return v;
    }
    // g = 1 gives 1 - 0/0.
    static double value(double best, int g) {
        return 1.0 - best / std::log(static_cast<double>(g));
    }
};

// The lowest impurity of one column: the whole set, then every split after
// k of the n values, codes[k - 1] being the code of the k-th smallest value.
// Kept out of line: inlined into the column loop, the scan holds that loop's
// values in registers and saves and restores them around every log call.
template <class Impurity>
__attribute__((noinline)) double lowest_impurity(int n, int g, const int *sizes,
                                                const int *codes, int *left) {
    zero_int(left, g);
    double lowest = Impurity::whole(n, g, sizes);
    for (int lo = 1; lo < n; lo += kRowsPerCheck) {
        if (lo > 1 && stopping()) break;
        const int hi = n - lo < kRowsPerCheck ? n : lo + kRowsPerCheck;
        for (int k = lo; k < hi; ++k) {
            left[codes[k - 1] - 1] += 1;
            const double v = Impurity::split(n, k, g, sizes, left);
            if (v < lowest) lowest = v;
        }
    }
    return lowest;
}

struct Entry {
    double value;
    int code;
};

// ordered := the codes of the column in ascending order of its values, when
// no two values are equal and none is NaN; returns false otherwise.
// A sort of this many entries or more, in a call the R layer controls, can
// be abandoned when the call must end.
constexpr int kCheckedSort = 1 << 20;
struct Abandoned {};

// Sorts the entries by value; false when the controlled call had to end
// first, the entries left in some order.
bool sort_entries(int n, Entry *entries) {
    const auto less = [](const Entry &a, const Entry &b) { return a.value < b.value; };
    if (n < kCheckedSort || Control::active() == nullptr) {
        std::sort(entries, entries + n, less);
        return true;
    }
    // The same comparisons, every 2^16th of them followed by a check; the
    // exception stays within this function.
    long compared = 0;
    try {
        std::sort(entries, entries + n, [&](const Entry &a, const Entry &b) {
            if ((++compared & 0xFFFF) == 0 && stopping()) throw Abandoned{};
            return less(a, b);
        });
    } catch (const Abandoned &) {
        return false;
    }
    return true;
}

bool untied_order(int n, const double *column, const int *codes, Entry *entries,
                  int *ordered) {
    for (int i = 0; i < n; ++i) entries[i] = Entry{column[i], codes[i]};
    for (int i = 0; i < n; ++i)
        if (std::isnan(entries[i].value)) return false;
    if (!sort_entries(n, entries)) {
        // Abandoned: any order will do for a rating nobody reads.
        for (int i = 0; i < n; ++i) ordered[i] = entries[i].code;
        return true;
    }
    for (int i = 1; i < n; ++i)
        if (!(entries[i - 1].value < entries[i].value)) return false;  // equal, -0 and +0 too
    for (int i = 0; i < n; ++i) ordered[i] = entries[i].code;
    return true;
}

// The scratch of one call.
struct SplitScratch {
    double *copy;       // n x q: the rows sorted by group code, once needed
    int *work;          // n codes
    int *sorted_codes;  // the codes as the row sort leaves them
    double *column;     // n values
    Entry *entries;     // n values with their codes
    int *left;          // g left counts
    bool rows_sorted;
};

// The full procedure for column c: the rows sorted by group code (once per
// call), the column sorted with the library's quicksort, equal values in the
// arrangement it leaves.
void tied_order(int n, int q, const double *x, const int *codes, int c, SplitScratch &s) {
    if (!s.rows_sorted) {
        const long nq = static_cast<long>(n) * q;
        for (long e = 0; e < nq; ++e) s.copy[e] = x[e];
        for (int i = 0; i < n; ++i) s.work[i] = codes[i];
        sort_rows(s.copy, s.work, q, n, 0, n - 1);
        for (int i = 0; i < n; ++i) s.sorted_codes[i] = s.work[i];
        s.rows_sorted = true;
    }
    for (int i = 0; i < n; ++i) s.column[i] = s.copy[i + static_cast<long>(c) * n];
    for (int i = 0; i < n; ++i) s.work[i] = s.sorted_codes[i];
    sort_values(s.column, s.work, 0, n - 1);
}

// Per column the lowest split impurity; the projection is rated by its worst
// column.
template <class Impurity>
double best_impurity(int n, int q, int g, const double *x, const int *codes,
                     const int *sizes, SplitScratch &s) {
    double best = 0.0;
    for (int c = 0; c < q; ++c) {
        if (!untied_order(n, x + static_cast<long>(c) * n, codes, s.entries, s.work))
            tied_order(n, q, x, codes, c, s);
        const double lowest = lowest_impurity<Impurity>(n, g, sizes, s.work, s.left);
        if (c == 0 || lowest > best) best = lowest;
    }
    return best;
}

// One block: the copy, the column and the entries, then the int arrays.
static_assert(sizeof(Entry) % sizeof(double) == 0 && alignof(Entry) <= alignof(double),
              "entries packed among the doubles");
constexpr long kPerEntry = sizeof(Entry) / sizeof(double);

template <class Impurity>
Rating split_index(int n, int q, int g, const double *x, const int *codes, const int *sizes,
                   double *scratch) {
    if (q <= 0) return Rating{Impurity::value(0.0, g), false};  // no column: best impurity 0
    SplitScratch s{};
    s.copy = scratch;
    s.column = s.copy + static_cast<long>(n) * q;
    s.entries = reinterpret_cast<Entry *>(s.column + n);
    s.work = reinterpret_cast<int *>(s.column + n + kPerEntry * n);
    s.sorted_codes = s.work + n;
    s.left = s.sorted_codes + n;
    return Rating{Impurity::value(best_impurity<Impurity>(n, q, g, x, codes, sizes, s), g),
                  false};
}

}  // namespace

long split_scratch(int n, int q, int g) {
    const long nq = q > 0 ? static_cast<long>(n) * q : 0;
    return nq + n + kPerEntry * n + doubles_for_ints(2L * n + g);
}

Rating gini_index(int n, int q, int g, const double *x, const int *codes, const int *sizes,
                  double *scratch) {
    return split_index<Gini>(n, q, g, x, codes, sizes, scratch);
}

Rating entropy_index(int n, int q, int g, const double *x, const int *codes,
                     const int *sizes, double *scratch) {
    return split_index<Entropy>(n, q, g, x, codes, sizes, scratch);
}

}  // namespace quorvik
