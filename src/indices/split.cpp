// Split-impurity indices, cartgini and cartentropy: for every column the
// single cut with the lowest weighted impurity of its two sides, the
// projection rated by its worst column. Rows are first ordered by group code
// and each column then sorted with its codes; both quicksorts leave equal keys
// in an order of their own, and that order decides which tied observations
// fall below a cut, so the sorts are the library's own and are used as such.
#include <cmath>

#include "quorvik.h"
#include "../contract.h"
#include "../host.h"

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

// Best impurity over the columns of the row-sorted copy: per column the lowest
// split impurity, the projection rated by its worst column.
template <class Impurity>
double best_impurity(int n, int q, int g, double *copy, int *work,
                     const int *sorted_codes, double *column, int *left,
                     const int *sizes) {
    double best = 0.0;
    for (int c = 0; c < q; ++c) {
        for (int i = 0; i < n; ++i) column[i] = copy[i + static_cast<long>(c) * n];
        for (int i = 0; i < n; ++i) work[i] = sorted_codes[i];
        sort_data(column, work, 0, n - 1);
        zero_int(left, g);

        double lowest = Impurity::whole(n, g, sizes);
        for (int k = 1; k < n; ++k) {
            left[work[k - 1] - 1] += 1;
            const double v = Impurity::split(n, k, g, sizes, left);
            if (v < lowest) lowest = v;
        }
        if (c == 0 || lowest > best) best = lowest;
    }
    return best;
}

template <class Impurity>
void split_index(int *pn, int *pq, int *pg, const double *x, const int *codes,
                 const int *sizes, double *result) {
    const int n = *pn, q = *pq, g = *pg;
    if (n < 1 || g < 1) {
        *result = kRejected;
        return;
    }
    const long nq = q > 0 ? static_cast<long>(n) * q : 0;
    double *copy = take<double>(static_cast<int>(nq));
    int *work = take<int>(n);
    int *sorted_codes = take<int>(n);
    double *column = take<double>(n);
    int *left = take<int>(g);

    bool valid = true;
    for (int i = 0; i < n; ++i) {
        work[i] = codes[i];
        valid = valid && codes[i] >= 1 && codes[i] <= g;
    }
    if (valid) {
        for (long e = 0; e < nq; ++e) copy[e] = x[e];
        sort_group(copy, work, pq, pn, 0, n - 1);
        for (int i = 0; i < n; ++i) sorted_codes[i] = work[i];
        const double best =
            best_impurity<Impurity>(n, q, g, copy, work, sorted_codes, column, left, sizes);
        *result = Impurity::value(best, g);
    } else {
        *result = kRejected;
    }

    give_back(left);
    give_back(column);
    give_back(sorted_codes);
    give_back(work);
    give_back(copy);
}

}  // namespace
}  // namespace quorvik

extern "C" {

void cartgini(int *n, int *q, int *g, double *x, int *codes, int *sizes,
              double *result) {
    quorvik::split_index<quorvik::Gini>(n, q, g, x, codes, sizes, result);
}

void cartentropy(int *n, int *q, int *g, double *x, int *codes, int *sizes,
                 double *result) {
    quorvik::split_index<quorvik::Entropy>(n, q, g, x, codes, sizes, result);
}

}  // extern "C"
