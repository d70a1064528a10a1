// For outside callers: the exported determinant, the library's elimination
// (numeric/ludcomp.h) with its scale vector taken from the host's scratch.
// The indices call the elimination directly, with scratch they already hold.
#include "quorvik.h"
#include "../contract.h"
#include "../host.h"
#include "../numeric/ludcomp.h"

extern "C" void ludcomp(double *a, int n, int *pivot, double *det) {
    if (n < 1) {
        *det = quorvik::kRejected;
        return;
    }
    double *scale = quorvik::take<double>(n);
    *det = quorvik::lu_determinant(a, n, pivot, scale);
    quorvik::give_back(scale);
}
