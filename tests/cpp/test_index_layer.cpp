// The index layer against the .C shells: on a table of cases, each index of
// the layer, given the codes the shell would make and scratch of the size its
// *_scratch function gives, returns the shell's value bit for bit and flags a
// vanished denominator exactly when the shell writes "ZERO VARIANCE". The
// scratch comes in full of NaN and is used for two calls in a row, as the
// optimizer frame uses it for a whole search: the layer must clear what it
// sums and never lean on fresh zero-filled memory. The layer itself takes no
// scratch from the host and writes nothing to standard output.
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "test_host.h"
#include "quorvik.h"
#include "indices/layer.h"

namespace {

using reference::DataSet;
using support::kNaN;
using support::kZeroVariance;
using support::same_bits;

struct Case {
    std::string what;
    DataSet d;
};

// Random data in g groups, labels 10, 20, ... looked up in the table or the
// codes themselves, sizes counted; `ties` rounds the values so that columns
// hold equal values.
DataSet random_data(std::mt19937_64 &rng, int n, int p, int g, bool lookup, bool ties) {
    DataSet d{n,
              p,
              g,
              std::vector<double>(static_cast<std::size_t>(n) * p),
              std::vector<int>(n),
              std::vector<int>(g),
              std::vector<int>(g, 0)};
    for (int c = 0; c < g; ++c) d.ids[c] = lookup ? 10 * (c + 1) : c + 1;
    std::normal_distribution<double> z(0.0, 1.0);
    for (int i = 0; i < n; ++i) {
        const int c = static_cast<int>(rng() % static_cast<unsigned>(g));
        d.labels[i] = d.ids[c];
        d.sizes[c] += 1;
        for (int j = 0; j < p; ++j) {
            double v = z(rng) + 0.7 * c * (j + 1);
            if (ties) v = std::round(v);
            d.x[i + static_cast<std::size_t>(j) * n] = v;
        }
    }
    return d;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    std::mt19937_64 rng(2024);
    for (int n : {1, 2, 7, 40, 300})
        for (int p : {1, 2, 3, 5})
            for (int g : {1, 2, 4})
                for (int variant = 0; variant < 2; ++variant) {
                    const bool lookup = variant == 0, ties = n > 2 && p != 2;
                    c.push_back({"random n=" + std::to_string(n) + " p=" + std::to_string(p) +
                                     " g=" + std::to_string(g) + (lookup ? " lookup" : " codes") +
                                     (ties ? " ties" : ""),
                                 random_data(rng, n, p, g, lookup, ties)});
                }
    // Worked one-column cases, a constant column (zero variance), a constant
    // first column (NaN determinants), an empty group, NaN data, and a table
    // (2, 1) that is searched although its entries are 1..g.
    c.push_back({"groups (1,2) (4,5)", {4, 1, 2, {1, 2, 4, 5}, {1, 1, 2, 2}, {1, 2}, {2, 2}}});
    c.push_back({"groups (1,2,3) (7)", {4, 1, 2, {1, 2, 3, 7}, {1, 1, 1, 2}, {1, 2}, {3, 1}}});
    c.push_back({"constant column", {4, 1, 2, {3, 3, 3, 3}, {1, 1, 2, 2}, {1, 2}, {2, 2}}});
    c.push_back({"constant first column",
                 {4, 2, 2, {3, 3, 3, 3, 1, 2, 4, 5}, {1, 1, 2, 2}, {1, 2}, {2, 2}}});
    c.push_back({"constant second column",
                 {4, 2, 2, {1, 2, 4, 5, 3, 3, 3, 3}, {1, 1, 2, 2}, {1, 2}, {2, 2}}});
    c.push_back({"empty third group", {4, 1, 3, {1, 2, 4, 5}, {1, 1, 2, 2}, {1, 2, 3}, {2, 2, 0}}});
    c.push_back({"NaN value", {4, 1, 2, {1, kNaN, 4, 5}, {1, 1, 2, 2}, {1, 2}, {2, 2}}});
    c.push_back({"searched table (2, 1)", {4, 1, 2, {1, 2, 4, 7}, {2, 1, 2, 1}, {2, 1}, {2, 2}}});
    c.push_back(
        {"one observation per group", {3, 1, 3, {0, 1, 3}, {1, 2, 3}, {1, 2, 3}, {1, 1, 1}}});
    return c;
}

struct Shell {
    double value;
    std::string out;
};

struct Layer {
    const char *name;
    std::function<void(DataSet &, double *)> shell;
    std::function<quorvik::Rating(const DataSet &, const int *, double *)> layer;
    std::function<long(const DataSet &)> scratch;
    bool reports;  // the table holds a case whose denominator vanishes
};

const int kR = 2;

// The PDA index with a penalty: a positive one keeps the total matrix
// positive definite, 0 makes it the LDA index, zero variance included.
Layer pda_layer(const char *name, double lambda) {
    return {name,
            [lambda](DataSet &d, double *v) {
                double l = lambda;
                pda(&d.n, &d.p, &d.g, d.x.data(), d.labels.data(), d.ids.data(), d.sizes.data(), v,
                    &l);
            },
            [lambda](const DataSet &d, const int *codes, double *s) {
                return quorvik::pda_index(d.n, d.p, d.g, d.x.data(), codes, d.sizes.data(), lambda,
                                          s);
            },
            [](const DataSet &d) { return quorvik::determinant_scratch(d.n, d.p, d.g); },
            lambda == 0.0};
}

// The LDA and scaled LDA indices: the same arguments, shell and layer alike.
using EightArgumentShell = void (*)(int *, int *, int *, double *, int *, int *, int *, double *);
using DeterminantLayer = quorvik::Rating (*)(int, int, int, const double *, const int *,
                                             const int *, double *);

Layer determinant_layer(const char *name, EightArgumentShell shell, DeterminantLayer layer) {
    return {name,
            [shell](DataSet &d, double *v) {
                shell(&d.n, &d.p, &d.g, d.x.data(), d.labels.data(), d.ids.data(), d.sizes.data(),
                      v);
            },
            [layer](const DataSet &d, const int *codes, double *s) {
                return layer(d.n, d.p, d.g, d.x.data(), codes, d.sizes.data(), s);
            },
            [](const DataSet &d) { return quorvik::determinant_scratch(d.n, d.p, d.g); }, true};
}

// The Lr index through its .C shell, for both Lr rows of the table.
void lr_shell(DataSet &d, double *v) {
    int r = kR;
    discriminant3(&d.n, &d.p, &d.g, d.x.data(), d.labels.data(), d.ids.data(), d.sizes.data(), v,
                  &r);
}

std::vector<Layer> layers() {
    using namespace quorvik;
    return {
        determinant_layer("lda", discriminant1, lda_index),
        determinant_layer("lda_scaled", discriminant2, lda_scaled_index),
        {"lr", lr_shell,
         [](const DataSet &d, const int *codes, double *s) {
             return lr_index(d.n, d.p, d.g, d.x.data(), codes, d.sizes.data(), kR, s);
         },
         [](const DataSet &d) { return lr_scratch(d.n, d.p, d.g); }, true},
        // The Lr index in the steps a threaded search takes, the rows of
        // the shared steps in stretches of uneven length out of order.
        {"lr in steps", lr_shell,
         [](const DataSet &d, const int *codes, double *s) {
             const long np = static_cast<long>(d.n) * d.p;
             std::vector<double> by_size(np), by_n(np), terms(np);
             std::vector<int> cuts{0};
             for (int lo = 0, len = 1; lo < d.n; lo += len, len = 2 * len + 1)
                 cuts.push_back(d.n - lo < len ? d.n : lo + len);
             for (std::size_t k = cuts.size() - 1; k >= 1; --k)
                 lr_quotients(d.n, d.p, d.x.data(), codes, d.sizes.data(), cuts[k - 1], cuts[k],
                              by_size.data(), by_n.data());
             const double between = lr_between_of(d.n, d.p, d.g, codes, d.sizes.data(), kR,
                                                  by_size.data(), by_n.data(), s);
             for (std::size_t k = cuts.size() - 1; k >= 1; --k)
                 lr_terms(d.n, d.p, d.x.data(), codes, kR, s, cuts[k - 1], cuts[k], terms.data());
             return lr_finish(d.n, d.p, kR, between, terms.data());
         },
         [](const DataSet &d) { return lr_scratch(d.n, d.p, d.g); }, true},
        // The steps of a threaded rating whose terms are summed as they are
        // formed: the quotients in stretches, their sums, the within part
        // from the data and the means.
        {"lr in steps, terms summed as formed", lr_shell,
         [](const DataSet &d, const int *codes, double *s) {
             const long np = static_cast<long>(d.n) * d.p;
             std::vector<double> by_size(np), by_n(np);
             for (int lo = 0; lo < d.n; lo += 3)
                 lr_quotients(d.n, d.p, d.x.data(), codes, d.sizes.data(), lo,
                              d.n - lo < 3 ? d.n : lo + 3, by_size.data(), by_n.data());
             const double between = lr_between_of(d.n, d.p, d.g, codes, d.sizes.data(), kR,
                                                  by_size.data(), by_n.data(), s);
             return lr_within_rating(d.n, d.p, d.x.data(), codes, kR, between, s);
         },
         [](const DataSet &d) { return lr_scratch(d.n, d.p, d.g); }, true},
        pda_layer("pda", 0.3),
        pda_layer("pda lambda 0", 0.0),
        // The split shells take group codes: they are given the codes the
        // coding makes of the labels.
        {"gini",
         [](DataSet &d, double *v) {
             std::vector<int> codes(d.n, 0);
             code_groups(d.n, d.g, d.labels.data(), d.ids.data(), codes.data());
             cartgini(&d.n, &d.p, &d.g, d.x.data(), codes.data(), d.sizes.data(), v);
         },
         [](const DataSet &d, const int *codes, double *s) {
             return gini_index(d.n, d.p, d.g, d.x.data(), codes, d.sizes.data(), s);
         },
         [](const DataSet &d) { return split_scratch(d.n, d.p, d.g); }, false},
        {"entropy",
         [](DataSet &d, double *v) {
             std::vector<int> codes(d.n, 0);
             code_groups(d.n, d.g, d.labels.data(), d.ids.data(), codes.data());
             cartentropy(&d.n, &d.p, &d.g, d.x.data(), codes.data(), d.sizes.data(), v);
         },
         [](const DataSet &d, const int *codes, double *s) {
             return entropy_index(d.n, d.p, d.g, d.x.data(), codes, d.sizes.data(), s);
         },
         [](const DataSet &d) { return split_scratch(d.n, d.p, d.g); }, false},
    };
}

using IndexLayerTest = host::HostTest;

TEST_F(IndexLayerTest, LayerGivesTheShellsBitsAndReports) {
    for (const Layer &l : layers())
        for (Case c : cases()) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.what);
            host::reset();
            Shell sh{-1.0, ""};
            sh.out = host::console_output([&] { l.shell(c.d, &sh.value); });
            const long shell_blocks = host::counters().allocations;
            EXPECT_EQ(shell_blocks, 1);  // codes and scratch in one block

