// Gram-Schmidt on the library's own scratch, for callers that must not ask
// the host for memory (the threads of a search); orthonormal is this with a
// coefficient array taken from the host.
#ifndef QUORVIK_ORTHONORMAL_H
#define QUORVIK_ORTHONORMAL_H

namespace quorvik {

// a (p x q) orthonormalised in place as orthonormal does it; coef holds q
// floats of scratch.
void orthonormal_columns(double *a, int p, int q, float *coef);

}  // namespace quorvik

#endif
