// Registration of the entry points R calls through .C, with their argument
// types, so that R itself refuses an argument of the wrong type or count.
// Dynamic lookup is off: .C finds only the names in this table, so a helper
// that takes its arguments by value (ludcomp, sort_data, ...) cannot be
// reached from R with pointers in their place.
//
// Two more entries, for the R layer's searches and its polish, go through
// .Call: .C copies every argument, the data matrix included, and they only
// read it. A third sets the thread count of R's BLAS for the R layer.
#include <climits>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "quorvik.h"
#include "control/blas.h"
#include "optimize/search.h"
#include "r_host.h"

namespace {

// Seeds the library's own generator from R; initrandom takes its seed by
// value, which .C cannot pass.
void quorvik_seed(double *seed) { initrandom(static_cast<float>(*seed)); }

R_NativePrimitiveArgType seed_args[] = {REALSXP};
R_NativePrimitiveArgType index_args[] = {INTSXP, INTSXP, INTSXP, REALSXP,
                                         INTSXP, INTSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType lr_args[] = {INTSXP, INTSXP, INTSXP,  REALSXP, INTSXP,
                                      INTSXP, INTSXP, REALSXP, INTSXP};
R_NativePrimitiveArgType pda_args[] = {INTSXP, INTSXP, INTSXP,  REALSXP, INTSXP,
                                       INTSXP, INTSXP, REALSXP, REALSXP};
R_NativePrimitiveArgType split_args[] = {INTSXP, INTSXP, INTSXP, REALSXP, INTSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType optimize_args[] = {INTSXP, INTSXP,  INTSXP,  REALSXP, INTSXP,
                                            INTSXP, INTSXP,  INTSXP,  REALSXP, REALSXP,
                                            INTSXP, REALSXP, REALSXP, INTSXP,  REALSXP};
R_NativePrimitiveArgType optimize2_args[] = {INTSXP,  INTSXP,  INTSXP,  REALSXP, INTSXP, INTSXP,
                                             INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP, REALSXP,
                                             REALSXP, REALSXP, INTSXP,  REALSXP};
R_NativePrimitiveArgType search_args[] = {INTSXP, INTSXP,  INTSXP,  REALSXP, INTSXP,  INTSXP,
                                          INTSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP,
                                          INTSXP, REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP,
                                          INTSXP, REALSXP, INTSXP,  INTSXP};
R_NativePrimitiveArgType rate_args[] = {INTSXP, INTSXP, INTSXP,  REALSXP, INTSXP, INTSXP,
                                        INTSXP, INTSXP, REALSXP, REALSXP, INTSXP, REALSXP};
R_NativePrimitiveArgType split_rate_args[] = {INTSXP, INTSXP, INTSXP,  REALSXP, INTSXP, INTSXP,
                                              INTSXP, INTSXP, REALSXP, INTSXP,  REALSXP};
R_NativePrimitiveArgType orthonormal_args[] = {REALSXP, INTSXP, INTSXP};
R_NativePrimitiveArgType iszero_args[] = {INTSXP, INTSXP, REALSXP, REALSXP};

// glibc's <math.h> declares an iszero template of its own in C++; name the
// library's function by its type.
void (*const iszero_entry)(int *, int *, double *, double *) = &iszero;

// quorvik_search on the R layer's vectors without copying them: x (n x p,
// double), codes (n, integer), sizes (g, integer), start (p q, double),
// settings = (method, search, q, r, has_start, threads) as integers and
// tuning = (decay, temperature, energy, lambda) as doubles; the search is
// always controlled. The results are taken before the search starts (no
// allocation while its threads run) and returned as list(index,
// projection, status, counts). Arguments of the wrong type or length are an
// error before anything runs.
SEXP quorvik_search_call(SEXP x, SEXP codes, SEXP sizes, SEXP start, SEXP settings, SEXP tuning) {
    if (TYPEOF(x) != REALSXP || TYPEOF(codes) != INTSXP || TYPEOF(sizes) != INTSXP ||
        TYPEOF(start) != REALSXP || TYPEOF(settings) != INTSXP || XLENGTH(settings) != 6 ||
        TYPEOF(tuning) != REALSXP || XLENGTH(tuning) != 4)
        Rf_error("quorvik_search_call: arguments of the wrong type or length");
    const int *set = INTEGER(settings);
    int n = static_cast<int>(XLENGTH(codes)), g = static_cast<int>(XLENGTH(sizes));
    int method = set[0], search = set[1], q = set[2], r = set[3], has_start = set[4],
        threads = set[5], controlled = 1;
    if (n < 1 || q < 1 || XLENGTH(x) % n != 0 || XLENGTH(x) / n > INT_MAX)
        Rf_error("quorvik_search_call: x does not have one row per code");
    int p = static_cast<int>(XLENGTH(x) / n);
    if (static_cast<double>(p) * q != static_cast<double>(XLENGTH(start)))
        Rf_error("quorvik_search_call: start is not p x q");
    double decay = REAL(tuning)[0], temperature = REAL(tuning)[1], energy = REAL(tuning)[2],
           lambda = REAL(tuning)[3];
    const char *names[] = {"index", "projection", "status", "counts", ""};
    SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
    SET_VECTOR_ELT(out, 0, Rf_allocVector(REALSXP, 1));
    SET_VECTOR_ELT(out, 1, Rf_allocVector(REALSXP, XLENGTH(start)));
    SET_VECTOR_ELT(out, 2, Rf_allocVector(INTSXP, 1));
    SET_VECTOR_ELT(out, 3, Rf_allocVector(REALSXP, 2));
    double *index = REAL(VECTOR_ELT(out, 0)), *projection = REAL(VECTOR_ELT(out, 1)),
           *counts = REAL(VECTOR_ELT(out, 3));
    int *status = INTEGER(VECTOR_ELT(out, 2));
    *index = 0.0;
    for (R_xlen_t e = 0; e < XLENGTH(start); ++e) projection[e] = 0.0;
    *status = 0;
    counts[0] = counts[1] = 0.0;
    // The library reads x, codes, sizes and start and writes only the results.
    quorvik_search(&n, &p, &g, REAL(x), INTEGER(codes), INTEGER(sizes), &method, &search, &decay,
                   &temperature, &energy, &q, &r, &lambda, REAL(start), &has_start, index,
                   projection, status, counts, &controlled, &threads);
    UNPROTECT(1);
    return out;
}

// quorvik_polish on the R layer's vectors without copying the data: x
// (n x p, double), codes (n, integer), sizes (g, integer), projection (p q,
// double; not changed), settings = (method, q, r, budget) as integers and
// tuning = (lambda, value) as doubles (value NaN to have it rated). Returns
// list(projection, index, ratings, status, counts); arguments of the wrong
// type or length are an error before anything runs.
SEXP quorvik_polish_call(SEXP x, SEXP codes, SEXP sizes, SEXP projection, SEXP settings,
                         SEXP tuning) {
    if (TYPEOF(x) != REALSXP || TYPEOF(codes) != INTSXP || TYPEOF(sizes) != INTSXP ||
        TYPEOF(projection) != REALSXP || TYPEOF(settings) != INTSXP || XLENGTH(settings) != 4 ||
        TYPEOF(tuning) != REALSXP || XLENGTH(tuning) != 2)
        Rf_error("quorvik_polish_call: arguments of the wrong type or length");
    const int *set = INTEGER(settings);
    int n = static_cast<int>(XLENGTH(codes)), g = static_cast<int>(XLENGTH(sizes));
    int method = set[0], q = set[1], r = set[2], budget = set[3];
    double lambda = REAL(tuning)[0];
    if (n < 1 || q < 1 || XLENGTH(x) % n != 0 || XLENGTH(x) / n > INT_MAX)
        Rf_error("quorvik_polish_call: x does not have one row per code");
    int p = static_cast<int>(XLENGTH(x) / n);
    if (static_cast<double>(p) * q != static_cast<double>(XLENGTH(projection)))
        Rf_error("quorvik_polish_call: projection is not p x q");
    const char *names[] = {"projection", "index", "ratings", "status", "counts", ""};
    SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
    SET_VECTOR_ELT(out, 0, Rf_duplicate(projection));
    SET_VECTOR_ELT(out, 1, Rf_ScalarReal(REAL(tuning)[1]));
    SET_VECTOR_ELT(out, 2, Rf_ScalarInteger(0));
    SET_VECTOR_ELT(out, 3, Rf_ScalarInteger(0));
    SET_VECTOR_ELT(out, 4, Rf_allocVector(REALSXP, 2));
    double *counts = REAL(VECTOR_ELT(out, 4));
    counts[0] = counts[1] = 0.0;
    quorvik_polish(&n, &p, &g, REAL(x), INTEGER(codes), INTEGER(sizes), &method, &q, &r, &lambda,
                   &budget, REAL(VECTOR_ELT(out, 0)), REAL(VECTOR_ELT(out, 1)),
                   INTEGER(VECTOR_ELT(out, 2)), INTEGER(VECTOR_ELT(out, 3)), counts);
    UNPROTECT(1);
    return out;
}

// The thread count of R's BLAS where it can be set: n >= 1 sets it and
// returns the count before, n = 0 only returns it; 0 when it cannot be set.
SEXP quorvik_blas_threads_call(SEXP n) {
    const int threads = Rf_asInteger(n);
    if (threads == NA_INTEGER || threads < 0)
        Rf_error("quorvik_blas_threads_call: n must be 0 or more");
    return Rf_ScalarInteger(threads == 0 ? quorvik::blas_threads()
                                         : quorvik::set_blas_threads(threads));
}

const R_CallMethodDef call_methods[] = {
    {"quorvik_search_call", reinterpret_cast<DL_FUNC>(&quorvik_search_call), 6},
    {"quorvik_polish_call", reinterpret_cast<DL_FUNC>(&quorvik_polish_call), 6},
    {"quorvik_blas_threads_call", reinterpret_cast<DL_FUNC>(&quorvik_blas_threads_call), 1},
    {nullptr, nullptr, 0}};

#define ENTRY_AS(name, fn, types) \
    { #name, reinterpret_cast < DL_FUNC>(fn), sizeof(types) / sizeof(types[0]), types }
#define ENTRY(name, types) ENTRY_AS(name, &name, types)

const R_CMethodDef c_methods[] = {ENTRY(discriminant1, index_args),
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
    R_registerRoutines(dll, c_methods, call_methods, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    quorvik::install_r_host();
}
