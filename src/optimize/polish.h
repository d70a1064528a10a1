// The Lr polish's function and slope on the angles, for the tests; the
// polish itself is quorvik_polish (search.h).
#ifndef QUORVIK_POLISH_H
#define QUORVIK_POLISH_H

namespace quorvik {

// The polish's own Lr value (power r, from the projected class means; the
// library's rating but for rounding) of x (n x p, group codes 1..g, sizes)
// projected by the chart centred on the orthonormal a (p x q) at the angles
// theta, and the polish's gradient of it on the angles into grad. theta and
// grad hold q (p - q) angles, then with `within` q (q - 1) / 2 more. The
// value is -Inf where the moved matrix loses rank and NaN for arguments
// outside quorvik_polish's contract (grad then untouched).
double lr_on_angles(int n, int p, int q, int g, int r, bool within, const double *x,
                    const int *codes, const int *sizes, const double *a, const double *theta,
                    double *grad);

}  // namespace quorvik

#endif
