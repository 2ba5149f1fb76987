#include "gif_reader.h"

#include "byte_reader.h"
#include "picture/image_error.h"
#include "reader_failures.h"
#include "reduction.h"
#include "row_reducer.h"

#include <QIODevice>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

struct GifCloser
{
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};

using GifFile = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void damaged(int error)
{
    throw ImageError(
            QStringLiteral("Damaged GIF file: %1").arg(QString::fromLatin1(GifErrorString(error))));
}

void check(GifFileType *gif, int result)
{
    if (result == GIF_ERROR)
        damaged(gif->Error);
}

int read_data(GifFileType *gif, GifByteType *data, int length)
{
    return int(
            static_cast<QIODevice *>(gif->UserData)->read(reinterpret_cast<char *>(data), length));
}

GifFile opened(QIODevice &device)
{
    int error = 0;
    GifFile gif(DGifOpen(&device, read_data, &error));
    if (!gif)
        damaged(error);
    return gif;
}

// Skips extensions up to the first image, and gives the transparent colour index that the last
// graphic control extension before it names (-1 for none).
int transparent_index_before_image(GifFileType *gif)
{
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        check(gif, DGifGetRecordType(gif, &record));
        if (record == IMAGE_DESC_RECORD_TYPE)
            return transparent;
        if (record != EXTENSION_RECORD_TYPE)
            throw ImageError(QStringLiteral("Damaged GIF file: no image"));
        int code = 0;
        GifByteType *block = nullptr;
        check(gif, DGifGetExtension(gif, &code, &block));
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            transparent = (block[1] & 0x01) ? block[4] : -1;
        while (block)
            check(gif, DGifGetExtensionNext(gif, &block));
    }
}

// The frame's colours, opaque; the transparent index keeps what lies under it. Viewers differ on
// an index beyond the table (Chromium's decoder shows opaque black, Firefox wraps it into the
// table, Qt's reader takes the first colour): it is opaque black here, as in the browser most
// people see the file in, whether or not the frame has a transparent colour.
class FramePalette
{
public:
    FramePalette(const ColorMapObject *map, int transparent) : transparent(transparent)
    {
        colors.fill(qRgb(0, 0, 0));
        if (map)
            for (int i = 0; i < map->ColorCount; ++i)
                colors[std::size_t(i)] =
                        qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }

    bool is_transparent(int index) const { return index == transparent; }
    QRgb color(int index) const { return colors[std::size_t(index)]; }

private:
    std::array<QRgb, 256> colors;
    int transparent;
};

// What lies under the frame: where the frame leaves part of the canvas uncovered, the
// transparent colour or else the background colour, as in Qt's reader; otherwise nothing yet
// (transparent black, or black where the picture is opaque).
QRgb canvas_fill(const GifFileType *gif, const FramePalette &palette, int transparent, QSize canvas)
{
    const GifImageDesc &frame = gif->Image;
    const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= canvas.width()
            && frame.Height >= canvas.height();
    if (covers)
        return transparent >= 0 ? 0 : qRgb(0, 0, 0);
    if (transparent >= 0)
        return palette.color(transparent) & RGB_MASK;
    // A background index beyond the table is opaque black, as a pixel's is.
    if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType &background = gif->SColorMap->Colors[gif->SBackGroundColor];
        return qRgb(background.Red, background.Green, background.Blue);
    }
    return qRgb(0, 0, 0);
}

// The file's lines in the order it holds them, up to the last that falls on the screen (of
// visible lines from the frame's top): an interlaced frame holds every eighth line first, then
// the lines between, in four passes. Lines past the screen at the end of the data are never
// decoded.
std::vector<int> line_order(int height, bool interlaced, int visible)
{
    std::vector<int> order;
    order.reserve(std::size_t(height));
    static constexpr int starts[] = { 0, 4, 2, 1 };
    static constexpr int steps[] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
            order.push_back(y);
    while (!order.empty() && order.back() >= visible)
        order.pop_back();
    return order;
}

// One side of the canvas as Qt's reader sizes it: the logical screen's, unless that is zero or
// more than ten times the first frame's side (and 200 pixels), which a damaged or careless file
// gives; then the frame's far edge.
qint64 canvas_side(qint64 screen, qint64 frame_start, qint64 frame_length)
{
    constexpr qint64 absurd_ratio = 10;
    constexpr qint64 smallest_frame_judged = 200;
    if (screen <= 0 || screen / absurd_ratio > std::max(frame_length, smallest_frame_judged))
        return frame_start + frame_length;
    return screen;
}

