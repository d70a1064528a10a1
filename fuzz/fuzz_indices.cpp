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

#include "harness.h"
#include "quorvik.h"

namespace {

using fuzz::Bytes;
using fuzz::fail;

struct Call {
    int n, p, g;
    std::vector<double> x;
    std::vector<int> labels, ids, sizes, codes;
    int r;
    double lambda;
};

enum class Index { Lda, LdaScaled, Lr, Pda, Gini, Entropy };
const char *const kNames[] = {"discriminant1", "discriminant2", "discriminant3",
                              "pda", "cartgini", "cartentropy"};

// One call on private copies of the arguments; checks that the copies come
// back unchanged and the host is clean, and returns the result.
double run(const Call &c, Index which) {
    const char *name = kNames[static_cast<int>(which)];
    Call a = c;  // the arrays the library sees, exactly sized copies
    double result = fuzz::unwritten();
    fuzz::host_reset(1);
    switch (which) {
        case Index::Lda:
            discriminant1(&a.n, &a.p, &a.g, a.x.data(), a.labels.data(), a.ids.data(),
                          a.sizes.data(), &result);
            break;
        case Index::LdaScaled:
            discriminant2(&a.n, &a.p, &a.g, a.x.data(), a.labels.data(), a.ids.data(),
                          a.sizes.data(), &result);
            break;
        case Index::Lr:
            discriminant3(&a.n, &a.p, &a.g, a.x.data(), a.labels.data(), a.ids.data(),
                          a.sizes.data(), &result, &a.r);
            break;
        case Index::Pda:
            pda(&a.n, &a.p, &a.g, a.x.data(), a.labels.data(), a.ids.data(), a.sizes.data(),
                &result, &a.lambda);
            break;
        case Index::Gini:
            cartgini(&a.n, &a.p, &a.g, a.x.data(), a.codes.data(), a.sizes.data(), &result);
            break;
        case Index::Entropy:
            cartentropy(&a.n, &a.p, &a.g, a.x.data(), a.codes.data(), a.sizes.data(), &result);
            break;
    }
    fuzz::check_host_clean(name);
    if (fuzz::host().get_rng != 0 || fuzz::host().normals != 0)
        fail(name, "an index touched the generator");
    if (a.n != c.n || a.p != c.p || a.g != c.g || a.r != c.r ||
        !fuzz::same_bits(a.lambda, c.lambda))
        fail(name, "a scalar argument changed");
    if (!fuzz::same_bytes(a.x, c.x)) fail(name, "the data changed");
    if (!fuzz::same_bytes(a.labels, c.labels) || !fuzz::same_bytes(a.ids, c.ids) ||
        !fuzz::same_bytes(a.sizes, c.sizes) || !fuzz::same_bytes(a.codes, c.codes))
        fail(name, "a label, id, size or code table changed");
    if (!fuzz::written(result)) fail(name, "no result written");
    return result;
}

// Whether the coding of the table indices places every label.
bool labels_placed(const Call &c) {
    if (c.g < 1) return false;
    for (int i = 0; i < c.n; ++i) {
        int code;
        if (c.ids[c.g - 1] == c.g) {
            code = c.labels[i];
        } else {
            code = 0;
            for (int j = 1; j <= c.g; ++j)
                if (c.labels[i] == c.ids[j - 1]) code = j;
        }
        if (code < 1 || code > c.g) return false;
    }
    return true;
}

bool codes_within(const Call &c) {
    for (int i = 0; i < c.n; ++i)
        if (c.codes[i] < 1 || c.codes[i] > c.g) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Bytes in(data, size);
    const bool outside = in.byte() & 1;
    Call c;
    fuzz::Groups gr;
    if (!outside) {
        c.n = in.range(1, 40);
        c.p = in.range(1, 6);
        c.g = in.range(1, 6);
        gr = fuzz::valid_groups(in, c.n, c.g);
    } else {
        unsigned breakage = in.byte() & (fuzz::kBreakN | fuzz::kBreakP | fuzz::kBreakG |
                                         fuzz::kBreakLabel | fuzz::kBreakSizes);
        if (breakage == 0) breakage = fuzz::kBreakLabel;
        c.n = breakage & fuzz::kBreakN ? in.bad_count() : in.range(1, 12);
        c.p = breakage & fuzz::kBreakP ? in.bad_count() : in.range(1, 4);
        c.g = breakage & fuzz::kBreakG ? in.bad_count() : in.range(1, 4);
        gr = fuzz::broken_groups(in, c.n, c.g, breakage);
    }
    c.labels = gr.labels;
    c.ids = gr.ids;
    c.sizes = gr.sizes;
    c.codes = gr.codes;
    c.r = in.flag() ? in.any_int() : in.range(-1, 4);
    c.lambda = in.flag() ? in.value() : in.range(0, 9) / 10.0;
    c.x = in.values(fuzz::sized(c.n, c.p));

    const bool placed = labels_placed(c);
    const bool table_defined = c.n >= 1 && c.p >= 1 && c.g >= 1 && placed;
    const bool lr_defined = c.n >= 0 && c.p >= 0 && c.g >= 1 && placed;
    const bool split_defined = c.n >= 1 && c.g >= 1 && codes_within(c);

    for (int k = 0; k < 6; ++k) {
        const Index which = static_cast<Index>(k);
        const char *name = kNames[k];
        const double v = run(c, which);
        const double again = run(c, which);
        if (!fuzz::same_bits(v, again)) fail(name, "a repeated call gave other bits");

        bool defined = table_defined;
        if (which == Index::Lr) defined = lr_defined;
        if (which == Index::Gini || which == Index::Entropy) defined = split_defined;
        if (!defined && !std::isnan(v)) fail(name, "no NaN for input without a defined result");
        if (!defined) continue;
        // Defined even when the size table disagrees: no observations or no
        // columns leave nothing for the sizes to weigh.
        if (which == Index::Lr && (c.n == 0 || c.p == 0) && v != 0.0)
            fail(name, "n or p of 0 did not give 0");
        if ((which == Index::Gini || which == Index::Entropy) && c.p <= 0 &&
            !(which == Index::Entropy && c.g == 1) && v != 1.0)
            fail(name, "no columns did not give 1");
        if (!outside && std::isnan(v) && which == Index::Gini && c.p >= 1)
            fail(name, "NaN from codes and sizes that agree");
    }
    return 0;
}
