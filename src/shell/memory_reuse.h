#ifndef MEMORY_REUSE_H
#define MEMORY_REUSE_H

// Every drop allocates a few megabytes of work arrays and frees them again. By default the C
// library hands freed blocks of that size straight back to the system, and the next drop pays a
// page fault for every page it takes back: a third of a small photo's clustering time. This
// keeps up to a few tens of megabytes of freed memory for the next drop; images of several
// megabytes and more are still returned to the system as soon as they are freed. Call once, at
// the start of the program.
void keep_freed_memory_for_reuse();

#endif // MEMORY_REUSE_H
