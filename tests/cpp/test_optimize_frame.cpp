// What the three searches share: the random start and the candidate step
// drawn row by row, the rating by method code with the caller's grouping,
// and a method code that selects no index.
#include <cmath>
#include <string>
#include <vector>

#include "search_fixture.h"
#include "support.h"

namespace {

using reference::DataSet;
using reference::SearchSettings;

class FrameTest : public host::HostTest {};

const quorvik_search_kind kAll[] = {QUORVIK_COOLING, QUORVIK_ANNEALING, QUORVIK_HALVING};

// Settings under which a search returns its start: no pass for the cooling
// search and the annealing, method 0 (nothing ever beats the start) for the
// halving search.
SearchSettings returning_start() {
    SearchSettings k;
    k.method = 0;
    k.temperature = 0.0005;
    k.energy = 1e8;
    return k;
}

// The start of one case on the twenty-ten data: a fresh host, own-generator
// state 12345, the method and q = 2.
SearchSettings fresh_case(int method) {
    host::reset();
    randomval = 12345;
    SearchSettings k;
    k.method = method;
    k.q = 2;
    return k;
}

// Start: p*q deviates, element i + j*p taking deviate i*q + j.
TEST_F(FrameTest, StartTakesOneDeviatePerElementRowByRow) {
    const std::vector<double> start = {0.3, -1.2, 0.8, 0.5, -0.7, 1.9};
    for (quorvik_search_kind w : kAll) {
        SCOPED_TRACE(reference::search_entry(w));
        host::reset();
        host::script_normals(start);
        DataSet d = search::labelled_twenty_ten();
        SearchSettings k = returning_start();
        k.q = 2;
        const search::Outcome out = search::run(w, d, k);
        EXPECT_EQ(out.projection, search::orthonormal_rows(start, 3, 2));
        EXPECT_EQ(out.index, 0.0);
        // Only the halving search goes on drawing: 8 levels of 2p + 1
        // passes of four candidates.
        EXPECT_EQ(out.normals, w == QUORVIK_HALVING ? 6 * (1 + 4 * 8 * 7) : 6);
    }
}

// Candidate: current + T * deviates, again row by row. One annealing pass
// with method 0 always takes its candidate (the uniform deviate is below 1).
TEST_F(FrameTest, CandidateAddsScaledDeviatesRowByRow) {
    const std::vector<double> start = {0.3, -1.2, 0.8, 0.5, -0.7, 1.9};
    const std::vector<double> z = {1.1, 0.4, -0.9, 2.0, 0.6, -1.5};
    host::script_normals(start);
    host::script_normals(z);
    randomval = 12345;
    DataSet d = search::labelled_twenty_ten();
    SearchSettings k;
    k.method = 0;
    k.q = 2;
    k.decay = 0.5;
    k.temperature = 0.001953125;  // 2^-9: T is 2^-10 in the one pass
    const search::Outcome out = search::run(QUORVIK_ANNEALING, d, k);
    const std::vector<double> current = search::orthonormal_rows(start, 3, 2);
    EXPECT_EQ(out.projection, search::step(current, 0.0009765625, search::by_rows(z, 3, 2), 3, 2));
    EXPECT_EQ(out.normals, 12);
    EXPECT_EQ(randomval, 21201962);  // one step of the own generator
}

// Method 0, 7 or -1: no index at any rating, every value stays 0, so the
// cooling and the halving search keep their start; the annealing takes
// every candidate and ends on one of them.
TEST_F(FrameTest, MethodOutsideOneToSixRatesNothing) {
    for (int method : {0, 7, -1})
        for (quorvik_search_kind w : kAll) {
            SCOPED_TRACE(std::string(reference::search_entry(w)) + " method " +
                         std::to_string(method));
            SearchSettings k = fresh_case(method);
            DataSet d = search::labelled_twenty_ten();
            std::string out_text;
            search::Outcome out{};
            out_text = host::console_output([&] { out = search::run(w, d, k); });
            EXPECT_EQ(out.index, 0.0);
            EXPECT_EQ(out_text, "");
            if (w == QUORVIK_ANNEALING) {
                EXPECT_NE(out.projection, search::fallback_start(3, 2));
                EXPECT_LT(search::orthonormality_error(out.projection, 3, 2),
                          support::orthonormality_tolerance(3));
            } else {
                EXPECT_EQ(out.projection, search::fallback_start(3, 2));
            }
        }
}

// Every method code rates through the index it names, with the caller's
// labels and tables (or the codes they stand for): the result is exactly a
// direct rating of the returned projection. The table (20, 10) is searched,
// so a search that copied the labels, or handed the split indices labels
// instead of codes, would rate other groups. r and lambda are passed only to
// the method that reads them; optimize3 gets no decay or temperature.
TEST_F(FrameTest, EveryMethodRatesTheCallersGrouping) {
    int r = 2;
    double lambda = 0.3;
    for (quorvik_search_kind w : kAll)
        for (int method = 1; method <= 6; ++method) {
            SCOPED_TRACE(std::string(reference::search_entry(w)) + " method " +
                         std::to_string(method));
            SearchSettings k = fresh_case(method);
            k.energy = 1000.0;
            DataSet d = search::labelled_twenty_ten();
            if (method == QUORVIK_LR) k.r = r;
            if (method == QUORVIK_PDA) k.lambda = lambda;
            const search::Outcome out = search::run(w, d, k);
            const double direct = reference::rate(method, d, out.projection, 2, r, lambda);
            EXPECT_TRUE(search::same(out.index, direct)) << out.index << " vs " << direct;
            EXPECT_FALSE(std::isnan(out.index));
            EXPECT_LT(search::orthonormality_error(out.projection, 3, 2),
                      support::orthonormality_tolerance(3));
            if (w != QUORVIK_ANNEALING) {
                // These two never leave a better projection.
                const double start =
                    reference::rate(method, d, search::fallback_start(3, 2), 2, r, lambda);
                EXPECT_GE(out.index, start);
            }
        }
}

// Data with no spread: every rating of the LDA index reports a vanished
// denominator and gives 0, once per rating, and the search carries on with
// the 0 like any other value: 1 start + 66 passes for the cooling search and
// the annealing, 1 + 4 * 8 * (2p + 1) for the halving search.
TEST_F(FrameTest, ZeroVarianceIsReportedAtEveryRating) {
    const std::string line = "ZERO VARIANCE\n";
    for (quorvik_search_kind w : kAll) {
        SCOPED_TRACE(reference::search_entry(w));
        host::reset();
        randomval = 12345;
        DataSet d{4,      3,      2,           std::vector<double>(12, 0.0), {1, 1, 2, 2},
                  {1, 2}, {2, 2}, {1, 1, 2, 2}};
        SearchSettings k;  // method 1, q 1, temperature 1, decay 0.9, energy 1
        search::Outcome out{};
        const std::string text = host::console_output([&] { out = search::run(w, d, k); });
        std::string expected;
        const int ratings = w == QUORVIK_HALVING ? 1 + 4 * 8 * 7 : 1 + 66;
        for (int i = 0; i < ratings; ++i) expected += line;
        EXPECT_EQ(text, expected);
        EXPECT_EQ(out.index, 0.0);
        EXPECT_EQ(out.normals, 3L * ratings);
    }
}

}  // namespace
