// Which vector kernels the processor runs. The library is compiled for the
// baseline of its target (SSE2 on x86-64); the AVX2 and AVX-512 kernels are
// compiled for their instruction sets on their own functions only and chosen
// at run time, so the package builds and runs on every processor of its
// target. No kernel fuses a multiply and an add: each one adds the same
// rounded products in the same order as the plain loop it replaces.
#ifndef QUORVIK_NUMERIC_CPU_H
#define QUORVIK_NUMERIC_CPU_H

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVIK_X86_KERNELS 1
#endif

namespace quorvik {

// True when AVX2 kernels are built and the processor and the operating
// system run them; found once, at the first call.
bool cpu_has_avx2();

// True when AVX-512 (its foundation set) kernels are built and the processor
// and the operating system run them; found once, at the first call.
bool cpu_has_avx512();

}  // namespace quorvik

#endif
