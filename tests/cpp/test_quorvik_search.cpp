// quorvik_search, the internal search entry of the R layer: with has_start 0
// it is optimize1, optimize2 or optimize3 bit for bit, the host's deviates
// and the own generator's state included; with has_start 1 it draws no start
// deviate and continues from the projection it is given, exactly as the
// optimizer does after drawing that projection; anything outside its
// contract gives NaN with nothing drawn.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "calls.h"
#include "plain_searches.h"
#include "search_fixture.h"
#include "support.h"
#include "host.h"
#include "optimize/search.h"

namespace {

using reference::DataSet;
using reference::SearchSettings;
using support::same_bits;

// The settings of the calls below unless a test says otherwise: q 2,
// energy 1000, lambda 0.3.
SearchSettings settings() {
    SearchSettings c;
    c.q = 2;
    c.energy = 1000.0;
    c.lambda = 0.3;
    return c;
}

struct Result {
    double index = 0.0;
    std::vector<double> projection;
    long normals = 0, get_rng = 0, put_rng = 0;
    int randomval = 0, nset = 0;
    double nrand = 0.0;
    double next_normal = 0.0;  // where the host's stream stands after the call
    std::string out;
};

Result unwritten(std::size_t elements) {
    Result res;
    res.projection.assign(elements, support::kNaN);
    return res;
}

Result finish(Result res, const host::Counters &before) {
    const host::Counters &after = host::counters();
    res.normals = after.normals - before.normals;
    res.get_rng = after.get_rng - before.get_rng;
    res.put_rng = after.put_rng - before.put_rng;
    res.randomval = randomval;
    res.nset = nset;
    res.nrand = nrand;
    GetRNGstate();
    res.next_normal = norm_rand();
    PutRNGstate();
    return res;
}

// The exported optimizer with the caller's labels and group-id table; with
// `plain` the plain loop of the same search (reference/plain_searches.h).
Result run_optimizer(DataSet d, SearchSettings c, bool plain = false) {
    const host::Counters before = host::counters();
    Result res = unwritten(static_cast<std::size_t>(d.p) * c.q);
    res.out = host::console_output([&] {
        if (plain)
            reference::plain_search(d, c, &res.index, res.projection.data());
        else
            reference::call_search(d, c, &res.index, res.projection.data());
    });
    return finish(res, before);
}

// quorvik_search on the group codes of the same data.
Result run_entry(DataSet d, SearchSettings c, int has_start, std::vector<double> start = {}) {
    const host::Counters before = host::counters();
    Result res = unwritten(static_cast<std::size_t>(d.p) * c.q);
    if (start.empty()) start.assign(static_cast<std::size_t>(d.p) * c.q, support::kNaN);
    int status = -1, controlled = 0, threads = c.threads;
    double counts[2] = {-1.0, -1.0};
    res.out = host::console_output([&] {
        quorvik_search(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &c.method,
                       &c.search, &c.decay, &c.temperature, &c.energy, &c.q, &c.r, &c.lambda,
                       start.data(), &has_start, &res.index, res.projection.data(), &status, counts,
                       &controlled, &threads);
    });
    // Uncontrolled: the status and counts are not written.
    EXPECT_EQ(status, -1);
    EXPECT_EQ(counts[0], -1.0);
    return finish(res, before);
}

void expect_same(const Result &a, const Result &b) {
    EXPECT_TRUE(same_bits(a.index, b.index)) << a.index << " vs " << b.index;
    EXPECT_TRUE(same_bits(a.projection, b.projection));
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.get_rng, b.get_rng);
    EXPECT_EQ(a.put_rng, b.put_rng);
    EXPECT_EQ(a.randomval, b.randomval);
    EXPECT_EQ(a.nset, b.nset);
    EXPECT_TRUE(same_bits(a.nrand, b.nrand));
    EXPECT_TRUE(same_bits(a.next_normal, b.next_normal));
    EXPECT_EQ(a.out, b.out);
}

