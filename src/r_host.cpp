// R's side of the library's host hooks.
//
// The poll: R_CheckUserInterrupt inside R_ToplevelExec, which catches the
// jump R makes for a pending interrupt, so the library learns of it without
// being jumped over, ends its work, returns its scratch and saves the
// generator state; the R layer then raises the interrupt condition. The same
// check raises the time limits of setTimeLimit() as an error; that is caught
// inside (R_tryCatchError, so R prints nothing) and raised by the R layer as
// the same error once the call has returned.
//
// The report: quorvik's R function native_report(fraction) evaluated under
// R_UnwindProtect, so that the progress handlers it signals to are the ones
// of the calling code. That function catches the interrupts and errors of its
// own work and answers with a status; should R still unwind through it (an
// exiting handler of the caller, a restart), the clean-up jumps back here,
// the report answers Unwound, and once the library's call has returned its
// scratch, resume() continues the unwinding R began.
//
// The generator: its state saved from and set back into .Random.seed, for a
// search that draws ahead below its annealing's temperature floor.
#include <csetjmp>
#include <cstring>

#include <R.h>
#include <R_ext/Random.h>
#include <Rinternals.h>

#include "r_host.h"
#include "control/control.h"

namespace quorvik {
namespace {

SEXP check_events(void *) {
    R_CheckUserInterrupt();
    return R_NilValue;
}

// An error of R's own checks (a time limit) goes to the R layer's
// .control$error, which it raises once the library's call has returned;
// without the call of the handler that caught it here.
SEXP keep_error(SEXP condition, void *data) {
    SEXP kept = PROTECT(Rf_shallow_duplicate(condition));
    SEXP names = Rf_getAttrib(kept, R_NamesSymbol);
    if (TYPEOF(kept) == VECSXP && TYPEOF(names) == STRSXP)
        for (R_xlen_t i = 0; i < XLENGTH(kept); ++i)
            if (std::strcmp(CHAR(STRING_ELT(names, i)), "call") == 0)
                SET_VECTOR_ELT(kept, i, R_NilValue);
    SEXP name = PROTECT(Rf_mkString("quorvik"));
    SEXP ns = PROTECT(R_FindNamespace(name));
    SEXP control = PROTECT(Rf_eval(Rf_install(".control"), ns));
    if (TYPEOF(control) == ENVSXP) Rf_defineVar(Rf_install("error"), kept, control);
    UNPROTECT(4);
    *static_cast<bool *>(data) = true;
    return R_NilValue;
}

void check_at_top(void *data) { R_tryCatchError(check_events, nullptr, keep_error, data); }

Outcome poll() {
    bool failed = false;
    if (R_ToplevelExec(check_at_top, &failed) == FALSE) return Outcome::Interrupted;
    return failed ? Outcome::Stopped : Outcome::Done;
}

// The continuation token of the unwinding, made once and kept for the
// session.
SEXP unwind_token() {
    static SEXP token = [] {
        SEXP t = R_MakeUnwindCont();
        R_PreserveObject(t);
        return t;
    }();
    return token;
}

SEXP eval_report(void *data) {
    const double fraction = *static_cast<const double *>(data);
    SEXP name = PROTECT(Rf_mkString("quorvik"));
    SEXP ns = PROTECT(R_FindNamespace(name));
    SEXP call = PROTECT(Rf_lang2(Rf_install("native_report"), Rf_ScalarReal(fraction)));
    SEXP answer = Rf_eval(call, ns);
    UNPROTECT(3);
    return answer;
}

void back_to_report(void *data, Rboolean jump) {
    if (jump) std::longjmp(*static_cast<std::jmp_buf *>(data), 1);
}

// R's generator is loaded for the search that reports. The R code of the
// report sees the search's state in .Random.seed, and whatever it draws is
// undone afterwards, so that the search draws the same deviates whether or
// not anything listens to its progress. The copy is .Random.seed itself, an
// R vector (R_NilValue when there is none), kept for the length of a report.
SEXP copy_random_seed() {
    PutRNGstate();
    SEXP seed = Rf_findVarInFrame(R_GlobalEnv, R_SeedsSymbol);
    return seed == R_UnboundValue ? R_NilValue : Rf_duplicate(seed);
}

void restore_random_seed(SEXP saved) {
    if (saved != R_NilValue) Rf_defineVar(R_SeedsSymbol, saved, R_GlobalEnv);
    GetRNGstate();
}

Outcome report(double fraction) {
    SEXP token = unwind_token();
    SEXP const saved = PROTECT(copy_random_seed());
    std::jmp_buf back;
    if (setjmp(back)) {
        restore_random_seed(saved);
        UNPROTECT(1);
        return Outcome::Unwound;
    }
    SEXP answer = R_UnwindProtect(eval_report, &fraction, back_to_report, &back, token);
    const int code = Rf_asInteger(answer);
    restore_random_seed(saved);
    UNPROTECT(1);
    switch (code) {
        case 1: return Outcome::Interrupted;
        case 2: return Outcome::Stopped;
        default: return Outcome::Done;
    }
}

void resume() { R_ContinueUnwind(unwind_token()); }

// .Random.seed holds the whole state of R's uniform generators but the
// user's own, and of the inversion and Kinderman-Ramage normal deviates;
// Box-Muller keeps a second deviate outside it, and user code its own state.
// Its first element codes the kinds: uniform + 100 normal + 10000 sample.
constexpr int kUserUniform = 5;
constexpr int kInversion = 4, kKindermanRamage = 5;

struct Seed {
    int *state;
    int count;  // capacity on the way in, ints saved on the way out
};

void save_seed_ints_at_top(void *data) {
    Seed &seed = *static_cast<Seed *>(data);
    const int capacity = seed.count;
    seed.count = 0;
    PutRNGstate();
    SEXP saved = Rf_findVarInFrame(R_GlobalEnv, R_SeedsSymbol);
    if (TYPEOF(saved) != INTSXP || XLENGTH(saved) < 1 || XLENGTH(saved) > capacity) return;
    const int *v = INTEGER(saved);
    const int uniform = v[0] % 100, normal = v[0] % 10000 / 100;
    if (uniform == kUserUniform || (normal != kInversion && normal != kKindermanRamage)) return;
    const int count = static_cast<int>(XLENGTH(saved));
    for (int i = 0; i < count; ++i) seed.state[i] = v[i];
    seed.count = count;
}

void restore_seed_ints_at_top(void *data) {
    const Seed &seed = *static_cast<const Seed *>(data);
    SEXP v = PROTECT(Rf_allocVector(INTSXP, seed.count));
    for (int i = 0; i < seed.count; ++i) INTEGER(v)[i] = seed.state[i];
    Rf_defineVar(R_SeedsSymbol, v, R_GlobalEnv);
    UNPROTECT(1);
    GetRNGstate();
}

// The generator hooks: .Random.seed copied to and from the library's int
// buffer. Both run at top level, so that an error of R's (no memory for the vector)
// ends there instead of jumping over a search whose helpers are running.
int save_seed_ints(int *state, int capacity) {
    Seed seed{state, capacity};
    return R_ToplevelExec(save_seed_ints_at_top, &seed) ? seed.count : 0;
}

void restore_seed_ints(const int *state, int count) {
    Seed seed{const_cast<int *>(state), count};
    R_ToplevelExec(restore_seed_ints_at_top, &seed);
}

}  // namespace

void install_r_host() {
    set_host_hooks(HostHooks{poll, report, resume});
    set_generator_hooks(GeneratorHooks{save_seed_ints, restore_seed_ints});
}

}  // namespace quorvik
