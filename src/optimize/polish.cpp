// quorvik_polish: the polish of a projection of a smooth index (LDA, scaled
// LDA, PDA, Lr) for the R layer, a local search over small rotations of the
// projection, rated by the library's own index.
//
// A projection a (p x q, orthonormal columns) is moved by the angles theta:
// q (p - q) of them turn its columns towards an orthonormal basis of its
// complement, and for the Lr index with r other than 2, the one smooth index
// that depends on the basis within the span, q (q - 1) / 2 more turn the
// columns among themselves. The moved matrix m(theta) is made orthonormal by
// the QR factorisation with a positive diagonal, a smooth map that leaves an
// orthonormal matrix as it is, so theta = 0 is a itself. The indices are
// smooth in theta (the Lr index with r = 1 piecewise linear in many small
// pieces). The Lr gradient has a closed form: on the projection from the
// class means and the rows' deviations, then to the angles through the
// adjoint of the QR step. The determinant indices take forward differences
// of step 1e-6 on the angles from the value at the point, one rating an
// angle. A variable-metric (BFGS) search with a backtracking line search
// maximises the value, in rounds from the best projection so far, until a
// round gains less than a relative 1e-10 or the rating budget is spent.
#include "polish.h"

#include <cmath>
#include <limits>
#include <memory>

#include "../contract.h"
#include "../control/control.h"
#include "../host.h"
#include "../indices/layer.h"
#include "../indices/zero_variance.h"
#include "frame.h"
#include "lr_blocks.h"
#include "search.h"

