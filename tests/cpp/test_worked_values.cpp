// The worked values of every index from tests/cases/worked_values.csv, the
// table the R tests read too: each row is one call of an index's entry
// point, with the value it must give to within the roundings the row allows.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls.h"
#include "support.h"
#include "test_host.h"
#include "quorvik.h"

namespace {

using reference::DataSet;

// The fields of one line, split at the commas outside double quotes.
std::vector<std::string> fields(const std::string &line) {
    // Starts with one empty field, so out.back() is valid from the first character and empty cells
    // keep their place: a,,b gives three fields, the middle one empty. The quotes themselves are
    // dropped.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Reads values separated by white space and stops at the first one that does not parse as T; an
// empty cell gives an empty vector.
template <typename T>
std::vector<T> numbers(const std::string &s) {
    std::vector<T> out;
    std::istringstream in(s);
    for (T v; in >> v;) out.push_back(v);
    return out;
}

// The method code of an entry point, by the header's table of indices.
int method_of(const std::string &entry) {
// Each row of the table becomes one if that compares the entry with the function's name as text.
// No match falls through to 0, which the test rejects.
#define QUORVIK_WORKED_CODE(name, code, fn) \
    if (entry == #fn) return code;
    QUORVIK_INDEX_TABLE(QUORVIK_WORKED_CODE)
#undef QUORVIK_WORKED_CODE
    return 0;
}

using WorkedValuesTest = host::HostTest;

TEST_F(WorkedValuesTest, EveryRowOfTheCaseFile) {
    std::ifstream file(QUORVIK_WORKED_VALUES);
    ASSERT_TRUE(file.good()) << QUORVIK_WORKED_VALUES;
    std::string line;
    std::vector<std::string> header;
    int rows = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (header.empty()) {
            header = fields(line);
            continue;
        }
        const std::vector<std::string> f = fields(line);
        // The lookup below uses a header position to index f, so both must have the same length.
        ASSERT_EQ(f.size(), header.size()) << line;
        auto at = [&](const char *name) {
            for (std::size_t i = 0; i < header.size(); ++i)
                if (header[i] == name) return f[i];
            ADD_FAILURE() << "no column " << name;
            return std::string();
        };
        SCOPED_TRACE(at("case"));
        const int method = method_of(at("entry"));
        ASSERT_NE(method, 0) << at("entry");
        // For these two methods the labels column fills the last member of the data set and leaves
        // the fifth empty; for the others it is the reverse.
        const bool split = method == QUORVIK_GINI || method == QUORVIK_ENTROPY;
        DataSet d{std::atoi(at("n").c_str()),
                  std::atoi(at("p").c_str()),
                  std::atoi(at("g").c_str()),
                  numbers<double>(at("x")),
                  split ? std::vector<int>() : numbers<int>(at("labels")),
                  numbers<int>(at("ids")),
                  numbers<int>(at("sizes")),
                  split ? numbers<int>(at("labels")) : std::vector<int>()};
        const std::string parameter = at("parameter");
        // One column feeds both arguments: 0.5 gives r = 0 and lambda = 0.5, and an empty cell
        // gives 2 and 0.0.
        const int r = parameter.empty() ? 2 : std::atoi(parameter.c_str());
        const double lambda = parameter.empty() ? 0.0 : std::strtod(parameter.c_str(), nullptr);
        const double expected = std::strtod(at("value").c_str(), nullptr);
        const double allowed =
            support::roundings(1) * std::strtod(at("roundings").c_str(), nullptr);
        const support::IndexOutcome o = support::run_index(method, d, r, lambda);
        // NaN is tested first because it compares unequal to everything, itself included. A row
        // with 0 roundings must match bit for bit.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(o.value)) << o.value;
        else if (allowed == 0.0)
            EXPECT_TRUE(support::same_bits(o.value, expected)) << o.value << " " << expected;
        else
            EXPECT_NEAR(o.value, expected, allowed);
        EXPECT_EQ(o.out, "");
        ++rows;
    }
    // Without this, a table holding only a header would pass.
    EXPECT_GT(rows, 0);
}

}  // namespace
