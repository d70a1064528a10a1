// The class sums and scatter of a data matrix in one call over its rows, for
// the R layer's checks and closed forms (the .Call entry quorvik_pass_call).
#ifndef QUORVIK_CLASS_PASS_H
#define QUORVIK_CLASS_PASS_H

namespace quorvik {

// What one pass gives, in arrays the caller owns (all zero on entry except
// as stated): per column its minimum and maximum (p each), the class sums
// (g x p, column-major), the sum of squared deviations from the column mean
// (p), the largest magnitude of a deviation from the class mean (p), and the
// within-class scatter about the class means, summed over the classes
// (within, p x p) and over the classes each divided by its size
// (within_scaled, p x p); with within null the pass leaves out the scatter
// (within and within_scaled).
struct PassResult {
    double *minimum, *maximum, *sums, *total, *spread, *within, *within_scaled;
};

// The doubles of scratch class_pass needs for n x p data of g classes, with
// or without the scatter.
long class_pass_scratch(int n, int p, int g, bool scatter);

// One pass over x (n x p, column-major) with class codes 1..g and class
// sizes `sizes`, each value first multiplied by 2^pre[j] for its column j
// when pre is not null. The rows fall in fixed blocks (a function of n, p
// and g alone) whose partial sums are added in block order, so the bits do
// not depend on `threads`, the most threads the blocks run on (the caller
// decides from what size threads pay). Returns
// false when the running controlled call asked to stop.
bool class_pass(int n, int p, int g, const double *x, const int *codes, const int *sizes,
                const int *pre, int threads, double *scratch, const PassResult &out);

}  // namespace quorvik

#endif
