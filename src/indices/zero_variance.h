// The one report the indices make: a vanished denominator.
#ifndef QUORVIK_ZERO_VARIANCE_H
#define QUORVIK_ZERO_VARIANCE_H

#include "layer.h"
#include "../host.h"
#include "../control/control.h"

namespace quorvik {

// Denominators strictly below this are taken to have vanished.
constexpr double kZeroVariance = 1e-8;

// Whether a denominator has vanished; a NaN denominator has not.
inline bool vanished(double denominator) { return denominator < kZeroVariance; }

// The line "ZERO VARIANCE" on R's console, where sink() and capture.output()
// see it, written once for every rating whose denominator vanished, by the
// .C shells of the indices and by the optimizer frame, all through
// write_rating, on the thread that called (the threaded searches rate on
// their lanes but write on the calling thread).
inline void report_zero_variance() { Rprintf("ZERO VARIANCE\n"); }

// *result := the rating's value, after the line when its denominator
// vanished. Inside a call the R layer controls, the rating is counted
// instead, and the R layer turns the count into one warning.
inline void write_rating(const Rating &rating, double *result) {
    if (Control *c = Control::active())
        c->note_rating(rating.vanished);
    else if (rating.vanished)
        report_zero_variance();
    *result = rating.value;
}

}  // namespace quorvik

#endif
