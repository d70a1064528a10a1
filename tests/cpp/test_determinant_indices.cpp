// Scaled LDA (discriminant2) and PDA (pda) indices, whose worked values are
// rows of tests/cases/worked_values.csv: the zero-variance report, PDA's two
// ends in lambda, and both indices against the scatter matrices of the
// shared reference (reference/scatter.h), built one element at a time.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scatter.h"
#include "support.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

using support::kNaN;
using support::kZeroVariance;
using support::same_bits;

using reference::DataSet;
using Outcome = support::IndexOutcome;

Outcome run_lda(DataSet d) { return support::run_index(QUORVIK_LDA, std::move(d)); }
Outcome run_scaled(DataSet d) { return support::run_index(QUORVIK_LDA_SCALED, std::move(d)); }
Outcome run_pda(DataSet d, double lambda) {
    return support::run_index(QUORVIK_PDA, std::move(d), 2, lambda);
}

// Random data with labels 10, 20, ... looked up in the id table, sizes
// counted, every group non-empty; an offset of 96 makes every rounding of the
// sums show. Group c (from 1) moves by shift * c * (j + 1) in column j: with
// little separation the index is 1 minus a ratio near 1 and keeps the last
// bits of both determinants.
DataSet random_data(std::mt19937_64 &rng, int n, int p, int g, double shift = 0.5) {
    DataSet d{n,
              p,
              g,
              std::vector<double>(static_cast<std::size_t>(n) * p),
              std::vector<int>(n),
              std::vector<int>(g),
              std::vector<int>(g, 0)};
    for (int c = 0; c < g; ++c) d.ids[c] = 10 * (c + 1);
    for (int i = 0; i < n; ++i) {
        const int c = i < g ? i : static_cast<int>(rng() % static_cast<unsigned>(g));
        d.labels[i] = d.ids[c];
        ++d.sizes[c];
    }
    for (double &v : d.x) v = 96.0 + static_cast<double>(rng() >> 11) * 0x1p-50;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j)
            d.x[i + static_cast<std::size_t>(j) * n] += shift * (d.labels[i] / 10) * (j + 1);
    return d;
}

// The degenerate inputs of the LDA index: a constant column alone, first and
// second, and one observation per group in one and in two columns.
std::vector<DataSet> degenerate_data() {
    return {
        {4, 1, 2, {3, 3, 3, 3}, {1, 1, 2, 2}, {1, 2}, {2, 2}},
        {4, 2, 2, {3, 3, 3, 3, 1, 2, 4, 5}, {1, 1, 2, 2}, {1, 2}, {2, 2}},
        {4, 2, 2, {1, 2, 4, 5, 3, 3, 3, 3}, {1, 1, 2, 2}, {1, 2}, {2, 2}},
        {3, 1, 3, {0, 1, 3}, {1, 2, 3}, {1, 2, 3}, {1, 1, 1}},
        {3, 2, 3, {0, 1, 0, 0, 0, 1}, {1, 2, 3}, {1, 2, 3}, {1, 1, 1}},
    };
}

// The definitions written out, from the shared reference.
double reference_scaled(const DataSet &d) {
    return reference::determinant_index(reference::Scatter::ScaledLda, d);
}

double reference_pda(const DataSet &d, double lambda) {
    return reference::determinant_index(reference::Scatter::Pda, d, lambda);
}

// --- Scaled LDA --------------------------------------------------------------

using ScaledLdaTest = host::HostTest;

TEST_F(ScaledLdaTest, DegenerateInputsReportOrPropagate) {
    const std::vector<DataSet> data = degenerate_data();
    struct Expect {
        double value;
        std::string out;
    } expected[] = {
        {0.0, kZeroVariance},  // constant column: det = 0
        {kNaN, ""},            // constant first column: 0/0 in the elimination
        {0.0, kZeroVariance},  // constant second column: det = 0
        {1.0, ""},             // W2 = 0 in one column: det(W2) = 0
        {kNaN, ""},            // W2 = 0 in two columns: row scales 0
    };
    for (std::size_t k = 0; k < data.size(); ++k) {
        SCOPED_TRACE(k);
        const Outcome o = run_scaled(data[k]);
        if (std::isnan(expected[k].value))
            EXPECT_TRUE(std::isnan(o.value)) << o.value;
        else
            EXPECT_EQ(o.value, expected[k].value);
        EXPECT_EQ(o.out, expected[k].out);
    }
}

// --- PDA ---------------------------------------------------------------------