namespace quorvik {
namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr int kRounds = 4;
constexpr double kRoundGain = 1e-10;
// The variable-metric search: a step shrinks by kShrink until the value
// gains kSufficient of what the slope promises; a coordinate has not moved
// while kUnmoved + old == kUnmoved + new; the search ends when a step gains
// less than kRelativeGain of the value.
constexpr double kShrink = 0.2, kSufficient = 1e-4, kUnmoved = 10.0, kRelativeGain = 1e-12;
// A column of m(theta) keeping less than this share of its length once
// the columns before it are taken out has lost its rank.
constexpr double kRankLoss = 1e-8;
// Ratings past which a polish ends whatever its round: twice the budget and
// a few hundred more.
constexpr long kOverrun = 2, kOverrunRatings = 400;
// The step of the forward differences on the angles.
constexpr double kDifferenceStep = 1e-6;

// The data, the index and the work memory of one polish.
struct Polish {
    int n, p, q, g, r;
    const double *x;
    const int *codes, *sizes;
    // The class means and the Lr index's blocks (lr_blocks.h); its sums
    // (g x q) take the class sums of the rows' power terms in the gradient.
    LrBlocks lr;
    double *y;        // n x q: projected data, then the rows' power terms
    double *scratch;  // the index's
    long budget;
    long used;  // ratings spent; an Lr gradient counts as two
    bool stopped;
    Search index;  // the index as the frame rates it: method, r, lambda
    // On threads (rows_pay()): the pool, and 2 n q doubles for the Lr
    // index's quotients and terms (rate_on_rows()); else nullptr.
    Workers *workers;
    double *terms;
    // The Lr gradient's parts, gradient_part() doubles a block of rows.
    double *parts;
};

// The projections near a as a function of the angles.
struct Chart {
    int p, q, outward, size;
    double *a;     // p x q
    double *comp;  // p x (p - q): orthonormal, orthogonal to a
    double *m;     // p x q: m(theta), then its orthonormal factor
    double *tri;   // q x q: the triangular factor, column-major
    double *h;     // q x q
    double *on_m;  // p x q
    double *near;  // size: the angles of a forward difference
};

double dot(const double *u, const double *v, int len) {
    double s = 0.0;
    for (int i = 0; i < len; ++i) s += u[i] * v[i];
    return s;
}

// comp := an orthonormal basis of the complement of a's span: the last
// p - q columns of the orthogonal factor of a's Householder factorisation.
// work holds p q + q doubles.
void complement(const double *a, int p, int q, double *comp, double *work) {
    double *v = work, *beta = work + static_cast<long>(p) * q;
    for (long e = 0; e < static_cast<long>(p) * q; ++e) v[e] = a[e];
    for (int k = 0; k < q; ++k) {
        double *vk = v + static_cast<long>(k) * p;
        double norm = 0.0;
        for (int i = k; i < p; ++i) norm += vk[i] * vk[i];
        norm = std::sqrt(norm);
        const double alpha = vk[k] > 0 ? -norm : norm;
        vk[k] -= alpha;
        double vv = 0.0;
        for (int i = k; i < p; ++i) vv += vk[i] * vk[i];
        beta[k] = vv > 0 ? 2.0 / vv : 0.0;
        for (int j = k + 1; j < q; ++j) {
            double *vj = v + static_cast<long>(j) * p;
            double s = 0.0;
            for (int i = k; i < p; ++i) s += vk[i] * vj[i];
            s *= beta[k];
            for (int i = k; i < p; ++i) vj[i] -= s * vk[i];
        }
        for (int i = 0; i < k; ++i) vk[i] = 0.0;
    }
    for (int c = q; c < p; ++c) {
        double *e = comp + static_cast<long>(c - q) * p;
        for (int i = 0; i < p; ++i) e[i] = i == c ? 1.0 : 0.0;
        for (int k = q - 1; k >= 0; --k) {
            const double *vk = v + static_cast<long>(k) * p;
            double s = 0.0;
            for (int i = k; i < p; ++i) s += vk[i] * e[i];
            s *= beta[k];
            for (int i = k; i < p; ++i) e[i] -= s * vk[i];
        }
    }
}

// chart.m := the orthonormal factor of m(theta), chart.tri its triangular
// factor with a positive diagonal (modified Gram-Schmidt, twice); false
// where m(theta) loses rank.
bool move_to(const Chart &c, const double *theta) {
    const int p = c.p, q = c.q, rest = p - q;
    double *m = c.m;
    for (long e = 0; e < static_cast<long>(p) * q; ++e) m[e] = c.a[e];
    for (int j = 0; j < q; ++j) {
        double *mj = m + static_cast<long>(j) * p;
        for (int l = 0; l < rest; ++l) {
            const double t = theta[l + static_cast<long>(j) * rest];
            const double *cl = c.comp + static_cast<long>(l) * p;
            for (int i = 0; i < p; ++i) mj[i] += t * cl[i];
        }
    }
    // The turns within the span, pairs (i, j) with i > j, j slowest: column
    // j gains theta a_i and column i loses theta a_j.
    long t = c.outward;
    if (t < c.size)
        for (int j = 0; j < q; ++j)
            for (int i = j + 1; i < q; ++i, ++t) {
                const double *ai = c.a + static_cast<long>(i) * p;
                const double *aj = c.a + static_cast<long>(j) * p;
                double *mj = m + static_cast<long>(j) * p, *mi = m + static_cast<long>(i) * p;
                for (int k = 0; k < p; ++k) {
                    mj[k] += theta[t] * ai[k];
                    mi[k] -= theta[t] * aj[k];
                }
            }
    // Each column made orthogonal to those before it twice, so that far
    // from a, where m(theta) may be ill-conditioned, its factor still is
    // orthonormal to rounding.
    for (int j = 0; j < q; ++j) {
        double *mj = m + static_cast<long>(j) * p;
        for (int k = 0; k < q; ++k) c.tri[k + static_cast<long>(j) * q] = 0.0;
        const double before = std::sqrt(dot(mj, mj, p));
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < j; ++k) {
                const double *mk = m + static_cast<long>(k) * p;
                const double s = dot(mk, mj, p);
                c.tri[k + static_cast<long>(j) * q] += s;
                for (int i = 0; i < p; ++i) mj[i] -= s * mk[i];
            }
        // What is left of a column in the span of those before it is
        // rounding: the columns have lost their rank.
        const double norm = std::sqrt(dot(mj, mj, p));
        if (!(norm > kRankLoss * before) || !std::isfinite(norm)) return false;
        c.tri[j + static_cast<long>(j) * q] = norm;
        for (int i = 0; i < p; ++i) mj[i] /= norm;
    }
    return true;
}

