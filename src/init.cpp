// Registration of the entry points R calls through .C, with their argument
// types, so that R itself refuses an argument of the wrong type or count.
// Dynamic lookup is off: .C finds only the names in this table, so a helper
// that takes its arguments by value (ludcomp, sort_data, ...) cannot be
// reached from R with pointers in their place.
//
// The R layer itself goes through .Call entries, defined here: .C copies
// every argument, the data matrix included, and they only read it. Each
// entry checks the types and lengths of its vectors and reads its settings
// by name from a named list (CallArgs below), so that a wrong argument is an
// R error naming it before anything runs.
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "quorvik.h"
#include "control/blas.h"
#include "control/control.h"
#include "control/cores.h"
#include "host.h"
#include "numeric/class_pass.h"
#include "optimize/search.h"
#include "r_host.h"

namespace {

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
R_NativePrimitiveArgType orthonormal_args[] = {REALSXP, INTSXP, INTSXP};
R_NativePrimitiveArgType iszero_args[] = {INTSXP, INTSXP, REALSXP, REALSXP};

// glibc's <math.h> declares an iszero template of its own in C++; name the
// library's function by its type.
void (*const iszero_entry)(int *, int *, double *, double *) = &iszero;

// The arguments of one .Call entry, read in one place: vectors of the type
// asked for, and settings from a named list, each by its name, of the type
// and length asked for. Any other argument is an R error that names the
// entry and the argument. Nothing with a destructor lives here, since
// Rf_error leaves by a long jump.
class CallArgs {
public:
    CallArgs(const char *entry, SEXP settings) : entry_(entry), settings_(settings) {
        if (TYPEOF(settings) != VECSXP) fail("settings must be a named list");
        const R_xlen_t count = XLENGTH(settings);
        names_ = Rf_getAttrib(settings, R_NamesSymbol);
        if (count > 0 && TYPEOF(names_) != STRSXP) fail("settings must be a named list");
        if (count > kMaxSettings) fail("settings has more than %d elements", kMaxSettings);
        for (R_xlen_t i = 0; i < count; ++i) {
            const char *name = CHAR(STRING_ELT(names_, i));
            if (*name == '\0') fail("settings has an element without a name");
            for (R_xlen_t j = 0; j < i; ++j)
                if (std::strcmp(name, CHAR(STRING_ELT(names_, j))) == 0)
                    fail("setting `%s` is given twice", name);
        }
    }

    // A vector argument of R type `type` (REALSXP, INTSXP), named `what`.
    void vector(SEXP v, SEXPTYPE type, const char *what) const {
        if (static_cast<SEXPTYPE>(TYPEOF(v)) != type)
            fail("`%s` must be %s vector", what, type_name(type));
    }

    // The data of an entry: x (n x p doubles) with one row per group code
    // (codes, n integers, n >= 1) and the group sizes (g integers); p is
    // the length of x over n, and x's own row count where it has one.
    void data(SEXP x, SEXP codes, SEXP sizes, int *n, int *p, int *g) const {
        vector(x, REALSXP, "x");
        vector(codes, INTSXP, "codes");
        vector(sizes, INTSXP, "sizes");
        const R_xlen_t rows = XLENGTH(codes);
        if (rows < 1 || rows > INT_MAX || XLENGTH(sizes) > INT_MAX || XLENGTH(x) % rows != 0 ||
            XLENGTH(x) / rows > INT_MAX)
            fail("`x` does not have one row per code");
        SEXP dim = Rf_getAttrib(x, R_DimSymbol);
        if (TYPEOF(dim) == INTSXP && XLENGTH(dim) == 2 && INTEGER(dim)[0] != rows)
            fail("`x` does not have one row per code");
        *n = static_cast<int>(rows);
        *p = static_cast<int>(XLENGTH(x) / rows);
        *g = static_cast<int>(XLENGTH(sizes));
    }

    // The setting `name`: one integer, not NA.
    int integer(const char *name) {
        SEXP v = element(name);
        if (TYPEOF(v) != INTSXP || XLENGTH(v) != 1 || INTEGER(v)[0] == NA_INTEGER)
            fail("setting `%s` must be one integer, not NA", name);
        return INTEGER(v)[0];
    }

    // The setting `name`: one double (NA and NaN pass: the library reads them).
    double real(const char *name) {
        SEXP v = element(name);
        if (TYPEOF(v) != REALSXP || XLENGTH(v) != 1) fail("setting `%s` must be one double", name);
        return REAL(v)[0];
    }

    // Whether the setting `name` is given and not NULL; it counts as read.
    bool given(const char *name) {
        const R_xlen_t i = find(name);
        return i >= 0 && TYPEOF(VECTOR_ELT(settings_, i)) != NILSXP;
    }