// Data whose labels are codes already (table 1..g) and data whose table
// (20, 10) is searched: the codes are the same, so is every search.
std::vector<DataSet> data_sets() {
    DataSet looked_up = search::labelled_twenty_ten();
    DataSet coded = looked_up;
    coded.labels = coded.codes;
    coded.ids = {1, 2};
    DataSet flat{4, 3, 2, std::vector<double>(12, 0.0), {1, 1, 2, 2}, {1, 2}, {2, 2}, {1, 1, 2, 2}};
    return {looked_up, coded, flat};  // flat: every rating reports zero variance
}

class QuorvikSearchTest : public host::HostTest {};

TEST_F(QuorvikSearchTest, WithoutStartIsTheOptimizerBitForBit) {
    for (const DataSet &d : data_sets())
        for (int which = 1; which <= 3; ++which)
            for (int method = 0; method <= 7; ++method)
                for (int q : {1, 2}) {
                    SCOPED_TRACE("search " + std::to_string(which) + " method " +
                                 std::to_string(method) + " q " + std::to_string(q) + " n " +
                                 std::to_string(d.n));
                    SearchSettings c = settings();
                    c.search = which;
                    c.method = method;
                    c.q = q;
                    host::reset(7);
                    initrandom(4321.0f);
                    const Result opt = run_optimizer(d, c);
                    host::reset(7);
                    initrandom(4321.0f);
                    const Result entry = run_entry(d, c, 0);
                    expect_same(entry, opt);
                    EXPECT_EQ(entry.get_rng, 1);
                    EXPECT_EQ(entry.put_rng, 1);
                }
}

// The exported optimizers, and the internal entry on one thread and on
// three, are the plain loops one candidate at a time (reference/
// plain_searches.h) bit for bit: the result, the deviates of both
// generators and the lines written, for every search and method code (0 and
// 7 rate nothing), q 1 and 2, labels looked up in a table or given as codes,
// data whose every rating reports zero variance, and tunings under which
// the annealing takes nearly every candidate or few, or starts at the floor.
TEST_F(QuorvikSearchTest, OptimizersAndEntryAreThePlainLoops) {
    struct Tuned {
        double decay, temperature, energy;
    } tunings[] = {{0.9, 1.0, 1000.0}, {0.95, 2.0, 0.05}, {0.9, 0.001, 0.5}};
    std::vector<DataSet> sets = data_sets();
    sets.push_back(search::random_classes(200, 5, 3, 41));
    for (const DataSet &d : sets)
        for (int which = 1; which <= 3; ++which)
            for (int method = 0; method <= 7; ++method)
                for (int q : {1, 2})
                    for (const Tuned &t : tunings) {
                        if (which == 3 && t.decay != 0.9) continue;  // reads no tuning
                        if (which == 1 && t.energy != 1000.0) continue;
                        SCOPED_TRACE("search " + std::to_string(which) + " method " +
                                     std::to_string(method) + " q " + std::to_string(q) + " n " +
                                     std::to_string(d.n) + " decay " + std::to_string(t.decay) +
                                     " temperature " + std::to_string(t.temperature));
                        SearchSettings c = settings();
                        c.search = which;
                        c.method = method;
                        c.q = q;
                        c.decay = t.decay;
                        c.temperature = t.temperature;
                        c.energy = t.energy;
                        host::reset(13);
                        initrandom(2024.0f);
                        const Result plain = run_optimizer(d, c, true);
                        host::reset(13);
                        initrandom(2024.0f);
                        expect_same(run_optimizer(d, c), plain);
                        for (int threads : {1, 3}) {
                            c.threads = threads;
                            host::reset(13);
                            initrandom(2024.0f);
                            SCOPED_TRACE("threads " + std::to_string(threads));
                            expect_same(run_entry(d, c, 0), plain);
                        }
                    }
}

// The optimizer is given a scripted start S; quorvik_search is given S itself
// (not orthonormalised) and the same deviates after it: the same search
// follows, p*q deviates fewer, and nothing of the host or own generator
// differs otherwise.
TEST_F(QuorvikSearchTest, WithStartContinuesFromItAndDrawsNoStartDeviate) {
    const std::vector<double> start_deviates = {0.3, -1.2, 0.8, 0.5, -0.7, 1.9};
    for (const DataSet &d : data_sets())
        for (int which = 1; which <= 3; ++which)
            for (int method = 1; method <= 6; ++method) {
                SCOPED_TRACE("search " + std::to_string(which) + " method " +
                             std::to_string(method) + " n " + std::to_string(d.n));
                SearchSettings c = settings();
                c.search = which;
                c.method = method;
                const std::vector<double> start = search::by_rows(start_deviates, d.p, c.q);
                host::reset(11);
                host::script_normals(start_deviates);
                initrandom(99.0f);
                const Result opt = run_optimizer(d, c);
                host::reset(11);  // the same stream after the start
                initrandom(99.0f);
                const Result entry = run_entry(d, c, 1, start);
                EXPECT_EQ(entry.normals, opt.normals - static_cast<long>(d.p) * c.q);
                Result shifted = entry;
                shifted.normals = opt.normals;
                expect_same(shifted, opt);
            }
}

