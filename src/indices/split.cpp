// Split-impurity indices, cartgini and cartentropy: for every column the
// single cut with the lowest weighted impurity of its two sides, the
// projection rated by its worst column. Rows are first ordered by group code
// and each column then sorted with its codes; both quicksorts leave equal keys
// in an order of their own, and that order decides which tied observations
// fall below a cut.
//
// The value depends only on the sequence of codes in ascending order of the
// values. Where every run of equal values lies within one group (no ties at
// all, or a duplicated row of one class), that sequence is the same whatever
// order equal values take, so such a column is sorted once with its codes by
// std::sort and scanned. Otherwise the full procedure runs, with the
// quicksorts' exact arrangement taken from arrange_like_quicksort, which
// makes the same exchanges without the quadratic scans over long runs of
// equal keys. The .C shells are in entry_points.cpp.
//
// The rating of the R layer (Cuts::kDistinct) takes only the cuts between
// distinct values, the cuts a threshold makes. Which of equal values fall
// below a cut then never matters, so a column is always sorted once with its
// codes (radix, std::sort on short columns) and scanned with its values, the
// scan passing over the places where a value equals the next; only a column
// with a NaN, which has no order of its own, takes the quicksorts'
// arrangement. That scan keeps running sums over the groups, so a cut costs
// the same whatever the number of groups: for the Gini index the sums of
// squared counts of each side, exact in 64-bit integers, the best cut the
// largest S_l / m_l + S_r / m_r; for the entropy the sums of c ln c of each
// side from a table of c ln c over 0..n, the best cut the least
// m_l ln m_l + m_r ln m_r - T_l - T_r. The winning cut's impurity is then
// formed from its counts by the formula of the scans above, so the value is
// that formula's at the chosen cut; only where two cuts tie within rounding
// may another one win.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "quorvik.h"
#include "layer.h"
#include "../control/control.h"
#include "../host.h"
#include "gini_scan.h"
#include "../numeric/arrangement.h"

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
    // The lowest impurity of a column whose codes stand in ascending order of
    // the values; the splits in gini_scan.cpp.
    static double lowest(int n, int g, const int *sizes, const int *codes, int *left, double *lanes,
                         const double * /*terms*/) {
        return lowest_gini(n, g, sizes, codes, left, lanes, whole(n, g, sizes));
    }
    static double value(double best, int) { return 1.0 - best; }
    // The running scan of the cuts between distinct values (see above):
    // left and right hold g ints of scratch; the table is not read.
    static double distinct(int n, int g, const int *sizes, const int *codes, const double *values,
                           int *left, int *right, const double * /*xlogx*/);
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
    // The term of c observations of a group on a side of m, the lower side
    // (c = l_j, m = k) or the upper one (c = s_j - l_j, m = n - k).
    static double term(double c, double m, double dn) {
        const double a = c / m;
        return std::log(a) * (a * m) / dn;
    }
    // k observations below the cut; each side weighted by its share of n.
    // The count above the cut is taken in double: exact for sizes that agree
    // with the codes, and no int overflow for a table that does not.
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
    // The same from the table of terms: a fraction above 0 is a count above
    // 0, and the table holds every count a side can hold.
    static double split(int n, int k, int g, const int *sizes, const int *left,
                        const double *terms) {
        const long below = k, above = n - k;
        double v = 0.0;
        for (int j = 0; j < g; ++j) {
            const long l = left[j], r = static_cast<long>(sizes[j]) - left[j];
            if (l > 0) v = v - terms[l * n + below];
            if (r > 0) v = v - terms[r * n + above];
        }
        return v;
    }
    // The whole set, then every split after k of the n values, codes[k - 1]
    // being the code of the k-th smallest value. Kept out of line:
    // inlined into the column loop, the scan holds that loop's values in
    // registers and saves and restores them around every log call.
    __attribute__((noinline)) static double lowest(int n, int g, const int *sizes, const int *codes,
                                                   int *left, double * /*lanes*/,
                                                   const double *terms) {
        zero_int(left, g);
        double lowest = whole(n, g, sizes);
        const int stretch = cuts_per_check(g);
        for (int k = 1; k < n;) {
            const int end = n - k > stretch ? k + stretch : n;
            for (; k < end; ++k) {
                left[codes[k - 1] - 1] += 1;
                const double v =
                    terms ? split(n, k, g, sizes, left, terms) : split(n, k, g, sizes, left);
                if (v < lowest) lowest = v;
            }
            if (k < n && stopping()) break;
        }
        return lowest;
    }
    // g = 1 gives 1 - 0/0.
    static double value(double best, int g) {
        return 1.0 - best / std::log(static_cast<double>(g));
    }
    // The running scan of the cuts between distinct values (see above), with
    // xlogx[c] = c ln c for c = 0 .. n.
    static double distinct(int n, int g, const int *sizes, const int *codes, const double *values,
                           int *left, int *right, const double *xlogx);
};