// The library's rating of the data projected by b, -Inf where it is not a
// number, so that the search moves away.
double rate(Polish &P, const double *b) {
    ++P.used;
    double value;
    if (P.workers) {
        write_rating(rate_on_rows(P.index, *P.workers, b, P.y, P.scratch, P.terms), &value);
        return std::isfinite(value) ? value : kMinusInfinity;
    }
    project_rows(P.n, P.p, P.q, P.x, b, P.y, 0, P.n, Kernel::Best);
    write_rating(rating_of(P.index, P.y, P.scratch), &value);
    return std::isfinite(value) ? value : kMinusInfinity;
}

// The doubles of a block's part of an Lr gradient: its sum of powers, its
// class sums of the terms (g x q) and its dot products (p x q).
long gradient_part(int p, int q, int g) {
    return 1 + static_cast<long>(g) * q + static_cast<long>(p) * q;
}

// The dot product of u and v (len each) in four interleaved sums, added
// pairwise at the end: a fixed order, without one chain of len additions.
double dot_rows(const double *u, const double *v, int len) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        s0 += u[i] * v[i];
        s1 += u[i + 1] * v[i + 1];
        s2 += u[i + 2] * v[i + 2];
        s3 += u[i + 3] * v[i + 3];
    }
    for (; i < len; ++i) s0 += u[i] * v[i];
    return (s0 + s1) + (s2 + s3);
}

// sign(v) |v|^(r - 1)
double power_term(double v, int r) {
    const double s = v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
    return r == 1 ? s : r == 2 ? v : s * std::pow(std::fabs(v), r - 1);
}

// The polish's own value of the Lr index at b, (B / W)^(1 / r) from the
// blocked parts (lr_blocks.h, lr_gradient's B and W), on the pool where
// there is one: the same value on any number of threads. The polish climbs
// on it, and the projection it returns is rated by the library. -Inf where
// B or W is not positive and finite.
double lr_value(Polish &P, const double *b) {
    ++P.used;
    const double bsum = lr_blocks_between(P.lr, b, P.lr.sums, P.lr.d);
    const double value = lr_blocks_index(bsum, lr_blocks_within(P.lr, b, P.y, P.workers), P.r);
    return std::isfinite(value) ? value : kMinusInfinity;
}

// The value the polish climbs on: the Lr index's own (lr_value), the
// library's rating for the others.
double climb_value(Polish &P, const double *b) {
    return P.index.method == QUORVIK_LR ? lr_value(P, b) : rate(P, b);
}