using PdaTest = host::HostTest;

TEST_F(PdaTest, LambdaZeroIsTheLdaIndexBitForBit) {
    std::mt19937_64 rng(7);
    std::vector<DataSet> data = degenerate_data();
    const int shapes[][3] = {{6, 1, 2}, {10, 2, 3}, {15, 3, 2}, {25, 4, 4}, {9, 2, 4}};
    for (const auto &s : shapes) data.push_back(random_data(rng, s[0], s[1], s[2]));
    for (std::size_t k = 0; k < data.size(); ++k) {
        SCOPED_TRACE(k);
        const Outcome lda = run_lda(data[k]);
        const Outcome pen = run_pda(data[k], 0.0);
        EXPECT_TRUE(same_bits(pen.value, lda.value)) << pen.value << " vs " << lda.value;
        EXPECT_EQ(pen.out, lda.out);
    }
}

TEST_F(PdaTest, LambdaOneGivesZero) {
    // Every scatter term is multiplied by 0: both matrices are n I.
    std::mt19937_64 rng(11);
    const int shapes[][3] = {{5, 1, 2}, {12, 3, 3}, {20, 4, 2}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(s[1]);
        const Outcome o = run_pda(random_data(rng, s[0], s[1], s[2]), 1.0);
        EXPECT_EQ(o.value, 0.0);
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(PdaTest, DenominatorOfExactly1e8IsUsed) {
    // One observation: W = B = 0, so both matrices are n lambda = lambda.
    const DataSet one{1, 1, 1, {5}, {1}, {1}, {1}};
    const Outcome at = run_pda(one, 1e-8);
    EXPECT_EQ(at.out, "");
    EXPECT_EQ(at.value, 0.0);  // 1 - det / det
    const Outcome below = run_pda(one, std::nextafter(1e-8, 0.0));
    EXPECT_EQ(below.out, kZeroVariance);
    EXPECT_EQ(below.value, 0.0);
}

// --- Both indices ----------------------------------------------------------

using DeterminantIndicesTest = host::HostTest;

TEST_F(DeterminantIndicesTest, EqualGroupMeansGiveZeroWithoutMessage) {
    // Both groups have means (2, 6), exactly, and W = [10 6; 6 10].
    const DataSet same{4, 2, 2, {1, 3, 0, 4, 7, 5, 4, 8}, {1, 1, 2, 2}, {1, 2}, {2, 2}};
    const Outcome scaled = run_scaled(same);
    EXPECT_EQ(scaled.value, 0.0);
    EXPECT_EQ(scaled.out, "");
    for (double lambda : {0.0, 0.25, 0.5, 0.9}) {
        SCOPED_TRACE(lambda);
        const Outcome o = run_pda(same, lambda);
        EXPECT_EQ(o.value, 0.0);
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(DeterminantIndicesTest, MatchDefinitionsExactly) {
    // Many small problems: a wrong order of the factors or a transposed
    // between-group matrix changes the last bit of the index only now and then.
    std::mt19937_64 rng(2024);
    const double shifts[] = {0.0, 0.05, 0.5, 3.0};
    for (int rep = 0; rep < 400; ++rep) {
        const int p = 1 + static_cast<int>(rng() % 6);
        const int g = 2 + static_cast<int>(rng() % 3);
        const int n = p + g + 2 + static_cast<int>(rng() % 30);
        const DataSet d = random_data(rng, n, p, g, shifts[rep % 4]);
        SCOPED_TRACE(testing::Message()
                     << "rep " << rep << ": n=" << n << " p=" << p << " g=" << g);
        DataSet arg = d;
        double value = -1.0;
        int r = 2;
        double lam = 0.0;
        reference::call_index(QUORVIK_LDA_SCALED, arg, r, lam, &value);
        EXPECT_TRUE(same_bits(value, reference_scaled(d))) << value;
        for (double lambda : {0.1, 0.5, 0.93, -0.25}) {
            lam = lambda;
            reference::call_index(QUORVIK_PDA, arg, r, lam, &value);
            EXPECT_TRUE(same_bits(value, reference_pda(d, lambda))) << "lambda " << lambda;
            EXPECT_TRUE(same_bits(lam, lambda));
        }
        EXPECT_EQ(arg.x, d.x);  // the caller's arrays are only read
        EXPECT_EQ(arg.labels, d.labels);
        EXPECT_EQ(arg.ids, d.ids);
        EXPECT_EQ(arg.sizes, d.sizes);
    }
}

}  // namespace
