// The six class-separation indices on one decoded input. Within the
// contract: consistent counts, labels the coding places and sizes counted
// from them, data of any bit pattern. Outside it: counts below 1, g below 1,
// a label the coding cannot place, a size table that disagrees, each with
// arrays as large as a sound caller would pass for the counts.
// Every call must leave its inputs as they were, write its result, return
// its scratch, give the same bits when repeated, and answer NaN exactly
// where no result is defined.
#include <cmath>
#include <vector>

#include "calls.h"
#include "harness.h"
#include "quorvik.h"

namespace {

using fuzz::Bytes;
using fuzz::fail;

// The data and grouping arguments (reference::DataSet), r and lambda.
struct Call {
    reference::DataSet d;
    int r;
    double lambda;
};

const int kMethods[] = {QUORVIK_LDA, QUORVIK_LDA_SCALED, QUORVIK_LR,
                        QUORVIK_PDA, QUORVIK_GINI,       QUORVIK_ENTROPY};

// One call on private copies of the arguments; checks that the copies come
// back unchanged and the host is clean, and returns the result.
double run(const Call &c, int method) {
    const char *name = reference::index_entry(method);
    Call a = c;  // the arrays the library sees, exactly sized copies
    double result = fuzz::unwritten();
    fuzz::host_reset(1);
    reference::call_index(method, a.d, a.r, a.lambda, &result);
    fuzz::check_host_clean(name);
    if (host::counters().get_rng != 0 || host::counters().normals != 0)
        fail(name, "an index touched the generator");
    if (a.d.n != c.d.n || a.d.p != c.d.p || a.d.g != c.d.g || a.r != c.r ||
        !fuzz::same_bits(a.lambda, c.lambda))
        fail(name, "a scalar argument changed");
    if (!fuzz::same_bytes(a.d.x, c.d.x)) fail(name, "the data changed");
    if (!fuzz::same_bytes(a.d.labels, c.d.labels) || !fuzz::same_bytes(a.d.ids, c.d.ids) ||
        !fuzz::same_bytes(a.d.sizes, c.d.sizes) || !fuzz::same_bytes(a.d.codes, c.d.codes))
        fail(name, "a label, id, size or code table changed");
    if (!fuzz::written(result)) fail(name, "no result written");
    return result;
}

// Whether the coding of the table indices places every label.
bool labels_placed(const Call &c) {
    if (c.d.g < 1) return false;
    for (int i = 0; i < c.d.n; ++i) {
        int code;
        if (c.d.ids[c.d.g - 1] == c.d.g) {
            code = c.d.labels[i];
        } else {
            code = 0;
            for (int j = 1; j <= c.d.g; ++j)
                if (c.d.labels[i] == c.d.ids[j - 1]) code = j;
        }
        if (code < 1 || code > c.d.g) return false;
    }
    return true;
}

bool codes_within(const Call &c) {
    for (int i = 0; i < c.d.n; ++i)
        if (c.d.codes[i] < 1 || c.d.codes[i] > c.d.g) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Bytes in(data, size);
    const bool outside = in.byte() & 1;
    Call c;
    fuzz::Groups gr;
    if (!outside) {
        c.d.n = in.range(1, 40);
        c.d.p = in.range(1, 6);
        c.d.g = in.range(1, 6);
        gr = fuzz::valid_groups(in, c.d.n, c.d.g);
    } else {
        unsigned breakage = in.byte() & (fuzz::kBreakN | fuzz::kBreakP | fuzz::kBreakG |
                                         fuzz::kBreakLabel | fuzz::kBreakSizes);
        if (breakage == 0) breakage = fuzz::kBreakLabel;
        c.d.n = breakage & fuzz::kBreakN ? in.bad_count() : in.range(1, 12);
        c.d.p = breakage & fuzz::kBreakP ? in.bad_count() : in.range(1, 4);
        c.d.g = breakage & fuzz::kBreakG ? in.bad_count() : in.range(1, 4);
        gr = fuzz::broken_groups(in, c.d.n, c.d.g, breakage);
    }
    c.d.labels = gr.labels;
    c.d.ids = gr.ids;
    c.d.sizes = gr.sizes;
    c.d.codes = gr.codes;
    c.r = in.flag() ? in.any_int() : in.range(-1, 4);
    c.lambda = in.flag() ? in.value() : in.range(0, 9) / 10.0;
    c.d.x = in.values(fuzz::sized(c.d.n, c.d.p));

    const bool placed = labels_placed(c);
    const bool table_defined = c.d.n >= 1 && c.d.p >= 1 && c.d.g >= 1 && placed;
    const bool lr_defined = c.d.n >= 0 && c.d.p >= 0 && c.d.g >= 1 && placed;
    const bool split_defined = c.d.n >= 1 && c.d.g >= 1 && codes_within(c);

    for (int method : kMethods) {
        const char *name = reference::index_entry(method);
        const double v = run(c, method);
        const double again = run(c, method);
        if (!fuzz::same_bits(v, again)) fail(name, "a repeated call gave other bits");

        bool defined = table_defined;
        if (method == QUORVIK_LR) defined = lr_defined;
        if (method == QUORVIK_GINI || method == QUORVIK_ENTROPY) defined = split_defined;
        if (!defined && !std::isnan(v)) fail(name, "no NaN for input without a defined result");
        if (!defined) continue;
        // Defined even when the size table disagrees: no observations or no
        // columns leave nothing for the sizes to weigh.
        if (method == QUORVIK_LR && (c.d.n == 0 || c.d.p == 0) && v != 0.0)
            fail(name, "n or p of 0 did not give 0");
        if ((method == QUORVIK_GINI || method == QUORVIK_ENTROPY) && c.d.p <= 0 &&
            !(method == QUORVIK_ENTROPY && c.d.g == 1) && v != 1.0)
            fail(name, "no columns did not give 1");
        if (!outside && std::isnan(v) && method == QUORVIK_GINI && c.d.p >= 1)
            fail(name, "NaN from codes and sizes that agree");
    }
    return 0;
}