// A start and a search that makes no pass: the result is the start
// orthonormalised and its rating, and not one deviate is drawn.
TEST_F(QuorvikSearchTest, StartReturnedWhenNoPassRuns) {
    DataSet d = search::labelled_twenty_ten();
    SearchSettings c = settings();
    c.temperature = 0.0005;
    const std::vector<double> start = {1, 0, 0, 0, 2, 0};
    const Result entry = run_entry(d, c, 1, start);
    const std::vector<double> expected = search::orthonormal_rows({1, 0, 0, 2, 0, 0}, 3, 2);
    EXPECT_TRUE(same_bits(entry.projection, expected));
    EXPECT_TRUE(same_bits(entry.index, reference::rate(QUORVIK_LDA, d, expected, 2)));
    EXPECT_EQ(entry.normals, 0);
    EXPECT_EQ(entry.get_rng, 1);
    EXPECT_EQ(entry.put_rng, 1);
}

// Outside the contract: an unknown search or has_start, a code outside 1..g
// (the codes are never looked up), or counts the optimizers refuse.
TEST_F(QuorvikSearchTest, OutsideTheContractGivesNaNAndDrawsNothing) {
    struct Bad {
        const char *what;
        int search, has_start, q;
        std::vector<int> codes;
    };
    const DataSet base = search::labelled_twenty_ten();
    const Bad cases[] = {
        {"search 0", 0, 0, 2, base.codes},
        {"search 4", 4, 0, 2, base.codes},
        {"has_start 2", 1, 2, 2, base.codes},
        {"has_start -1", 1, -1, 2, base.codes},
        {"code 0", 1, 0, 2, {0, 2, 1, 1, 2, 1, 2, 1, 1, 2}},
        {"code above g", 2, 1, 2, {1, 2, 1, 1, 3, 1, 2, 1, 1, 2}},
        {"label of the table", 3, 0, 2, base.labels},
        {"q above p", 1, 0, 4, base.codes},
        {"q 0", 1, 0, 0, base.codes},
    };
    for (const Bad &b : cases) {
        SCOPED_TRACE(b.what);
        host::reset();
        randomval = 5;
        DataSet d = base;
        d.codes = b.codes;
        SearchSettings c = settings();
        c.search = b.search;
        c.q = b.q;
        Result res = unwritten(b.q > 0 ? static_cast<std::size_t>(d.p) * b.q : 1);
        res.projection.assign(res.projection.size(), 1.0);  // to see NaN written
        std::vector<double> start(res.projection.size(), 0.5);
        int has_start = b.has_start, status = 0, controlled = 1, threads = 1;
        double counts[2] = {0.0, 0.0};
        quorvik_search(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &c.method,
                       &c.search, &c.decay, &c.temperature, &c.energy, &c.q, &c.r, &c.lambda,
                       start.data(), &has_start, &res.index, res.projection.data(), &status, counts,
                       &controlled, &threads);
        EXPECT_TRUE(std::isnan(res.index));
        if (b.q > 0) {
            for (double v : res.projection) EXPECT_TRUE(std::isnan(v));
        }
        EXPECT_EQ(host::counters().normals, 0);
        EXPECT_EQ(host::counters().get_rng, 0);
        EXPECT_EQ(randomval, 5);
    }
}

