// The BLAS's thread count, through the functions its libraries export for it
// (FlexiBLAS, OpenBLAS, MKL, BLIS), looked up once by name among the symbols
// the process has loaded (dlsym). A BLAS without them, such as R's own
// single-threaded one, is left alone. BLIS counts in 64-bit integers.
#include "blas.h"

#include <cstdint>

#if defined(__unix__) || defined(__APPLE__)
#include <dlfcn.h>
#define QUORVIK_HAS_DLSYM 1
#endif

namespace quorvik {
namespace {

struct Api {
    int (*get)() = nullptr;
    void (*set)(int) = nullptr;
    std::int64_t (*get_wide)() = nullptr;
    void (*set_wide)(std::int64_t) = nullptr;
    bool found() const { return (get && set) || (get_wide && set_wide); }
};

template <typename F>
F symbol(const char *name) {
#ifdef QUORVIK_HAS_DLSYM
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
#else
    (void)name;
    return nullptr;
#endif
}

Api find_api() {
    // FlexiBLAS first: it forwards to the backend it loaded.
    const char *const names[][2] = {{"flexiblas_get_num_threads", "flexiblas_set_num_threads"},
                                    {"openblas_get_num_threads", "openblas_set_num_threads"},
                                    {"MKL_Get_Max_Threads", "MKL_Set_Num_Threads"}};
    for (const auto &n : names) {
        Api api;
        api.get = symbol<int (*)()>(n[0]);
        api.set = symbol<void (*)(int)>(n[1]);
        if (api.found()) return api;
    }
    Api blis;
    blis.get_wide = symbol<std::int64_t (*)()>("bli_thread_get_num_threads");
    blis.set_wide = symbol<void (*)(std::int64_t)>("bli_thread_set_num_threads");
    return blis.found() ? blis : Api{};
}

const Api &api() {
    static const Api found = find_api();
    return found;
}

}  // namespace

int blas_threads() {
    const Api &a = api();
    if (a.get && a.set) return a.get();
    if (a.get_wide && a.set_wide) return static_cast<int>(a.get_wide());
    return 0;
}

int set_blas_threads(int n) {
    const int before = blas_threads();
    if (before <= 0 || n < 1) return 0;
    const Api &a = api();
    if (a.set)
        a.set(n);
    else
        a.set_wide(n);
    return before;
}

}  // namespace quorvik
