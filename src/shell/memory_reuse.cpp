#include "memory_reuse.h"

#include <cstdlib> // names the C library in use

#if defined(__GLIBC__)
#  include <malloc.h>
#endif

namespace {

// Blocks below this size come from the heap, and so can be reused; larger ones (decoded images)
// are mapped on their own and unmapped when freed.
constexpr int heap_block_limit = 4 << 20;
// Free memory at the top of the heap beyond this much is given back to the system.
constexpr int kept_free_memory = 32 << 20;

} // namespace

void keep_freed_memory_for_reuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, heap_block_limit);
    mallopt(M_TRIM_THRESHOLD, kept_free_memory);
#endif
}