    // Ends the reading: a setting no one read (a name misspelt) is an error.
    void done() const {
        for (R_xlen_t i = 0; i < XLENGTH(settings_); ++i)
            if (!(read_ & (std::uint64_t{1} << i)))
                fail("setting `%s` is not one of this entry's", CHAR(STRING_ELT(names_, i)));
    }

    [[noreturn]] void fail(const char *format, ...) const {
        char what[200];
        va_list args;
        va_start(args, format);
        std::vsnprintf(what, sizeof what, format, args);
        va_end(args);
        Rf_error("%s: %s", entry_, what);
    }

private:
    static constexpr int kMaxSettings = 64;  // the bits of read_

    static const char *type_name(SEXPTYPE type) {
        return type == REALSXP ? "a double" : type == INTSXP ? "an integer" : "another";
    }

    R_xlen_t find(const char *name) {
        for (R_xlen_t i = 0; i < XLENGTH(settings_); ++i)
            if (std::strcmp(name, CHAR(STRING_ELT(names_, i))) == 0) {
                read_ |= std::uint64_t{1} << i;
                return i;
            }
        return -1;
    }

    SEXP element(const char *name) {
        const R_xlen_t i = find(name);
        if (i < 0) fail("setting `%s` is missing", name);
        return VECTOR_ELT(settings_, i);
    }