// The ratings on 2, 3, 4 or 7 threads: the same result, the same deviates
// from both generators, the same bracket and the same lines written as on
// one, for every search and index, through tunings under which the
// annealing takes nearly every candidate or few, runs on below the
// temperature floor or starts there. Below the floor the annealing draws
// ahead and sets both generators back where the plain loop stops; on 3
// threads it also runs with a host that cannot set its generator back.
TEST_F(QuorvikSearchTest, ThreadsChangeNothing) {
    struct Tuned {
        const char *what;
        double decay, temperature, energy;
    } tunings[] = {
        {"quick cooling, large energy", 0.9, 1.0, 1000.0},
        {"slower cooling, small energy", 0.95, 2.0, 0.05},
        {"start at the floor", 0.9, 0.001, 0.5},
    };
    // Data of fewer than 1000 numbers are searched on one thread whatever is
    // asked; the others on as many as asked. In the last set every row of a
    // class is the same, so that every rating reports zero variance.
    std::vector<DataSet> sets = data_sets();
    sets.push_back(search::random_classes(250, 5, 3, 17));
    sets.push_back(search::random_classes(300, 8, 4, 18));
    DataSet flat = search::random_classes(400, 3, 2, 19);
    for (int i = 0; i < flat.n; ++i)
        for (int k = 0; k < flat.p; ++k)
            flat.x[i + static_cast<std::size_t>(k) * flat.n] = (k + 1.0) * flat.codes[i];
    sets.push_back(flat);
    long restores = 0;
    for (const DataSet &d : sets)
        for (int which = 1; which <= 3; ++which)
            for (int method : {1, 2, 3, 4, 5, 6})
                for (const Tuned &t : tunings) {
                    if (which == 3 && t.decay != 0.9) continue;  // reads no tuning
                    SearchSettings c = settings();
                    c.search = which;
                    c.method = method;
                    c.q = d.p >= 2 ? 2 : 1;
                    c.decay = t.decay;
                    c.temperature = t.temperature;
                    c.energy = t.energy;
                    host::reset(3);
                    initrandom(777.0f);
                    const Result one = run_entry(d, c, 0);
                    for (int threads : {2, 3, 4, 7, -3}) {
                        SCOPED_TRACE(std::string(t.what) + ": search " + std::to_string(which) +
                                     " method " + std::to_string(method) + " n " +
                                     std::to_string(d.n) + " threads " + std::to_string(threads));
                        c.threads = threads < 0 ? -threads : threads;
                        host::reset(3);
                        host::allow_rewinds(threads > 0);
                        initrandom(777.0f);
                        expect_same(run_entry(d, c, 0), one);
                        restores += host::counters().generator_restores;
                        if (threads < 0) {
                            EXPECT_EQ(host::counters().generator_saves, 0);
                        }
                    }
                }
    EXPECT_GT(restores, 0);
}

// Data of 100000 numbers: the annealing below its temperature floor rates
// one candidate at a time with the rows of its projection shared out, and
// for the Lr index its terms as well, which are shared out on smaller data
// too (1600 terms here, and a set whose every rating has zero variance);
// the same bits as on one thread.
TEST_F(QuorvikSearchTest, SharedOutRowsChangeNothing) {
    DataSet flat = search::random_classes(800, 3, 2, 37);
    for (int i = 0; i < flat.n; ++i)
        for (int k = 0; k < flat.p; ++k)
            flat.x[i + static_cast<std::size_t>(k) * flat.n] = (k + 1.0) * flat.codes[i];
    const struct {
        DataSet d;
        std::vector<int> methods;
    } sets[] = {{search::random_classes(20000, 5, 3, 29), {1, 3, 4}},
                {search::random_classes(800, 3, 4, 31), {3}},
                {flat, {3}}};
    for (const auto &set : sets)
        for (int method : set.methods)
            for (double temperature : {0.001, 0.5}) {
                const DataSet &d = set.d;
                SearchSettings c = settings();
                c.search = 2;
                c.method = method;
                c.r = temperature > 0.1 ? 3 : 1;
                c.q = 2;
                c.decay = 0.8;
                c.temperature = temperature;
                c.energy = 0.5;
                host::reset(5);
                initrandom(31.0f);
                const Result one = run_entry(d, c, 0);
                c.threads = 3;
                host::reset(5);
                initrandom(31.0f);
                SCOPED_TRACE("n " + std::to_string(d.n) + " method " + std::to_string(method) +
                             " temperature " + std::to_string(temperature));
                expect_same(run_entry(d, c, 0), one);
            }
}

