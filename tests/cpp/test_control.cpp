// The R layer's control of quorvik_search and quorvik_rate: a controlled call
// that runs to its end is the optimizers' own search (for the split indices
// on data without ties, as here, since it rates only the cuts between
// distinct values) and prints nothing; one
// that the host interrupts, stops or unwinds ends early with every block
// returned and the generator state saved before the host hears of it; the
// exported functions never ask the host anything.
#include <cmath>
#include <vector>

#include "quorvik.h"
#include "support.h"
#include "test_host.h"
#include "control/control.h"
#include "optimize/search.h"
#include "indices/gini_scan.h"

namespace {

// The polish on one thread, as the R layer calls it for small data.
int one_thread = 1;

using quorvik::Outcome;
using reference::DataSet;
using reference::SearchSettings;
using support::same_bits;

// A scripted host: after `interrupt_at` polls it answers `polled` (an
// interrupt unless a case says otherwise), and
// after `report_at` reports it answers `answer`; resume records what the
// allocator and the generator bracket looked like when it was called.
struct Script {
    long polls = 0, reports = 0, resumes = 0;
    long interrupt_at = -1, report_at = -1;
    Outcome polled = Outcome::Interrupted, answer = Outcome::Done;
    long outstanding_at_resume = -1, put_rng_at_resume = -1;
    std::vector<double> fractions;
};
Script script;

Outcome scripted_poll() {
    return ++script.polls == script.interrupt_at ? script.polled : Outcome::Done;
}

Outcome scripted_report(double fraction) {
    script.fractions.push_back(fraction);
    return ++script.reports == script.report_at ? script.answer : Outcome::Done;
}

void scripted_resume() {
    ++script.resumes;
    script.outstanding_at_resume = host::counters().outstanding;
    script.put_rng_at_resume = host::counters().put_rng;
}

class ControlTest : public host::HostTest {
protected:
    void SetUp() override {
        host::HostTest::SetUp();
        script = Script{};
        quorvik::set_host_hooks({scripted_poll, scripted_report, scripted_resume});
        // Every tick reads the clock, polls and reports.
        quorvik::set_pacing({0, 0, 0});
    }
    void TearDown() override {
        quorvik::set_host_hooks({nullptr, nullptr, nullptr});
        quorvik::set_pacing(quorvik::kDefaultPacing);
        EXPECT_EQ(quorvik::Control::active(), nullptr);
        host::HostTest::TearDown();
    }
};

// Three classes along the first of three variables, n rows; the labels are
// the codes, the id table 1, 2, 3.
DataSet three_classes(int n) {
    DataSet d{n,  3,         3,        std::vector<double>(static_cast<std::size_t>(n) * 3),
              {}, {1, 2, 3}, {0, 0, 0}};
    for (int i = 0; i < n; ++i) {
        const int c = i % 3;
        d.codes.push_back(c + 1);
        ++d.sizes[c];
        for (int j = 0; j < d.p; ++j)
            d.x[i + static_cast<std::size_t>(j) * n] =
                std::sin(0.37 * i + 1.3 * j) + (j == 0 ? 2.0 * c : 0.0);
    }
    d.labels = d.codes;
    return d;
}

// The settings of the searches below: q 2, energy 0.01, lambda 0.1.
SearchSettings settings() {
    SearchSettings c;
    c.q = 2;
    c.energy = 0.01;
    c.lambda = 0.1;
    return c;
}

struct Result {
    double index = -1.0;
    std::vector<double> projection;
    int status = -1;
    double counts[2] = {-1.0, -1.0};
    long normals = 0, put_rng = 0;
    std::string out;
};

Result search(DataSet &d, SearchSettings c, int controlled) {
    int has_start = 0;
    Result res;
    res.projection.assign(static_cast<std::size_t>(d.p) * c.q, support::kNaN);
    std::vector<double> start(res.projection.size(), 0.0);
    const host::Counters before = host::counters();
    res.out = host::console_output([&] {
        quorvik_search(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &c.method,
                       &c.search, &c.decay, &c.temperature, &c.energy, &c.q, &c.r, &c.lambda,
                       start.data(), &has_start, &res.index, res.projection.data(), &res.status,
                       res.counts, &controlled, &c.threads);
    });
    res.normals = host::counters().normals - before.normals;
    res.put_rng = host::counters().put_rng - before.put_rng;
    return res;
}

// The exported optimizer of the same search, on labels that are the codes.
Result exported(DataSet &d, SearchSettings c) {
    Result res;
    res.projection.assign(static_cast<std::size_t>(d.p) * c.q, support::kNaN);
    const long normals = host::counters().normals;
    res.out = host::console_output([&] {
        int *ids = d.ids.data();
        switch (c.search) {
            case 1:
                optimize1(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), ids, d.sizes.data(),
                          &c.method, &c.decay, &c.temperature, &c.q, &res.index,
                          res.projection.data(), &c.r, &c.lambda);
                break;
            case 2:
                optimize2(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), ids, d.sizes.data(),
                          &c.method, &c.decay, &c.temperature, &c.q, &res.index,
                          res.projection.data(), &c.energy, &c.r, &c.lambda);
                break;
            default:
                optimize3(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), ids, d.sizes.data(),
                          &c.method, &c.decay, &c.temperature, &c.q, &res.index,
                          res.projection.data(), &c.r, &c.lambda);
        }
    });
    res.normals = host::counters().normals - normals;
    return res;
}

