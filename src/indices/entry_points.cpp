// The .C shells of the six indices: each checks its contract, codes the
// groups (the four with a group-id table), takes one block of scratch from
// the host, calls the index layer (layer.h), reports a vanished denominator
// and returns the block. The math is in the layer's files.
#include "quorvik.h"
#include "layer.h"
#include "zero_variance.h"
#include "../contract.h"
#include "../host.h"

namespace quorvik {
namespace {

// An index with a group-id table: labels the coding cannot place give NaN.
// When the table's last entry is g the labels are the codes and are used as
// they stand, once checked; otherwise the codes are made in the same block as
// the layer's scratch, after it.
template <class Index>
void coded_index(int n, int g, const int *labels, const int *ids, long scratch, double *result,
                 Index index) {
    const bool copied = ids[g - 1] == g;
    int *made = nullptr;
    double *block = copied ? take<double>(scratch) : take_block(scratch, n, &made);
    const int *codes = copied ? labels : made;
    const bool valid = copied ? codes_in_range(n, g, labels) : code_groups(n, g, labels, ids, made);
    if (valid)
        write_rating(index(codes, block), result);
    else
        *result = kRejected;
    give_back(block);
}

// The split indices take codes as they are given and take no scratch when
// there is no column.
template <class Index>
void split_shell(int n, int q, int g, const int *codes, double *result, Index index) {
    if (n < 1 || g < 1) {
        *result = kRejected;
        return;
    }
    if (!codes_in_range(n, g, codes)) {
        *result = kRejected;
        return;
    }
    if (q <= 0) {
        write_rating(index(nullptr), result);
        return;
    }
    double *block = take<double>(split_scratch(n, q, g));
    write_rating(index(block), result);
    give_back(block);
}

// discriminant1, discriminant2 and pda: n, p and g at least 1.
template <class Index>
void determinant_shell(const int *pn, const int *pp, const int *pg, const double *x,
                       const int *labels, const int *ids, const int *sizes, double *result,
                       Index index) {
    const int n = *pn, p = *pp, g = *pg;
    if (n < 1 || p < 1 || g < 1) {
        *result = kRejected;
        return;
    }
    coded_index(n, g, labels, ids, determinant_scratch(n, p, g), result,
                [&](const int *codes, double *scratch) {
                    return index(n, p, g, x, codes, sizes, scratch);
                });
}

}  // namespace
}  // namespace quorvik

extern "C" {

void discriminant1(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                   double *result) {
    quorvik::determinant_shell(n, p, g, x, labels, ids, sizes, result, quorvik::lda_index);
}

void discriminant2(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes,
                   double *result) {
    quorvik::determinant_shell(n, p, g, x, labels, ids, sizes, result, quorvik::lda_scaled_index);
}

void pda(int *n, int *p, int *g, double *x, int *labels, int *ids, int *sizes, double *result,
         double *lambda) {
    const double penalty = *lambda;
    quorvik::determinant_shell(n, p, g, x, labels, ids, sizes, result,
                               [penalty](int n, int p, int g, const double *x, const int *codes,
                                         const int *sizes, double *scratch) {
                                   return quorvik::pda_index(n, p, g, x, codes, sizes, penalty,
                                                             scratch);
                               });
}

void discriminant3(int *pn, int *pp, int *pg, double *x, int *labels, int *ids, int *sizes,
                   double *result, int *pr) {
    using namespace quorvik;
    const int n = *pn, p = *pp, g = *pg;
    // n or p of 0 is defined: the within part is 0 and the index reports it.
    if (n < 0 || p < 0 || g < 1) {
        *result = kRejected;
        return;
    }
    const int r = *pr;
    coded_index(n, g, labels, ids, lr_scratch(n, p, g), result,
                [&](const int *codes, double *scratch) {
                    return lr_index(n, p, g, x, codes, sizes, r, scratch);
                });
}

void cartgini(int *pn, int *pq, int *pg, double *x, int *codes, int *sizes, double *result) {
    using namespace quorvik;
    const int n = *pn, q = *pq, g = *pg;
    split_shell(n, q, g, codes, result,
                [&](double *scratch) { return gini_index(n, q, g, x, codes, sizes, scratch); });
}

void cartentropy(int *pn, int *pq, int *pg, double *x, int *codes, int *sizes, double *result) {
    using namespace quorvik;
    const int n = *pn, q = *pq, g = *pg;
    split_shell(n, q, g, codes, result,
                [&](double *scratch) { return entropy_index(n, q, g, x, codes, sizes, scratch); });
}

}  // extern "C"