            std::vector<int> codes(c.d.n, 0);
            ASSERT_TRUE(quorvik::code_groups(c.d.n, c.d.g, c.d.labels.data(), c.d.ids.data(),
                                             codes.data()));
            std::vector<double> scratch(static_cast<std::size_t>(l.scratch(c.d)) + 1, kNaN);
            const double guard = 12345.0;
            scratch.back() = guard;  // one past the end: never written
            for (int call = 0; call < 2; ++call) {
                quorvik::Rating r{-1.0, false};
                const std::string out =
                    host::console_output([&] { r = l.layer(c.d, codes.data(), scratch.data()); });
                EXPECT_EQ(out, "");
                EXPECT_TRUE(same_bits(r.value, sh.value)) << r.value << " vs " << sh.value;
                EXPECT_EQ(r.vanished, sh.out == kZeroVariance);
                EXPECT_TRUE(sh.out.empty() || sh.out == kZeroVariance) << sh.out;
            }
            EXPECT_EQ(scratch.back(), guard);
            EXPECT_EQ(host::counters().allocations, shell_blocks);
        }
}

// The flag is exercised: the table holds vanished denominators for every
// index that reports them, and none for the others.
TEST_F(IndexLayerTest, TableHoldsVanishedDenominators) {
    for (const Layer &l : layers()) {
        int vanished = 0;
        for (const Case &c : cases()) {
            std::vector<int> codes(c.d.n, 0);
            quorvik::code_groups(c.d.n, c.d.g, c.d.labels.data(), c.d.ids.data(), codes.data());
            std::vector<double> scratch(static_cast<std::size_t>(l.scratch(c.d)), 0.0);
            if (l.layer(c.d, codes.data(), scratch.data()).vanished) ++vanished;
        }
        if (l.reports)
            EXPECT_GT(vanished, 0) << l.name;
        else
            EXPECT_EQ(vanished, 0) << l.name;
    }
}