// left := 0, right := the count of each group among the n codes.
void start_counts(int n, int g, const int *codes, int *left, int *right) {
    zero_int(left, g);
    zero_int(right, g);
    for (int i = 0; i < n; ++i) ++right[codes[i] - 1];
}

// left := the counts of the groups among the first k codes.
void counts_below(int k, int g, const int *codes, int *left) {
    zero_int(left, g);
    for (int i = 0; i < k; ++i) ++left[codes[i] - 1];
}

// Cuts of the running scans between two calls of stopping(): a cut costs a
// few operations.
constexpr int kCutsPerCheck = rows_per_check(8);

// The running sums of the two sides of a cut for the Gini scan: the sums of
// squared counts, exact in 64-bit integers. Moving one observation of a
// group from c_r to c_l: c_l^2 grows by 2 c_l + 1 and c_r^2 shrinks by
// 2 c_r - 1. The best cut has the largest S_l / m_l + S_r / m_r.
struct GiniSums {
    std::int64_t sl = 0, sr = 0;
    void start(int g, const int *right) {
        for (int j = 0; j < g; ++j) sr += static_cast<std::int64_t>(right[j]) * right[j];
    }
    void move(int l, int r) {
        sl += 2 * static_cast<std::int64_t>(l) + 1;
        sr -= 2 * static_cast<std::int64_t>(r) - 1;
    }
    double score(int k, int n) const {
        return static_cast<double>(sl) / k + static_cast<double>(sr) / (n - k);
    }
};

// The same for the entropy: n times a side's impurity is m ln m - T, T the
// sum of c ln c over its groups, from xlogx[c] = c ln c for c = 0 .. n. The
// best cut has the least m_l ln m_l + m_r ln m_r - T_l - T_r; the score is
// its negation, exact, so the largest score is that cut.
struct EntropySums {
    const double *xlogx;
    double tl = 0.0, tr = 0.0;
    explicit EntropySums(const double *table) : xlogx(table) {}
    void start(int g, const int *right) {
        for (int j = 0; j < g; ++j) tr += xlogx[right[j]];
    }
    void move(int l, int r) {
        tl += xlogx[l + 1] - xlogx[l];
        tr += xlogx[r - 1] - xlogx[r];
    }
    double score(int k, int n) const { return -(xlogx[k] + xlogx[n - k] - tl - tr); }
};

// The cut between distinct values with the highest score of the running
// sums, as the count k of the codes below it: 0 where no two values differ,
// -1 when the call is stopping.
template <class Sums>
int best_distinct_cut(int n, int g, const int *codes, const double *values, int *left, int *right,
                      Sums sums) {
    start_counts(n, g, codes, left, right);
    sums.start(g, right);
    double top = 0.0;
    int best = 0;
    for (int k = 1; k < n;) {
        const int end = n - k > kCutsPerCheck ? k + kCutsPerCheck : n;
        for (; k < end; ++k) {
            const int c = codes[k - 1] - 1;
            sums.move(left[c], right[c]);
            ++left[c];
            --right[c];
            if (values[k - 1] == values[k]) continue;
            // The scores rise and fall with the data: the best kept without
            // a branch.
            const double score = sums.score(k, n);
            const bool higher = best == 0 || score > top;
            best = higher ? k : best;
            top = higher ? score : top;
        }
        if (k < n && stopping()) return -1;
    }
    return best;
}