// slope := the gradient of the Lr index with respect to the projection b:
// with D the class means' deviations from the overall mean and E the rows'
// deviations from their class mean, both projected, B = sum n_c |D|^r,
// W = sum |E|^r and L = (B / W)^(1 / r),
//   dL/db = L / r (dB/db / B - dW/db / W),
//   dB/db = r (M_c - M)' (n_c |D|^(r-1) sign D),
//   dW/db = r (x - M_c)' (|E|^(r-1) sign E).
// False where B or W is not positive and finite.
bool lr_gradient(Polish &P, const double *b, double *slope) {
    const int n = P.n, p = P.p, q = P.q, g = P.g, r = P.r;
    const long gq = static_cast<long>(g) * q, pq = static_cast<long>(p) * q;
    const long stride = gradient_part(p, q, g);
    // the projected class means in P.lr.sums, for the rows' deviations below
    const double bsum = lr_blocks_between(P.lr, b, P.lr.sums, P.lr.d);
    // A block of rows at a time (lr_blocks.h), on the pool where there is
    // one: the rows projected, their powers |E|^r summed as lr_value() sums
    // them, their terms T = |E|^(r-1) sign E summed by class, and the dot
    // products of the data's columns with the terms, each block's sums into
    // its own part.
    const int blocks = lr_block_count(n);
    const auto block = [&](int k) {
        int lo, hi;
        lr_block_rows(n, k, &lo, &hi);
        double *part = P.parts + stride * k;
        for (long e = 0; e < stride; ++e) part[e] = 0.0;
        project_rows(n, p, q, P.x, b, P.y, lo, hi, Kernel::Best);
        part[0] = lr_block_within(P.lr, P.y, P.lr.sums, k);
        for (int j = 0; j < q; ++j) {
            double *yj = P.y + static_cast<long>(j) * n;
            const double *mean = P.lr.sums + static_cast<long>(j) * g;
            double *class_sums = part + 1 + static_cast<long>(j) * g;
            for (int i = lo; i < hi; ++i) {
                yj[i] = power_term(yj[i] - mean[P.codes[i] - 1], r);
                class_sums[P.codes[i] - 1] += yj[i];
            }
        }
        double *dots = part + 1 + gq;
        for (int v = 0; v < p; ++v)
            for (int j = 0; j < q; ++j)
                dots[v + static_cast<long>(j) * p] =
                    dot_rows(P.x + static_cast<long>(v) * n + lo,
                             P.y + static_cast<long>(j) * n + lo, hi - lo);
    };
    if (P.workers)
        P.workers->run(blocks, block);
    else
        for (int k = 0; k < blocks; ++k) block(k);
    // The blocks' sums in block order: the powers' into wsum, the class
    // sums of the terms into P.lr.sums, the dot products into slope.
    double wsum = 0.0;
    for (long e = 0; e < gq; ++e) P.lr.sums[e] = 0.0;
    for (long e = 0; e < pq; ++e) slope[e] = 0.0;
    for (int k = 0; k < blocks; ++k) {
        const double *part = P.parts + stride * k;
        wsum += part[0];
        for (long e = 0; e < gq; ++e) P.lr.sums[e] += part[1 + e];
        for (long e = 0; e < pq; ++e) slope[e] += part[1 + gq + e];
    }
    const double value = lr_blocks_index(bsum, wsum, r);
    if (std::isnan(value)) return false;
    for (int k = 0; k < p; ++k)
        for (int j = 0; j < q; ++j) {
            const double *sums = P.lr.sums + static_cast<long>(j) * g;
            const double dw = slope[k + static_cast<long>(j) * p];
            double class_part = 0.0, db = 0.0;
            for (int c = 0; c < g; ++c) {
                class_part += P.lr.means[k + static_cast<long>(c) * p] * sums[c];
                db += P.lr.between[k + static_cast<long>(c) * p] * P.sizes[c] *
                      power_term(P.lr.d[c + static_cast<long>(j) * g], r);
            }
            slope[k + static_cast<long>(j) * p] = value * (db / bsum - (dw - class_part) / wsum);
        }
    return true;
}

// The value at theta, -Inf where the moved matrix loses rank.
double value_at(Polish &P, const Chart &c, const double *theta) {
    if (stopping(static_cast<double>(P.used) / P.budget)) P.stopped = true;
    // A round may run past the budget, but not without end.
    if (P.used >= kOverrun * P.budget + kOverrunRatings) P.stopped = true;
    if (!move_to(c, theta)) {
        ++P.used;
        return kMinusInfinity;
    }
    return climb_value(P, c.m);
}

// grad := the forward differences of step kDifferenceStep of the value on
// the angles from value, the value at theta: one rating an angle. Zero where
// one is not finite or the polish must end.
void difference_at(Polish &P, const Chart &c, const double *theta, double value, double *grad) {
    bool ok = std::isfinite(value);
    for (long e = 0; e < c.size && ok; ++e) c.near[e] = theta[e];
    for (long e = 0; e < c.size && ok; ++e) {
        c.near[e] = theta[e] + kDifferenceStep;
        grad[e] = (value_at(P, c, c.near) - value) / kDifferenceStep;
        c.near[e] = theta[e];
        ok = std::isfinite(grad[e]) && !P.stopped;
    }
    if (!ok)
        for (long e = 0; e < c.size; ++e) grad[e] = 0.0;
}

