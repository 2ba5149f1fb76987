#include "jpeg_decompressor.h"

#include <QIODevice>

#include <algorithm>

namespace {

// libjpeg gives up to an iMCU row at once (16 rows for colour planes at half height); asked for
// one row at a time, it copies the rest of that row aside.
constexpr JDIMENSION rows_at_once = 16;

} // namespace

JpegDecompressor::JpegDecompressor(QIODevice &device)
{
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    // Warnings (stray bytes between segments, say) leave the picture whole.
    errors.manager.output_message = [](j_common_ptr) {};
    guarded([&] { jpeg_create_decompress(&info); });
    source.device = &device;
    source.manager.init_source = [](j_decompress_ptr) {};
    source.manager.fill_input_buffer = fill_input_buffer;
    source.manager.skip_input_data = skip_input_data;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = [](j_decompress_ptr) {};
    info.src = &source.manager;
}

JpegDecompressor::~JpegDecompressor()
{
    jpeg_destroy_decompress(&info);
}

void JpegDecompressor::read_header()
{
    guarded([&] { jpeg_read_header(&info, TRUE); });
}

void JpegDecompressor::start(J_COLOR_SPACE space, unsigned numerator, unsigned denominator)
{
    guarded([&] {
        info.out_color_space = space;
        info.scale_num = numerator;
        info.scale_denom = denominator;
        info.dct_method = JDCT_ISLOW;
        info.do_fancy_upsampling = TRUE;
        jpeg_start_decompress(&info);
    });
}

void JpegDecompressor::read_rows(QImage &pixels)
{
    guarded([&] {
        while (info.output_scanline < info.output_height) {
            std::array<JSAMPROW, rows_at_once> rows{};
            const JDIMENSION count =
                    std::min(rows_at_once, info.output_height - info.output_scanline);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = pixels.scanLine(int(info.output_scanline + i));
            jpeg_read_scanlines(&info, rows.data(), count);
        }
    });
}

void JpegDecompressor::finish()
{
    guarded([&] { jpeg_finish_decompress(&info); });
}

void JpegDecompressor::on_error(j_common_ptr info)
{
    auto *errors = reinterpret_cast<Errors *>(info->err);
    info->err->format_message(info, errors->message.data());
    std::longjmp(errors->jump, 1);
}

// The file's end, where the checked file can't reach, is an end-of-image marker, as libjpeg's
// own readers make it.
boolean JpegDecompressor::fill_input_buffer(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<Source *>(info->src);
    qint64 count = source->device->read(reinterpret_cast<char *>(source->buffer.data()),
                                        qint64(source->buffer.size()));
    if (count <= 0) {
        source->buffer[0] = 0xff;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->manager.next_input_byte = source->buffer.data();
    source->manager.bytes_in_buffer = std::size_t(count);
    return TRUE;
}

void JpegDecompressor::skip_input_data(j_decompress_ptr info, long count)
{
    jpeg_source_mgr &manager = *info->src;
    while (count > long(manager.bytes_in_buffer)) {
        count -= long(manager.bytes_in_buffer);
        fill_input_buffer(info);
    }
    if (count > 0) {
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= std::size_t(count);
    }
}