double Gini::distinct(int n, int g, const int *sizes, const int *codes, const double *values,
                      int *left, int *right, const double *) {
    const double whole = Gini::whole(n, g, sizes);
    const int best = best_distinct_cut(n, g, codes, values, left, right, GiniSums{});
    if (best <= 0) return whole;
    counts_below(best, g, codes, left);
    const double v = split_gini(n, best, g, sizes, left);
    return v < whole ? v : whole;
}

double Entropy::distinct(int n, int g, const int *sizes, const int *codes, const double *values,
                         int *left, int *right, const double *xlogx) {
    const double whole = Entropy::whole(n, g, sizes);
    const int best = best_distinct_cut(n, g, codes, values, left, right, EntropySums(xlogx));
    if (best <= 0) return whole;
    counts_below(best, g, codes, left);
    const double v = Entropy::split(n, best, g, sizes, left);
    return v < whole ? v : whole;
}

struct Entry {
    double value;
    int code;
    int row;
};

// Above this many rows a column is sorted by radix, below by std::sort.
// Every rating sorts a new column, so std::sort's comparisons go as the
// data go and mispredict about every other time: on fresh columns radix is
// the faster from a few hundred rows (bench/DECISIONS.md). The exported
// indices keep their earlier bound; which of equal values comes first never
// changes their result, but they are left as they were measured.
constexpr int kRadixRows = 256;
constexpr int kEveryRadixRows = 2500;

// The bits of a double as an unsigned key in the order of the values: the
// sign bit flipped for positive values, every bit for negative ones (-0
// then comes just before +0, which are equal values next to each other).
inline std::uint64_t order_key(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u >> 63) ? ~u : u | (std::uint64_t{1} << 63);
}

// Entries ascending by value (no NaN among them), least significant digit
// first in six passes of 11 bits, a pass skipped when every key has the same
// digit; tmp holds n entries. Equal values keep their input order, which the
// callers do not rely on.
void radix_sort(Entry *entries, Entry *tmp, int n) {
    constexpr int kBits = 11, kPasses = 6, kBuckets = 1 << kBits;
    static_assert(kBits * kPasses >= 64, "every bit of the key");
    int counts[kPasses][kBuckets] = {};
    for (int i = 0; i < n; ++i) {
        const std::uint64_t key = order_key(entries[i].value);
        for (int d = 0; d < kPasses; ++d) ++counts[d][(key >> (kBits * d)) & (kBuckets - 1)];
    }
    Entry *from = entries, *to = tmp;
    for (int d = 0; d < kPasses; ++d) {
        // A controlled call that must end leaves the entries half sorted.
        if (stopping()) return;
        int *count = counts[d];
        const std::uint64_t first = (order_key(from[0].value) >> (kBits * d)) & (kBuckets - 1);
        if (count[first] == n) continue;  // one digit for all: nothing moves
        int offset = 0;
        for (int b = 0; b < kBuckets; ++b) {
            const int c = count[b];
            count[b] = offset;
            offset += c;
        }
        for (int i = 0; i < n; ++i) {
            const std::uint64_t digit = (order_key(from[i].value) >> (kBits * d)) & (kBuckets - 1);
            to[count[digit]++] = from[i];
        }
        Entry *t = from;
        from = to;
        to = t;
    }
    if (from != entries)
        for (int i = 0; i < n; ++i) entries[i] = from[i];
}