    const char *entry_;
    SEXP settings_;
    SEXP names_ = R_NilValue;
    std::uint64_t read_ = 0;
};

// The counts of ratings whose denominator vanished and of all ratings, as
// the controlled entries write them, starting at 0.
SEXP zero_counts() {
    SEXP counts = Rf_allocVector(REALSXP, 2);
    REAL(counts)[0] = REAL(counts)[1] = 0.0;
    return counts;
}

// quorvik_search on the R layer's vectors without copying them: x (n x p,
// double), codes (n, integer), sizes (g, integer), start (p q doubles, or
// NULL for a random start), and settings, a named list: the integers index
// (the method code), search (1 cooling, 2 annealing, 3 halving), q (1 to
// p), r and threads, the doubles decay, temperature, energy and lambda, and
// for the annealing seed, a double that seeds its own generator as
// initrandom does (its single-precision value) before the search runs. The
// search is always controlled. The results are taken before the search
// starts (no allocation while its threads run) and returned as list(index,
// projection, status, counts).
SEXP quorvik_search_call(SEXP x, SEXP codes, SEXP sizes, SEXP start, SEXP settings) {
    CallArgs args("quorvik_search_call", settings);
    int n, p, g;
    args.data(x, codes, sizes, &n, &p, &g);
    int method = args.integer("index"), search = args.integer("search"), q = args.integer("q"),
        r = args.integer("r"), threads = args.integer("threads"), controlled = 1;
    double decay = args.real("decay"), temperature = args.real("temperature"),
           energy = args.real("energy"), lambda = args.real("lambda");
    const bool annealing = search == QUORVIK_ANNEALING;
    const bool seeded = args.given("seed");
    if (annealing && !seeded) args.fail("setting `seed` is missing");
    const double seed = seeded ? args.real("seed") : 0.0;
    args.done();
    if (q < 1 || q > p) args.fail("setting `q` must be from 1 to p = %d", p);
    int has_start = TYPEOF(start) != NILSXP;
    if (has_start) {
        args.vector(start, REALSXP, "start");
        if (XLENGTH(start) != static_cast<R_xlen_t>(p) * q) args.fail("`start` is not p x q");
    }
    const char *names[] = {"index", "projection", "status", "counts", ""};
    SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
    SET_VECTOR_ELT(out, 0, Rf_ScalarReal(0.0));
    SET_VECTOR_ELT(out, 1, Rf_allocVector(REALSXP, static_cast<R_xlen_t>(p) * q));
    SET_VECTOR_ELT(out, 2, Rf_ScalarInteger(0));
    SET_VECTOR_ELT(out, 3, zero_counts());
    double *projection = REAL(VECTOR_ELT(out, 1));
    for (R_xlen_t e = 0; e < XLENGTH(VECTOR_ELT(out, 1)); ++e) projection[e] = 0.0;
    if (annealing) initrandom(static_cast<float>(seed));
    // The library reads x, codes, sizes and start and writes only the results.
    quorvik_search(&n, &p, &g, REAL(x), INTEGER(codes), INTEGER(sizes), &method, &search, &decay,
                   &temperature, &energy, &q, &r, &lambda, has_start ? REAL(start) : nullptr,
                   &has_start, REAL(VECTOR_ELT(out, 0)), projection, INTEGER(VECTOR_ELT(out, 2)),
                   REAL(VECTOR_ELT(out, 3)), &controlled, &threads);
    UNPROTECT(1);
    return out;
}

// One rating of the data as they stand under the R layer's control: x
// (n x p, double), codes (n, integer), sizes (g, integer), and settings, a
// named list of the integers index (the method code), r and threads and the
// double lambda. The split indices rate their columns on threads when
// thread_lanes() gives more than one (quorvik_split_rate, the same value),
// every index else through quorvik_rate. Returns list(value, status,
// counts).
SEXP quorvik_rate_call(SEXP x, SEXP codes, SEXP sizes, SEXP settings) {
    CallArgs args("quorvik_rate_call", settings);
    int n, p, g;
    args.data(x, codes, sizes, &n, &p, &g);
    int method = args.integer("index"), r = args.integer("r"), threads = args.integer("threads");
    double lambda = args.real("lambda");
    args.done();
    const char *names[] = {"value", "status", "counts", ""};
    SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
    SET_VECTOR_ELT(out, 0, Rf_ScalarReal(0.0));
    SET_VECTOR_ELT(out, 1, Rf_ScalarInteger(0));
    SET_VECTOR_ELT(out, 2, zero_counts());
    double *value = REAL(VECTOR_ELT(out, 0)), *counts = REAL(VECTOR_ELT(out, 2));
    int *status = INTEGER(VECTOR_ELT(out, 1));
    const bool split = method == QUORVIK_GINI || method == QUORVIK_ENTROPY;
    if (split && quorvik::thread_lanes(threads, p) > 1)
        quorvik_split_rate(&n, &p, &g, REAL(x), INTEGER(codes), INTEGER(sizes), &method, &threads,
                           value, status, counts);
    else
        quorvik_rate(&n, &p, &g, REAL(x), INTEGER(codes), INTEGER(sizes), &method, &r, &lambda,
                     value, status, counts);
    UNPROTECT(1);
    return out;
}

// The class pass of the R layer's checks and closed forms
// (numeric/class_pass.h) on its vectors without copying them: x (n x p,
// double), codes (n, integer, 1 to g), sizes (g, integer), pre (NULL, or p
// integers: each column taken times 2^pre) and settings, a named list of
// the integers threads and scatter (0 leaves out the scatter, whose two
// matrices come back empty). Interruptible. Returns list(minimum, maximum,
// sums (g x p), total, spread, within (p x p), within_scaled (p x p),
// status).
SEXP quorvik_pass_call(SEXP x, SEXP codes, SEXP sizes, SEXP pre, SEXP settings) {
    CallArgs args("quorvik_pass_call", settings);
    int n, p, g;
    args.data(x, codes, sizes, &n, &p, &g);
    const int threads = args.integer("threads");
    const bool scatter = args.integer("scatter") != 0;
    args.done();
    const int *code = INTEGER(codes);
    for (int i = 0; i < n; ++i)
        if (code[i] < 1 || code[i] > g) args.fail("`codes` must lie in 1 to %d", g);
    const bool scaled = TYPEOF(pre) != NILSXP;
    if (scaled) {
        args.vector(pre, INTSXP, "pre");
        if (XLENGTH(pre) != p) args.fail("`pre` must have one power per column");
    }
    const char *names[] = {"minimum", "maximum",       "sums",   "total", "spread",
                           "within",  "within_scaled", "status", ""};
    SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
    const R_xlen_t pp = scatter ? static_cast<R_xlen_t>(p) * p : 0;
    const R_xlen_t lengths[] = {p, p, static_cast<R_xlen_t>(g) * p, p, p, pp, pp};
    for (int e = 0; e < 7; ++e) {
        SEXP v = Rf_allocVector(REALSXP, lengths[e]);
        SET_VECTOR_ELT(out, e, v);
        std::memset(REAL(v), 0, sizeof(double) * lengths[e]);
    }
    SET_VECTOR_ELT(out, 7, Rf_ScalarInteger(0));
    const quorvik::PassResult result{REAL(VECTOR_ELT(out, 0)),
                                     REAL(VECTOR_ELT(out, 1)),
                                     REAL(VECTOR_ELT(out, 2)),
                                     REAL(VECTOR_ELT(out, 3)),
                                     REAL(VECTOR_ELT(out, 4)),
                                     scatter ? REAL(VECTOR_ELT(out, 5)) : nullptr,
                                     scatter ? REAL(VECTOR_ELT(out, 6)) : nullptr};
    double *scratch = quorvik::take<double>(quorvik::class_pass_scratch(n, p, g, scatter));
    quorvik::Outcome outcome;
    {
        quorvik::Control control;
        quorvik::class_pass(n, p, g, REAL(x), code, INTEGER(sizes), scaled ? INTEGER(pre) : nullptr,
                            threads, scratch, result);
        double counts[2];
        control.write(INTEGER(VECTOR_ELT(out, 7)), counts);
        outcome = control.outcome();
    }
    quorvik::give_back(scratch);
    quorvik::resume_unwinding(outcome);
    UNPROTECT(1);
    return out;
}

// quorvik_polish on the R layer's vectors without copying the data: x
// (n x p, double), codes (n, integer), sizes (g, integer), projection (p q,
// double; not changed), and settings, a named list of the integers index
// (the method code), q, r, budget and threads and the doubles lambda and value (NA to
// have it rated). Returns list(projection, index, ratings, status, counts).
SEXP quorvik_polish_call(SEXP x, SEXP codes, SEXP sizes, SEXP projection, SEXP settings) {
    CallArgs args("quorvik_polish_call", settings);
    int n, p, g;
    args.data(x, codes, sizes, &n, &p, &g);
    int method = args.integer("index"), q = args.integer("q"), r = args.integer("r"),
        budget = args.integer("budget"), threads = args.integer("threads");
    double lambda = args.real("lambda");
    const double value = args.real("value");
    args.done();
    args.vector(projection, REALSXP, "projection");
    if (q < 1 || XLENGTH(projection) != static_cast<R_xlen_t>(p) * q)
        args.fail("`projection` is not p x q");
    const char *names[] = {"projection", "index", "ratings", "status", "counts", ""};
    SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
    SET_VECTOR_ELT(out, 0, Rf_duplicate(projection));
    SET_VECTOR_ELT(out, 1, Rf_ScalarReal(value));
    SET_VECTOR_ELT(out, 2, Rf_ScalarInteger(0));
    SET_VECTOR_ELT(out, 3, Rf_ScalarInteger(0));
    SET_VECTOR_ELT(out, 4, zero_counts());
    quorvik_polish(&n, &p, &g, REAL(x), INTEGER(codes), INTEGER(sizes), &method, &q, &r, &lambda,
                   &budget, REAL(VECTOR_ELT(out, 0)), REAL(VECTOR_ELT(out, 1)),
                   INTEGER(VECTOR_ELT(out, 2)), INTEGER(VECTOR_ELT(out, 3)),
                   REAL(VECTOR_ELT(out, 4)), &threads);
    UNPROTECT(1);
    return out;
}

// The thread count of R's BLAS where it can be set: settings, a named list
// of the integer threads; threads >= 1 sets it and returns the count
// before, 0 only returns it; 0 when it cannot be set.
SEXP quorvik_blas_threads_call(SEXP settings) {
    CallArgs args("quorvik_blas_threads_call", settings);
    const int threads = args.integer("threads");
    args.done();
    if (threads < 0) args.fail("setting `threads` must be 0 or more");
    return Rf_ScalarInteger(threads == 0 ? quorvik::blas_threads()
                                         : quorvik::set_blas_threads(threads));
}

// The most threads a search or a split rating runs on (kMaxThreads), for
// the R layer's decision of a call's threads.
SEXP quorvik_max_threads_call() { return Rf_ScalarInteger(quorvik::kMaxThreads); }

// The cores free for a call's threads now, this thread's own included
// (control/cores.h), for the R layer's default thread count.
SEXP quorvik_free_cores_call() { return Rf_ScalarInteger(quorvik::free_cores(1)); }

// Seeds the library's own generator, as the search entry does for the
// annealing: settings, a named list of the double seed, passed to initrandom
// as its single-precision value. For callers of the exported searches
// through .C (the tests), which cannot pass initrandom's seed by value.
SEXP quorvik_seed_call(SEXP settings) {
    CallArgs args("quorvik_seed_call", settings);
    const double seed = args.real("seed");
    args.done();
    initrandom(static_cast<float>(seed));
    return R_NilValue;
}

const R_CallMethodDef call_methods[] = {
    {"quorvik_search_call", reinterpret_cast<DL_FUNC>(&quorvik_search_call), 5},
    {"quorvik_rate_call", reinterpret_cast<DL_FUNC>(&quorvik_rate_call), 4},
    {"quorvik_polish_call", reinterpret_cast<DL_FUNC>(&quorvik_polish_call), 5},
    {"quorvik_pass_call", reinterpret_cast<DL_FUNC>(&quorvik_pass_call), 5},
    {"quorvik_blas_threads_call", reinterpret_cast<DL_FUNC>(&quorvik_blas_threads_call), 1},
    {"quorvik_max_threads_call", reinterpret_cast<DL_FUNC>(&quorvik_max_threads_call), 0},
    {"quorvik_free_cores_call", reinterpret_cast<DL_FUNC>(&quorvik_free_cores_call), 0},
    {"quorvik_seed_call", reinterpret_cast<DL_FUNC>(&quorvik_seed_call), 1},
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
                                  ENTRY(quorvik_search, search_args),
                                  {nullptr, nullptr, 0, nullptr}};

#undef ENTRY
#undef ENTRY_AS

}  // namespace

extern "C" attribute_visible void R_init_quorvik(DllInfo *dll) {
    R_registerRoutines(dll, c_methods, call_methods, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    quorvik::install_r_host();
}
