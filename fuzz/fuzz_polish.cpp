// quorvik_polish, the polish of the R layer for the smooth indices (Lr, LDA,
// scaled LDA, PDA), on short budgets. Within its
// contract it must return its scratch, leave its inputs alone, write a value
// no lower than the one it was given (or than its own rating of the start,
// given NaN), return the projection it was given or one with orthonormal
// columns, count what it spent, and repeat itself bit for bit. Outside it
// (counts below 1, q above p, r below 1 for Lr, a negative budget, a code
// outside 1..g, a split index or an unknown code, a PDA lambda outside
// [0, 1)) it must write NaN, spend nothing and take nothing. Sizes that
// disagree with the codes must still keep it inside the arrays.
#include <cmath>
#include <vector>

#include "harness.h"
#include "optimize/search.h"
#include "quorvik.h"

namespace {

// The polish on one thread, as the R layer calls it for small data.
int one_thread = 1;

struct Result {
    double value;
    std::vector<double> projection;
    int ratings, status;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace fuzz;
    const char *name = "quorvik_polish";
    Bytes in(data, size);
    const bool outside = in.byte() & 1;
    int n = in.range(1, 24), p = in.range(1, 5), g = in.range(1, 4);
    int q = in.range(1, p), r = in.range(1, 4), budget = in.range(0, 300);
    const int smooth[] = {QUORVIK_LDA, QUORVIK_LDA_SCALED, QUORVIK_LR, QUORVIK_PDA};
    int method = smooth[in.range(0, 3)];
    double lambda = 0.1 * in.range(0, 9);
    std::vector<int> codes(sized(n)), sizes(sized(g), 0);
    for (int i = 0; i < n; ++i) {
        codes[i] = in.range(1, g);
        ++sizes[codes[i] - 1];
    }
    if (in.flag()) sizes[in.range(0, g - 1)] += in.range(-3, 3);  // disagreeing sizes
    bool rejected = false;
    if (outside) {
        switch (in.range(0, 7)) {
            case 0: n = in.bad_count(); break;
            case 1: q = p + in.range(1, 3); break;
            case 2: q = in.bad_count(); break;
            case 3:
                method = QUORVIK_LR;
                r = in.range(-2, 0);
                break;
            case 4: budget = -in.range(1, 100); break;
            case 5: {
                const int others[] = {0, QUORVIK_GINI, QUORVIK_ENTROPY, 7};
                method = others[in.range(0, 3)];
                break;
            }
            case 6:
                method = QUORVIK_PDA;
                lambda = in.flag() ? 1.0 : -0.1;
                break;
            default:
                if (n > 0) codes[in.range(0, n - 1)] = in.flag() ? 0 : g + 1;
        }
        rejected = true;
    }
    std::vector<double> x(sized(n, p));
    for (double &v : x) v = in.flag() ? in.value() : in.moderate();
    // Half the time the first q unit vectors, else any values.
    std::vector<double> start(sized(p, q > 0 ? q : 1));
    const bool units = !outside && in.flag();
    for (std::size_t e = 0; e < start.size(); ++e)
        start[e] = units ? (static_cast<int>(e % p) == static_cast<int>(e / p) ? 1.0 : 0.0)
                         : in.moderate();
    const double given = in.flag() ? std::nan("") : in.moderate();
    const std::vector<double> x0 = x, start0 = start;
    const std::vector<int> codes0 = codes, sizes0 = sizes;
    const auto run = [&]() {
        Result out{given, start, -1, -1};
        double counts[2] = {0, 0};
        host_reset(1);
        int nn = n, pp = p, gg = g, mm = method, qq = q, rr = r, bb = budget;
        double ll = lambda;
        quorvik_polish(&nn, &pp, &gg, x.data(), codes.data(), sizes.data(), &mm, &qq, &rr, &ll, &bb,
                       out.projection.data(), &out.value, &out.ratings, &out.status, counts,
                       &one_thread);
        check_host_clean(name);
        if (!same_bytes(x, x0) || codes != codes0 || sizes != sizes0)
            fail(name, "an input changed");
        return out;
    };
    const Result a = run();
    if (rejected) {
        if (!std::isnan(a.value)) fail(name, "no NaN outside the contract");
        if (a.ratings != 0) fail(name, "spent ratings outside the contract");
        if (!same_bytes(a.projection, start0)) fail(name, "changed the projection outside");
        return 0;
    }
    if (a.status != 0) fail(name, "status not 0 without a host to stop it");
    if (!std::isnan(given) && !(a.value >= given) && !std::isnan(a.value))
        fail(name, "returned less than it was given");
    // a budget of 0 spends nothing but the rating of a start given without its value
    if (budget == 0 && a.ratings != (std::isnan(given) ? 1 : 0))
        fail(name, "spent ratings with a budget of 0");
    if (!same_bytes(a.projection, start0)) {
        for (int j = 0; j < q; ++j)
            for (int k = 0; k <= j; ++k) {
                double s = 0.0;
                for (int i = 0; i < p; ++i) s += a.projection[i + j * p] * a.projection[i + k * p];
                if (!(std::fabs(s - (j == k ? 1.0 : 0.0)) < 1e-9))
                    fail(name, "a moved projection is not orthonormal");
            }
    }
    const Result b = run();
    if (!same_bits(a.value, b.value) || !same_bytes(a.projection, b.projection) ||
        a.ratings != b.ratings)
        fail(name, "did not repeat itself");
    return 0;
}