// The scratch of one call.
struct SplitScratch {
    int *work;          // n codes
    int *rows;          // the row the sort by group code moves to each place
    int *sorted_codes;  // the codes in that order
    int *marked;        // n + 1 counts of the places in runs of mixed codes
    double *column;     // n values, or the ranks of the values and of the rows
    Entry *entries;     // n values with their codes
    Entry *spare;       // n more, for the radix sort and the packed ranks
    int *left;          // g left counts
    int *right;         // g right counts (the running scans)
    double *lanes;      // the Gini scan's vector lanes
    double *xlogx;      // n + 1 doubles: c ln c for the entropy's running scan
    bool rows_sorted;
};

enum class Order { kDeterminate, kMixedRuns, kNaN };

// Sorts the column with its codes into s.entries by value; false, with
// nothing sorted, when the column holds a NaN.
bool sort_entries(int n, const double *column, const int *codes, SplitScratch &s, int radix_rows) {
    Entry *entries = s.entries;
    for (int i = 0; i < n; ++i) entries[i] = Entry{column[i], codes[i], i};
    for (int i = 0; i < n; ++i)
        if (std::isnan(entries[i].value)) return false;
    if (n > radix_rows)
        radix_sort(entries, s.spare, n);
    else
        std::sort(entries, entries + n,
                  [](const Entry &a, const Entry &b) { return a.value < b.value; });
    return true;
}

// Sorts the column with its codes into s.entries by value, and tells whether
// the sequence of codes is the same whatever order equal values take: no
// NaN, and every run of equal values (-0 and +0 included) within one group.
// With kMixedRuns, s.marked counts the places in the runs that mix groups.
Order sorted_entries(int n, const double *column, const int *codes, SplitScratch &s) {
    if (!sort_entries(n, column, codes, s, kEveryRadixRows)) return Order::kNaN;
    const Entry *entries = s.entries;
    int i = 1;
    while (i < n &&
           (entries[i - 1].value < entries[i].value || entries[i - 1].code == entries[i].code))
        ++i;
    if (i >= n) return Order::kDeterminate;
    // Mark every place of each run of equal values that holds two codes.
    for (int k = 0; k <= n; ++k) s.marked[k] = 0;
    int run = 0;
    bool mixed = false;
    for (int k = 1; k <= n; ++k) {
        if (k < n && !(entries[k - 1].value < entries[k].value)) {
            mixed = mixed || entries[k - 1].code != entries[k].code;
            continue;
        }
        if (mixed)
            for (int m = run; m < k; ++m) s.marked[m + 1] = 1;
        run = k;
        mixed = false;
    }
    for (int k = 0; k < n; ++k) s.marked[k + 1] += s.marked[k];
    return Order::kMixedRuns;
}

// The codes of column c in the order the full procedure leaves them: the
// rows sorted by group code with the library's quicksort, then the column
// with its codes, equal values in the arrangement the quicksort leaves. The
// row order depends on the codes alone, so it is found once per call; both
// sorts go through arrange_like_quicksort, which makes the quicksort's own
// exchanges. With runs of mixed codes marked, only the quicksort's ranges
// that reach them are sorted, and the other places take their codes from the
// sorted entries.
void tied_order(int n, const double *x, const int *codes, int c, Order order, SplitScratch &s) {
    if (!s.rows_sorted) {
        for (int i = 0; i < n; ++i) {
            s.sorted_codes[i] = codes[i];
            s.rows[i] = i;
        }
        arrange_like_quicksort(s.sorted_codes, s.rows, n);
        s.rows_sorted = true;
    }
    if (order == Order::kNaN) {
        const double *xc = x + static_cast<long>(c) * n;
        for (int i = 0; i < n; ++i) s.work[i] = s.sorted_codes[i];
        for (int i = 0; i < n; ++i) s.column[i] = xc[s.rows[i]];
        arrange_like_quicksort(s.column, s.work, n);
        return;
    }
    // The values by their ranks in the sorted entries, equal values one rank:
    // the quicksort only compares them, so the ranks leave its arrangement.
    int *rank_of_row = reinterpret_cast<int *>(s.column);
    int rank = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && s.entries[i - 1].value < s.entries[i].value) ++rank;
        rank_of_row[s.entries[i].row] = rank;
    }
    // Each rank packed with its code; the spare entries are free by now.
    std::uint64_t *words = reinterpret_cast<std::uint64_t *>(s.spare);
    for (int i = 0; i < n; ++i)
        words[i] = static_cast<std::uint64_t>(rank_of_row[s.rows[i]]) << 32 |
                   static_cast<std::uint32_t>(s.sorted_codes[i]);
    arrange_words_like_quicksort(words, n, s.marked);
    for (int i = 0; i < n; ++i)
        s.work[i] = s.marked[i + 1] == s.marked[i] ? s.entries[i].code
                                                   : static_cast<int>(words[i] & 0xffffffffu);
}