// grad := the gradient of the value on the angles at theta, where the value
// is `value`: differences for the determinant indices, else the Lr index's
// in closed form. With m = QR, dQ = (I - QQ') dm R^-1 + Q rho(Q' dm R^-1),
// rho(C) the skew-symmetric matrix with C's strictly lower part below the
// diagonal; its adjoint takes the slope S on Q to [(I - QQ') S + Q K] R^-T
// on m, K the strictly lower part of Q'S - S'Q. Zero where it cannot be
// formed. slope is p x q work.
void gradient_at(Polish &P, const Chart &c, const double *theta, double value, double *slope,
                 double *grad) {
    if (P.index.method != QUORVIK_LR) {
        difference_at(P, c, theta, value, grad);
        return;
    }
    P.used += 2;
    if (stopping(static_cast<double>(P.used) / P.budget)) P.stopped = true;
    const int p = c.p, q = c.q;
    bool ok = move_to(c, theta) && lr_gradient(P, c.m, slope);
    if (ok) {
        for (int j = 0; j < q; ++j)
            for (int k = 0; k < q; ++k)
                c.h[k + static_cast<long>(j) * q] =
                    dot(c.m + static_cast<long>(k) * p, slope + static_cast<long>(j) * p, p);
        // on_m := (S - Q h + Q K) R^-T, columns from the last: on_m_j R_jj
        // + sum over l > j of on_m_l R_jl is column j of the left side.
        for (int j = q - 1; j >= 0; --j) {
            double *out = c.on_m + static_cast<long>(j) * p;
            const double *sj = slope + static_cast<long>(j) * p;
            for (int i = 0; i < p; ++i) out[i] = sj[i];
            for (int k = 0; k < q; ++k) {
                double coef = -c.h[k + static_cast<long>(j) * q];
                if (k > j)
                    coef += c.h[k + static_cast<long>(j) * q] - c.h[j + static_cast<long>(k) * q];
                const double *qk = c.m + static_cast<long>(k) * p;
                for (int i = 0; i < p; ++i) out[i] += coef * qk[i];
            }
            for (int l = j + 1; l < q; ++l) {
                const double rjl = c.tri[j + static_cast<long>(l) * q];
                const double *ol = c.on_m + static_cast<long>(l) * p;
                for (int i = 0; i < p; ++i) out[i] -= rjl * ol[i];
            }
            const double rjj = c.tri[j + static_cast<long>(j) * q];
            for (int i = 0; i < p; ++i) out[i] /= rjj;
        }
        const int rest = p - q;
        for (int j = 0; j < q; ++j)
            for (int l = 0; l < rest; ++l)
                grad[l + static_cast<long>(j) * rest] =
                    dot(c.comp + static_cast<long>(l) * p, c.on_m + static_cast<long>(j) * p, p);
        long t = c.outward;
        for (int j = 0; j < q && t < c.size; ++j)
            for (int i = j + 1; i < q; ++i, ++t)
                grad[t] =
                    dot(c.a + static_cast<long>(i) * p, c.on_m + static_cast<long>(j) * p, p) -
                    dot(c.a + static_cast<long>(j) * p, c.on_m + static_cast<long>(i) * p, p);
        for (long e = 0; e < c.size; ++e) ok = ok && std::isfinite(grad[e]);
    }
    if (!ok)
        for (long e = 0; e < c.size; ++e) grad[e] = 0.0;
}

// Work of the variable-metric search: the inverse Hessian estimate H (size
// x size), the point, its gradient, the step and the saved point and
// gradient, and the best point met.
struct Metric {
    double *H, *theta, *grad, *step, *saved, *saved_grad, *best, *slope;
};

