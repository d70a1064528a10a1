// Services the library takes from its host: zero-filled scratch memory,
// R's normal generator with its state bracket, and R's console. Inside R they
// come from R itself; the C++ tests link a stand-in host with the same C
// signatures. The console is R's only on its main thread, so every line is
// written there.
#ifndef QUORVIK_HOST_H
#define QUORVIK_HOST_H

#include <cstddef>

#ifdef QUORVIK_R_HOST
#include <R_ext/RS.h>
#include <R_ext/Print.h>
#include <R_ext/Random.h>
#else
extern "C" {
void *R_chk_calloc(std::size_t count, std::size_t size);
void R_chk_free(void *ptr);
void GetRNGstate(void);
void PutRNGstate(void);
double norm_rand(void);
void Rprintf(const char *format, ...);
}
#endif

namespace quorvik {

// Zero-filled scratch of count elements of T from the host allocator. A
// negative count asks for nothing rather than for a huge block; the entry
// points turn such counts away before they get here.
template <class T>
inline T *take(long count) {
    const std::size_t elements = count > 0 ? static_cast<std::size_t>(count) : 0;
    return static_cast<T *>(R_chk_calloc(elements, sizeof(T)));
}

// One zero-filled block of doubles doubles followed by ints ints, so that a
// call needing both takes one piece of scratch; *int_part points at the ints.
inline double *take_block(long doubles, long ints, int **int_part) {
    constexpr long kIntsPerDouble = sizeof(double) / sizeof(int);
    static_assert(sizeof(double) % sizeof(int) == 0, "ints packed after the doubles");
    double *block = take<double>(doubles + (ints + kIntsPerDouble - 1) / kIntsPerDouble);
    *int_part = reinterpret_cast<int *>(block + doubles);
    return block;
}

inline void give_back(void *ptr) { R_chk_free(ptr); }

}  // namespace quorvik

#endif