// The split indices with their columns on threads: quorvik_rate's value,
// bit for bit, for any number of threads and columns, on tied, untied and
// NaN columns, and on untied columns cartgini's and cartentropy's; bad
// arguments give NaN.
TEST_F(QuorvikSearchTest, SplitRateOnThreadsIsTheRating) {
    std::mt19937_64 rng(23);
    std::normal_distribution<double> z;
    for (int q : {0, 1, 2, 3, 7})
        for (int n : {1, 5, 3000}) {
            int g = 3;
            std::vector<int> codes(n), sizes(g, 0);
            for (int i = 0; i < n; ++i) {
                codes[i] = 1 + static_cast<int>(rng() % g);
                ++sizes[codes[i] - 1];
            }
            std::vector<double> x(static_cast<std::size_t>(n) * q + 1);
            for (int c = 0; c < q; ++c)
                for (int i = 0; i < n; ++i) {
                    double v = z(rng);
                    if (c % 3 == 1) v = std::round(v);
                    if (c % 3 == 2 && i == n / 2) v = std::nan("");
                    x[i + static_cast<std::size_t>(c) * n] = v;
                }
            for (int method : {QUORVIK_GINI, QUORVIK_ENTROPY}) {
                double rated = -1, counts[2] = {-1, -1}, lambda = 0;
                int status = -1, r = 1;
                if (q > 0)
                    quorvik_rate(&n, &q, &g, x.data(), codes.data(), sizes.data(), &method, &r,
                                 &lambda, &rated, &status, counts);
                if (q > 0) {  // the untied first column alone: the exported value
                    int first = 1, threads = 2;
                    double direct = -1, rated_first = -1;
                    if (method == QUORVIK_GINI)
                        cartgini(&n, &first, &g, x.data(), codes.data(), sizes.data(), &direct);
                    else
                        cartentropy(&n, &first, &g, x.data(), codes.data(), sizes.data(), &direct);
                    quorvik_split_rate(&n, &first, &g, x.data(), codes.data(), sizes.data(),
                                       &method, &threads, &rated_first, &status, counts);
                    EXPECT_TRUE(same_bits(rated_first, direct)) << rated_first << " vs " << direct;
                }
                for (int t : {0, 1, 2, 3, 8, 100}) {
                    double value = -1;
                    status = -1;
                    quorvik_split_rate(&n, &q, &g, x.data(), codes.data(), sizes.data(), &method,
                                       &t, &value, &status, counts);
                    if (q == 0) continue;  // no column: nothing to compare with the rating
                    EXPECT_EQ(status, 0);
                    EXPECT_TRUE(same_bits(value, rated))
                        << "q=" << q << " n=" << n << " method " << method << " threads " << t
                        << ": " << value << " vs " << rated;
                }
            }
        }
    int n = 3, q = 1, g = 2, threads = 2, method = QUORVIK_LDA, status = 0;
    std::vector<double> x = {1, 2, 3};
    std::vector<int> codes = {1, 2, 3}, sizes = {1, 1};
    double value = 0, counts[2];
    quorvik_split_rate(&n, &q, &g, x.data(), codes.data(), sizes.data(), &method, &threads, &value,
                       &status, counts);
    EXPECT_TRUE(std::isnan(value));  // not a split index
    method = QUORVIK_GINI;
    quorvik_split_rate(&n, &q, &g, x.data(), codes.data(), sizes.data(), &method, &threads, &value,
                       &status, counts);
    EXPECT_TRUE(std::isnan(value));  // code 3 with g = 2
}

// The one clamp of the threads a search or a split rating runs on: at least
// 1, at most kMaxThreads, and no more than are useful.
TEST(ThreadLanes, ClampsToOneTheCapAndTheUsefulCount) {
    struct Case {
        int threads, useful, lanes;
    };
    const Case cases[] = {{-3, 8, 1}, {0, 8, 1},   {1, 8, 1},
                          {3, 8, 3},  {100, 8, 8}, {100, 50, quorvik::kMaxThreads},
                          {5, 2, 2},  {5, 1, 1},   {5, 0, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(quorvik::thread_lanes(c.threads, c.useful), c.lanes)
            << c.threads << " threads, " << c.useful << " useful";
}

}  // namespace