// Per column the lowest split impurity; the projection is rated by its worst
// column. With kDistinct the running scan reads the sorted values from
// s.column: the sorted entries' values, or for a column with a NaN the values
// in the quicksort's arrangement; terms is then the table of c ln c.
template <class Impurity>
double column_impurity(int n, int g, const double *x, const int *codes, const int *sizes, int c,
                       SplitScratch &s, const double *terms, Cuts cuts) {
    const double *column = x + static_cast<long>(c) * n;
    if (cuts == Cuts::kDistinct) {
        if (sort_entries(n, column, codes, s, kRadixRows)) {
            for (int i = 0; i < n; ++i) {
                s.work[i] = s.entries[i].code;
                s.column[i] = s.entries[i].value;
            }
        } else {
            tied_order(n, x, codes, c, Order::kNaN, s);
        }
        if (stopping()) return 0.0;  // the sort may have stopped half way
        return Impurity::distinct(n, g, sizes, s.work, s.column, s.left, s.right, terms);
    }
    const Order order = sorted_entries(n, column, codes, s);
    if (order == Order::kDeterminate)
        for (int i = 0; i < n; ++i) s.work[i] = s.entries[i].code;
    else
        tied_order(n, x, codes, c, order, s);
    return Impurity::lowest(n, g, sizes, s.work, s.left, s.lanes, terms);
}

template <class Impurity>
double best_impurity(int n, int q, int g, const double *x, const int *codes, const int *sizes,
                     SplitScratch &s, const double *terms, Cuts cuts) {
    double best = 0.0;
    for (int c = 0; c < q; ++c) {
        // A controlled call that must end stops between columns.
        if (c > 0 && stopping()) break;
        const double lowest = column_impurity<Impurity>(n, g, x, codes, sizes, c, s, terms, cuts);
        if (c == 0 || lowest > best) best = lowest;
    }
    return best;
}

// One block: the column and the entries, then the int arrays.
static_assert(sizeof(Entry) % sizeof(double) == 0 && alignof(Entry) <= alignof(double),
              "entries packed among the doubles");
constexpr long kPerEntry = sizeof(Entry) / sizeof(double);

SplitScratch scratch_of(int n, int g, double *scratch) {
    SplitScratch s{};
    s.column = scratch;
    s.entries = reinterpret_cast<Entry *>(s.column + n);
    s.spare = s.entries + n;
    s.lanes = s.column + n + 2 * kPerEntry * n + (n + 1);
    s.work = reinterpret_cast<int *>(s.lanes + gini_lanes_scratch(g));
    s.rows = s.work + n;
    s.sorted_codes = s.rows + n;
    s.marked = s.sorted_codes + n;
    s.left = s.marked + n + 1;
    s.right = s.left + g;
    s.xlogx = s.lanes - (n + 1);
    return s;
}

// The layout above: the column, the entries, the table of c ln c, the lanes,
// then the ints.
}  // namespace

