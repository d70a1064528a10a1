// The quicksorts and run counters. sort_data must leave left..right
// ascending (when no NaN is among the values) as a rearrangement of the
// (value, label) pairs there and touch nothing outside; sort_group must leave
// the labels ascending with every matrix row travelling with its label;
// countgroup and countngroup must count the runs of equal neighbours. The
// edge counts (an empty or reversed range, no columns, n of 0 or less) are
// decoded too; they are defined and must change nothing.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "harness.h"
#include "quorvik.h"

namespace {

using fuzz::fail;

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::vector<int> labels_from(fuzz::Bytes &in, std::size_t count) {
    std::vector<int> labels(count);
    const bool few = in.flag();  // few distinct labels: long runs and ties
    for (int &l : labels) l = few ? in.range(0, 3) : in.any_int();
    return labels;
}

void check_sort_data(fuzz::Bytes &in, bool edge) {
    const int len = in.range(1, 64);
    std::vector<double> x(len);
    const bool ties = in.flag();
    for (double &v : x) v = ties ? static_cast<double>(in.range(0, 3)) : in.value();
    std::vector<int> labels = labels_from(in, len);
    int left = in.range(0, len - 1), right = in.range(0, len - 1);
    if (!edge && left > right) std::swap(left, right);
    if (edge && left < right) std::swap(left, right);  // empty or one-entry range
    const std::vector<double> x0 = x;
    const std::vector<int> l0 = labels;

    sort_data(x.data(), labels.data(), left, right);

    std::vector<std::pair<std::uint64_t, int>> before, after;
    bool any_nan = false;
    for (int i = 0; i < len; ++i) {
        const bool inside = i >= left && i <= right;
        if (!inside && (bits(x[i]) != bits(x0[i]) || labels[i] != l0[i]))
            fail("sort_data", "an entry outside the range changed");
        if (inside) {
            before.emplace_back(bits(x0[i]), l0[i]);
            after.emplace_back(bits(x[i]), labels[i]);
            any_nan = any_nan || std::isnan(x0[i]);
        }
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) fail("sort_data", "values and labels no longer pair up");
    if (!any_nan)
        for (int i = left + 1; i <= right; ++i)
            if (x[i] < x[i - 1]) fail("sort_data", "range not ascending");
}

void check_sort_group(fuzz::Bytes &in, bool edge) {
    const int len = in.range(1, 48);
    const int stride = len + in.range(0, 3);  // rows of the matrix, at least len
    const int ncol = edge && in.flag() ? in.bad_count() : in.range(1, 4);
    std::vector<double> x = in.values(fuzz::sized(stride, ncol));
    std::vector<int> labels = labels_from(in, len);
    int left = in.range(0, len - 1), right = in.range(0, len - 1);
    if (left > right) std::swap(left, right);
    if (edge && in.flag()) std::swap(left, right);
    const std::vector<double> x0 = x;
    const std::vector<int> l0 = labels;
    int pc = ncol, ps = stride;

    sort_group(x.data(), labels.data(), &pc, &ps, left, right);

    if (pc != ncol || ps != stride) fail("sort_group", "ncol or stride changed");
    const int cols = ncol > 0 ? ncol : 0;
    if (cols == 0 && !fuzz::same_bytes(x, x0)) fail("sort_group", "no columns, yet x changed");
    using Row = std::vector<std::uint64_t>;
    std::vector<Row> before, after;
    for (int i = 0; i < stride; ++i) {
        const bool inside = i >= left && i <= right;
        Row r0, r1;
        if (i < len) {
            r0.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(l0[i])));
            r1.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(labels[i])));
        }
        for (int c = 0; c < cols; ++c) {
            r0.push_back(bits(x0[i + static_cast<long>(c) * stride]));
            r1.push_back(bits(x[i + static_cast<long>(c) * stride]));
        }
        if (!inside && r0 != r1) fail("sort_group", "a row outside the range changed");
        if (inside) {
            before.push_back(r0);
            after.push_back(r1);
        }
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) fail("sort_group", "rows did not travel with their labels");
    for (int i = left + 1; i <= right; ++i)
        if (labels[i] < labels[i - 1]) fail("sort_group", "labels not ascending");
}

void check_counts(fuzz::Bytes &in, bool edge) {
    const int n = edge ? in.bad_count() : in.range(1, 64);
    std::vector<int> labels = labels_from(in, fuzz::sized(n));
    const std::vector<int> l0 = labels;
    std::vector<int> runs;
    for (int i = 0; i < n; ++i) {
        if (i == 0 || labels[i] != labels[i - 1]) runs.push_back(0);
        ++runs.back();
    }
    if (runs.empty()) runs.push_back(1);  // n <= 0: one run of one

    int result = -777;
    countgroup(labels.data(), &result, n);
    if (!fuzz::same_bytes(labels, l0)) fail("countgroup", "labels changed");
    if (result != static_cast<int>(runs.size())) fail("countgroup", "wrong number of runs");

    std::vector<int> sizes(runs.size(), 0);
    sizes[0] = in.any_int();  // set by the call, whatever it held
    // unused is not read: hand it a poisoned cell.
    std::vector<int> unused(1);
    ASAN_POISON_MEMORY_REGION(unused.data(), sizeof(int));
    countngroup(labels.data(), unused.data(), sizes.data(), n);
    ASAN_UNPOISON_MEMORY_REGION(unused.data(), sizeof(int));
    if (!fuzz::same_bytes(labels, l0)) fail("countngroup", "labels changed");
    if (sizes != runs) fail("countngroup", "wrong run lengths");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const std::uint8_t mode = in.byte();
    const bool edge = mode & 1;
    fuzz::host_reset(1);
    switch ((mode >> 1) % 3) {
        case 0: check_sort_data(in, edge); break;
        case 1: check_sort_group(in, edge); break;
        default: check_counts(in, edge); break;
    }
    fuzz::check_host_clean("sorts");
    if (host::counters().allocations != 0) fail("sorts", "scratch taken");
    return 0;
}