TEST_F(ControlTest, AControlledSearchRunToItsEndIsTheOptimizersOwn) {
    DataSet d = three_classes(60);
    for (int which = 1; which <= 3; ++which)
        for (int method : {QUORVIK_LDA, QUORVIK_LR, QUORVIK_GINI, QUORVIK_PDA}) {
            SCOPED_TRACE(testing::Message() << "search " << which << " method " << method);
            SearchSettings c = settings();
            c.search = which;
            c.method = method;
            host::reset(7);
            randomval = 11;
            const Result mine = search(d, c, 1);
            const int after_mine = randomval;
            host::reset(7);
            randomval = 11;
            const Result theirs = exported(d, c);
            EXPECT_TRUE(same_bits(mine.index, theirs.index));
            EXPECT_TRUE(same_bits(mine.projection, theirs.projection));
            EXPECT_EQ(mine.normals, theirs.normals);
            EXPECT_EQ(after_mine, randomval);
            EXPECT_EQ(mine.status, 0);
            EXPECT_EQ(mine.counts[0], 0.0);
            // One rating for the start and one per candidate of p * q deviates.
            EXPECT_EQ(mine.counts[1], static_cast<double>(mine.normals / (d.p * c.q)));
            // Asked at every tick, the host was polled and given the progress.
            EXPECT_GT(script.polls, 0);
            EXPECT_FALSE(script.fractions.empty());
            for (std::size_t k = 1; k < script.fractions.size(); ++k)
                EXPECT_GE(script.fractions[k], script.fractions[k - 1]);
            script = Script{};
        }
}

TEST_F(ControlTest, TheExportedFunctionsNeverAskTheHost) {
    DataSet d = three_classes(60);
    for (int which = 1; which <= 3; ++which) {
        SearchSettings c = settings();
        c.search = which;
        exported(d, c);
    }
    double value = 0.0;
    discriminant1(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.ids.data(), d.sizes.data(),
                  &value);
    EXPECT_EQ(script.polls, 0);
    EXPECT_EQ(script.reports, 0);
}

