// quorvik_rate: one rating of data as they stand, through the frame's own
// dispatch to the index layer, under the R layer's control.
#include "search.h"

#include "frame.h"
#include "quorvik.h"
#include "../contract.h"
#include "../control/control.h"
#include "../host.h"
#include "../indices/layer.h"

extern "C" void quorvik_rate(int *n, int *p, int *g, double *x, int *codes, int *sizes, int *method,
                             int *r, double *lambda, double *value, int *status, double *counts) {
    using namespace quorvik;
    *value = kRejected;
    // The data stand where a search has its projected data, with q = p.
    Search s{};
    s.n = *n;
    s.q = s.p = *p;
    s.g = *g;
    s.method = *method;
    if (s.n < 1 || s.p < 1 || s.g < 1 || s.method < QUORVIK_LDA || s.method > QUORVIK_PDA) return;
    if (s.method == QUORVIK_LR) s.r = *r;
    if (s.method == QUORVIK_PDA) s.lambda = *lambda;
    s.sizes = sizes;
    s.projected = x;
    s.cuts = Cuts::kDistinct;  // the R layer's rating of the split indices
    int *own_codes;
    double *block = take_block(index_scratch(s.method, s.n, s.p, s.g), s.n, &own_codes);
    Outcome outcome = Outcome::Done;
    if (copy_codes(s.n, s.g, codes, own_codes)) {
        s.codes = own_codes;
        s.scratch = block;
        Control control;
        rate(s, value);
        control.write(status, counts);
        outcome = control.outcome();
        if (outcome != Outcome::Done) *value = kRejected;
    }
    give_back(block);
    resume_unwinding(outcome);
}