// Maximises the value over the angles from 0 with at most `iterations`
// gradients; returns the best value met, its angles in w.best.
double variable_metric(Polish &P, const Chart &c, const Metric &w, long iterations) {
    const long n = c.size;
    for (long e = 0; e < n; ++e) w.theta[e] = 0.0;
    double f = value_at(P, c, w.theta);
    for (long e = 0; e < n; ++e) w.best[e] = 0.0;
    double best = f;
    if (!std::isfinite(f) || P.stopped) return best;
    double fmin = -f;  // the search minimises the negated value
    gradient_at(P, c, w.theta, f, w.slope, w.grad);
    for (long e = 0; e < n; ++e) w.grad[e] = -w.grad[e];
    long gradients = 1, reset_at = 1, iter = 1;
    long unmoved;
    do {
        if (reset_at == gradients)
            for (long i = 0; i < n; ++i)
                for (long j = 0; j < n; ++j) w.H[i + j * n] = i == j ? 1.0 : 0.0;
        for (long i = 0; i < n; ++i) {
            w.saved[i] = w.theta[i];
            w.saved_grad[i] = w.grad[i];
        }
        // step := -H grad, each element's terms in increasing j; the loops
        // run down H's columns, so that the n sums go side by side.
        for (long i = 0; i < n; ++i) w.step[i] = 0.0;
        for (long j = 0; j < n; ++j) {
            const double gj = w.grad[j];
            const double *hj = w.H + j * n;
            for (long i = 0; i < n; ++i) w.step[i] -= hj[i] * gj;
        }
        double slope = 0.0;
        for (long i = 0; i < n; ++i) slope += w.step[i] * w.grad[i];
        // Downhill along a finite step; an estimate H gone infinite in the
        // updates gives an infinite step, taken as uphill below (a reset).
        if (slope < 0.0 && std::isfinite(slope)) {  // downhill
            double length = 1.0;
            bool accepted = false;
            do {
                unmoved = 0;
                for (long i = 0; i < n; ++i) {
                    w.theta[i] = w.saved[i] + length * w.step[i];
                    if (kUnmoved + w.saved[i] == kUnmoved + w.theta[i]) ++unmoved;
                }
                if (unmoved < n) {
                    const double v = value_at(P, c, w.theta);
                    if (v > best) {
                        best = v;
                        for (long e = 0; e < n; ++e) w.best[e] = w.theta[e];
                    }
                    f = -v;
                    accepted = std::isfinite(f) && f <= fmin + slope * length * kSufficient;
                    if (!accepted) length *= kShrink;
                }
                if (P.stopped) return best;
            } while (!(unmoved == n || accepted));
            const bool enough =
                std::fabs(f - fmin) > kRelativeGain * (std::fabs(fmin) + kRelativeGain);
            if (!enough) {
                unmoved = n;
                fmin = f;
            }
            if (unmoved < n) {  // progress
                fmin = f;
                gradient_at(P, c, w.theta, -f, w.slope, w.grad);
                for (long e = 0; e < n; ++e) w.grad[e] = -w.grad[e];
                if (P.stopped) return best;
                ++gradients;
                ++iter;
                double d1 = 0.0;
                for (long i = 0; i < n; ++i) {
                    w.step[i] *= length;
                    w.saved_grad[i] = w.grad[i] - w.saved_grad[i];
                    d1 += w.step[i] * w.saved_grad[i];
                }
                if (d1 > 0) {
                    // H y into saved (each element's terms in increasing j,
                    // down H's columns as above), then the BFGS update of H
                    for (long i = 0; i < n; ++i) w.saved[i] = 0.0;
                    for (long j = 0; j < n; ++j) {
                        const double yj = w.saved_grad[j];
                        const double *hj = w.H + j * n;
                        for (long i = 0; i < n; ++i) w.saved[i] += hj[i] * yj;
                    }
                    double d2 = 0.0;
                    for (long i = 0; i < n; ++i) d2 += w.saved[i] * w.saved_grad[i];
                    d2 = 1.0 + d2 / d1;
                    for (long j = 0; j < n; ++j)
                        for (long i = 0; i < n; ++i)
                            w.H[i + j * n] += (d2 * w.step[i] * w.step[j] - w.saved[i] * w.step[j] -
                                               w.step[i] * w.saved[j]) /
                                              d1;
                } else {
                    reset_at = gradients;
                }
            } else if (reset_at < gradients) {  // no progress: start again from the identity
                unmoved = 0;
                reset_at = gradients;
            }
        } else {  // uphill: reset, unless just reset
            unmoved = 0;
            if (reset_at == gradients)
                unmoved = n;
            else
                reset_at = gradients;
        }
        if (iter >= iterations) break;
        if (gradients - reset_at > 2 * n) reset_at = gradients;  // periodic restart
    } while (unmoved != n || reset_at != gradients);
    return best;
}

