// The header's tables of index and search names: every index row's method
// code makes a search rate through that row's entry point (a search's value
// is the entry point's value of the projection it returns), and every search
// row's code makes quorvik_search run that row's optimizer, bit for bit.
// Swapping two codes in a table, or in the frame's dispatch, fails here.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "calls.h"
#include "search_fixture.h"
#include "support.h"
#include "optimize/search.h"

namespace {

using reference::SearchSettings;

using reference::DataSet;
using support::same_bits;

const int kR = 2;
const double kLambda = 0.3;

struct IndexRow {
    const char *name;
    int code;
};

std::vector<IndexRow> index_rows() {
    std::vector<IndexRow> rows;
#define ROW(name, code, entry) rows.push_back({name, code});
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
        DataSet d = search::labelled_twenty_ten();
        SearchSettings k;
        k.method = row.code;
        k.q = 2;
        k.r = kR;
        k.lambda = kLambda;
        const search::Outcome out = search::run(QUORVIK_COOLING, d, k);
        // A direct call of the row's entry point (reference/calls.h calls
        // through the same table) on the projected data.
        const double direct = reference::rate(row.code, d, out.projection, 2, kR, kLambda);
        EXPECT_TRUE(same_bits(out.index, direct)) << out.index << " vs " << direct;
    }
}

struct SearchRun {
    double index;
    std::vector<double> projection;
    long normals;
    int randomval;
};

// The settings of the searches below: q 2, energy 1000, r and lambda as above.
SearchSettings tuning() {
    SearchSettings s;
    s.q = 2;
    s.energy = 1000.0;
    s.r = kR;
    s.lambda = kLambda;
    return s;
}

// One search from the same host stream and own generator state; call
// writes the index and the projection.
SearchRun measured(
    DataSet d, SearchSettings t,
    const std::function<void(DataSet &, SearchSettings &, double *, double *)> &call) {
    host::reset(5);
    initrandom(77.0f);
    SearchRun out{0, std::vector<double>(static_cast<std::size_t>(d.p) * t.q), 0, 0};
    call(d, t, &out.index, out.projection.data());
    out.normals = host::counters().normals;
    out.randomval = randomval;
    return out;
}

// The exported optimizer of a search code, through the header's table
// (reference/calls.h).
SearchRun optimizer(int code, DataSet d, SearchSettings t) {
    return measured(d, t, [code](DataSet &d, SearchSettings &t, double *index, double *projection) {
        t.search = code;
        reference::call_search(d, t, index, projection);
    });
}

SearchRun entry(int code, DataSet d, SearchSettings t) {
    return measured(d, t, [code](DataSet &d, SearchSettings &t, double *index, double *projection) {
        int search = code, has_start = 0, status = 0, controlled = 0, threads = 1;
        double counts[2];
        std::vector<double> start(static_cast<std::size_t>(d.p) * t.q, 0.0);
        quorvik_search(&d.n, &d.p, &d.g, d.x.data(), d.codes.data(), d.sizes.data(), &t.method,
                       &search, &t.decay, &t.temperature, &t.energy, &t.q, &t.r, &t.lambda,
                       start.data(), &has_start, index, projection, &status, counts, &controlled,
                       &threads);
    });
}

TEST_F(NameTableTest, EverySearchCodeRunsItsOptimizer) {
    int rows = 0;
#define ROW(name, code, entry_point)                                                  \
    {                                                                                 \
        SCOPED_TRACE(name);                                                           \
        ++rows;                                                                       \
        const SearchRun a = optimizer(code, search::labelled_twenty_ten(), tuning()); \
        const SearchRun b = entry(code, search::labelled_twenty_ten(), tuning());     \
        EXPECT_TRUE(same_bits(a.index, b.index));                                     \
        EXPECT_TRUE(same_bits(a.projection, b.projection));                           \
        EXPECT_EQ(a.normals, b.normals);                                              \
        EXPECT_EQ(a.randomval, b.randomval);                                          \
    }
    QUORVIK_SEARCH_TABLE(ROW)
#undef ROW
    EXPECT_EQ(rows, 3);
}

// The three searches differ from one another on these data, so a row with
// the wrong code cannot pass the test above by chance.
TEST_F(NameTableTest, TheThreeSearchesDiffer) {
    const SearchRun a = entry(QUORVIK_COOLING, search::labelled_twenty_ten(), tuning());
    const SearchRun b = entry(QUORVIK_ANNEALING, search::labelled_twenty_ten(), tuning());
    const SearchRun c = entry(QUORVIK_HALVING, search::labelled_twenty_ten(), tuning());
    EXPECT_NE(a.normals, c.normals);
    EXPECT_NE(a.randomval, b.randomval);
    EXPECT_FALSE(same_bits(b.projection, c.projection));
}

}  // namespace
