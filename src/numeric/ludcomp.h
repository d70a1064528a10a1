// The determinant of ludcomp with the scale vector supplied by the caller,
// for the indices that take it from scratch they already hold.
#ifndef QUORVIK_LUDCOMP_H
#define QUORVIK_LUDCOMP_H

namespace quorvik {

// As ludcomp for n >= 1, with scale (n doubles) as its scratch; returns the
// determinant.
double lu_determinant(double *a, int n, int *pivot, double *scale);

}  // namespace quorvik

#endif