void fill_xlogx(int n, double *xlogx) {
    xlogx[0] = 0.0;
    for (int c = 1; c <= n; ++c) {
        const double dc = c;
        xlogx[c] = dc * std::log(dc);
    }
}

namespace {

// The table the running entropy scan reads: the caller's, or one made in
// the scratch.
const double *xlogx_of(bool entropy, int n, SplitScratch &s, const double *given) {
    if (!entropy) return nullptr;
    if (given) return given;
    fill_xlogx(n, s.xlogx);
    return s.xlogx;
}

template <class Impurity>
Rating split_index(int n, int q, int g, const double *x, const int *codes, const int *sizes,
                   double *scratch, const double *terms, Cuts cuts) {
    if (q <= 0) return Rating{Impurity::value(0.0, g), false};  // no column: best impurity 0
    SplitScratch s = scratch_of(n, g, scratch);
    if (cuts == Cuts::kDistinct)
        terms = xlogx_of(std::is_same<Impurity, Entropy>::value, n, s, terms);
    return Rating{Impurity::value(best_impurity<Impurity>(n, q, g, x, codes, sizes, s, terms, cuts),
                                  g),
                  false};
}

// The largest count a side can hold: the largest size or count of a group.
long largest_count(int n, int g, const int *codes, const int *sizes, int *counts) {
    zero_int(counts, g);
    for (int i = 0; i < n; ++i) ++counts[codes[i] - 1];
    long top = 0;
    for (int j = 0; j < g; ++j) {
        if (counts[j] > top) top = counts[j];
        if (sizes[j] > top) top = sizes[j];
    }
    return top;
}

}  // namespace

long split_scratch(int n, int /*q*/, int g) {
    return n + 2 * kPerEntry * n + (n + 1) + gini_lanes_scratch(g) +
           doubles_for_ints(4L * n + 1 + 2L * g);
}

Rating gini_index(int n, int q, int g, const double *x, const int *codes, const int *sizes,
                  double *scratch, Cuts cuts) {
    return split_index<Gini>(n, q, g, x, codes, sizes, scratch, nullptr, cuts);
}

Rating entropy_index(int n, int q, int g, const double *x, const int *codes, const int *sizes,
                     double *scratch, const double *terms, Cuts cuts) {
    return split_index<Entropy>(n, q, g, x, codes, sizes, scratch, terms, cuts);
}

long entropy_terms_size(int n, int g, const int *codes, const int *sizes, long limit) {
    int *counts = take<int>(g);
    const long top = largest_count(n, g, codes, sizes, counts);
    give_back(counts);
    // rows 0 .. top of n doubles each, the bound checked before the product
    if (n < 2 || top + 1 > limit / n) return 0;
    return (top + 1) * n;
}

void fill_entropy_terms(int n, int g, const int *codes, const int *sizes, double *terms) {
    int *counts = take<int>(g);
    const long top = largest_count(n, g, codes, sizes, counts);
    give_back(counts);
    const double dn = n;
    for (long c = 1; c <= top; ++c)
        for (int m = 1; m < n; ++m)
            terms[c * n + m] = Entropy::term(static_cast<double>(c), static_cast<double>(m), dn);
}

double split_column_impurity(bool entropy, int n, int g, const double *x, const int *codes,
                             const int *sizes, int c, double *scratch, Cuts cuts,
                             const double *xlogx) {
    SplitScratch s = scratch_of(n, g, scratch);
    const double *terms = cuts == Cuts::kDistinct ? xlogx_of(entropy, n, s, xlogx) : nullptr;
    return entropy ? column_impurity<Entropy>(n, g, x, codes, sizes, c, s, terms, cuts)
                   : column_impurity<Gini>(n, g, x, codes, sizes, c, s, terms, cuts);
}

double split_value(bool entropy, double best, int g) {
    return entropy ? Entropy::value(best, g) : Gini::value(best, g);
}

}  // namespace quorvik