// Skips data sub-blocks up to their zero terminator.
bool skip_gif_sub_blocks(ByteReader &stream)
{
    for (int size = stream.next(); size != 0; size = stream.next()) {
        if (size < 0 || !stream.skip(size))
            return false;
    }
    return true;
}

bool skip_gif_color_table(ByteReader &stream, int flags)
{
    return !(flags & 0x80) || stream.skip(3 * (2 << (flags & 0x07)));
}

// giflib refuses an LZW code size above 8 (colour indices are bytes) as a failed read; so does
// Chromium's decoder. The description says what is wrong instead.
void check_code_size(int code_size)
{
    constexpr int max_code_size = 8;
    if (code_size > max_code_size)
        throw ImageError(QStringLiteral("Damaged GIF file: an LZW code size of %1, at most %2")
                                 .arg(code_size)
                                 .arg(max_code_size));
}

} // namespace

QImage read_gif(QIODevice &device, QSize canvas)
{
    const GifFile gif = opened(device);
    const int transparent = transparent_index_before_image(gif.get());
    check(gif.get(), DGifGetImageDesc(gif.get()));
    const GifImageDesc &frame = gif->Image;
    // The screen may be small and the frame huge: every line of it would be decoded.
    check_pixel_count(QSize(frame.Width, frame.Height), QStringLiteral("GIF frame"));
    const FramePalette palette(frame.ColorMap ? frame.ColorMap : gif->SColorMap, transparent);
    const bool has_alpha = transparent >= 0;
    const QRgb fill = canvas_fill(gif.get(), palette, transparent, canvas);

    RowReducer reducer(canvas, reduction_factor(canvas), has_alpha);
    const std::vector<QRgb> empty_row(std::size_t(canvas.width()), fill);
    for (int y = 0; y < canvas.height(); ++y)
        if (y < frame.Top || y >= frame.Top + frame.Height)
            reducer.add_row(y, empty_row.data());

    std::vector<GifPixelType> line(std::size_t(std::max(frame.Width, 1)));
    std::vector<QRgb> row = empty_row;
    const int visible_columns = std::clamp(canvas.width() - frame.Left, 0, frame.Width);
    const int visible_lines = std::clamp(canvas.height() - frame.Top, 0, frame.Height);
    for (const int frame_y : line_order(frame.Height, frame.Interlace, visible_lines)) {
        check(gif.get(), DGifGetLine(gif.get(), line.data(), frame.Width));
        const int y = frame.Top + frame_y;
        if (y >= canvas.height())
            continue;
        for (int x = 0; x < visible_columns; ++x) {
            const int index = line[std::size_t(x)];
            row[std::size_t(frame.Left + x)] =
                    palette.is_transparent(index) ? fill : palette.color(index);
        }
        reducer.add_row(y, row.data());
    }
    return reducer.result();
}

GifLayout gif_layout(QIODevice &device)
{
    ByteReader stream(device);
    constexpr int header_size = 6;
    GifLayout layout;
    if (!stream.skip(header_size))
        return layout;
    const qint64 screen_width = stream.number(2, false);
    const qint64 screen_height = stream.number(2, false);
    const int screen_flags = stream.next();
    // At the end of the file every number reads -1: the last one read tells for all.
    if (screen_flags < 0 || !stream.skip(2) || !skip_gif_color_table(stream, screen_flags))
        return layout;
    for (;;) {
        const int block = stream.next();
        if (block == 0x21) { // an extension: its label, then sub-blocks
            if (stream.next() < 0 || !skip_gif_sub_blocks(stream))
                return layout;
        } else if (block == 0x2c) { // the image: descriptor, colour table, code size, data
            const qint64 left = stream.number(2, false);
            const qint64 top = stream.number(2, false);
            const qint64 width = stream.number(2, false);
            const qint64 height = stream.number(2, false);
            const int image_flags = stream.next();
            if (image_flags < 0 || !skip_gif_color_table(stream, image_flags))
                return layout;
            layout.canvas = { int(canvas_side(screen_width, left, width)),
                              int(canvas_side(screen_height, top, height)) };
            const int code_size = stream.next();
            check_code_size(code_size);
            layout.complete = code_size >= 0 && skip_gif_sub_blocks(stream);
            return layout;
        } else if (block == 0x3b) { // the trailer, which ends the file, before any image
            throw ImageError(QStringLiteral("Damaged GIF file: the file holds no picture"));
        } else {
            return layout; // the end of the file, or a byte that starts no block
        }
    }
}
