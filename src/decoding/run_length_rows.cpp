#include "run_length_rows.h"

#include "byte_reader.h"

#include <QIODevice>

#include <algorithm>
#include <vector>

namespace {

using TakePixels = std::function<void(int, int, const uchar *, int)>;

// The row being decoded, handed on a slice at a time: when the slice is full, and when the
// encoding leaves the row.
class RowCursor
{
public:
    RowCursor(QSize size, int slice, const TakePixels &take_pixels)
        : size(size), take_pixels(take_pixels), indices(std::size_t(slice), 0)
    {
    }

    bool done() const { return y >= size.height(); }
    bool on_last_row() const { return y == size.height() - 1; }

    // Pixels past the end of the row are dropped (and the column stays in range, however many).
    void put(uchar index)
    {
        if (x >= size.width())
            return;
        indices[std::size_t(x++ - slice_x)] = index;
        if (x - slice_x == int(indices.size()))
            hand_on();
    }

    // The rest of the row is index 0.
    void next_row()
    {
        skip_to(size.width());
        hand_on();
        ++y;
        x = 0;
        slice_x = 0;
    }

    // Right by columns, and on by rows rows (up the picture when it is stored bottom up).
    void jump(int columns, int rows)
    {
        const int column = std::min(x + columns, size.width());
        for (int i = 0; i < rows && !done(); ++i)
            next_row();
        if (!done())
            skip_to(column);
    }

    void finish()
    {
        while (!done())
            next_row();
    }

private:
    // Index 0 up to column, a slice at a time: a row may be 256 megapixels of nothing.
    void skip_to(int column)
    {
        while (x < column) {
            const int count = std::min(column - x, slice_x + int(indices.size()) - x);
            std::fill_n(indices.begin() + (x - slice_x), count, uchar(0));
            x += count;
            if (x - slice_x == int(indices.size()))
                hand_on();
        }
    }

    void hand_on()
    {
        if (x > slice_x)
            take_pixels(y, slice_x, indices.data(), x - slice_x);
        slice_x = x;
    }

    QSize size;
    const TakePixels &take_pixels;
    std::vector<uchar> indices;
    int x = 0;
    int y = 0;
    int slice_x = 0; // the column of the slice's first pixel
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

void read_run_length_rows(
        QIODevice &device, QSize size, int bits, int slice,
        const std::function<void(int y, int first_x, const uchar *indices, int count)> &take_pixels)
{
    constexpr uchar end_of_line = 0;
    constexpr uchar end_of_bitmap = 1;
    constexpr uchar delta = 2;
    ByteReader source(device);
    RowCursor row(size, slice, take_pixels);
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