// The check the shells make of labels that are codes: four at a time where
// the hardware allows, the rest one at a time. One code outside 1..g at any
// place, in the groups of four or in the tail, with values at both ends of
// int, must be found; codes at 1 and at g must pass.
TEST_F(IndexLayerTest, CodesOutsideOneToGAreFoundAnywhere) {
    for (int g : {1, 3, 1000})
        for (int n = 1; n <= 13; ++n) {
            std::vector<int> codes(n);
            for (int i = 0; i < n; ++i) codes[i] = i % 2 ? g : 1;
            EXPECT_TRUE(quorvik::codes_in_range(n, g, codes.data())) << "n " << n << " g " << g;
            for (int at = 0; at < n; ++at)
                for (int bad : {0, -1, g + 1, INT_MIN, INT_MAX}) {
                    std::vector<int> c = codes;
                    c[at] = bad;
                    EXPECT_FALSE(quorvik::codes_in_range(n, g, c.data()))
                        << "n " << n << " g " << g << " code " << bad << " at " << at;
                }
        }
}

}  // namespace

namespace {

// The entropy index read from its table of split terms is the index formed
// term by term, bit for bit: untied, tied and NaN columns, one to 3000 rows,
// uneven groups, an empty group and sizes that disagree with the codes (a
// side then holds more of a group than its size says). The table is refused
// past its limit.
TEST_F(IndexLayerTest, EntropyFromItsTableOfTermsIsTheIndex) {
    std::mt19937_64 rng(31);
    std::normal_distribution<double> z;
    const struct {
        int n, g;
        bool disagree;
    } cases[] = {{1, 2, false},  {2, 2, false},    {7, 3, false},   {150, 4, false},
                 {150, 4, true}, {1200, 5, false}, {3000, 3, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE("n " + std::to_string(k.n) + " g " + std::to_string(k.g) +
                     (k.disagree ? ", sizes disagree" : ""));
        const int q = 3;
        std::vector<int> codes(k.n), sizes(k.g, 0);
        for (int i = 0; i < k.n; ++i) {
            // group g - 1 empty unless there are only two; group 0 the largest
            const int top = k.g > 2 ? k.g - 1 : k.g;
            codes[i] = 1 + (i % 3 == 0 ? 0 : static_cast<int>(rng() % top));
            ++sizes[codes[i] - 1];
        }
        if (k.disagree) {
            sizes[0] -= 2;
            sizes[1] += 1;
        }
        std::vector<double> x(static_cast<std::size_t>(k.n) * q);
        for (int c = 0; c < q; ++c)
            for (int i = 0; i < k.n; ++i) {
                double v = z(rng) + 0.4 * codes[i];
                if (c == 1) v = std::round(v);
                if (c == 2 && i == k.n / 2) v = kNaN;
                x[i + static_cast<std::size_t>(c) * k.n] = v;
            }
        const long size =
            quorvik::entropy_terms_size(k.n, k.g, codes.data(), sizes.data(), 1L << 23);
        if (k.n < 2) {
            EXPECT_EQ(size, 0);  // no split, no term
            continue;
        }
        ASSERT_GT(size, 0);
        EXPECT_EQ(quorvik::entropy_terms_size(k.n, k.g, codes.data(), sizes.data(), size - 1), 0);
        std::vector<double> terms(size, kNaN);
        quorvik::fill_entropy_terms(k.n, k.g, codes.data(), sizes.data(), terms.data());
        std::vector<double> scratch(quorvik::split_scratch(k.n, q, k.g));
        for (int columns = 1; columns <= q; ++columns) {
            const quorvik::Rating formed =
                quorvik::entropy_index(k.n, columns, k.g, x.data(), codes.data(), sizes.data(),
                                       scratch.data());
            const quorvik::Rating read =
                quorvik::entropy_index(k.n, columns, k.g, x.data(), codes.data(), sizes.data(),
                                       scratch.data(), terms.data());
            EXPECT_TRUE(same_bits(read.value, formed.value))
                << columns << " columns: " << read.value << " vs " << formed.value;
        }
    }
}

}  // namespace
