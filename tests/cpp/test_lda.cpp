// LDA index: worked values and the zero-variance report.
#include <cmath>

#include "test_host.h"
#include "quorvik.h"

namespace {

using LdaTest = host::HostTest;

TEST_F(LdaTest, OneColumnTwoGroups) {
    int n = 4, p = 1, g = 2, labels[] = {1, 1, 2, 2}, ids[] = {1, 2}, sizes[] = {2, 2};
    double x[] = {1, 2, 4, 5}, result = -1;
    const std::string out = host::capture_stdout(
        [&] { discriminant1(&n, &p, &g, x, labels, ids, sizes, &result); });
    EXPECT_DOUBLE_EQ(result, 0.9);
    EXPECT_EQ(out, "");
}

}  // namespace
