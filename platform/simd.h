// The vector code the build may use, decided here for every file: SSE2
// where the compiler targets x86 with it (or WebAssembly's vectors, which
// emscripten's SSE2 headers map it onto: the lexing, the hex data and the
// colour search's SSE2 kernel), the x86-64 kernels beside it
// (the scaling four points at a time, the colour search, whose AVX2 and
// AVX-512BW forms are chosen at run time, once per load), and none of it
// where SCODL_PORTABLE is defined (the build option of that name), so that
// the plain code runs and is tested on any machine. WebAssembly has a kernel
// of its own for the scaling, written with its own vectors, where
// emscripten's SSE2 headers would take a conversion one lane at a time.
#pragma once

#if defined(__SSE2__) && !defined(SCODL_PORTABLE)
#define SCODL_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define SCODL_HAVE_SSE2 0
#endif

#if SCODL_HAVE_SSE2 && defined(__x86_64__)
#define SCODL_HAVE_X86_64_KERNELS 1
#else
#define SCODL_HAVE_X86_64_KERNELS 0
#endif

// Not on Windows: GCC keeps 64-byte vectors in slots it takes to be aligned
// to 64 bytes, and a Win64 stack frame is aligned to 16 only.
#if SCODL_HAVE_X86_64_KERNELS && !defined(_WIN32)
#define SCODL_HAVE_AVX512 1
#else
#define SCODL_HAVE_AVX512 0
#endif

// The scaling four points at a time in WebAssembly's vectors
// (wasm_simd128.h), where the module is built with them.
#if defined(__wasm_simd128__) && !defined(SCODL_PORTABLE)
#define SCODL_HAVE_WASM_KERNELS 1
#include <wasm_simd128.h>
#else
#define SCODL_HAVE_WASM_KERNELS 0
#endif

// Where the x86-64 kernels are not built and doubles are evaluated as
// doubles (no x87 and its precision control: aarch64, s390x, WebAssembly,
// and x86-64 with the plain code alone), a point's products are taken one
// at a time in plain double arithmetic wherever they can't be mistaken,
// and the integer products decide the rest.
#include <cfloat>
#if !SCODL_HAVE_X86_64_KERNELS && defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
#define SCODL_HAVE_PLAIN_DOUBLE_PRODUCTS 1
#else
#define SCODL_HAVE_PLAIN_DOUBLE_PRODUCTS 0
#endif
