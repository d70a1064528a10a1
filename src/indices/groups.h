// Group coding and class means shared by the LDA, scaled LDA, Lr and PDA
// indices and by the optimizers.
#ifndef QUORVIK_GROUPS_H
#define QUORVIK_GROUPS_H

namespace quorvik {

// codes[i] := 1-based position of labels[i] in ids. When ids[g-1] == g the
// labels are copied as they are; otherwise every position is scanned and the
// last match wins, a missing label keeping the code already in codes (0 in
// fresh scratch). Returns whether every code lies in 1..g, found in the same
// pass; g must be at least 1.
bool code_groups(int n, int g, const int *labels, const int *ids, int *codes);

// means (p x g, one column per group) and overall (p) from one pass over the
// observations: each value is divided first, by its table size or by n, and
// the quotients are summed in observation order. Both arrays must come in 0.
void class_means(int n, int p, const double *x, const int *codes,
                 const int *sizes, double *means, double *overall);

// The group codes and both mean tables of one index call, as scratch.
// One block of scratch holds both mean tables, extra doubles of the caller's
// own, the group codes and extra ints, so that an index call allocates once.
struct ClassMeans {
    double *means;
    double *overall;
    double *extra;     // extra_doubles zero-filled doubles for the caller
    int *codes;
    int *extra_ints;   // extra_ints zero-filled ints for the caller
    bool valid;        // every code within 1..g; the means are only filled then
};

// Takes the scratch, codes the groups and, when every code is valid, fills
// the means.
ClassMeans take_class_means(int n, int p, int g, const double *x,
                            const int *labels, const int *ids, const int *sizes,
                            long extra_doubles = 0, long extra_ints = 0);
void give_back(ClassMeans &cm);

}  // namespace quorvik

#endif
