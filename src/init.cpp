// Registration of the entry points R calls through .C, with their argument
// types, so that R itself refuses an argument of the wrong type or count.
// Dynamic lookup is off: .C finds only the names in this table, so a helper
// that takes its arguments by value (ludcomp, sort_data, ...) cannot be
// reached from R with pointers in their place.
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "quorvik.h"
#include "optimize/search.h"
#include "r_host.h"

namespace {

// Seeds the library's own generator from R; initrandom takes its seed by
// value, which .C cannot pass.
void quorvik_seed(double *seed) { initrandom(static_cast<float>(*seed)); }

R_NativePrimitiveArgType seed_args[] = {REALSXP};
R_NativePrimitiveArgType index_args[] = {INTSXP, INTSXP, INTSXP, REALSXP, INTSXP,
                                         INTSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType lr_args[] = {INTSXP, INTSXP, INTSXP, REALSXP, INTSXP,
                                      INTSXP, INTSXP, REALSXP, INTSXP};
R_NativePrimitiveArgType pda_args[] = {INTSXP, INTSXP, INTSXP, REALSXP, INTSXP,
                                       INTSXP, INTSXP, REALSXP, REALSXP};
R_NativePrimitiveArgType split_args[] = {INTSXP, INTSXP, INTSXP, REALSXP,
                                         INTSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType optimize_args[] = {
    INTSXP, INTSXP, INTSXP, REALSXP, INTSXP, INTSXP, INTSXP, INTSXP,
    REALSXP, REALSXP, INTSXP, REALSXP, REALSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType optimize2_args[] = {
    INTSXP, INTSXP, INTSXP, REALSXP, INTSXP, INTSXP, INTSXP, INTSXP,
    REALSXP, REALSXP, INTSXP, REALSXP, REALSXP, REALSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType search_args[] = {
    INTSXP, INTSXP, INTSXP, REALSXP, INTSXP, INTSXP, INTSXP, INTSXP, REALSXP,
    REALSXP, REALSXP, INTSXP, INTSXP, REALSXP, REALSXP, INTSXP, REALSXP, REALSXP,
    INTSXP, REALSXP, INTSXP, INTSXP};
R_NativePrimitiveArgType rate_args[] = {INTSXP, INTSXP, INTSXP, REALSXP, INTSXP, INTSXP,
                                        INTSXP, INTSXP, REALSXP, REALSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType split_rate_args[] = {INTSXP, INTSXP, INTSXP, REALSXP, INTSXP,
                                               INTSXP, INTSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType orthonormal_args[] = {REALSXP, INTSXP, INTSXP};
R_NativePrimitiveArgType iszero_args[] = {INTSXP, INTSXP, REALSXP, REALSXP};

// glibc's <math.h> declares an iszero template of its own in C++; name the
// library's function by its type.
void (*const iszero_entry)(int *, int *, double *, double *) = &iszero;

#define ENTRY_AS(name, fn, types) \
    { #name, reinterpret_cast<DL_FUNC>(fn), sizeof(types) / sizeof(types[0]), types }
#define ENTRY(name, types) ENTRY_AS(name, &name, types)

const R_CMethodDef c_methods[] = {
    ENTRY(discriminant1, index_args),
    ENTRY(discriminant2, index_args),
    ENTRY(discriminant3, lr_args),
    ENTRY(pda, pda_args),
    ENTRY(cartgini, split_args),
    ENTRY(cartentropy, split_args),
    ENTRY(optimize1, optimize_args),
    ENTRY(optimize2, optimize2_args),
    ENTRY(optimize3, optimize_args),
    ENTRY(orthonormal, orthonormal_args),
    ENTRY_AS(iszero, iszero_entry, iszero_args),
    ENTRY(quorvik_seed, seed_args),
    ENTRY(quorvik_search, search_args),
    ENTRY(quorvik_rate, rate_args),
    ENTRY(quorvik_split_rate, split_rate_args),
    {nullptr, nullptr, 0, nullptr}};

#undef ENTRY
#undef ENTRY_AS

}  // namespace

extern "C" attribute_visible void R_init_quorvik(DllInfo *dll) {
    R_registerRoutines(dll, c_methods, nullptr, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    quorvik::install_r_host();
}
