// contract.h holds kRejected, the value every entry point writes as its
// result for input outside its contract, and the rule it follows:
//
// Input outside the contract of an entry point (counts below 1 where no
// result is defined, g < 1, a label missing from the group-id table, a copied
// label or a group code outside 1..g, q above p in an optimizer) is answered
// with a NaN result and touches nothing else: no scratch is taken beyond what
// the check itself needs, and nothing outside the caller's arrays is read or
// written.
#ifndef QUORVIK_CONTRACT_H
#define QUORVIK_CONTRACT_H

#include <limits>

namespace quorvik {

constexpr double kRejected = std::numeric_limits<double>::quiet_NaN();

}  // namespace quorvik

#endif
