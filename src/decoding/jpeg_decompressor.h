#ifndef JPEG_DECOMPRESSOR_H
#define JPEG_DECOMPRESSOR_H

#include "longjmp_guard.h"

#include <QImage>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <utility>

#include <jpeglib.h>

class QIODevice;

// libjpeg's decompressor, reading from a QIODevice from its position and released however the
// decoding ends: the one setup of libjpeg that the JPEG readers share. libjpeg reports an error
// by a longjmp out of its own code: the message is kept in a fixed buffer, because nothing on
// the way may allocate or own anything.
class JpegDecompressor
{
public:
    explicit JpegDecompressor(QIODevice &device);
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor &) = delete;
    JpegDecompressor &operator=(const JpegDecompressor &) = delete;

    // Reads the header, up to the first scan. Throws ImageError for a header libjpeg refuses.
    void read_header();

    // Starts decoding into the given colour space, each side scaled by numerator / denominator
    // through libjpeg's DCT scaling, with its accurate integer DCT and smooth upsampling of the
    // colour planes. Throws ImageError for a file libjpeg refuses.
    void start(J_COLOR_SPACE space, unsigned numerator, unsigned denominator);

    // The size of the picture that start() decodes.
    QSize output_size() const { return { int(info.output_width), int(info.output_height) }; }

    // Every row into the picture's lines, which hold output_size() pixels of the started colour
    // space's bytes. Throws ImageError for data libjpeg refuses.
    void read_rows(QImage &pixels);

    // Reads on to the end of the picture, as a reader that finishes the decoding does: what
    // follows the last row can still be refused. Throws ImageError.
    void finish();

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

    // Runs step, which calls libjpeg: a libjpeg error leaves as an ImageError.
    template <typename Step>
    void guarded(Step &&step)
    {
        run_guarded(errors.jump, errors.message.data(), "JPEG", std::forward<Step>(step));
    }

    [[noreturn]] static void on_error(j_common_ptr info);
    static boolean fill_input_buffer(j_decompress_ptr info);
    static void skip_input_data(j_decompress_ptr info, long count);

    Errors errors;
    Source source;
};

#endif // JPEG_DECOMPRESSOR_H
