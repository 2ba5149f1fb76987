/*
 * Compresses a picture through libjpeg's own interface, in the order that the library needs:
 * destination, description of the input, parameters, then the rows. input_pixels() settles the
 * bytes and their colour space, and set_parameters() carries the JpegKind over to the compressor.
 * Errors go to libjpeg's standard handler, which prints a message and exits.
 */
#include "libjpeg_files.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace fixtures {

namespace {

bool has_inks(JpegKind::Colors colors)
{
    return colors == JpegKind::Colors::cmyk || colors == JpegKind::Colors::ycck;
}

J_COLOR_SPACE stored_space(JpegKind::Colors colors)
{
    switch (colors) {
    case JpegKind::Colors::ycbcr:
        return JCS_YCbCr;
    case JpegKind::Colors::rgb:
        return JCS_RGB;
    case JpegKind::Colors::grey:
        return JCS_GRAYSCALE;
    case JpegKind::Colors::cmyk:
        return JCS_CMYK;
    case JpegKind::Colors::ycck:
        return JCS_YCCK;
    }
    return JCS_UNKNOWN;
}

// The picture in the bytes that libjpeg takes, and their colour space.
QImage input_pixels(const QImage &pixels, JpegKind::Colors colors, J_COLOR_SPACE &space)
{
    if (colors == JpegKind::Colors::grey) {
        space = JCS_GRAYSCALE;
        return pixels.convertToFormat(QImage::Format_Grayscale8);
    }
    if (has_inks(colors)) {
        space = JCS_CMYK;
        return pixels;
    }
    // A pixel is the number 0xffRRGGBB, so its bytes in memory run B, G, R, X on a little-endian
    // machine and X, R, G, B on a big-endian one.
    space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    return pixels.convertToFormat(QImage::Format_RGB32);
}

void set_parameters(jpeg_compress_struct &info, const JpegKind &kind)
{
    // The defaults overwrite the other settings and depend on in_color_space, so they come first.
    // Setting the colour space then resets the sampling factors and the Adobe flag, so those are
    // set after it.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored_space(kind.colors));
    jpeg_set_quality(&info, kind.quality, TRUE);
    if (kind.colors == JpegKind::Colors::ycbcr) {
        info.comp_info[0].h_samp_factor = kind.luma_across;
        info.comp_info[0].v_samp_factor = kind.luma_down;
    }
    if (has_inks(kind.colors))
        info.write_Adobe_marker = kind.adobe_marker ? TRUE : FALSE;
    if (kind.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = kind.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = kind.restart_rows;
}

} // namespace

QByteArray libjpeg_file(const QImage &pixels, const JpegKind &kind)
{
    J_COLOR_SPACE space = JCS_UNKNOWN;
    const QImage input = input_pixels(pixels, kind.colors, space);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *bytes = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &bytes, &length);
    info.image_width = JDIMENSION(input.width());
    info.image_height = JDIMENSION(input.height());
    info.input_components = input.depth() / 8;
    info.in_color_space = space;
    set_parameters(info, kind);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Row by row, since QImage pads its rows to four bytes.
        JSAMPROW row = const_cast<JSAMPROW>(input.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Only after finishing do bytes and length describe the whole file. The buffer comes from
    // malloc and is the caller's to free, once copied.
    QByteArray file(reinterpret_cast<const char *>(bytes), qsizetype(length));
    std::free(bytes);
    return file;
}

} // namespace fixtures
