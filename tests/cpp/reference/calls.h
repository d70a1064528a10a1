// The library's entry points as a caller outside it uses them, shared by the
// unit tests (tests/cpp) and the fuzz harnesses (fuzz/): the data set of one
// call (DataSet), the settings of one search call (SearchSettings), the
// index a method code names and the search a search kind names, both found
// through the header's tables and called with every argument by address as R
// passes them, and the projection and rating of data by a projection matrix,
// summed in the order the searches use.
#ifndef QUORVIK_REFERENCE_CALLS_H
#define QUORVIK_REFERENCE_CALLS_H

#include <cstddef>
#include <vector>

#include "counting_host.h"
#include "quorvik.h"

namespace reference {

// The array handed over for v: host::nothing_at() where v is empty.
template <class T>
T *data_of(std::vector<T> &v) {
    return v.empty() ? static_cast<T *>(host::nothing_at()) : v.data();
}

// The data set of one index or search call: the counts, the data and the
// grouping.
struct DataSet {
    int n, p, g;
    std::vector<double> x;                // n x p, column-major
    std::vector<int> labels, ids, sizes;  // labels coded through the id table
    std::vector<int> codes = {};          // the group codes, for the split indices
};

// The exported entry of each method code, from the header's table; "" for a
// code that names none.
inline const char *index_entry(int method) {
    switch (method) {
#define QUORVIK_REFERENCE_NAME(name, code, entry) \
    case code: return #entry;
        QUORVIK_INDEX_TABLE(QUORVIK_REFERENCE_NAME)
#undef QUORVIK_REFERENCE_NAME
        default: return "";
    }
}

// The four shapes of the index entries: the table indices alone, with r,
// with lambda, and the split indices on codes.
using TableIndex = void (*)(int *, int *, int *, double *, int *, int *, int *, double *);
using PowerIndex = void (*)(int *, int *, int *, double *, int *, int *, int *, double *, int *);
using PenaltyIndex = void (*)(int *, int *, int *, double *, int *, int *, int *, double *,
                              double *);
using SplitIndex = void (*)(int *, int *, int *, double *, int *, int *, double *);

// Calls the index the method code names, through the header's table, on d's
// arrays (labels, ids and sizes for the LDA, scaled LDA, Lr and PDA indices,
// codes and sizes for the split indices), the counts, r and lambda by
// address, and returns whether a code named an index; *result is left alone
// otherwise. Empty arrays are handed over as host::nothing_at().
inline bool call_index(int method, DataSet &d, int &r, double &lambda, double *result) {
    double *x = data_of(d.x);
    int *labels = data_of(d.labels), *ids = data_of(d.ids), *sizes = data_of(d.sizes);
    int *codes = data_of(d.codes);
    struct Apply {
        DataSet &d;
        double *x;
        int *labels, *ids, *sizes, *codes;
        int &r;
        double &lambda;
        double *result;
        void operator()(TableIndex f) const { f(&d.n, &d.p, &d.g, x, labels, ids, sizes, result); }
        void operator()(PowerIndex f) const {
            f(&d.n, &d.p, &d.g, x, labels, ids, sizes, result, &r);
        }
        void operator()(PenaltyIndex f) const {
            f(&d.n, &d.p, &d.g, x, labels, ids, sizes, result, &lambda);
        }
        void operator()(SplitIndex f) const { f(&d.n, &d.p, &d.g, x, codes, sizes, result); }
    } call{d, x, labels, ids, sizes, codes, r, lambda, result};
    switch (method) {
#define QUORVIK_REFERENCE_CALL(name, code, entry) \
    case code: call(entry); return true;
        QUORVIK_INDEX_TABLE(QUORVIK_REFERENCE_CALL)
#undef QUORVIK_REFERENCE_CALL
        default: return false;
    }
}

// y := x a for x n x p and a p x q, column-major: every element summed from
// 0 in increasing k, the order the searches project in.
inline std::vector<double> project(int n, int p, int q, const std::vector<double> &x,
                                   const std::vector<double> &a) {
    std::vector<double> y(n > 0 && q > 0 ? static_cast<std::size_t>(n) * q : 0);
    for (long c = 0; c < q; ++c)
        for (long i = 0; i < n; ++i) {
            double s = 0.0;
            for (long k = 0; k < p; ++k) s = s + a[k + c * p] * x[i + k * n];
            y[i + c * n] = s;
        }
    return y;
}

// The index the method code names of d's data projected by a (p x q), with
// d's grouping, r and lambda: the value a search reports for a. A code that
// names no index gives 0, the value the searches keep for it.
inline double rate(int method, const DataSet &d, const std::vector<double> &a, int q, int r = 2,
                   double lambda = 0.0) {
    DataSet projected = d;
    projected.x = project(d.n, d.p, q, d.x, a);
    projected.p = q;
    double v = 0.0;
    call_index(method, projected, r, lambda, &v);
    return v;
}

// The exported entry of each search, from the header's table.
inline const char *search_entry(quorvik_search_kind s) {
    switch (static_cast<int>(s)) {
#define QUORVIK_REFERENCE_NAME(name, code, entry) \
    case code: return #entry;
        QUORVIK_SEARCH_TABLE(QUORVIK_REFERENCE_NAME)
#undef QUORVIK_REFERENCE_NAME
        default: return "";
    }
}

// The two shapes of the search entries: optimize1 and optimize3, and
// optimize2 with the energy.
using PlainSearch = void (*)(int *, int *, int *, double *, int *, int *, int *, int *, double *,
                             double *, int *, double *, double *, int *, double *);
using EnergySearch = void (*)(int *, int *, int *, double *, int *, int *, int *, int *, double *,
                              double *, int *, double *, double *, double *, int *, double *);

// The settings of one search call besides its data set: the search kind
// (the search argument of quorvik_search, so any int), the method code and
// the projection's columns, the tuning of the search, r and lambda for the
// indices that read them, and the threads of quorvik_search.
struct SearchSettings {
    int search = QUORVIK_COOLING;
    int method = QUORVIK_LDA;
    int q = 1;
    double decay = 0.9;  // the factor the temperature is multiplied by every pass
    double temperature = 1.0;
    double energy = 1.0;  // the annealing only
    int r = 2;            // the Lr index only
    double lambda = 0.0;  // the PDA index only
    int threads = 1;      // quorvik_search only
    // Hand null for the arguments the exported entry must not read, so that a
    // read crashes: r but for the Lr index, lambda but for the PDA index,
    // the decay factor and the temperature of the halving search.
    bool null_unread = false;
};

// One call of the exported entry of the search kind s.search, through the
// header's table, on d's data and grouping arguments and s's settings by
// address; empty arrays are handed over as host::nothing_at().
inline void call_search(DataSet &d, SearchSettings &s, double *index, double *projection) {
    double *x = data_of(d.x);
    int *labels = data_of(d.labels), *ids = data_of(d.ids), *sizes = data_of(d.sizes);
    const bool halving = s.search == QUORVIK_HALVING;
    double *decay = s.null_unread && halving ? nullptr : &s.decay;
    double *temperature = s.null_unread && halving ? nullptr : &s.temperature;
    int *r = s.null_unread && s.method != QUORVIK_LR ? nullptr : &s.r;
    double *lambda = s.null_unread && s.method != QUORVIK_PDA ? nullptr : &s.lambda;
    struct Apply {
        DataSet &d;
        double *x;
        int *labels, *ids, *sizes;
        SearchSettings &s;
        double *decay, *temperature;
        int *r;
        double *lambda, *index, *projection;
        void operator()(PlainSearch f) const {
            f(&d.n, &d.p, &d.g, x, labels, ids, sizes, &s.method, decay, temperature, &s.q, index,
              projection, r, lambda);
        }
        void operator()(EnergySearch f) const {
            f(&d.n, &d.p, &d.g, x, labels, ids, sizes, &s.method, decay, temperature, &s.q, index,
              projection, &s.energy, r, lambda);
        }
    } call{d, x, labels, ids, sizes, s, decay, temperature, r, lambda, index, projection};
    switch (s.search) {
#define QUORVIK_REFERENCE_CALL(name, code, entry) \
    case code: call(entry); break;
        QUORVIK_SEARCH_TABLE(QUORVIK_REFERENCE_CALL)
#undef QUORVIK_REFERENCE_CALL
        default: break;
    }
}

}  // namespace reference

#endif
