// The optimizer frame: group coding once per call, the work arrays taken in
// order and cleared, R's generator state loaded before the first draw and
// saved after the last, a random start drawn row by row (column index
// fastest) and orthonormalised, and the candidate step of every search.
#include "frame.h"


#include "quorvik.h"
#include "../contract.h"
#include "../host.h"
#include "../indices/groups.h"

namespace quorvik {
namespace {

// Row by row, column index fastest: element i + j*p gets the (i*q + j)-th
// deviate.
void draw_around(const Search &s, double *to, const double *centre, double scale) {
    for (int i = 0; i < s.p; ++i)
        for (int j = 0; j < s.q; ++j) {
            const long e = i + static_cast<long>(j) * s.p;
            to[e] = centre[e] + scale * norm_rand();
        }
}

}  // namespace

Search open_search(int *n, int *p, int *g, double *x, int *labels, int *ids,
                   int *sizes, int *method, int *q, int *r, double *lambda,
                   bool with_best) {
    Search s{};
    s.n = *n;
    s.p = *p;
    s.g = *g;
    s.q = *q;
    s.pn = n;
    s.pp = p;
    s.pg = g;
    s.pq = q;
    s.x = x;
    s.labels = labels;
    s.ids = ids;
    s.sizes = sizes;
    s.method = method;
    s.r = r;
    s.lambda = lambda;
    if (s.n < 1 || s.p < 1 || s.g < 1 || s.q < 1 || s.q > s.p) return s;

    const int pq = s.p * s.q;
    s.codes = take<int>(s.n);
    zero_int(s.codes, s.n);
    if (!code_groups(s.n, s.g, labels, ids, s.codes)) {
        give_back(s.codes);
        s.codes = nullptr;
        return s;
    }
    s.ok = true;
    s.current = take<double>(pq);
    zero(s.current, pq);
    if (with_best) {
        s.best = take<double>(pq);
        zero(s.best, pq);
    }
    s.candidate = take<double>(pq);
    zero(s.candidate, pq);
    s.projected = take<double>(s.n * s.q);
    zero(s.projected, s.n * s.q);
    s.cells = with_best ? 3 : 2;
    for (int c = 0; c < s.cells; ++c) s.cell[c] = take<double>(1);

    GetRNGstate();
    for (int i = 0; i < s.p; ++i)
        for (int j = 0; j < s.q; ++j) s.current[i + static_cast<long>(j) * s.p] = norm_rand();
    orthonormal(s.current, p, q);
    return s;
}

void rate(const Search &s, double *value) {
    double *y = s.projected;
    switch (*s.method) {
        case QUORVIK_LDA:
            discriminant1(s.pn, s.pq, s.pg, y, s.labels, s.ids, s.sizes, value);
            break;
        case QUORVIK_LDA_SCALED:
            discriminant2(s.pn, s.pq, s.pg, y, s.labels, s.ids, s.sizes, value);
            break;
        case QUORVIK_LR:
            discriminant3(s.pn, s.pq, s.pg, y, s.labels, s.ids, s.sizes, value, s.r);
            break;
        case QUORVIK_GINI:
            cartgini(s.pn, s.pq, s.pg, y, s.codes, s.sizes, value);
            break;
        case QUORVIK_ENTROPY:
            cartentropy(s.pn, s.pq, s.pg, y, s.codes, s.sizes, value);
            break;
        case QUORVIK_PDA:
            pda(s.pn, s.pq, s.pg, y, s.labels, s.ids, s.sizes, value, s.lambda);
            break;
        default:
            break;  // no index: the value cell keeps what it held
    }
}

void rate_current(const Search &s, double *value) {
    project(s, s.current);
    rate(s, value);
}

void candidate_step(const Search &s, double scale, double *value) {
    draw_around(s, s.candidate, s.current, scale);
    orthonormal(s.candidate, s.pp, s.pq);
    project(s, s.candidate);
    rate(s, value);
}

void copy_projection(const Search &s, double *to, const double *from) {
    const long pq = static_cast<long>(s.p) * s.q;
    for (long e = 0; e < pq; ++e) to[e] = from[e];
}

void close_search(Search &s, double value, double *index, double *projection) {
    copy_projection(s, projection, s.current);
    *index = value;
    PutRNGstate();
    give_back(s.codes);
    give_back(s.current);
    if (s.best) give_back(s.best);
    give_back(s.candidate);
    give_back(s.projected);
    for (int c = 0; c < s.cells; ++c) give_back(s.cell[c]);
    s = Search{};
}

void reject_search(const Search &s, double *index, double *projection) {
    *index = kRejected;
    if (s.p >= 1 && s.q >= 1) {
        const long pq = static_cast<long>(s.p) * s.q;
        for (long e = 0; e < pq; ++e) projection[e] = kRejected;
    }
}

}  // namespace quorvik
