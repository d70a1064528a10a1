// The optimizer frame: the guard on the counts, group coding once per call,
// the work arrays taken in order and cleared, R's generator state loaded
// before the first draw and saved after the last, a start drawn row by row
// (column index fastest) or given, orthonormalised, and the candidate draws
// of every search. Ratings go straight to the index layer with the group
// codes of the call and one scratch block taken for the whole search.
#include "frame.h"

#include "quorvik.h"
#include "../contract.h"
#include "../host.h"
#include "../indices/layer.h"
#include "../indices/zero_variance.h"

namespace quorvik {
namespace {

void clear(double *a, long count) {
    for (long e = 0; e < count; ++e) a[e] = 0.0;
}

// Group coding and the work arrays, in the order group codes, current,
// [best of pass], candidate, projected data, value cells, index scratch.
// Returns false, with nothing held, when a label cannot be placed.
bool open_search(SearchKind which, const Opening &o, Search &s) {
    s.codes = take<int>(s.n);
    zero_int(s.codes, s.n);
    const bool coded = o.ids ? code_groups(s.n, s.g, o.labels, o.ids, s.codes)
                             : copy_codes(s.n, s.g, o.labels, s.codes);
    if (!coded) {
        give_back(s.codes);
        return false;
    }
    const bool with_best = which == SearchKind::Halving;
    const long nq = static_cast<long>(s.n) * s.q;
    s.current = take<double>(s.pq);
    clear(s.current, s.pq);
    if (with_best) {
        s.best = take<double>(s.pq);
        clear(s.best, s.pq);
    }
    s.candidate = take<double>(s.pq);
    clear(s.candidate, s.pq);
    s.projected = take<double>(nq);
    clear(s.projected, nq);
    s.cells = with_best ? 3 : 2;
    for (int c = 0; c < s.cells; ++c) s.cell[c] = take<double>(1);
    s.scratch = take<double>(index_scratch(s.method, s.n, s.q, s.g));
    return true;
}

// The entropy index's table: for the cuts between distinct values c ln c
// over 0..n; otherwise its split terms, at most kTermsLimit doubles (8 MB):
// about 2000 rows of four even classes. Building it costs one log a
// term, a few dozen ratings' worth; a search makes thousands.
constexpr long kTermsLimit = 1L << 20;

void open_terms(Search &s) {
    if (s.method != QUORVIK_ENTROPY) return;
    if (s.cuts == Cuts::kDistinct) {  // the table of c ln c, made once a search
        s.terms = take<double>(s.n + 1L);
        fill_xlogx(s.n, s.terms);
        return;
    }
    const long size = entropy_terms_size(s.n, s.g, s.codes, s.sizes, kTermsLimit);
    if (size == 0) return;
    s.terms = take<double>(size);
    fill_entropy_terms(s.n, s.g, s.codes, s.sizes, s.terms);
}

void close_search(Search &s, double *index, double *projection) {
    copy_projection(s, projection, s.current);
    *index = *s.cell[0];
    PutRNGstate();
    give_back(s.codes);
    give_back(s.current);
    if (s.best) give_back(s.best);
    give_back(s.candidate);
    give_back(s.projected);
    for (int c = 0; c < s.cells; ++c) give_back(s.cell[c]);
    give_back(s.scratch);
    if (s.terms) give_back(s.terms);
    s = Search{};
}

}  // namespace

long index_scratch(int method, int n, int q, int g) {
    switch (method) {
        case QUORVIK_LDA:
        case QUORVIK_LDA_SCALED:
        case QUORVIK_PDA: return determinant_scratch(n, q, g);
        case QUORVIK_LR: return lr_scratch(n, q, g);
        case QUORVIK_GINI:
        case QUORVIK_ENTROPY: return split_scratch(n, q, g);
        default: return 0;
    }
}

void reject_search(int p, int q, double *index, double *projection) {
    *index = kRejected;
    if (p >= 1 && q >= 1) {
        const long pq = static_cast<long>(p) * q;
        for (long e = 0; e < pq; ++e) projection[e] = kRejected;
    }
}

void run_search(SearchKind which, const Opening &o, const Tuning &t, double *index,
                double *projection, int threads, bool tables, Cuts cuts) {
    Search s{};
    s.cuts = cuts;
    s.n = *o.n;
    s.p = *o.p;
    s.g = *o.g;
    s.q = *o.q;
    if (s.n < 1 || s.p < 1 || s.g < 1 || s.q < 1 || s.q > s.p) {
        reject_search(s.p, s.q, index, projection);
        return;
    }
    s.pq = static_cast<long>(s.p) * s.q;
    s.x = o.x;
    s.sizes = o.sizes;
    s.method = *o.method;
    if (s.method == QUORVIK_LR) s.r = *o.r;
    if (s.method == QUORVIK_PDA) s.lambda = *o.lambda;
    if (!open_search(which, o, s)) {
        reject_search(s.p, s.q, index, projection);
        return;
    }
    if (tables) open_terms(s);

    GetRNGstate();
    if (o.start) {
        copy_projection(s, s.current, o.start);
    } else {
        for (int i = 0; i < s.p; ++i)
            for (int j = 0; j < s.q; ++j) s.current[i + static_cast<long>(j) * s.p] = norm_rand();
    }
    orthonormalise(s, s.current);
    project(s, s.current);
    rate(s, s.cell[0]);

    search_loop(which, s, t, threads);
    close_search(s, index, projection);
}

Rating rating_of(const Search &s, const double *y, double *scratch) {
    switch (s.method) {
        case QUORVIK_LDA: return lda_index(s.n, s.q, s.g, y, s.codes, s.sizes, scratch);
        case QUORVIK_LDA_SCALED:
            return lda_scaled_index(s.n, s.q, s.g, y, s.codes, s.sizes, scratch);
        case QUORVIK_LR: return lr_index(s.n, s.q, s.g, y, s.codes, s.sizes, s.r, scratch);
        case QUORVIK_GINI: return gini_index(s.n, s.q, s.g, y, s.codes, s.sizes, scratch, s.cuts);
        case QUORVIK_ENTROPY:
            return entropy_index(s.n, s.q, s.g, y, s.codes, s.sizes, scratch, s.terms, s.cuts);
        case QUORVIK_PDA: return pda_index(s.n, s.q, s.g, y, s.codes, s.sizes, s.lambda, scratch);
        default: return Rating{0.0, false};
    }
}

long index_scratch(const Search &s) { return index_scratch(s.method, s.n, s.q, s.g); }

void rate(const Search &s, double *value) {
    if (!rates(s)) return;  // no index: the value cell keeps what it held
    write_rating(rating_of(s, s.projected, s.scratch), value);
}

void draw_around(const Search &s, double *to, const double *centre, double scale) {
    for (int i = 0; i < s.p; ++i)
        for (int j = 0; j < s.q; ++j) {
            const long e = i + static_cast<long>(j) * s.p;
            to[e] = centre[e] + scale * norm_rand();
        }
}

void orthonormalise(const Search &s, double *a) {
    int p = s.p, q = s.q;
    orthonormal(a, &p, &q);
}

void copy_projection(const Search &s, double *to, const double *from) {
    for (long e = 0; e < s.pq; ++e) to[e] = from[e];
}

}  // namespace quorvik