TEST_F(ControlTest, VanishedDenominatorsAreCountedUnderControlAndPrintedOtherwise) {
    // Every class constant: the Lr index's within part is 0 on every
    // projection.
    DataSet d = three_classes(30);
    for (int i = 0; i < d.n; ++i)
        for (int j = 0; j < d.p; ++j)
            d.x[i + static_cast<std::size_t>(j) * d.n] = d.codes[i] * (j + 1.0);
    SearchSettings c = settings();
    c.method = QUORVIK_LR;
    host::reset(3);
    const Result mine = search(d, c, 1);
    EXPECT_EQ(mine.out, "");
    EXPECT_GT(mine.counts[1], 1.0);
    EXPECT_EQ(mine.counts[0], mine.counts[1]);
    host::reset(3);
    const Result plain = search(d, c, 0);
    std::string lines;
    for (long k = 0; k < static_cast<long>(mine.counts[1]); ++k) lines += "ZERO VARIANCE\n";
    EXPECT_EQ(plain.out, lines);
    EXPECT_TRUE(same_bits(mine.projection, plain.projection));

    // One rating: quorvik_rate counts it; discriminant3 prints it.
    double value = -1.0, counts[2] = {-1.0, -1.0};
    int status = -1, method = QUORVIK_LR, r = 1;
    double lambda = 0.0;
    const std::string out = host::console_output([&] {
        quorvik_rate(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &method, &r,
                     &lambda, &value, &status, counts);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(counts[0], 1.0);
    EXPECT_EQ(counts[1], 1.0);
    const std::string shell = host::console_output([&] {
        discriminant3(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.ids.data(), d.sizes.data(),
                      &value, &r);
    });
    EXPECT_EQ(shell, "ZERO VARIANCE\n");
}

// Each way a search can end early, for each search: the status says which,
// fewer deviates than a full search were drawn, the generator state was saved
// once, and the teardown sees every block returned.
TEST_F(ControlTest, ASearchEndedEarlyReturnsEverythingAndSavesTheGeneratorState) {
    DataSet d = three_classes(60);
    const struct {
        const char *name;
        long interrupt_at, report_at;
        Outcome polled, answer;
        int status;
    } ends[] = {
        {"interrupt", 5, -1, Outcome::Interrupted, Outcome::Done, 1},
        {"an error of the host at a poll", 5, -1, Outcome::Stopped, Outcome::Done, 2},
        {"stopped by the report", -1, 5, Outcome::Interrupted, Outcome::Stopped, 2},
        {"interrupted during the report", -1, 5, Outcome::Interrupted, Outcome::Interrupted, 1},
        {"unwound during the report", -1, 5, Outcome::Interrupted, Outcome::Unwound, 3},
    };
    for (const auto &end : ends)
        for (int which = 1; which <= 3; ++which) {
            SCOPED_TRACE(testing::Message() << end.name << ", search " << which);
            SearchSettings c = settings();
            c.search = which;
            host::reset(5);
            const Result full = search(d, c, 1);
            script = Script{};
            script.interrupt_at = end.interrupt_at;
            script.polled = end.polled;
            script.report_at = end.report_at;
            script.answer = end.answer;
            host::reset(5);
            const Result cut = search(d, c, 1);
            EXPECT_EQ(cut.status, end.status);
            EXPECT_LT(cut.normals, full.normals);
            EXPECT_EQ(cut.put_rng, 1);
            EXPECT_EQ(host::counters().outstanding, 0);
            EXPECT_EQ(cut.counts[1], static_cast<double>(cut.normals / (d.p * c.q)));
            if (end.answer == Outcome::Unwound) {
                // Resumed once, after the last block went back and the state
                // was saved.
                EXPECT_EQ(script.resumes, 1);
                EXPECT_EQ(script.outstanding_at_resume, 0);
                EXPECT_EQ(script.put_rng_at_resume, 1);
            } else {
                EXPECT_EQ(script.resumes, 0);
            }
        }
}

// The polish ends early when the host interrupts or stops it, with the
// best projection met so far, a value no lower than its start's and every
// block returned: the Lr polish with its gradient in closed form and the LDA
// polish with its forward differences.
TEST_F(ControlTest, APolishEndsEarlyWithTheBestSoFar) {
    DataSet d = three_classes(60);
    for (int method : {QUORVIK_LR, QUORVIK_LDA}) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        const auto polish = [&d, method](std::vector<double> &a, double &value, int &status) {
            int n = d.n, p = d.p, g = d.g, m = method, q = 2, r = 1, budget = 3000, ratings = 0;
            double lambda = 0.0, counts[2];
            value = std::nan("");
            quorvik_polish(&n, &p, &g, d.x.data(), d.codes.data(), d.sizes.data(), &m, &q, &r,
                           &lambda, &budget, a.data(), &value, &ratings, &status, counts,
                           &one_thread);
            return ratings;
        };
        const std::vector<double> start{0.6, 0.8, 0.0, 0.0, 0.0, 1.0};
        std::vector<double> a = start;
        double full_value;
        int status;
        script = Script{};
        const int full = polish(a, full_value, status);
        EXPECT_EQ(status, 0);
        for (const auto &end : {std::make_pair(4L, -1L), std::make_pair(-1L, 4L)}) {
            script = Script{};
            script.interrupt_at = end.first;
            script.report_at = end.second;
            script.answer = Outcome::Stopped;
            a = start;
            double value;
            const int ratings = polish(a, value, status);
            EXPECT_EQ(status, end.first > 0 ? 1 : 2);
            EXPECT_LT(ratings, full);
            EXPECT_LE(value, full_value);
            EXPECT_EQ(host::counters().outstanding, 0);
        }
    }
}

// A rating of many rows is interrupted in its own loops, for every index, and
// the same rating afterwards is the shell's value.
TEST_F(ControlTest, ALongRatingEndsEarlyAndTheNextOneIsWhole) {
    DataSet d = three_classes(5 * quorvik::kRowsPerCheck);
    for (int method = QUORVIK_LDA; method <= QUORVIK_PDA; ++method) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        int r = 2, status = -1;
        double lambda = 0.2, value = -1.0, counts[2];
        script = Script{};
        script.interrupt_at = 2;
        quorvik_rate(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &method, &r,
                     &lambda, &value, &status, counts);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(script.polls, 2);  // the loops stopped asking once told

        script = Script{};
        quorvik_rate(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &method, &r,
                     &lambda, &value, &status, counts);
        EXPECT_EQ(status, 0);
        double shell = -1.0;
        switch (method) {
            case QUORVIK_LDA:
                discriminant1(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.ids.data(),
                              d.sizes.data(), &shell);
                break;
            case QUORVIK_LDA_SCALED:
                discriminant2(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.ids.data(),
                              d.sizes.data(), &shell);
                break;
            case QUORVIK_LR:
                discriminant3(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.ids.data(),
                              d.sizes.data(), &shell, &r);
                break;
            case QUORVIK_GINI:
                cartgini(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &shell);
                break;
            case QUORVIK_ENTROPY:
                cartentropy(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &shell);
                break;
            default:
                pda(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.ids.data(), d.sizes.data(),
                    &shell, &lambda);
        }
        EXPECT_TRUE(same_bits(value, shell));
    }
}

}  // namespace

