/*
 * Checks the colour space in the header before starting the decoder, so that a JPEG without CMYK
 * returns null inks with no row decoded; YCCK is accepted too, CMYK being requested for both.
 */
#include "cmyk_jpeg_reader.h"

#include "jpeg_decompressor.h"
#include "reader_failures.h"

CmykPixels read_cmyk_jpeg(QIODevice &device, int scale_denominator)
{
    JpegDecompressor decompressor(device);
    decompressor.read_header();
    const J_COLOR_SPACE stored = decompressor.info.jpeg_color_space;
    if (stored != JCS_CMYK && stored != JCS_YCCK)
        return {};
    decompressor.start(JCS_CMYK, 1, unsigned(scale_denominator));
    CmykPixels pixels{ allocated_image(decompressor.output_size(), QImage::Format_RGB32),
                       bool(decompressor.info.saw_Adobe_marker) };
    decompressor.read_rows(pixels.inks);
    return pixels;
}
