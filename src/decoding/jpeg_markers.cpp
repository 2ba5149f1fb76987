#include "jpeg_markers.h"

#include "byte_reader.h"
#include "orientation.h"

#include <algorithm>
#include <map>

namespace {

constexpr int jpeg_soi = 0xd8;
constexpr int jpeg_eoi = 0xd9;
constexpr int jpeg_sos = 0xda;
constexpr int jpeg_app1 = 0xe1;
constexpr int jpeg_app2 = 0xe2;
// An APP2 segment of a profile: this name, then the piece's number and the count of pieces.
constexpr QByteArrayView icc_marker("ICC_PROFILE\0", 12);
constexpr qsizetype icc_piece_at = icc_marker.size() + 2;
// Qt's reader left out a piece of a profile whose segment held no more than this: a profile's
// header and its count of tags, and the segment's name and numbers.
constexpr qsizetype largest_icc_segment_left_out = 128 + 4 + icc_piece_at;

// In a frame header (SOF0 to SOF15): the precision, the height and the width, then the count of
// components.
constexpr int frame_components_at = 5;

// The start-of-frame markers; 0xc4, 0xc8 and 0xcc, among them, are other segments.
bool is_frame_header(int marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// SOF2, SOF6, SOF10 and SOF14: the picture comes in scans that each refine all of it.
bool is_progressive(int marker)
{
    return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
}

// A number of blocks of 8 pixels that length pixels take, rounded up to a whole count of step.
qint64 blocks_of(qint64 length, int step)
{
    const qint64 blocks = (length + 7) / 8;
    return (blocks + step - 1) / step * step;
}

// The DCT coefficients of the whole picture that a frame header (SOF) declares, 64 a block of
// 2 bytes each: each component's blocks, its sampling factors rounding them up as libjpeg does.
qint64 whole_coefficient_bytes(const QByteArray &frame)
{
    // The precision, the height, the width, the count of components, then 3 bytes a component:
    // its number, its sampling factors (horizontal in the high 4 bits), its table.
    if (frame.size() <= frame_components_at)
        return 0;
    const auto number = [&](int at) {
        return qint64(quint8(frame[at]) << 8 | quint8(frame[at + 1]));
    };
    const qint64 height = number(1);
    const qint64 width = number(3);
    const int count = quint8(frame[frame_components_at]);
    if (frame.size() < frame_components_at + 1 + 3 * count)
        return 0;
    const auto factor = [&](int component, int shift) {
        return std::max(1, quint8(frame[frame_components_at + 2 + 3 * component]) >> shift & 15);
    };
    int most_across = 1;
    int most_down = 1;
    for (int i = 0; i < count; ++i) {
        most_across = std::max(most_across, factor(i, 4));
        most_down = std::max(most_down, factor(i, 0));
    }
    qint64 blocks = 0;
    for (int i = 0; i < count; ++i)
        blocks += blocks_of((width * factor(i, 4) + most_across - 1) / most_across, factor(i, 4))
                * blocks_of((height * factor(i, 0) + most_down - 1) / most_down, factor(i, 0));
    return blocks * 64 * 2;
}

bool is_standalone_jpeg_marker(int marker)
{
    return (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01; // restart markers, TEM
}

// The next marker, which it returns, as libjpeg finds it: whatever comes before it is skipped,
// the entropy-coded data after a scan, or stray bytes that a segment's length leaves before the
// next marker (libjpeg warns of those and decodes the whole picture). Stuffed zeros and restart
// markers are part of a scan. -1 at the end of the file.
int next_marker(ByteReader &stream)
{
    while (stream.find('\xff')) {
        stream.next();
        int marker = stream.next();
        while (marker == 0xff)
            marker = stream.next();
        if (marker != 0 && !is_standalone_jpeg_marker(marker))
            return marker;
    }
    return -1;
}

// The rest of a segment whose length has just been read, as far as the file goes.
QByteArray segment_data(ByteReader &stream, qint64 length)
{
    QByteArray data;
    data.reserve(length - 2);
    for (qint64 i = 0; i < length - 2 && !stream.at_end(); ++i)
        data += char(stream.next());
    return data;
}

// The pieces of a profile as its APP2 segments bring them.
struct ProfilePieces
{
    std::map<int, QByteArray> by_number;
    int count = 0;
    QByteArray in_file_order;

    void add(const QByteArray &segment)
    {
        if (segment.size() > icc_piece_at) {
            count = quint8(segment[icc_marker.size() + 1]);
            by_number[quint8(segment[icc_marker.size()])] = segment.mid(icc_piece_at);
        }
        if (segment.size() > largest_icc_segment_left_out)
            in_file_order += segment.mid(icc_piece_at);
    }

    // Joined in the order of their numbers, from 1 to count; nothing where one is missing.
    QByteArray joined_by_number() const
    {
        QByteArray icc;
        for (int piece = 1; piece <= count; ++piece) {
            const auto found = by_number.find(piece);
            if (found == by_number.end())
                return {};
            icc += found->second;
        }
        return icc;
    }
};

// What one of the segments that jpeg_segments reads says.
void read_segment(int marker, const QByteArray &segment, JpegSegments &segments,
                  ProfilePieces &pieces)
{
    if (is_frame_header(marker) && segment.size() > frame_components_at)
        segments.components = quint8(segment[frame_components_at]);
    if (is_progressive(marker))
        segments.held_whole_bytes = whole_coefficient_bytes(segment);
    // Qt's reader joined every APP1 segment and read Exif data from the start of the whole:
    // once that is known not to begin with Exif's header, the rest is left unread.
    if (marker == jpeg_app1
        && (segments.exif.size() < exif_header.size() || segments.exif.startsWith(exif_header)))
        segments.exif += segment;
    if (marker == jpeg_app2 && segment.startsWith(icc_marker))
        pieces.add(segment);
}

} // namespace

bool jpeg_is_complete(QIODevice &device)
{
    ByteReader stream(device);
    if (stream.next() != 0xff || stream.next() != jpeg_soi)
        return false;
    for (;;) {
        const int marker = next_marker(stream);
        if (marker < 0)
            return false;
        if (marker == jpeg_eoi)
            return true;
        const qint64 length = stream.number(2, true);
        if (length < 2 || !stream.skip(length - 2))
            return false;
    }
}

JpegSegments jpeg_segments(QIODevice &device)
{
    ByteReader stream(device);
    if (stream.next() != 0xff || stream.next() != jpeg_soi)
        return {};
    JpegSegments segments;
    ProfilePieces pieces;
    for (int marker = next_marker(stream); marker >= 0 && marker != jpeg_sos && marker != jpeg_eoi;
         marker = next_marker(stream)) {
        const qint64 length = stream.number(2, true);
        if (length < 2)
            return {};
        if (marker == jpeg_app1 || marker == jpeg_app2 || is_frame_header(marker))
            read_segment(marker, segment_data(stream, length), segments, pieces);
        else if (!stream.skip(length - 2))
            return {};
    }
    if (!segments.exif.startsWith(exif_header))
        segments.exif.clear();
    segments.icc = pieces.joined_by_number();
    segments.icc_in_file_order = pieces.in_file_order;
    return segments;
}
