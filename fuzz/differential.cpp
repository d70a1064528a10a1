// The differential run of the six indices: random calls over every shape
// (n and p from 0, g from 1, id tables that are copied and tables that are
// looked up, duplicate ids, size tables that are true and that are not,
// values of every magnitude, ties, signed zeros and non-finite values, r of
// 1 to 4 and others, lambda in [0, 1]), each index's value held bit for bit
// against the references written from the definitions
// (tests/cpp/reference/scatter.h and split.h), NaN against NaN.
//
//   quorvik_differential [--seconds S] [--cases N] [--seed K] [--case I]
//
// Runs until S seconds have passed or N cases are done (by default 10
// seconds), case I of seed K alone with --case. Each case is made from its
// seed and its number only, so a reported case replays with --seed K
// --case I. Standard output takes the report; what the indices write there
// goes to a scratch file, where every call of the four indices with a
// zero-variance test must leave the line ZERO VARIANCE exactly when the
// reference's denominator falls below the threshold, and nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "calls.h"
#include "counting_host.h"
#include "quorvik.h"
#include "scatter.h"
#include "split.h"

namespace {

FILE *report = stdout;

struct Options {
    double seconds = 10.0;
    long cases = -1;  // no bound
    std::uint64_t seed = 1;
    long only = -1;  // one case alone
};

// ---------------------------------------------------------------- cases

struct Case {
    reference::DataSet d;                // labels, ids and sizes for the table indices
    std::vector<int> codes, true_sizes;  // what the coding gives, and its counts
    int r = 2;
    double lambda = 0.0;
};

class Draw {
public:
    explicit Draw(std::uint64_t seed) : rng_(seed) {}
    std::uint64_t bits() { return rng_(); }
    // uniformly in lo .. hi
    long in(long lo, long hi) {
        return lo + static_cast<long>(rng_() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int one_in) { return rng_() % static_cast<std::uint64_t>(one_in) == 0; }
    double unit() { return static_cast<double>(rng_() >> 11) * 0x1p-53; }
    double normal() { return normal_(rng_); }

private:
    std::mt19937_64 rng_;
    std::normal_distribution<double> normal_;
};

const double kSpecial[] = {0.0,
                           -0.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max(),
                           1e-8,
                           0x1.8000000000003p+1};

// The data: a style per case (and a scale per column), values near the
// class means or not.
void fill_data(Draw &in, Case &c) {
    const int n = c.d.n, p = c.d.p;
    // Moderate styles mostly, so that most values are finite and not 0;
    // any exponent and raw bits now and then.
    static const int styles[] = {0, 0, 0, 0, 1, 1, 2, 4, 4, 4, 6, 6, 3, 5};
    const int style = styles[in.in(0, sizeof styles / sizeof styles[0] - 1)];
    std::vector<double> pool(1 + in.in(0, 5));
    for (double &v : pool) v = std::ldexp(in.normal(), static_cast<int>(in.in(-4, 4)));
    const bool specials = in.chance(8);
    for (int j = 0; j < p; ++j) {
        const int scale = in.chance(3)   ? 0
                          : in.chance(4) ? static_cast<int>(in.in(-40, 40))
                                         : static_cast<int>(in.in(-3, 3));
        const double shift = in.chance(2) ? 0.0 : std::ldexp(in.normal(), scale + 6);
        for (int i = 0; i < n; ++i) {
            const int code = c.codes[i];
            double v;
            switch (style) {
                case 0: v = std::ldexp(in.normal(), scale); break;
                case 1: v = static_cast<double>(in.in(-3, 3)); break;  // ties
                case 2: v = pool[in.in(0, static_cast<long>(pool.size()) - 1)]; break;
                case 3:  // any exponent
                    v = std::ldexp(in.unit() + 0.5, static_cast<int>(in.in(-1075, 1024))) *
                        (in.chance(2) ? 1 : -1);
                    break;
                case 4:  // separated classes
                    v = std::ldexp(code * 1.5 + 0.3 * in.normal(), scale);
                    break;
                case 5:  // raw bit patterns
                {
                    const std::uint64_t b = in.bits();
                    std::memcpy(&v, &b, sizeof v);
                    break;
                }
                default:  // few digits, some ties, around a shift
                    v = shift + std::ldexp(std::round(in.normal() * 8.0) / 8.0, scale);
                    break;
            }
            if (specials && in.chance(20)) v = kSpecial[in.in(0, 9)];
            c.d.x[i + static_cast<std::size_t>(j) * n] = v;
        }
    }
}

int draw_r(Draw &in) {
    static const int others[] = {0,  -1, -2, -3,  5,    6,       7,      8,
                                 10, 16, 33, 100, 1024, INT_MAX, INT_MIN};
    switch (in.in(0, 9)) {
        case 0:
        case 1: return 1;
        case 2:
        case 3:
        case 4: return 2;
        case 5: return 3;
        case 6: return 4;
        case 7: return static_cast<int>(in.in(1, 12));
        default: return others[in.in(0, sizeof others / sizeof others[0] - 1)];
    }
}

Case make_case(std::uint64_t seed, long number) {
    // splitmix64 of the pair, so that nearby cases are unrelated
    std::uint64_t z = seed * 0x9e3779b97f4a7c15ULL + static_cast<std::uint64_t>(number);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    Draw in(z ^ (z >> 31));

    Case c;
    int n, p, g;
    if (in.chance(150)) {  // long columns: the radix sort and the stretches
        n = static_cast<int>(in.in(2400, 6000));
        p = static_cast<int>(in.in(1, 3));
    } else {
        n = in.chance(6) ? static_cast<int>(in.in(0, 6)) : static_cast<int>(in.in(1, 80));
        if (in.chance(10)) n = static_cast<int>(in.in(81, 400));
        p = in.chance(6) ? static_cast<int>(in.in(0, 1)) : static_cast<int>(in.in(1, 6));
        if (in.chance(20)) p = static_cast<int>(in.in(7, 14));
    }
    g = in.chance(6) ? 1 : static_cast<int>(in.in(2, 6));
    if (in.chance(15)) g = static_cast<int>(in.in(7, 12));
    c.d.n = n;
    c.d.p = p;
    c.d.g = g;

    // Codes: every group alike, or some far more often, some empty.
    std::vector<double> weight(g);
    for (double &w : weight) w = in.chance(5) ? 0.0 : in.unit() + 0.05;
    if (in.chance(2))
        for (double &w : weight) w = 1.0;
    double total = 0.0;
    for (double w : weight) total += w;
    if (total == 0.0) weight[0] = total = 1.0;
    std::vector<int> wanted(n);
    for (int &k : wanted) {
        double u = in.unit() * total;
        k = g;
        for (int j = 0; j < g; ++j) {
            if (u < weight[j]) {
                k = j + 1;
                break;
            }
            u -= weight[j];
        }
        if (weight[k - 1] == 0.0) k = 1;
    }

    // The id table: copied (last entry g) or looked up, with duplicates.
    c.d.ids.assign(g, 0);
    c.d.labels.assign(n, 0);
    const bool copied = in.chance(3);
    const long span = in.chance(2) ? 2L * g + 2 : 1000000;
    for (int j = 0; j < g; ++j) {
        if (j > 0 && in.chance(6))
            c.d.ids[j] = c.d.ids[in.in(0, j - 1)];
        else if (in.chance(30))
            c.d.ids[j] = in.chance(2) ? INT_MIN : INT_MAX;
        else
            c.d.ids[j] = static_cast<int>(in.in(-span, span));
    }
    if (copied) {
        c.d.ids[g - 1] = g;
        c.d.labels = wanted;
    } else {
        if (c.d.ids[g - 1] == g) c.d.ids[g - 1] = g + 1 + static_cast<int>(in.in(0, 5));
        for (int i = 0; i < n; ++i) c.d.labels[i] = c.d.ids[wanted[i] - 1];
    }
    c.codes = reference::codes_of(c.d.labels, c.d.ids);
    c.true_sizes.assign(g, 0);
    for (int k : c.codes) ++c.true_sizes[k - 1];

    // A size table that agrees with the codes, or one that does not.
    c.d.sizes = c.true_sizes;
    if (in.chance(6)) {
        for (int &s : c.d.sizes) {
            switch (in.in(0, 4)) {
                case 0: s = 0; break;
                case 1: s += 1; break;
                case 2: s = static_cast<int>(in.in(0, n + 3)); break;
                case 3: s = -s - 1; break;
                default: break;
            }
        }
    }
    c.d.codes = c.codes;
    c.d.x.assign(static_cast<std::size_t>(n) * p, 0.0);
    fill_data(in, c);
    c.r = draw_r(in);
    switch (in.in(0, 5)) {
        case 0: c.lambda = 0.0; break;
        case 1: c.lambda = 1.0; break;
        case 2: c.lambda = 0.5; break;
        default: c.lambda = in.unit(); break;
    }
    return c;
}

// ---------------------------------------------------------------- checks

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
void print_list(const char *name, const std::vector<T> &v) {
    std::fprintf(report, "%s:", name);
    for (const T &e : v) {
        if constexpr (std::is_same<T, double>::value)
            std::fprintf(report, " %a", e);
        else
            std::fprintf(report, " %d", e);
    }
    std::fprintf(report, "\n");
}

void print_case(const Case &c) {
    std::fprintf(report, "n p g r lambda: %d %d %d %d %a\n", c.d.n, c.d.p, c.d.g, c.r, c.lambda);
    print_list("labels", c.d.labels);
    print_list("ids", c.d.ids);
    print_list("sizes", c.d.sizes);
    print_list("codes (split indices, with the true sizes)", c.codes);
    print_list("true sizes", c.true_sizes);
    print_list("x (column-major)", c.d.x);
}

struct Tally {
    long cases = 0, calls = 0, mismatches = 0, dumped = 0;
    // per method code: values that were NaN, 0, infinite, other
    long kinds[7][4] = {};
};

int kind_of(double v) { return std::isnan(v) ? 0 : v == 0.0 ? 1 : std::isinf(v) ? 2 : 3; }

// One index on the case: the library through its exported entry, by
// address, against the reference.
// What the indices wrote to standard output (the scratch file on fd 1)
// since the last call, which empties it.
std::string written_out() {
    std::fflush(stdout);
    std::string out;
    const off_t size = lseek(1, 0, SEEK_CUR);
    if (size > 0) {
        out.resize(static_cast<std::size_t>(size));
        if (pread(1, &out[0], out.size(), 0) != size) out = "(unreadable)";
        if (ftruncate(1, 0) != 0) std::abort();
        lseek(1, 0, SEEK_SET);
    }
    return out;
}

const char kZeroVariance[] = "ZERO VARIANCE\n";

// One index on the case: the library through its exported entry, by
// address, against the reference's value and its zero-variance line.
void check(Tally &t, std::uint64_t seed, long number, const Case &c, int method, double want,
           bool vanished, const reference::DataSet &given) {
    reference::DataSet d = given;
    int r = c.r;
    double lambda = c.lambda, got = 0.0;
    host::reset(1);
    reference::call_index(method, d, r, lambda, &got);
    const std::string problems = host::problems();
    const std::string out = written_out();
    ++t.calls;
    ++t.kinds[method][kind_of(want)];
    const bool line_right = out == (vanished ? kZeroVariance : "");
    if (same(got, want) && problems.empty() && line_right) return;
    ++t.mismatches;
    std::fprintf(report, "MISMATCH seed %llu case %ld: %s library %a reference %a%s%s%s\n",
                 static_cast<unsigned long long>(seed), number, reference::index_entry(method), got,
                 want, problems.empty() ? "" : "; host: ", problems.c_str(),
                 line_right ? ""
                 : vanished ? "; no ZERO VARIANCE line"
                            : "; a line the reference does not write");
    if (t.dumped++ < 20) print_case(c);
    std::fflush(report);
}

void run_case(Tally &t, std::uint64_t seed, long number) {
    const Case c = make_case(seed, number);
    const int n = c.d.n, p = c.d.p, g = c.d.g;
    ++t.cases;
    // Lr: n and p may be 0.
    bool vanished = false;
    const double lr = reference::lr_index(c.d, c.r, &vanished);
    check(t, seed, number, c, QUORVIK_LR, lr, vanished, c.d);
    if (n >= 1 && p >= 1) {
        using reference::Scatter;
        const struct {
            int method;
            Scatter kind;
        } kinds[] = {{QUORVIK_LDA, Scatter::Lda},
                     {QUORVIK_LDA_SCALED, Scatter::ScaledLda},
                     {QUORVIK_PDA, Scatter::Pda}};
        for (const auto &k : kinds) {
            const double v =
                reference::determinant_index(k.kind, n, p, g, c.d.x, c.codes, c.d.sizes,
                                             k.kind == Scatter::Pda ? c.lambda : 0.0, &vanished);
            check(t, seed, number, c, k.method, v, vanished, c.d);
        }
    }
    if (n >= 1) {
        // The split indices on the codes, with the sizes they agree with.
        reference::DataSet s = c.d;
        s.sizes = c.true_sizes;
        for (const bool entropy : {false, true})
            check(t, seed, number, c, entropy ? QUORVIK_ENTROPY : QUORVIK_GINI,
                  reference::split_index(entropy, n, p, g, c.d.x, c.codes, s.sizes), false, s);
    }
}

Options parse(int argc, char **argv) {
    Options o;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const char *value = a + 1 < argc ? argv[a + 1] : nullptr;
        if (!value) {
            std::fprintf(stderr, "quorvik_differential: %s needs a value\n", arg.c_str());
            std::exit(2);
        }
        if (arg == "--seconds")
            o.seconds = std::atof(value);
        else if (arg == "--cases")
            o.cases = std::atol(value);
        else if (arg == "--seed")
            o.seed = std::strtoull(value, nullptr, 10);
        else if (arg == "--case")
            o.only = std::atol(value);
        else {
            std::fprintf(stderr,
                         "usage: quorvik_differential [--seconds S] [--cases N] [--seed K] "
                         "[--case I]\n");
            std::exit(2);
        }
        ++a;
    }
    return o;
}

}  // namespace

