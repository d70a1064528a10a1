// The thread count of the BLAS this process calls, where the BLAS lets it be
// set: the R layer holds R's BLAS to a call's thread count while the call
// runs, so that its R-level matrix products use no more threads than the
// library's own stages.
#ifndef QUORVIK_CONTROL_BLAS_H
#define QUORVIK_CONTROL_BLAS_H

namespace quorvik {

// The BLAS's thread count, or 0 when no BLAS of the process lets it be set.
int blas_threads();

// Sets the BLAS's thread count to n (at least 1) where it can be set, and
// returns the count before, or 0 (then nothing changed). Not thread-safe:
// for the thread that calls the BLAS, between its calls.
int set_blas_threads(int n);

}  // namespace quorvik

#endif
