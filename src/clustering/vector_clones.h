#ifndef VECTOR_CLONES_H
#define VECTOR_CLONES_H

// Builds a loop-heavy function three times, for the baseline, AVX2 and AVX-512, and picks one
// when the program starts: wider vectors where the processor has them, with the same results,
// since the clustering's arithmetic never depends on the vector width (exact sums, no fused
// operations).
// COLOR_PALETTE_ONE_TARGET builds the one instruction set that the compiler's flags name, so
// that the tests can run each of the three, not only the one the processor picks.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
        && !defined(COLOR_PALETTE_ONE_TARGET)
#  define VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#  define VECTOR_CLONES
#endif

#endif // VECTOR_CLONES_H
