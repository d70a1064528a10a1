// pow and log of the C library, called for every value the references
// form. The calls go through pointers the compiler must read at every call,
// so it cannot see which function runs and cannot put anything else in its
// place: with a known exponent it would form pow(d, 2.0) as d * d, which is
// not pow's value for every d, and a reference folded in this way hides the
// same fault in the library.
#ifndef QUORVIK_REFERENCE_LIBM_H
#define QUORVIK_REFERENCE_LIBM_H

#include <math.h>

namespace reference {

using LibmBinary = double (*)(double, double);
using LibmUnary = double (*)(double);

inline LibmBinary volatile libm_pow = ::pow;
inline LibmUnary volatile libm_log = ::log;

}  // namespace reference

#endif
