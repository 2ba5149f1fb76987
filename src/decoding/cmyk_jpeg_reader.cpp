#include "cmyk_jpeg_reader.h"

#include "longjmp_guard.h"
#include "picture/image_error.h"
#include "reader_failures.h"

#include <QIODevice>

#include <array>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg's decompressor, reading from a QIODevice and released however the decoding ends.
// libjpeg reports an error by a longjmp out of its own code: the message is kept in a fixed
// buffer, because nothing on the way may allocate or own anything.
class JpegDecoder
{
public:
    explicit JpegDecoder(QIODevice &device)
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
    ~JpegDecoder() { jpeg_destroy_decompress(&info); }
    JpegDecoder(const JpegDecoder &) = delete;
    JpegDecoder &operator=(const JpegDecoder &) = delete;

    // Runs step, which calls libjpeg: a libjpeg error leaves as an ImageError.
    template <typename Step>
    void guarded(Step &&step)
    {
        run_guarded(errors.jump, errors.message.data(), "JPEG", std::forward<Step>(step));
    }

    jpeg_decompress_struct info{};

private:
    struct Errors
    {
        jpeg_error_mgr manager{};
        std::jmp_buf jump{};
        std::array<char, JMSG_LENGTH_MAX> message{};
    };
    struct Source
    {
        jpeg_source_mgr manager{};
        QIODevice *device = nullptr;
        std::array<JOCTET, 4096> buffer{};
    };

    [[noreturn]] static void on_error(j_common_ptr info)
    {
        auto *errors = reinterpret_cast<Errors *>(info->err);
        info->err->format_message(info, errors->message.data());
        std::longjmp(errors->jump, 1);
    }

    // The file's end, where the checked file can't reach, is an end-of-image marker, as
    // libjpeg's own readers make it.
    static boolean fill_input_buffer(j_decompress_ptr info)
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

    static void skip_input_data(j_decompress_ptr info, long count)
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

    Errors errors;
    Source source;
};

} // namespace

CmykPixels read_cmyk_jpeg(QIODevice &device, int scale_denominator)
{
    JpegDecoder decoder(device);
    jpeg_decompress_struct &info = decoder.info;
    bool has_inks = false;
    decoder.guarded([&] {
        jpeg_read_header(&info, TRUE);
        has_inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        if (!has_inks)
            return;
        info.out_color_space = JCS_CMYK;
        info.scale_num = 1;
        info.scale_denom = unsigned(scale_denominator);
        jpeg_start_decompress(&info);
    });
    if (!has_inks)
        return {};
    CmykPixels pixels{ allocated_image(QSize(int(info.output_width), int(info.output_height)),
                                       QImage::Format_RGB32),
                       bool(info.saw_Adobe_marker) };
    decoder.guarded([&] {
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.inks.scanLine(int(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
        }
    });
    return pixels;
}
