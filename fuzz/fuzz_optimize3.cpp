// optimize3 with short searches; see optimize_harness.h for the checks.
#include "optimize_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return fuzz::run_optimizer_input(QUORVIK_HALVING, data, size);
}
