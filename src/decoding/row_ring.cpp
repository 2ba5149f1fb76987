/*
 * Reserves one address range for the whole picture and maps the same ring of memory over it turn
 * after turn. When a step fails, span ends up null, which data() passes on to the caller.
 */
#include "row_ring.h"

#ifdef Q_OS_LINUX
#  include <sys/mman.h>
#  include <unistd.h>
#endif

RowRing::RowRing(qsizetype row_bytes, int rows, qsizetype ring_bytes)
    : row_bytes(row_bytes), rows(rows), ring_bytes(ring_bytes)
{
#ifdef Q_OS_LINUX
    const qsizetype page = sysconf(_SC_PAGESIZE);
    // Turns are mapped at multiples of ring_bytes, and a mapping must start on a page boundary.
    if (row_bytes <= 0 || rows <= 0 || ring_bytes < row_bytes || ring_bytes % page != 0)
        return;
    const int memory = memfd_create("row ring", MFD_CLOEXEC);
    if (memory < 0)
        return;
    // Rounded up: 40 MB of rows over a 16 MB ring take 3 turns.
    const qsizetype turns = (row_bytes * rows + ring_bytes - 1) / ring_bytes;
    void *reserved = MAP_FAILED;
    // Reserved in one piece first, so that the fixed mappings below replace addresses this object
    // already owns.
    if (ftruncate(memory, ring_bytes) == 0)
        reserved = mmap(nullptr, std::size_t(turns * ring_bytes), PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved != MAP_FAILED) {
        span = static_cast<uchar *>(reserved);
        span_bytes = turns * ring_bytes;
        // Each turn of the span maps the same ring; the mappings hold the memory, not the file.
        for (qsizetype turn = 0; turn < turns && span; ++turn) {
            if (mmap(span + turn * ring_bytes, std::size_t(ring_bytes), PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_FIXED, memory, 0)
                == MAP_FAILED) {
                munmap(span, std::size_t(span_bytes));
                span = nullptr;
            }
        }
    }
    close(memory);
#endif
}

RowRing::~RowRing()
{
#ifdef Q_OS_LINUX
    if (span)
        munmap(span, std::size_t(span_bytes));
#endif
}

void RowRing::release_rows_before(int y)
{
#ifdef Q_OS_LINUX
    // Rounded down, so the turn that holds the start of row y stays.
    const qsizetype done_turns = y * row_bytes / ring_bytes;
    if (!span || done_turns <= released_turns)
        return;
    // The mapping is shared, so dropping its pages here leaves the ring's contents intact for
    // later turns.
    madvise(span + released_turns * ring_bytes,
            std::size_t((done_turns - released_turns) * ring_bytes), MADV_DONTNEED);
    released_turns = done_turns;
#else
    Q_UNUSED(y);
#endif
}
