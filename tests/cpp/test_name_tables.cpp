// The header's tables of index and search names: every index row's method
// code makes a search rate through that row's entry point (a search's value
// is the entry point's value of the projection it returns), and every search
// row's code makes quorvik_search run that row's optimizer, bit for bit.
// Swapping two codes in a table, or in the frame's dispatch, fails here.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "search_fixture.h"
#include "support.h"
#include "optimize/search.h"

namespace {

using search::Data;
using support::same_bits;

const int kR = 2;
const double kLambda = 0.3;

// One direct rating of projected data y by an entry point of each shape.
double rate_with(void (*index)(int *, int *, int *, double *, int *, int *, int *, double *),
                 Data &d, int q, std::vector<double> &y) {
    double v = -1.0;
    index(&d.n, &q, &d.g, y.data(), d.labels.data(), d.ids.data(), d.sizes.data(), &v);
    return v;
}
double rate_with(void (*index)(int *, int *, int *, double *, int *, int *, int *, double *,
                               int *),
                 Data &d, int q, std::vector<double> &y) {
    double v = -1.0;
    int r = kR;
    index(&d.n, &q, &d.g, y.data(), d.labels.data(), d.ids.data(), d.sizes.data(), &v, &r);
    return v;
}
double rate_with(void (*index)(int *, int *, int *, double *, int *, int *, int *, double *,
                               double *),
                 Data &d, int q, std::vector<double> &y) {
    double v = -1.0;
    double lambda = kLambda;
    index(&d.n, &q, &d.g, y.data(), d.labels.data(), d.ids.data(), d.sizes.data(), &v,
          &lambda);
    return v;
}
double rate_with(void (*index)(int *, int *, int *, double *, int *, int *, double *), Data &d,
                 int q, std::vector<double> &y) {
    double v = -1.0;
    index(&d.n, &q, &d.g, y.data(), d.codes.data(), d.sizes.data(), &v);
    return v;
}

struct IndexRow {
    const char *name;
    int code;
    std::function<double(Data &, int, std::vector<double> &)> rate;
};

std::vector<IndexRow> index_rows() {
    std::vector<IndexRow> rows;
#define ROW(name, code, entry)                                                          \
    rows.push_back({name, code, [](Data &d, int q, std::vector<double> &y) {           \
                        return rate_with(entry, d, q, y);                               \
                    }});
    QUORVIK_INDEX_TABLE(ROW)
#undef ROW
    return rows;
}

class NameTableTest : public host::HostTest {};

TEST_F(NameTableTest, EveryIndexCodeRatesThroughItsEntryPoint) {
    const std::vector<IndexRow> rows = index_rows();
    ASSERT_EQ(rows.size(), 6u);
    for (const IndexRow &row : rows) {
        SCOPED_TRACE(row.name);
        Data d = search::labelled_twenty_ten();
        search::Knobs k;
        k.method = row.code;
        k.q = 2;
        int r = kR;
        double lambda = kLambda;
        k.r = &r;
        k.lambda = &lambda;
        const search::Outcome out = search::run(search::kCooling, d, k);
        std::vector<double> y = search::project(d, out.projection, 2);
        const double direct = row.rate(d, 2, y);
        EXPECT_TRUE(same_bits(out.index, direct)) << out.index << " vs " << direct;
    }
}

// optimize1 and optimize3 take the same arguments, optimize2 the energy too.
using Fifteen = void (*)(int *, int *, int *, double *, int *, int *, int *, int *, double *,
                         double *, int *, double *, double *, int *, double *);
using Sixteen = void (*)(int *, int *, int *, double *, int *, int *, int *, int *, double *,
                         double *, int *, double *, double *, double *, int *, double *);

struct SearchRun {
    double index;
    std::vector<double> projection;
    long normals;
    int randomval;
};

struct Tuning {
    int method = QUORVIK_LDA, q = 2, r = kR;
    double decay = 0.9, temperature = 1.0, energy = 1000.0, lambda = kLambda;
};

// One search from the same host stream and own generator state; call
// writes the index and the projection.
SearchRun measured(Data d, Tuning t,
                   const std::function<void(Data &, Tuning &, double *, double *)> &call) {
    host::reset(5);
    initrandom(77.0f);
    SearchRun out{0, std::vector<double>(static_cast<std::size_t>(d.p) * t.q), 0, 0};
    call(d, t, &out.index, out.projection.data());
    out.normals = host::counters().normals;
    out.randomval = randomval;
    return out;
}

SearchRun optimizer(Fifteen f, Data d, Tuning t) {
    return measured(d, t, [f](Data &d, Tuning &t, double *index, double *projection) {
        f(&d.n, &d.p, &d.g, d.x.data(), d.labels.data(), d.ids.data(), d.sizes.data(),
          &t.method, &t.decay, &t.temperature, &t.q, index, projection, &t.r, &t.lambda);
    });
}

SearchRun optimizer(Sixteen f, Data d, Tuning t) {
    return measured(d, t, [f](Data &d, Tuning &t, double *index, double *projection) {
        f(&d.n, &d.p, &d.g, d.x.data(), d.labels.data(), d.ids.data(), d.sizes.data(),
          &t.method, &t.decay, &t.temperature, &t.q, index, projection, &t.energy, &t.r,
          &t.lambda);
    });
}

SearchRun entry(int code, Data d, Tuning t) {
    return measured(d, t, [code](Data &d, Tuning &t, double *index, double *projection) {
        int search = code, has_start = 0, status = 0, controlled = 0;
        double counts[2];
        std::vector<double> start(static_cast<std::size_t>(d.p) * t.q, 0.0);
        quorvik_search(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &t.method,
                       &search, &t.decay, &t.temperature, &t.energy, &t.q, &t.r, &t.lambda,
                       start.data(), &has_start, index, projection, &status, counts,
                       &controlled);
    });
}

TEST_F(NameTableTest, EverySearchCodeRunsItsOptimizer) {
    int rows = 0;
#define ROW(name, code, entry_point)                                                 \
    {                                                                                \
        SCOPED_TRACE(name);                                                          \
        ++rows;                                                                      \
        const SearchRun a = optimizer(entry_point, search::labelled_twenty_ten(), Tuning{}); \
        const SearchRun b = entry(code, search::labelled_twenty_ten(), Tuning{});          \
        EXPECT_TRUE(same_bits(a.index, b.index));                                    \
        EXPECT_TRUE(same_bits(a.projection, b.projection));                          \
        EXPECT_EQ(a.normals, b.normals);                                             \
        EXPECT_EQ(a.randomval, b.randomval);                                         \
    }
    QUORVIK_SEARCH_TABLE(ROW)
#undef ROW
    EXPECT_EQ(rows, 3);
}

// The three searches differ from one another on these data, so a row with
// the wrong code cannot pass the test above by chance.
TEST_F(NameTableTest, TheThreeSearchesDiffer) {
    const SearchRun a = entry(QUORVIK_COOLING, search::labelled_twenty_ten(), Tuning{});
    const SearchRun b = entry(QUORVIK_ANNEALING, search::labelled_twenty_ten(), Tuning{});
    const SearchRun c = entry(QUORVIK_HALVING, search::labelled_twenty_ten(), Tuning{});
    EXPECT_NE(a.normals, c.normals);
    EXPECT_NE(a.randomval, b.randomval);
    EXPECT_FALSE(same_bits(b.projection, c.projection));
}

}  // namespace
