// One harness body for the three optimizers, each run with a short search:
// optimize1 with a low temperature and strong cooling (a few passes),
// optimize2 with a temperature near the floor, strong cooling and an
// infinite or huge energy (a pass or two), optimize3 on tiny data (its length is set by p and
// the failures, not by its tuning values).
//
// Within the contract a search must bracket its draws with one GetRNGstate
// and one PutRNGstate, draw p*q deviates per projection (optimize1: as many
// candidates as its cooling schedule has passes; optimize2: one own
// generator step per candidate), return its scratch, leave its inputs alone,
// write the index and every element of the projection, report the index
// value of the projection it returns, repeat itself bit for bit and give
// the plain loop's result and draws (reference/plain_searches.h).
// Outside the contract (counts below 1, q above p, labels the coding cannot
// place) it must write NaN, draw nothing and take no generator state; a
// size table that disagrees with the labels must still keep the search
// inside the arrays.
#ifndef QUORVIK_FUZZ_OPTIMIZE_HARNESS_H
#define QUORVIK_FUZZ_OPTIMIZE_HARNESS_H

#include <cmath>
#include <vector>

#include "calls.h"
#include "plain_searches.h"
#include "harness.h"
#include "quorvik.h"

namespace fuzz {

// One search call: its settings (the search kind set by run_search) and its
// data set.
struct SearchCall : reference::SearchSettings {
    reference::DataSet d;
};

struct SearchResult {
    double index;
    std::vector<double> projection;
    host::Counters counters;
    int randomval, nset;
    double nrand;
};

struct OwnGenerator {
    int randomval, nset;
    double nrand;
    static OwnGenerator save() { return {::randomval, ::nset, ::nrand}; }
    void restore() const {
        ::randomval = randomval;
        ::nset = nset;
        ::nrand = nrand;
    }
};

// One call of the optimizer, or with `plain` of the plain loop of the same
// search (reference/plain_searches.h), from the given generator states.
inline SearchResult run_search(quorvik_search_kind which, const SearchCall &c, std::uint64_t seed,
                               const std::vector<double> &script, const OwnGenerator &own,
                               bool plain = false) {
    const char *name = plain ? "plain search" : reference::search_entry(which);
    SearchCall a = c;  // the arrays the library sees, exactly sized copies
    SearchResult out;
    out.index = unwritten();
    out.projection.assign(sized(c.d.p, c.q), unwritten());
    own.restore();
    host_reset(seed, script);
    a.search = which;
    if (plain)
        reference::plain_search(a.d, a, &out.index, out.projection.data());
    else
        reference::call_search(a.d, a, &out.index, out.projection.data());
    check_host_clean(name);
    out.counters = host::counters();
    out.randomval = ::randomval;
    out.nset = ::nset;
    out.nrand = ::nrand;
    if (a.d.n != c.d.n || a.d.p != c.d.p || a.d.g != c.d.g || a.q != c.q || a.method != c.method ||
        a.r != c.r || !same_bits(a.decay, c.decay) || !same_bits(a.temperature, c.temperature) ||
        !same_bits(a.energy, c.energy) || !same_bits(a.lambda, c.lambda))
        fail(name, "a scalar argument changed");
    if (!same_bytes(a.d.x, c.d.x)) fail(name, "the data changed");
    if (!same_bytes(a.d.labels, c.d.labels) || !same_bytes(a.d.ids, c.d.ids) ||
        !same_bytes(a.d.sizes, c.d.sizes))
        fail(name, "a label, id or size table changed");
    if (!written(out.index)) fail(name, "no index written");
    return out;
}

// The index value of projection a for the search's method, computed afresh:
// the data projected as the searches project it, then the index called
// (reference/calls.h).
inline double rating(const SearchCall &c, const std::vector<double> &a) {
    host_reset(1);
    const double v = reference::rate(c.method, c.d, a, c.q, c.r, c.lambda);
    check_host_clean("rating");
    return v;
}

inline double pick(Bytes &in, std::initializer_list<double> choices) {
    const int k = in.range(0, static_cast<int>(choices.size()) - 1);
    return *(choices.begin() + k);
}

inline int run_optimizer_input(quorvik_search_kind which, const std::uint8_t *data,
                               std::size_t size) {
    const char *name = reference::search_entry(which);
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    Bytes in(data, size);
    const bool outside = in.byte() & 1;
    const bool tiny = which == QUORVIK_HALVING;
    SearchCall c;
    Groups gr;
    bool expect_rejected = false;
    if (!outside) {
        c.d.n = in.range(1, tiny ? 8 : 16);
        c.d.p = in.range(1, tiny ? 3 : 5);
        c.q = in.range(1, c.d.p);
        c.d.g = in.range(1, 4);
        gr = valid_groups(in, c.d.n, c.d.g);
    } else {
        unsigned breakage =
            in.byte() & (kBreakN | kBreakP | kBreakG | kBreakLabel | kBreakSizes | kBreakQ);
        if (breakage == 0) breakage = kBreakQ;
        c.d.n = breakage & kBreakN ? in.bad_count() : in.range(1, 8);
        c.d.p = breakage & kBreakP ? in.bad_count() : in.range(1, 3);
        c.d.g = breakage & kBreakG ? in.bad_count() : in.range(1, 3);
        if (breakage & kBreakQ)
            c.q = in.flag() ? in.bad_count() : (c.d.p > 0 ? c.d.p : 0) + in.range(1, 3);
        else
            c.q = c.d.p > 0 ? in.range(1, c.d.p) : in.range(1, 3);
        gr = broken_groups(in, c.d.n, c.d.g, breakage);
        expect_rejected =
            c.d.n < 1 || c.d.p < 1 || c.d.g < 1 || c.q < 1 || c.q > c.d.p || !gr.labels_valid;
    }
    c.d.labels = gr.labels;
    c.d.ids = gr.ids;
    c.d.sizes = gr.sizes;
    c.d.codes = gr.codes;
    const std::uint8_t m = in.byte();
    c.method = m < 224 ? 1 + m % 6 : (m < 240 ? static_cast<int>(m % 4) * 7 - 7 : in.any_int());
    c.r = in.flag() ? in.any_int() : in.range(-1, 4);
    c.lambda = in.flag() ? in.value() : in.range(0, 9) / 10.0;
    switch (which) {
        case QUORVIK_COOLING:
            c.temperature = pick(in, {0.0, 0.001, 0.0011, 0.01, 0.1, 0.2, nan, -1.0});
            c.decay = pick(in, {0.0, 0.1, 0.3, 0.5, nan, -0.5});
            c.energy = 0.0;
            break;
        case QUORVIK_ANNEALING:
            c.temperature = pick(in, {0.0, 0.001, 0.002, 0.005, 0.01, nan, -1.0});
            c.decay = pick(in, {0.0, 0.05, 0.1, nan});
            // An infinite (or NaN) energy never keeps the search going; a
            // finite one does while the index moves by more than E / 1e6,
            // which an infinite index value always does (up to 500000
            // passes). A finite energy is used only where the index stays
            // finite: moderate data within the contract and the LDA or split
            // indices, below.
            c.energy = pick(in, {inf, inf, nan, 1e300});
            break;
        case QUORVIK_HALVING:
            c.temperature = in.value();  // not read
            c.decay = in.value();
            c.energy = 0.0;
            break;
    }
    const bool moderate = in.flag();
    c.d.x.resize(sized(c.d.n, c.d.p));
    for (double &v : c.d.x) v = moderate ? in.moderate() : in.value();
    if (std::isfinite(c.energy) && !(!outside && moderate &&
                                     (c.method == QUORVIK_LDA || c.method == QUORVIK_LDA_SCALED ||
                                      c.method == QUORVIK_GINI || c.method == QUORVIK_ENTROPY)))
        c.energy = inf;

    std::uint64_t seed = 1;
    for (int k = 0; k < 4; ++k) seed = (seed << 8) | in.byte();
    std::vector<double> script;
    if (in.flag()) {
        script.resize(in.range(1, 24));
        for (double &v : script)
            v = pick(in, {0.0, 1.0, -1.0, 1e-300, 1e10}) * (in.flag() ? 1.0 : -1.0) +
                (in.flag() ? in.moderate() : 0.0);
    }
    initrandom(static_cast<float>(in.range(0, 65535) * 256 + in.byte()));
    const OwnGenerator own = OwnGenerator::save();

    const SearchResult res = run_search(which, c, seed, script, own);
    const host::Counters &h = res.counters;
    const bool projection_sized = c.d.p >= 1 && c.q >= 1;

    if (expect_rejected) {
        if (!std::isnan(res.index)) fail(name, "no NaN index for input outside the contract");
        for (double v : res.projection)
            if (projection_sized ? !std::isnan(v) : written(v))
                fail(name, "projection not NaN (or written without a size)");
        if (h.get_rng != 0 || h.put_rng != 0 || h.normals != 0)
            fail(name, "rejected input drew or took the generator state");
        if (res.randomval != own.randomval || res.nset != own.nset ||
            !same_bits(res.nrand, own.nrand))
            fail(name, "rejected input moved the own generator");
        return 0;
    }

    for (double v : res.projection)
        if (!written(v)) fail(name, "a projection element not written");
    if (h.get_rng != 1 || h.put_rng != 1) fail(name, "not one GetRNGstate and one PutRNGstate");
    const long pq = static_cast<long>(c.d.p) * c.q;
    if (h.normals < pq || h.normals % pq != 0) fail(name, "draws are not whole projections");
    const long candidates = h.normals / pq - 1;
    if (which == QUORVIK_COOLING) {
        long passes = 0;
        double t = c.temperature;
        if (t > 0.001) do {
                t = t * c.decay;
                ++passes;
            } while (t > 0.001 && passes < 1000);
        if (candidates != passes) fail(name, "candidates differ from the cooling schedule");
    }
    if (which == QUORVIK_ANNEALING) {
        own.restore();
        for (long k = 0; k < candidates; ++k) uniformrandom();
        if (::randomval != res.randomval) fail(name, "not one own generator step per candidate");
    }
    if (which == QUORVIK_HALVING && candidates % 4 != 0)
        fail(name, "passes of other than four candidates");
    if (which != QUORVIK_ANNEALING && res.randomval != own.randomval)
        fail(name, "the own generator moved");

    const double v = rating(c, res.projection);
    if (!same_bits(v, res.index) && !(std::isnan(v) && std::isnan(res.index)))
        fail(name, "index is not the value of the projection returned");

    const SearchResult again = run_search(which, c, seed, script, own);
    if (!same_bits(again.index, res.index) || !same_bytes(again.projection, res.projection) ||
        again.counters.normals != h.normals || again.randomval != res.randomval)
        fail(name, "a repeated search gave other bits");

    // The plain loop, one candidate at a time, from the same states.
    const SearchResult plain = run_search(which, c, seed, script, own, true);
    if ((!same_bits(plain.index, res.index) &&
         !(std::isnan(plain.index) && std::isnan(res.index))) ||
        !same_bytes(plain.projection, res.projection) || plain.counters.normals != h.normals ||
        plain.randomval != res.randomval || plain.nset != res.nset ||
        !same_bits(plain.nrand, res.nrand))
        fail(name, "not the plain loop's result and draws");
    return 0;
}

}  // namespace fuzz

#endif
