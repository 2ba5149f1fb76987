#ifndef ROW_RING_H
#define ROW_RING_H

#include <QtGlobal>

// Memory laid out as a whole picture's rows that holds only the most recent of them: its pages
// repeat one ring of memory, so that row y is written where row y - rows_held() was. A decoder
// that writes only into a whole picture (libwebp) writes here, and the rows it has finished are
// read before the ring comes round to them again: the memory of a few rows, for a picture of
// any height.
class RowRing
{
public:
    RowRing(qsizetype row_bytes, int rows, qsizetype ring_bytes);
    ~RowRing();
    RowRing(const RowRing &) = delete;
    RowRing &operator=(const RowRing &) = delete;

    // Null where the system can't make one (no shared memory, no address space left).
    uchar *data() const { return span; }
    qsizetype size() const { return row_bytes * rows; }
    qsizetype bytes_per_row() const { return row_bytes; }
    // The most consecutive rows that are all in memory at once.
    int rows_held() const { return int(ring_bytes / row_bytes); }
    const uchar *row(int y) const { return span + y * row_bytes; }

    // Rows before y are read and done with. Each page of the span that was written is counted
    // in the process's resident memory (a turn of the span is a mapping of its own), so the
    // turns wholly before y are unmapped from memory, though the ring itself stays.
    void release_rows_before(int y);

private:
    qsizetype row_bytes;
    int rows;
    qsizetype ring_bytes;
    qsizetype span_bytes = 0;
    uchar *span = nullptr;
    qsizetype released_turns = 0;
};

#endif // ROW_RING_H
