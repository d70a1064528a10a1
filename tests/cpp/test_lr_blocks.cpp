// The blocked Lr index (optimize/lr_blocks.h), the polish's own value: the
// library's Lr rating up to rounding, and the same bits whatever pool sums
// its blocks.
#include <cmath>
#include <vector>

#include "indices/layer.h"
#include "optimize/frame.h"
#include "optimize/lr_blocks.h"
#include "optimize/workers.h"
#include "search_fixture.h"
#include "support.h"
#include "test_host.h"

namespace {

using reference::DataSet;

class LrBlocksTest : public host::HostTest {};

// The blocked parts of a projection's index: between and within.
struct Parts {
    double between, within;
    double value(int r) const { return std::pow(between / within, 1.0 / r); }
};

Parts blocked(const quorvik::LrBlocks &L, const std::vector<double> &a, quorvik::Workers *workers) {
    std::vector<double> y(static_cast<std::size_t>(L.n) * L.q);
    const double between = quorvik::lr_blocks_between(L, a.data(), L.sums, L.d);
    return Parts{between, quorvik::lr_blocks_within(L, a.data(), y.data(), workers)};
}

// Rows that fill no last block, one block, and a single row's class of its
// own; r = 1, 2 and 3; pools of 1 to 4 threads.
TEST_F(LrBlocksTest, IsTheLrIndexOnEveryPool) {
    for (int n : {1500, 512, 7}) {
        const DataSet d = search::random_classes(n, 6, 3, 51 + n);
        const int q = 2;
        std::vector<double> a(static_cast<std::size_t>(d.p) * q);
        for (std::size_t e = 0; e < a.size(); ++e) a[e] = std::sin(1.7 * e + 0.3);
        for (int r : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " r " << r);
            std::vector<double> memory(quorvik::lr_blocks_doubles(d.n, d.p, q, d.g));
            const quorvik::LrBlocks L =
                quorvik::lr_blocks_open(d.n, d.p, q, d.g, r, d.x.data(), d.codes.data(),
                                        d.sizes.data(), memory.data(), nullptr);
            const Parts alone = blocked(L, a, nullptr);
            std::vector<double> y(static_cast<std::size_t>(d.n) * q),
                scratch(quorvik::lr_scratch(d.n, q, d.g));
            quorvik::project_rows(d.n, d.p, q, d.x.data(), a.data(), y.data(), 0, d.n,
                                  quorvik::Kernel::Plain);
            const quorvik::Rating library = quorvik::lr_index(d.n, q, d.g, y.data(), d.codes.data(),
                                                              d.sizes.data(), r, scratch.data());
            EXPECT_NEAR(alone.value(r), library.value, 1e-12 * library.value);
            for (int threads : {1, 2, 4}) {
                quorvik::Workers pool(threads);
                // The class means made on the pool are the same too.
                std::vector<double> other(memory.size());
                const quorvik::LrBlocks M =
                    quorvik::lr_blocks_open(d.n, d.p, q, d.g, r, d.x.data(), d.codes.data(),
                                            d.sizes.data(), other.data(), &pool);
                const Parts shared = blocked(M, a, &pool);
                EXPECT_TRUE(support::same_bits(shared.between, alone.between)) << threads;
                EXPECT_TRUE(support::same_bits(shared.within, alone.within)) << threads;
            }
        }
    }
}

// Every class constant: the within part is 0, the between part not.
TEST_F(LrBlocksTest, ConstantClassesHaveNoWithinPart) {
    DataSet d = search::random_classes(1100, 3, 2, 7);
    for (int i = 0; i < d.n; ++i)
        for (int k = 0; k < d.p; ++k)
            d.x[i + static_cast<std::size_t>(k) * d.n] = (k + 1.0) * d.codes[i];
    std::vector<double> memory(quorvik::lr_blocks_doubles(d.n, d.p, 1, d.g));
    const quorvik::LrBlocks L =
        quorvik::lr_blocks_open(d.n, d.p, 1, d.g, 1, d.x.data(), d.codes.data(), d.sizes.data(),
                                memory.data(), nullptr);
    const Parts parts = blocked(L, {0.6, 0.8, 0.0}, nullptr);
    EXPECT_EQ(parts.within, 0.0);
    EXPECT_GT(parts.between, 0.0);
}

}  // namespace