// The work memory of one polish, taken at once and given back at the end,
// and the class means and their deviations from the overall mean.
class Work {
public:
    Work(int n, int p, int q, int g, int method, int r, double lambda, const double *x,
         const int *codes, const int *sizes, bool within, long budget, int threads) {
        const int rest = p - q;
        const long pq = static_cast<long>(p) * q;
        const int outward = rest * q;
        const long size = outward + (within ? q * (q - 1) / 2 : 0);
        const long blocked = lr_blocks_doubles(n, p, q, g);
        const long parts = method == QUORVIK_LR ? gradient_part(p, q, g) * lr_block_count(n) : 0;
        block_ = take<double>(
            blocked + parts + static_cast<long>(n) * q + index_scratch(method, n, q, g) + 6 * pq +
            static_cast<long>(p) * rest + 2L * q * q + q + size * size + 7 * size);
        double *at = block_;
        const auto carve = [&at](long count) {
            double *part = at;
            at += count;
            return part;
        };
        P = Polish{n,
                   p,
                   q,
                   g,
                   r,
                   x,
                   codes,
                   sizes,
                   LrBlocks{},
                   carve(static_cast<long>(n) * q),
                   carve(index_scratch(method, n, q, g)),
                   budget > 0 ? budget : 1,
                   0,
                   false,
                   Search{},
                   nullptr,
                   nullptr,
                   nullptr};
        // The frame's rating of n x q projected data (rating_of).
        P.index.n = n;
        P.index.p = p;
        P.index.q = q;
        P.index.g = g;
        P.index.method = method;
        P.index.r = method == QUORVIK_LR ? r : 0;
        P.index.lambda = method == QUORVIK_PDA ? lambda : 0.0;
        P.index.sizes = sizes;
        P.index.codes = const_cast<int *>(codes);  // read only
        P.index.scratch = P.scratch;
        P.index.x = x;
        // The pool, where the rows pay for it (thread_lanes(), rows_pay()).
        const int lanes = thread_lanes(threads, rows_pay(P.index) ? kMaxThreads : 1);
        if (lanes > 1) {
            terms_ = take<double>(2L * n * q);
            pool_.reset(new Workers(lanes));
            if (pool_->size() > 1) {
                P.workers = pool_.get();
                P.terms = terms_;
            }
        }
        c = Chart{p,
                  q,
                  outward,
                  static_cast<int>(size),
                  carve(pq),
                  carve(static_cast<long>(p) * rest),
                  carve(pq),
                  carve(static_cast<long>(q) * q),
                  carve(static_cast<long>(q) * q),
                  carve(pq),
                  carve(size)};
        householder = carve(pq + q);
        start = carve(pq);
        w = Metric{carve(size * size), carve(size), carve(size), carve(size),
                   carve(size),        carve(size), carve(size), carve(pq)};
        P.parts = carve(parts);
        // The class means, their columns shared out among the threads.
        P.lr = lr_blocks_open(n, p, q, g, r, x, codes, sizes, carve(blocked), P.workers);
    }
    ~Work() {
        pool_.reset();  // the helpers joined before their memory goes
        if (terms_) give_back(terms_);
        give_back(block_);
    }
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    // Centres the chart on the orthonormal a (p x q).
    void centre(const double *a) {
        for (long e = 0; e < static_cast<long>(c.p) * c.q; ++e) c.a[e] = a[e];
        complement(c.a, c.p, c.q, c.comp, householder);
    }