int main(int argc, char **argv) {
    const Options o = parse(argc, argv);
    // The report keeps standard output; the indices' lines go to a scratch
    // file, read and emptied after every call.
    std::fflush(stdout);
    report = fdopen(dup(1), "w");
    FILE *scratch = std::tmpfile();
    if (!report || !scratch || dup2(fileno(scratch), 1) < 0) {
        std::perror("quorvik_differential");
        return 2;
    }

    Tally t;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    if (o.only >= 0) {
        run_case(t, o.seed, o.only);
        print_case(make_case(o.seed, o.only));
    } else {
        double next_note = 60.0;
        for (long k = 0; o.cases < 0 || k < o.cases; ++k) {
            run_case(t, o.seed, k);
            if ((k & 255) == 0) {
                const double s = elapsed();
                if (o.cases < 0 && s >= o.seconds) break;
                if (s >= next_note) {
                    std::fprintf(
                        report,
                        "differential: %ld cases, %ld index calls, %ld mismatches after %.0f s\n",
                        t.cases, t.calls, t.mismatches, s);
                    std::fflush(report);
                    next_note += 60.0;
                }
            }
        }
    }
    for (int m = 1; m <= 6; ++m)
        std::fprintf(report, "  %-13s NaN %ld, 0 %ld, infinite %ld, other %ld\n",
                     reference::index_entry(m), t.kinds[m][0], t.kinds[m][1], t.kinds[m][2],
                     t.kinds[m][3]);
    std::fprintf(
        report,
        "differential done: %ld cases, %ld index calls, %ld mismatches in %.0f s (seed %llu)\n",
        t.cases, t.calls, t.mismatches, elapsed(), static_cast<unsigned long long>(o.seed));
    std::fflush(report);
    return t.mismatches == 0 ? 0 : 1;
}
