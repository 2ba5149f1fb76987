#include "run_length_rows.h"

#include "byte_reader.h"

#include <QIODevice>

#include <algorithm>
#include <vector>

namespace {

// The row being decoded, handed on whole when the encoding leaves it.
class RowCursor
{
public:
    RowCursor(QSize size, const std::function<void(int, const uchar *)> &take_row)
        : size(size), take_row(take_row), indices(std::size_t(size.width()), 0)
    {
    }

    bool done() const { return y >= size.height(); }
    bool on_last_row() const { return y == size.height() - 1; }

    // Pixels past the end of the row are dropped (and the column stays in range, however many).
    void put(uchar index)
    {
        if (x < size.width())
            indices[std::size_t(x++)] = index;
    }

    void next_row()
    {
        take_row(y, indices.data());
        std::fill(indices.begin(), indices.end(), uchar(0));
        ++y;
        x = 0;
    }

    // Right by columns, and on by rows rows (up the picture when it is stored bottom up).
    void jump(int columns, int rows)
    {
        const int column = std::min(x + columns, size.width());
        for (int i = 0; i < rows && !done(); ++i)
            next_row();
        x = column;
    }

    void finish()
    {
        while (!done())
            next_row();
    }

private:
    QSize size;
    const std::function<void(int, const uchar *)> &take_row;
    std::vector<uchar> indices;
    int x = 0;
    int y = 0;
};

// count pixels of the given byte, repeated: two pixels a byte at 4 bits, high nibble first.
void put_run(RowCursor &row, int bits, int count, uchar value)
{
    for (int i = 0; i < count; ++i)
        row.put(bits == 8 ? value : uchar(i % 2 ? value & 0x0f : value >> 4));
}

// count pixels stored as they are, padded to a whole number of 16-bit words.
void put_literal(RowCursor &row, ByteReader &source, int bits, int count)
{
    const int bytes = bits == 8 ? count : (count + 1) / 2;
    for (int i = 0; i < bytes; ++i) {
        const uchar value = source.required_byte();
        put_run(row, bits, std::min(bits == 8 ? 1 : 2, count - i * (8 / bits)), value);
    }
    if (bytes % 2)
        source.required_byte();
}

} // namespace

void read_run_length_rows(QIODevice &device, QSize size, int bits,
                          const std::function<void(int y, const uchar *indices)> &take_row)
{
    constexpr uchar end_of_line = 0;
    constexpr uchar end_of_bitmap = 1;
    constexpr uchar delta = 2;
    ByteReader source(device);
    RowCursor row(size, take_row);
    while (!row.done()) {
        // Some writers leave out the last end marks.
        if (source.at_end() && row.on_last_row())
            break;
        const uchar count = source.required_byte();
        const uchar value = source.required_byte();
        if (count > 0) {
            put_run(row, bits, count, value);
        } else if (value == end_of_line) {
            row.next_row();
        } else if (value == end_of_bitmap) {
            break;
        } else if (value == delta) {
            const int columns = source.required_byte();
            row.jump(columns, source.required_byte());
        } else {
            put_literal(row, source, bits, value);
        }
    }
    row.finish();
}
