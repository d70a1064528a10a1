// For outside callers: iszero, the magnitude sum of a matrix, row by row.
// Despite its name it tests nothing; a caller compares the sum with a
// threshold of its own.
#include <cmath>

#include "quorvik.h"

extern "C" void iszero(int *pn, int *pp, double *x, double *result) {
    const int n = *pn, p = *pp;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) sum = sum + std::fabs(x[i + static_cast<long>(j) * n]);
    *result = sum;
}
