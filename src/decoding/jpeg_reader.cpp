#include "jpeg_reader.h"

#include "byte_reader.h"
#include "reduction.h"

#include <algorithm>
#include <array>

namespace {

// The scales at which Qt's reader has libjpeg decode a JPEG, through its DCT scaling.
constexpr std::array jpeg_scale_denominators{ 8, 4, 2 };

constexpr int jpeg_soi = 0xd8;
constexpr int jpeg_eoi = 0xd9;
constexpr int jpeg_sos = 0xda;

bool is_standalone_jpeg_marker(int marker)
{
    return (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01; // restart markers, TEM
}

// Skips entropy-coded data up to the next marker, which it returns; -1 at the end of the file.
int marker_after_scan(ByteReader &stream)
{
    while (stream.find('\xff')) {
        stream.next();
        int marker = stream.next();
        while (marker == 0xff)
            marker = stream.next();
        if (marker != 0 && !is_standalone_jpeg_marker(marker))
            return marker; // 0xff 0x00 is a stuffed data byte, restarts belong to the scan
    }
    return -1;
}

} // namespace

bool jpeg_is_complete(QIODevice &device)
{
    ByteReader stream(device);
    if (stream.next() != 0xff || stream.next() != jpeg_soi)
        return false;
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            if (stream.next() != 0xff)
                return false;
            marker = stream.next();
            while (marker == 0xff)
                marker = stream.next();
        }
        if (marker < 0)
            return false;
        if (marker == jpeg_eoi)
            return true;
        const int current = marker;
        marker = -1;
        if (is_standalone_jpeg_marker(current))
            continue;
        const qint64 length = stream.number(2, true);
        if (length < 2 || !stream.skip(length - 2))
            return false;
        if (current == jpeg_sos) {
            marker = marker_after_scan(stream);
            if (marker < 0)
                return false;
        }
    }
}

QSize jpeg_decoding_size(QSize declared)
{
    const int longer = std::max(declared.width(), declared.height());
    for (const int denominator : jpeg_scale_denominators) {
        if (longer / denominator >= min_decoded_side)
            return { std::max(1, declared.width() / denominator),
                     std::max(1, declared.height() / denominator) };
    }
    return declared;
}