namespace {

// A rating of wide data (p = 100: a few thousand rows at most between two
// checks of its scatter sums, a check per elimination step) ends early too,
// in the sums or in the determinants.
TEST_F(ControlTest, AWideRatingEndsEarly) {
    const int n = 400, p = 100, g = 2;
    std::vector<double> x(static_cast<std::size_t>(n) * p);
    std::vector<int> codes(n), sizes{n / 2, n / 2};
    for (int i = 0; i < n; ++i) {
        codes[i] = i % 2 + 1;
        for (int j = 0; j < p; ++j)
            x[i + static_cast<std::size_t>(j) * n] = std::sin(0.71 * i * (j + 1) + j) + codes[i];
    }
    EXPECT_LT(quorvik::rows_per_check(static_cast<long>(p) * (p + 1) / 2), n);
    for (long at : {1L, 2L, 3L}) {
        SCOPED_TRACE(testing::Message() << "interrupt at poll " << at);
        script = Script{};
        script.interrupt_at = at;
        int method = QUORVIK_LDA, r = 1, status = -1, nn = n, pp = p, gg = g;
        double lambda = 0.0, value = -1.0, counts[2];
        quorvik_rate(&nn, &pp, &gg, x.data(), codes.data(), sizes.data(), &method, &r, &lambda,
                     &value, &status, counts);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(script.polls, at);
    }
}

}  // namespace

namespace {

// A split rating checks within a column: in the radix sort's passes and
// every cuts_per_check(g) cuts of the scan, so that one long column (many
// rows, or many classes on few rows, where a cut costs a pass over the
// classes) ends early too. Before, the only check came between columns.
// quorvik_split_rate likewise, on any number of threads, with its status.
TEST_F(ControlTest, ASplitRatingEndsEarlyWithinAColumn) {
    const struct {
        const char *what;
        int n, g;
    } shapes[] = {{"many rows", 4 * quorvik::kRowsPerCheck, 3}, {"many classes", 1200, 600}};
    for (const auto &shape : shapes)
        for (int method : {QUORVIK_GINI, QUORVIK_ENTROPY})
            for (int threads : {0, 1, 3}) {
                SCOPED_TRACE(testing::Message()
                             << shape.what << ", method " << method << ", threads " << threads);
                int n = shape.n, q = threads == 0 ? 1 : 3, g = shape.g;
                std::vector<double> x(static_cast<std::size_t>(n) * q);
                std::vector<int> codes(n), sizes(g, 0);
                for (int i = 0; i < n; ++i) {
                    codes[i] = 1 + i % g;
                    ++sizes[codes[i] - 1];
                    for (int c = 0; c < q; ++c)
                        x[i + static_cast<std::size_t>(c) * n] = std::sin(0.37 * i + c);
                }
                EXPECT_LT(quorvik::cuts_per_check(g), n);
                int status = -1, r = 1;
                double value = -1.0, lambda = 0.0, counts[2];
                // The one-thread entry for threads = 0, the split rating's otherwise.
                const auto rate = [&] {
                    if (threads == 0)
                        quorvik_rate(&n, &q, &g, x.data(), codes.data(), sizes.data(), &method, &r,
                                     &lambda, &value, &status, counts);
                    else
                        quorvik_split_rate(&n, &q, &g, x.data(), codes.data(), sizes.data(),
                                           &method, &threads, &value, &status, counts);
                };
                script = Script{};
                script.interrupt_at = 1;
                rate();
                EXPECT_EQ(status, 1);
                EXPECT_TRUE(std::isnan(value));
                EXPECT_EQ(host::counters().outstanding, 0);
                // Run to its end, the same rating is the exported value (no
                // ties in these columns).
                script = Script{};
                rate();
                EXPECT_EQ(status, 0);
                EXPECT_EQ(counts[1], 1.0);
                double shell = -1.0;
                if (method == QUORVIK_GINI)
                    cartgini(&n, &q, &g, x.data(), codes.data(), sizes.data(), &shell);
                else
                    cartentropy(&n, &q, &g, x.data(), codes.data(), sizes.data(), &shell);
                EXPECT_TRUE(same_bits(value, shell));
            }
}

}  // namespace