    Polish P;
    Chart c;
    Metric w;
    double *householder;
    double *start;  // p x q: the projection given

private:
    double *block_;
    double *terms_ = nullptr;
    std::unique_ptr<Workers> pool_;
};

// The smooth indices; r is read by the Lr index only, lambda by the PDA
// index only.
bool valid(int n, int p, int g, int q, int method, int r, double lambda, const int *codes) {
    const bool smooth = method == QUORVIK_LDA || method == QUORVIK_LDA_SCALED ||
                        method == QUORVIK_LR || method == QUORVIK_PDA;
    return n >= 1 && p >= 1 && g >= 1 && q >= 1 && q <= p && smooth &&
           (method != QUORVIK_LR || r >= 1) &&
           (method != QUORVIK_PDA || (lambda >= 0.0 && lambda < 1.0)) &&
           codes_in_range(n, g, codes);
}

// Whether the index changes as the projection turns within its span: the
// Lr index with r other than 2.
bool within_span(int method, int r) { return method == QUORVIK_LR && r != 2; }

}  // namespace

double lr_on_angles(int n, int p, int q, int g, int r, bool within, const double *x,
                    const int *codes, const int *sizes, const double *a, const double *theta,
                    double *grad) {
    if (!valid(n, p, g, q, QUORVIK_LR, r, 0.0, codes)) return kRejected;
    Work work(n, p, q, g, QUORVIK_LR, r, 0.0, x, codes, sizes, within, 1, 1);
    work.centre(a);
    const double value = value_at(work.P, work.c, theta);
    gradient_at(work.P, work.c, theta, value, work.w.slope, grad);
    return value;
}

}  // namespace quorvik

extern "C" void quorvik_polish(int *n, int *p, int *g, double *x, int *codes, int *sizes,
                               int *method, int *q, int *r, double *lambda, int *budget,
                               double *projection, double *value, int *ratings, int *status,
                               double *counts, int *threads) {
    using namespace quorvik;
    *ratings = 0;
    if (!valid(*n, *p, *g, *q, *method, *r, *lambda, codes) || *budget < 0) {
        *value = kRejected;
        return;
    }
    const long pq = static_cast<long>(*p) * *q;
    Outcome outcome;
    {
        Work work(*n, *p, *q, *g, *method, *r, *lambda, x, codes, sizes, within_span(*method, *r),
                  *budget, *threads);
        Polish &P = work.P;
        const Chart &c = work.c;
        Control control;
        // The library's rating of the projection given, and the value the
        // rounds climb on from it (for the Lr index the polish's own).
        double given = *value;
        if (std::isnan(given)) given = rate(P, projection);
        const bool own = *method == QUORVIK_LR && c.size > 0 && *budget > P.used;
        double best = own ? lr_value(P, projection) : given;
        if (own)
            for (long e = 0; e < pq; ++e) work.start[e] = projection[e];
        bool moved = false;
        for (int round = 0; round < kRounds && c.size > 0 && !P.stopped; ++round) {
            if (P.used >= *budget) break;
            work.centre(projection);
            const long iterations = (*budget - P.used) / (c.size + 3);
            const double v = variable_metric(P, c, work.w, iterations > 1 ? iterations : 1);
            const double gain = v - best;
            if (!(gain > 0)) break;
            if (!move_to(c, work.w.best)) break;
            for (long e = 0; e < pq; ++e) projection[e] = c.m[e];
            best = v;
            moved = true;
            if (gain <= kRoundGain * std::fabs(best)) break;
        }
        // The value reported is the library's rating of the projection
        // returned, never below that of the projection given.
        if (own && moved && !P.stopped) {
            best = rate(P, projection);
            if (!(best > given)) {
                for (long e = 0; e < pq; ++e) projection[e] = work.start[e];
                best = given;
            }
        } else if (own) {
            if (moved)
                for (long e = 0; e < pq; ++e) projection[e] = work.start[e];
            best = given;
        }
        *value = best;
        *ratings = static_cast<int>(P.used);
        control.write(status, counts);
        outcome = control.outcome();
    }
    resume_unwinding(outcome);
}
