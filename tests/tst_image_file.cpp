/*
 * Checks that opening a picture gives the right size, pixels and refusals across PNG, GIF, BMP,
 * WebP and JPEG. Helpers in the unnamed namespace build pictures with known traits; fixtures or
 * small byte patches turn them into files, which mostly go through a temporary directory into
 * open_image. The result is held against an independent answer: a full decode by Qt averaged in
 * blocks, Qt's own JPEG reader, pixels worked out by hand, or the text of an ImageError. Data
 * functions run before the test of the same name and supply its rows. Tests share only the
 * directory, so they need no order among themselves.
 */
#include "bmp_header.h"
#include "bmp_reader.h"
#include "crafted_files.h"
#include "decoding/open_image.h"
#include "extract_colors.h"
#include "fixtures.h"
#include "jpeg_markers.h"
#include "jpeg_reader.h"
#include "libjpeg_files.h"
#include "orientation.h"
#include "picture/image_error.h"
#include "reduction.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

namespace {

// Ten upright stripes of clearly different widths, each a flat colour with a little noise: ten
// clusters whose order by size is beyond doubt.
QImage striped_photo(QSize size)
{
    // One colour a stripe, in the order of the stripes from left to right. No channel lies nearer
    // than 15 to 0 or 255, so the jitter below shifts the levels without clipping them.
    static constexpr QRgb colors[] = { 0xffd03020, 0xff20a040, 0xff2040c0, 0xffe0c020, 0xff802080,
                                       0xff20c0c0, 0xfff08080, 0xff404040, 0xffa0a0a0, 0xff806020 };
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed gives the same picture at each run, so a failure can be repeated.
    std::uint32_t noise = 1;
    for (int x = 0, stripe = 0, stripe_end = 0; x < size.width(); ++x) {
        // True at once for x = 0, where the stripe must stay 0; later each new stripe moves on by
        // one.
        if (x >= stripe_end) {
            stripe = x == 0 ? 0 : stripe + 1;
            // The shares 19, 18 ... 10 add up to 145. Adding 1 after the division makes the ten
            // widths together exceed the picture's, so the index never passes 9: at 2400 wide the
            // first stripe takes 2400 * 19 / 145 + 1 = 315 columns. The last stripe is what gets
            // cut by the edge.
            stripe_end += size.width() * (19 - stripe) / 145 + 1; // 19 % of the width down to 10 %
        }
        for (int y = 0; y < size.height(); ++y) {
            // A linear congruential step that relies on unsigned arithmetic wrapping round at 32
            // bits.
            noise = noise * 1664525u + 1013904223u;
            // The top three bits give 0 to 7, so the jitter runs from -4 to 3. The low bits of
            // such a generator repeat after short periods and would show as a pattern.
            const int jitter = int(noise >> 29) - 4;
            const QRgb color = colors[stripe];
            image.setPixel(x, y,
                           qRgb(qBound(0, qRed(color) + jitter, 255),
                                qBound(0, qGreen(color) + jitter, 255),
                                qBound(0, qBlue(color) + jitter, 255)));
        }
    }
    return image;
}

// The largest distance in one channel, not a sum: (10, 20, 30) and (12, 20, 25) differ by 5. It
// shares its name with the fixture that compares whole images, which the using declaration below
// brings in as an overload.
int largest_difference(const RgbColor &a, const RgbColor &b)
{
    return std::max(
            { std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue) });
}

// Fine stripes of transparent (hidden white), half and fully opaque pixels: a block average that
// is not weighted by opacity lets the white bleed into every reduced pixel.
QImage with_alpha_stripes(const QImage &image)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // The levels are 0, 127 and 254, in bands three columns wide that shift by one band
            // every two rows: on row 0 columns 0 to 2 get 0, columns 3 to 5 get 127 and columns 6
            // to 8 get 254. Neither 3 nor 2 fits all block sizes, so blocks mix levels.
            const int alpha = (x / 3 + y / 2) % 3 * 127;
            // The colour is kept under partial opacity and replaced by white under none, so that
            // white shows in an average only if hidden pixels are given weight.
            line[x] = alpha == 0 ? 0x00ffffff : (line[x] & RGB_MASK) | (uint(alpha) << 24);
        }
    }
    return result;
}

// Setting the colour space only labels the pixels, while converting recomputes them. The label
// must come first, since a conversion needs to know what it starts from.
QImage with_color_space(QImage image, QColorSpace::NamedColorSpace space)
{
    image.setColorSpace(QColorSpace::SRgb);
    image.convertToColorSpace(space);
    return image;
}

// Only the table's first entry changes. Pixels keep their indices, so each pixel that was index 0
// becomes fully transparent while the rest stay opaque.
QImage indexed_with_transparency(const QImage &image)
{
    QImage result = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> table = result.colorTable();
    table[0] = 0x00ffffff; // hidden white, wherever the first entry was
    result.setColorTable(table);
    return result;
}

// The picture in the given number of colours (at most 128).
QImage indexed_in(const QImage &image, int colors)
{
    // Borrows the table of the 128-colour version and keeps its first entries. The pixels are then
    // mapped afresh from the original, so each index is below the number of colours, as shallow
    // bitmaps need: 16 colours fit 4 bits. Asking for more entries than the table has breaks the
    // precondition of first().
    QImage result = fixtures::indexed_in_128_colors(image, false);
    const QList<QRgb> table = result.colorTable().first(colors);
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

// The photo's colours as inks, four bytes a pixel (C, M, Y and K in the order of memory): each
// colour's complement, over a black that changes across the picture.
QImage inks_of(const QImage &photo)
{
    // The format serves only as a container of four bytes a pixel; its alpha, red, green and blue
    // mean nothing here.
    QImage inks(photo.size(), QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            const QRgb color = photo.pixel(x, y);
            // A colour of (200, 100, 0) becomes C 55, M 155, Y 255, and at x = 10, y = 4 the black
            // is 30 + 20 = 50.
            const std::array<uchar, 4> ink{ uchar(255 - qRed(color)), uchar(255 - qGreen(color)),
                                            uchar(255 - qBlue(color)),
                                            uchar((3 * x + 5 * y) % 256) };
            // Copied as bytes, because setPixel would place the inks according to the machine's
            // byte order.
            std::memcpy(inks.scanLine(y) + 4 * x, ink.data(), ink.size());
        }
    }
    return inks;
}

// The JPEG with the profile in two APP2 segments, the first piece holding first_size bytes, in
// the file in their order or the other way round.
QByteArray with_profile_in_two_pieces(const QByteArray &jpeg, const QByteArray &profile,
                                      qsizetype first_size, bool reversed)
{
    // Each piece opens with a 14-byte prefix: the name with its closing zero, the piece's number
    // counted from 1, and the count of pieces. The length 12 is given explicitly, since a plain
    // string literal would lose the zero. Number and count are single bytes, not digits.
    const auto piece = [](char number, const QByteArray &bytes) {
        return QByteArray("ICC_PROFILE\0", 12) + number + char(2) + bytes;
    };
    // The two cuts meet at first_size, so together they hold the whole profile with no byte lost
    // or repeated. The numbers stay with their pieces even when the file's order is reversed.
    const QByteArray first = piece(1, profile.left(first_size));
    const QByteArray second = piece(2, profile.mid(first_size));
    // Each segment goes in ahead of those already there.
    return fixtures::with_jpeg_segment(
            fixtures::with_jpeg_segment(jpeg, 0xe2, reversed ? first : second), 0xe2,
            reversed ? second : first);
}

// Wraps a TIFF block in an APP1 segment behind the Exif header. The hex may hold spaces, which
// fromHex skips, so callers can group the digits by field.
QByteArray with_exif(const QByteArray &jpeg, const char *tiff_in_hex)
{
    return fixtures::with_jpeg_segment(
            jpeg, 0xe1, exif_header.toByteArray() + QByteArray::fromHex(tiff_in_hex));
}

// The picture of a JPEG, at its declared size divided by denominator and turned upright, as
// the tool's reader decodes it.
QImage tool_decode(const QByteArray &file, int denominator)
{
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    // The walk and the reader share one device, so it goes back to the start between them.
    const JpegSegments segments = jpeg_segments(device);
    device.seek(0);
    JpegReader reader(device);
    const QSize declared = reader.declared_size();
    // Rounded down, but never to zero: 203 x 133 at an eighth is 25 x 16. The size refers to the
    // picture as stored, before it is turned.
    const QSize size(std::max(1, declared.width() / denominator),
                     std::max(1, declared.height() / denominator));
    // The turn comes after the decode, so a quarter turn swaps the sides of what was asked for.
    // Without a usable orientation in the Exif data the picture stays as stored.
    return upright_image(
            reader.read(size, segments),
            exif_transformation(segments.exif).value_or(QImageIOHandler::TransformationNone));
}

// The same from Qt's JPEG reader, asked for that size as the tool asked it before it had a reader
// of its own.
QImage qt_decode(const QByteArray &file, int denominator)
{
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "jpeg");
    // Off by default in Qt; without it the rows with an orientation would compare a turned picture
    // with an unturned one.
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    const QSize size(std::max(1, declared.width() / denominator),
                     std::max(1, declared.height() / denominator));
    // At a denominator of 1 no scaled size is set, so that Qt takes its plain path for a full
    // decode.
    if (size != declared)
        reader.setScaledSize(size);
    return reader.read();
}

using fixtures::box_reduced;
using fixtures::largest_difference;

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is not
// a test of its own: it fills the table that its namesake then goes through, row by row, fetching
// columns by name. A column's name and type must therefore agree on both sides.
class TestImageFile : public QObject
{
    Q_OBJECT

private slots:
    void decodes_large_pictures_at_a_reduced_size_data();
    void decodes_large_pictures_at_a_reduced_size();
    void reduced_read_matches_a_full_decode_data();
    void reduced_read_matches_a_full_decode();
    void gif_canvas_is_the_size_qts_reader_gave_data();
    void gif_canvas_is_the_size_qts_reader_gave();
    void refuses_large_files_cut_short_data();
    void refuses_large_files_cut_short();
    void run_length_bitmaps_fill_what_they_skip();
    void bit_fields_span_each_channel_data();
    void bit_fields_span_each_channel();
    void bitmaps_may_lack_their_last_padding_data();
    void bitmaps_may_lack_their_last_padding();
    void reads_the_oldest_os2_bitmaps_data();
    void reads_the_oldest_os2_bitmaps();
    void jpeg_walk_skips_stray_bytes();
    void jpegs_decode_as_qts_reader_did_data();
    void jpegs_decode_as_qts_reader_did();
    void bitmaps_of_every_kind_data();
    void bitmaps_of_every_kind();
    void reduced_decode_keeps_the_palette();
    void refuses_absurd_declared_sizes_before_decoding();

private:
    // Removed with its contents when the test object goes. File names are reused from row to row,
    // so a test that compares two files gives each its own name.
    QTemporaryDir dir;
};

// In these rows a reduction stops before the longer side would fall below 600. JPEG has only a
// half, a quarter and an eighth to choose from, so 1000 x 3000 stops at a quarter (750), an eighth
// being 375; WebP takes the same picture to exactly 600.
void TestImageFile::decodes_large_pictures_at_a_reduced_size_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("decoded");

    QTest::newRow("small jpeg, in full")
            << QByteArray("jpeg") << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("1199 wide, in full")
            << QByteArray("jpeg") << QSize(1199, 800) << QSize(1199, 800);
    QTest::newRow("1200 wide, a half") << QByteArray("jpeg") << QSize(1200, 800) << QSize(600, 400);
    QTest::newRow("a quarter") << QByteArray("jpeg") << QSize(2400, 1600) << QSize(600, 400);
    QTest::newRow("upright") << QByteArray("jpeg") << QSize(1000, 3000) << QSize(250, 750);
    // libjpeg gives 601 x 376; asked for the size rounded down, Qt's reader keeps to an eighth.
    QTest::newRow("an eighth, rounded down")
            << QByteArray("jpeg") << QSize(4807, 3001) << QSize(600, 375);
    QTest::newRow("png of 1199, in full")
            << QByteArray("png") << QSize(1199, 800) << QSize(1199, 800);
    QTest::newRow("png, a half") << QByteArray("png") << QSize(1200, 800) << QSize(600, 400);
    QTest::newRow("png, a quarter") << QByteArray("png") << QSize(2400, 1600) << QSize(600, 400);
    // Blocks of three: 1801 columns make 600 whole blocks and one column over, which still gets a
    // pixel of its own, hence 601. The 1203 rows divide evenly into 401.
    QTest::newRow("png, partial blocks at the edges")
            << QByteArray("png") << QSize(1801, 1203) << QSize(601, 401);
    QTest::newRow("webp, to 600") << QByteArray("webp") << QSize(2400, 1600) << QSize(600, 400);
    QTest::newRow("webp, upright") << QByteArray("webp") << QSize(1000, 3000) << QSize(200, 600);
    QTest::newRow("small webp, in full")
            << QByteArray("webp") << QSize(600, 300) << QSize(600, 300);
    QTest::newRow("bmp, a third") << QByteArray("bmp") << QSize(1800, 1200) << QSize(600, 400);
}

void TestImageFile::decodes_large_pictures_at_a_reduced_size()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(QSize, decoded);

    // One flat colour is enough, as only sizes and the format are checked here; the pixels are the
    // next test's matter.
    const QString path = fixtures::write_file(
            QDir(dir.path()), QStringLiteral("large.") + QString::fromLatin1(format),
            fixtures::encoded(fixtures::solid_image(size, 0xff3366cc), format.constData()));
    const SourceImage image = open_image(path);
    // Every size the tool computes comes from the file's own size.
    QCOMPARE(image.size(), size);
    // Two sizes are in play: size() is what the file declares, rgb().size() what was really
    // decoded.
    QCOMPARE(image.rgb().size(), decoded);
    QCOMPARE(image.rgb().format(), QImage::Format_RGB32);
    QCOMPARE(clustering_size(image.size()), clustering_size(size));
}

void TestImageFile::reduced_read_matches_a_full_decode_data()
{
    QTest::addColumn<QByteArray>("file");
    // The largest difference allowed in any channel of any pixel; 0 asks for identical pictures.
    QTest::addColumn<int>("tolerance");

    // Both widths leave a partial block at the right edge: 1850 is 616 blocks of three and two
    // columns over, 1283 is 641 blocks of two and one over.
    const QImage photo = fixtures::photo_like_image(QSize(1850, 240));
    const QImage odd_photo = fixtures::photo_like_image(QSize(1283, 210));
    QTest::newRow("png, photo") << fixtures::encoded(photo, "png") << 0;
    QTest::newRow("png with alpha") << fixtures::encoded(with_alpha_stripes(photo), "png") << 0;
    QTest::newRow("interlaced png with alpha")
            << fixtures::interlaced_png(with_alpha_stripes(odd_photo)) << 0;
    // Small enough to be read in full, so the interlaced passes are also checked without any
    // averaging.
    QTest::newRow("small interlaced png") << fixtures::interlaced_png(
            with_alpha_stripes(fixtures::photo_like_image(QSize(37, 23))))
                                          << 0;
    // The expected picture is rounded to 8 bits before it is averaged, so a reader that rounds at
    // another point may end up one unit away.
    QTest::newRow("16-bit png with a profile")
            << fixtures::encoded(with_color_space(odd_photo, QColorSpace::DisplayP3)
                                         .convertToFormat(QImage::Format_RGBA64),
                                 "png")
            << 1;
    QTest::newRow("indexed png with transparency")
            << fixtures::encoded(indexed_with_transparency(odd_photo), "png") << 0;
    QTest::newRow("grey png") << fixtures::encoded(
            odd_photo.convertToFormat(QImage::Format_Grayscale8), "png")
                              << 0;
    QTest::newRow("16-bit grey png")
            << fixtures::encoded(odd_photo.convertToFormat(QImage::Format_Grayscale16), "png") << 1;
    QTest::newRow("gif") << fixtures::gif({ fixtures::indexed_in_128_colors(odd_photo, false) }, -1)
                         << 0;
    // At (101, 43) on a screen of 1283 x 210 the frame leaves a margin on all four sides: 101
    // columns left, 182 right, 43 rows above and 47 below. The odd offsets put its edges inside
    // blocks of two, which then average frame and margin together.
    const QImage frame =
            fixtures::indexed_in_128_colors(fixtures::photo_like_image(QSize(1000, 120)), true);
    QTest::newRow("gif frame on a larger screen, background") << fixtures::on_larger_screen(
            fixtures::gif({ frame }, -1), QSize(1283, 210), QPoint(101, 43))
                                                              << 0;
    QTest::newRow("gif frame on a larger screen, transparent") << fixtures::on_larger_screen(
            fixtures::gif({ frame }, 0), QSize(1283, 210), QPoint(101, 43))
                                                               << 0;
    QTest::newRow("bmp") << fixtures::encoded(odd_photo, "bmp") << 0;
    QTest::newRow("8-bit bmp") << fixtures::encoded(
            fixtures::indexed_in_128_colors(odd_photo, false), "bmp")
                               << 0;
    // For the kinds that must match Qt's decode to the last unit; kinds needing a tolerance add
    // their rows themselves.
    const auto bitmap_row = [](const char *name, const QImage &image, fixtures::BitmapKind kind) {
        QTest::newRow(name) << fixtures::bitmap(image, kind) << 0;
    };
    bitmap_row("top-down bmp", odd_photo, { .top_down = true });
    // Qt's reader scales a 5-bit channel to 248 at most, a 6-bit one to 252: the layout is
    // checked here, the levels by bit_fields_span_each_channel.
    QTest::newRow("16-bit bmp") << fixtures::bitmap(odd_photo, { .bits = 16 }) << 7;
    // A full 5-bit channel is 255 here and 248 in Qt's reader, which makes the tolerance of 7; a
    // 6-bit one is off by 3 at most.
    QTest::newRow("16-bit bmp, 5-6-5 bit fields")
            << fixtures::bitmap(odd_photo, { .bits = 16, .bit_fields = true }) << 7;
    bitmap_row("32-bit bmp", odd_photo, { .bits = 32, .header_size = 108 });
    bitmap_row("32-bit bmp, bit fields after the header", odd_photo,
               { .bits = 32, .bit_fields = true });
    bitmap_row("32-bit bmp with alpha, top down", with_alpha_stripes(odd_photo),
               { .bits = 32, .bit_fields = true, .header_size = 124, .top_down = true });
    bitmap_row("8-bit bmp with a version 5 header", indexed_in(odd_photo, 128),
               { .bits = 8, .header_size = 124 });
    bitmap_row("8-bit bmp with an OS/2 header", indexed_in(odd_photo, 128),
               { .bits = 8, .header_size = 64 });
    bitmap_row("4-bit bmp", indexed_in(odd_photo, 16), { .bits = 4 });
    QImage short_table = indexed_in(odd_photo, 16);
    // Only the table is cut to five entries. The pixels keep their indices of up to 15, so those
    // from 5 on name no colour.
    short_table.setColorCount(5);
    bitmap_row("4-bit bmp, indices past its colour table", short_table, { .bits = 4 });
    bitmap_row("1-bit bmp", indexed_in(odd_photo, 2), { .bits = 1 });
    bitmap_row("run-length 8-bit bmp", indexed_in(odd_photo, 128),
               { .bits = 8, .run_length = true });
    bitmap_row("run-length 4-bit bmp", indexed_in(odd_photo, 16),
               { .bits = 4, .run_length = true });
    bitmap_row("run-length bmp of flat areas", indexed_in(striped_photo(QSize(1283, 210)), 16),
               { .bits = 8, .run_length = true });
    QTest::newRow("gif with a transparent index")
            << fixtures::gif({ fixtures::indexed_in_128_colors(odd_photo, true) }, 0) << 0;
    QTest::newRow("interlaced gif")
            << fixtures::gif({ fixtures::indexed_in_128_colors(odd_photo, true) }, 0, true) << 0;
    QTest::newRow("small interlaced gif") << fixtures::gif(
            { fixtures::indexed_in_128_colors(fixtures::photo_like_image(QSize(37, 23)), true) }, 0,
            true) << 0;
    QTest::newRow("webp, lossless") << fixtures::encoded(photo, "webp", 100) << 0;
    QTest::newRow("webp with alpha")
            << fixtures::encoded(with_alpha_stripes(odd_photo), "webp", 100) << 0;
}

// Reads the file twice, once through open_image and once in full by Qt. Qt's picture is then
// averaged by the factor the tool uses for that size, so what is tested is whether reducing while
// reading equals reducing afterwards.
void TestImageFile::reduced_read_matches_a_full_decode()
{
    QFETCH(QByteArray, file);
    QFETCH(int, tolerance);

    const SourceImage reduced =
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("picture"), file));
    // Taken to RGB first, as the tool's readers give it: an index past a colour table is black.
    QImage full = QImage::fromData(file);
    // A null picture would mean that Qt can't read the fixture, which says nothing about the tool.
    QVERIFY(!full.isNull());
    full = full.convertToFormat(full.hasAlphaChannel() ? QImage::Format_ARGB32
                                                       : QImage::Format_RGB32);
    // Passing the full size along makes the expected side a reduced picture of a larger file too,
    // just like the one opened.
    const SourceImage expected(box_reduced(full, reduction_factor(full.size())), full.size());
    QCOMPARE(reduced.size(), full.size());
    QCOMPARE(reduced.rgb().size(), expected.rgb().size());
    QCOMPARE(reduced.rgb().format(), expected.rgb().format());
    // Filled with the place of the largest difference, for the failure message.
    QPoint where;
    const int difference = largest_difference(reduced.rgb(), expected.rgb(), where);
    QVERIFY2(difference <= tolerance,
             qPrintable(QStringLiteral("%1 at %2, %3: %4 vs %5")
                                .arg(difference)
                                .arg(where.x())
                                .arg(where.y())
                                .arg(reduced.rgb().pixel(where), 8, 16)
                                .arg(expected.rgb().pixel(where), 8, 16)));
}

void TestImageFile::gif_canvas_is_the_size_qts_reader_gave_data()
{
    QTest::addColumn<QByteArray>("file");
    // A frame of 100 x 50 for all rows; only the screen around it and its place on the screen
    // change.
    const QByteArray small = fixtures::gif(
            { fixtures::indexed_in_128_colors(fixtures::photo_like_image(QSize(100, 50)), true) },
            -1);
    QTest::newRow("the screen's size") << small;
    QTest::newRow("a larger screen")
            << fixtures::on_larger_screen(small, QSize(300, 90), QPoint(7, 3));
    // Qt's reader took the frame's far edge for a screen of no size, or one more than ten times
    // the frame (and 200 pixels), though its full decode keeps the screen.
    QTest::newRow("a screen of no size")
            << fixtures::on_larger_screen(small, QSize(0, 0), QPoint(5, 4));
    // 2100 is more than ten times the frame's 100 and more than ten times 200, so the width
    // becomes the frame's far edge, 7 + 100 = 107.
    QTest::newRow("a screen far wider than the frame")
            << fixtures::on_larger_screen(small, QSize(2100, 60), QPoint(7, 3));
    QTest::newRow("a screen far taller than the frame")
            << fixtures::on_larger_screen(small, QSize(120, 2600), QPoint(7, 3));
}

// The palettes were made from the canvas that Qt's reader gave as a GIF's size.
void TestImageFile::gif_canvas_is_the_size_qts_reader_gave()
{
    QFETCH(QByteArray, file);
    QBuffer buffer(&file);
    QImageReader reader(&buffer, "gif");
    const QSize qts = reader.size();
    // Without this an invalid size from Qt would become the expected value.
    QVERIFY(qts.isValid());
    const SourceImage image =
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("picture.gif"), file));
    QCOMPARE(image.size(), qts);
}

void TestImageFile::refuses_large_files_cut_short_data()
{
    QTest::addColumn<QByteArray>("file");
    // Wide enough to be reduced while it is read, so the cuts meet the row-by-row paths and not
    // only a plain full decode.
    const QImage photo = fixtures::photo_like_image(QSize(1250, 300));
    // WebP's encoder is slow on noise.
    const QImage smooth = photo.scaled(125, 62).scaled(photo.size());
    QTest::newRow("png") << fixtures::encoded(photo, "png");
    QTest::newRow("interlaced png") << fixtures::interlaced_png(photo);
    QTest::newRow("webp") << fixtures::encoded(smooth, "webp");
    QTest::newRow("lossless webp") << fixtures::encoded(smooth, "webp", 100);
    QTest::newRow("gif") << fixtures::gif({ fixtures::indexed_in_128_colors(photo, false) }, -1);
    QTest::newRow("bmp") << fixtures::encoded(photo, "bmp");
    QTest::newRow("top-down 16-bit bmp")
            << fixtures::bitmap(photo, { .bits = 16, .top_down = true });
}

void TestImageFile::refuses_large_files_cut_short()
{
    QFETCH(QByteArray, file);
    // Cuts early, late and almost at the end. The last is the hardest to notice: in the 16-bit
    // bitmap a row is 1250 * 2 = 2500 bytes without padding, so 20 bytes are just the last ten
    // pixels of the last row.
    for (const qsizetype kept : { file.size() / 3, file.size() * 9 / 10, file.size() - 20 }) {
        const QString path =
                fixtures::write_file(QDir(dir.path()), QStringLiteral("cut"), file.left(kept));
        QVERIFY_THROWS_EXCEPTION(ImageError, open_image(path));
    }
}

void TestImageFile::run_length_bitmaps_fill_what_they_skip()
{
    const QList<QRgb> colors{ 0xff102030, 0xffc0b0a0, 0xff40ff40 };
    const fixtures::BitmapKind kind{ .bits = 8, .run_length = true };
    const auto open_rows = [&](const QByteArray &rows) {
        return open_image(
                fixtures::write_file(QDir(dir.path()), QStringLiteral("skips.bmp"),
                                     fixtures::bitmap_file(QSize(4, 3), kind, colors, rows)));
    };
    // The bottom row: two of index 1, then a jump one column right and one row up. There, three
    // indices stored as they are (and a byte of padding), of which one fits the row. Then the
    // end of the bitmap, the top row left out. (Qt's reader leaves skipped pixels as they were
    // in memory.)
    const QByteArray rows("\x02\x01\x00\x02\x01\x01\x00\x03\x02\x02\x01\x00\x00\x01", 14);
    const QImage picture = open_rows(rows).rgb();
    // Listed from the top down, while the file's codes start at the bottom row. After two pixels
    // of index 1 the position is column 2; the jump takes it to column 3 of the middle row, where
    // only the first of the three stored indices has room. Whatever no code reaches has the
    // table's first colour.
    const QList<QList<QRgb>> expected{ { colors[0], colors[0], colors[0], colors[0] },
                                       { colors[0], colors[0], colors[0], colors[2] },
                                       { colors[1], colors[1], colors[0], colors[0] } };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(picture.pixel(x, y), expected[y][x]);

    // The data ends in the middle row, before the bitmap's end.
    QVERIFY_THROWS_EXCEPTION(ImageError, open_rows(rows.left(8)));

    // A few bytes may declare a large picture: read row by row all the same.
    QByteArray tiny =
            fixtures::bitmap_file(QSize(4000, 3000), kind, { colors[1] }, QByteArray("\0\1", 2));
    QBuffer buffer(&tiny);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // Goes to the bitmap reader directly, so the picture isn't limited to the size open_image
    // would choose. The header is read from the same buffer first, and dereferencing it needs a
    // header that was recognised. The table's only entry is index 0, which thus fills the whole
    // picture.
    const QImage blank = read_bmp(buffer, *read_bmp_header(buffer));
    QCOMPARE(blank.pixel(0, 0), colors[1]);
}

void TestImageFile::bit_fields_span_each_channel_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QRgb>>("expected");

    // Each value × 255 / the channel's largest value, rounded.
    const auto row = [](const char *name, fixtures::BitmapKind kind,
                        const std::vector<quint32> &pixels, const QList<QRgb> &expected) {
        // Masks imply bit fields, so the rows needn't say both. The kind is a copy, and the change
        // stays with this row.
        kind.bit_fields = kind.masks != std::array<quint32, 4>{};
        QTest::newRow(name) << fixtures::bitmap_of_pixels(kind, pixels) << expected;
    };
    // The channels have 5 bits, so 1 becomes 255 / 31 = 8.2, rounded to 8, and 16 becomes 131.6,
    // rounded to 132 (0x84).
    row("5-5-5, no masks", { .bits = 16 }, { 0x7fff, 0x0001, 0x4210 },
        { 0xffffffff, 0xff000008, 0xff848484 });
    row("5-6-5", { .bits = 16, .masks = { 0xf800, 0x07e0, 0x001f, 0 } }, { 0xffff, 0x0020 },
        { 0xffffffff, 0xff000400 });
    // Alpha scales like a colour: both it and green hold 8 of 15, which is 136.
    row("4-4-4-4", { .bits = 16, .header_size = 108, .masks = { 0x0f00, 0x00f0, 0x000f, 0xf000 } },
        { 0x8f80 }, { qRgba(255, 136, 0, 136) });
    // The top bit alone decides between opaque and transparent. The second pixel has full red and
    // blue under no alpha.
    row("1-bit alpha",
        { .bits = 16, .header_size = 108, .masks = { 0x7c00, 0x03e0, 0x001f, 0x8000 } },
        { 0x801f, 0x7c1f }, { 0xff0000ff, 0x00ff00ff });
    // Green's top bit alone is 512 of 1023, which is 127.6 and rounds to 128; two bits of alpha
    // holding 2 of 3 give 170.
    row("10-10-10-2",
        { .bits = 32,
          .header_size = 124,
          .masks = { 0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000 } },
        { 0xfff80000, 0x800003ff }, { qRgba(255, 128, 0, 255), qRgba(0, 0, 255, 170) });
    row("11-11-10", { .bits = 32, .masks = { 0xffe00000, 0x001ffc00, 0x000003ff, 0 } },
        { 0xfff003ff }, { qRgb(255, 128, 255) });
    // Channels wider than 8 bits must be scaled down, not just shifted or looked up in a small
    // table: green's top bit is 131072 of 262143, a hair above 127.5, and so rounds up to 128.
    row("18-bit green", { .bits = 32, .masks = { 0xfe000000, 0x01ffff80, 0x0000007f, 0 } },
        { 0x0100007f, 0x01ffff80 }, { qRgb(0, 128, 255), qRgb(0, 255, 0) });
}

void TestImageFile::bit_fields_span_each_channel()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QRgb>, expected);

    const QImage picture =
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("fields.bmp"), file))
                    .rgb();
    QCOMPARE(picture.size(), QSize(int(expected.size()), 1));
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb pixel = picture.pixel(x, 0);
        // A transparent pixel's colour is hidden: its alpha is what counts.
        const QRgb shown = qAlpha(expected[x]) == 0 ? pixel & 0xff000000 : pixel;
        // Compared as hexadecimal text, so that a failure shows the channels instead of one large
        // decimal number.
        QCOMPARE(QString::number(shown, 16),
                 QString::number(qAlpha(expected[x]) == 0 ? 0U : expected[x], 16));
    }
}

void TestImageFile::bitmaps_may_lack_their_last_padding_data()
{
    QTest::addColumn<QByteArray>("file");
    // The bytes that fill the last row up to a multiple of four. They must be exact, as the test
    // also removes one byte more and expects a refusal.
    QTest::addColumn<int>("padding");

    const QImage photo = fixtures::photo_like_image(QSize(5, 3));
    // Five pixels of 3 bytes are 15, filled up to 16. Likewise 4-bit rows take 3 bytes of 4, and
    // 8-bit rows 5 of 8. In the wide row below, 1283 * 3 = 3849 is filled up to 3852, and 300 such
    // rows come to more than a megabyte.
    QTest::newRow("24 bits") << fixtures::bitmap(photo, {}) << 1;
    QTest::newRow("4 bits") << fixtures::bitmap(indexed_in(photo, 16), { .bits = 4 }) << 1;
    QTest::newRow("8 bits, top down")
            << fixtures::bitmap(indexed_in(photo, 128), { .bits = 8, .top_down = true }) << 3;
    // Read a megabyte of rows at a time, the last read short.
    QTest::newRow("24 bits, reduced")
            << fixtures::bitmap(fixtures::photo_like_image(QSize(1283, 300)), {}) << 3;
}

// Finds the exact limit of what may be missing: without the padding the picture is the same, and
// with one byte less it is refused.
void TestImageFile::bitmaps_may_lack_their_last_padding()
{
    QFETCH(QByteArray, file);
    QFETCH(int, padding);

    const QDir folder(dir.path());
    const QImage whole =
            open_image(fixtures::write_file(folder, QStringLiteral("whole.bmp"), file)).rgb();
    const QImage unpadded = open_image(fixtures::write_file(folder, QStringLiteral("unpadded.bmp"),
                                                            file.chopped(padding)))
                                    .rgb();
    QCOMPARE(unpadded, whole);
    // One byte of a pixel missing is a file cut short.
    const QString cut =
            fixtures::write_file(folder, QStringLiteral("cut.bmp"), file.chopped(padding + 1));
    QVERIFY_THROWS_EXCEPTION(ImageError, open_image(cut));
}

void TestImageFile::reads_the_oldest_os2_bitmaps_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("bits");

    const QImage photo = fixtures::photo_like_image(QSize(7, 5));
    // Colour tables shorter than the depth allows: the rows follow them at once.
    QTest::newRow("8 bits, 5 colours") << indexed_in(photo, 5) << 8;
    QTest::newRow("4 bits, 3 colours") << indexed_in(photo, 3) << 4;
    QTest::newRow("1 bit, 2 colours") << indexed_in(photo, 2) << 1;
    QTest::newRow("24 bits") << photo << 24;
}

// The expected pixels come straight from the picture that was written, not from another reader. At
// 7 x 5 nothing is reduced, so they must match exactly.
void TestImageFile::reads_the_oldest_os2_bitmaps()
{
    QFETCH(QImage, picture);
    QFETCH(int, bits);

    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    const QImage read = open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("os2.bmp"),
                                                        fixtures::core_bitmap(picture, bits)))
                                .rgb();
    QCOMPARE(read.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            QCOMPARE(QString::number(read.pixel(x, y), 16),
                     QString::number(expected.pixel(x, y), 16));
}

// The stray bytes may not change the picture, so the file is compared with the same JPEG without
// them.
void TestImageFile::jpeg_walk_skips_stray_bytes()
{
    const QDir folder(dir.path());
    const QByteArray jpeg = fixtures::encoded(fixtures::photo_like_image(QSize(64, 48)), "jpeg");
    const QByteArray stray = fixtures::with_stray_bytes(jpeg);
    QCOMPARE(open_image(fixtures::write_file(folder, QStringLiteral("stray.jpg"), stray)).rgb(),
             open_image(fixtures::write_file(folder, QStringLiteral("plain.jpg"), jpeg)).rgb());
    // Without its end-of-image marker, or cut in its scan, it is still a file cut short.
    for (const qsizetype kept : { stray.size() - 2, stray.size() / 2 }) {
        const QString cut =
                fixtures::write_file(folder, QStringLiteral("cut.jpg"), stray.left(kept));
        QVERIFY_THROWS_EXCEPTION(ImageError, open_image(cut));
    }
}

void TestImageFile::jpegs_decode_as_qts_reader_did_data()
{
    using Colors = fixtures::JpegKind::Colors;
    QTest::addColumn<QByteArray>("file");

    // Odd sides: libjpeg's scaled decode comes out a pixel longer, and Qt's smooth scaling
    // takes it the rest of the way.
    const QImage photo = fixtures::photo_like_image(QSize(203, 133));
    // Each file made here holds the same photo, so rows differ only in how it is coded and a
    // failing row points to its coding.
    const auto libjpeg = [&photo](const fixtures::JpegKind &kind) {
        return fixtures::libjpeg_file(photo, kind);
    };
    const QByteArray plain = fixtures::encoded(photo, "jpeg");
    QTest::newRow("Qt's writer, 4:2:0") << plain;
    // 208 is 26 * 8 and 136 is 17 * 8, so each scale down to an eighth comes out even, without the
    // extra scaling that the odd sides need.
    QTest::newRow("sides that divide by 8")
            << fixtures::encoded(fixtures::photo_like_image(QSize(208, 136)), "jpeg");
    QTest::newRow("quality 20") << libjpeg({ .quality = 20 });
    QTest::newRow("quality 100, 4:4:4")
            << libjpeg({ .quality = 100, .luma_across = 1, .luma_down = 1 });
    QTest::newRow("4:2:2") << libjpeg({ .luma_across = 2, .luma_down = 1 });
    QTest::newRow("4:4:0") << libjpeg({ .luma_across = 1, .luma_down = 2 });
    QTest::newRow("4:1:1") << libjpeg({ .luma_across = 4, .luma_down = 1 });
    QTest::newRow("progressive") << libjpeg({ .progressive = true });
    QTest::newRow("restart markers") << libjpeg({ .restart_rows = 1 });
    QTest::newRow("arithmetic coding") << libjpeg({ .arithmetic = true });
    QTest::newRow("RGB-coded, as Adobe's") << libjpeg({ .colors = Colors::rgb });
    QTest::newRow("grey") << fixtures::encoded(photo.convertToFormat(QImage::Format_Grayscale8),
                                               "jpeg");
    QTest::newRow("grey, progressive") << libjpeg({ .colors = Colors::grey, .progressive = true });
    // Qt's formula takes every file's inks as inverted, whatever its marker says.
    const QImage inks = inks_of(photo);
    QTest::newRow("cmyk, Adobe's") << fixtures::libjpeg_file(inks, { .colors = Colors::cmyk });
    QTest::newRow("cmyk, plain") << fixtures::libjpeg_file(
            inks, { .colors = Colors::cmyk, .adobe_marker = false });
    QTest::newRow("ycck, progressive")
            << fixtures::libjpeg_file(inks, { .colors = Colors::ycck, .progressive = true });

    QTest::newRow("a quarter turn") << fixtures::with_orientation(plain, 6);
    QTest::newRow("flipped and turned") << fixtures::with_orientation(plain, 5);
    // Qt's reader joined the APP1 segments and read Exif from the start of the whole.
    QTest::newRow("two Exif segments")
            << fixtures::with_orientation(fixtures::with_orientation(plain, 6), 8);
    // A new segment goes in ahead of the others, so the joined APP1 data starts with XMP's name
    // and not with the Exif header.
    QTest::newRow("Exif after XMP") << fixtures::with_jpeg_segment(
            fixtures::with_orientation(plain, 6), 0xe1, "http://ns.adobe.com/xap/1.0/");
    // A make of no length in the picture's directory; the orientation in the thumbnail's.
    QTest::newRow("orientation in the second directory")
            << with_exif(plain,
                         "4d4d002a00000008 0001 010f00020000000000000000 0000001a"
                         "0001 011200030000000100060000 00000000");
    QTest::newRow("orientation of two values")
            << with_exif(plain, "4d4d002a00000008 0001 011200030000000200060000 00000000");
    // The block is eight bytes long, and the directory's offset in it is 0xff, far past its end.
    QTest::newRow("directory past the end") << with_exif(plain, "4d4d002a000000ff");

    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QTest::newRow("Display P3 profile") << fixtures::with_icc_profile(plain, p3);
    // An RGB profile on a grey picture: the colour space must turn out as Qt's reader leaves it in
    // spite of the mismatch.
    QTest::newRow("grey, Display P3 profile") << fixtures::with_icc_profile(
            fixtures::encoded(photo.convertToFormat(QImage::Format_Grayscale8), "jpeg"), p3);
    // Qt's reader lost a piece of 132 bytes or fewer, and joined them in the file's order.
    QTest::newRow("profile in two pieces")
            << with_profile_in_two_pieces(plain, p3, p3.size() / 2, false);
    // The second piece has 100 bytes, few enough for Qt's reader to lose it; the colour spaces
    // must agree even then.
    QTest::newRow("profile's last piece short")
            << with_profile_in_two_pieces(plain, p3, p3.size() - 100, false);
    QTest::newRow("profile's pieces the other way round")
            << with_profile_in_two_pieces(plain, p3, p3.size() / 2, true);
}

void TestImageFile::jpegs_decode_as_qts_reader_did()
{
    QFETCH(QByteArray, file);
    // Each of libjpeg's scales that the tool decodes at.
    for (const int denominator : { 1, 2, 4, 8 }) {
        const QByteArray scale = "at 1/" + QByteArray::number(denominator);
        const QImage expected = qt_decode(file, denominator);
        // A null picture from Qt would leave nothing to compare with; the scale in the message
        // tells which round failed.
        QVERIFY2(!expected.isNull(), scale.constData());
        const QImage decoded = tool_decode(file, denominator);
        // Format and size are checked before the rows, because the comparison below takes its row
        // length and count from the expected picture and reads the decoded one by them.
        QVERIFY2(decoded.format() == expected.format(), scale.constData());
        QVERIFY2(decoded.size() == expected.size(), scale.constData());
        QVERIFY2(decoded.colorSpace() == expected.colorSpace(), scale.constData());
        // Only the bytes that hold pixels: Qt aligns rows to four bytes, and the filling has no
        // defined contents. A grey row 203 wide has 203 bytes in a line of 204.
        const qsizetype row_bytes = qsizetype(expected.width()) * expected.depth() / 8;
        for (int y = 0; y < expected.height(); ++y)
            QVERIFY2(std::memcmp(decoded.constScanLine(y), expected.constScanLine(y),
                                 std::size_t(row_bytes))
                             == 0,
                     (scale + ", row " + QByteArray::number(y)).constData());
    }
}

void TestImageFile::bitmaps_of_every_kind_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");
    // Empty for a file that must open. Otherwise it is the whole text of the refusal, and the
    // expected picture is left null.
    QTest::addColumn<QString>("error");

    // Works on its own copy and overwrites four bytes, little-endian as bitmap fields are, so one
    // well-formed file can serve several rows.
    const auto patched = [](QByteArray file, int offset, quint32 value) {
        qToLittleEndian(value, file.data() + offset);
        return file;
    };
    // Offsets from the start of the file, whose own header takes the first 14 bytes.
    constexpr int header_size_at = 14;
    constexpr int width_at = 18;
    constexpr int bits_at = 28;
    constexpr int compression_at = 30;
    const QImage photo = fixtures::photo_like_image(QSize(7, 5));
    const auto pixel = [](QRgb color) {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, color);
        return image;
    };

    const QImage four_colors = indexed_in(photo, 4);
    QTest::newRow("2 bits") << fixtures::bitmap(four_colors, { .bits = 2 })
                            << four_colors.convertToFormat(QImage::Format_RGB32) << QString();
    // The three places masks can be in: inside the 52- and 56-byte headers, the latter with alpha,
    // or after a 40-byte one. Without an alpha mask the pixel must be opaque, so 0x123456 reads as
    // 0xff123456.
    QTest::newRow("masks in a 52-byte header")
            << fixtures::bitmap_of_pixels({ .bits = 32,
                                            .bit_fields = true,
                                            .header_size = 52,
                                            .masks = { 0xff0000, 0xff00, 0xff, 0 } },
                                          { 0x123456 })
            << pixel(0xff123456) << QString();
    QTest::newRow("masks and alpha in a 56-byte header")
            << fixtures::bitmap_of_pixels({ .bits = 32,
                                            .bit_fields = true,
                                            .header_size = 56,
                                            .masks = { 0xff0000, 0xff00, 0xff, 0xff000000 } },
                                          { 0x80123456 })
            << pixel(0x80123456) << QString();
    QTest::newRow("alpha bit fields after a 40-byte header") << fixtures::bitmap_of_pixels(
            { .bits = 32, .bit_fields = true, .masks = { 0xff0000, 0xff00, 0xff, 0xff000000 } },
            { 0x80123456 }) << pixel(0x80123456) << QString();

    const QByteArray two_pixels = fixtures::bitmap_of_pixels({ .bits = 32 }, { 1, 2 });
    // Two pixels of 32 bits are as long as one of 64, so with the width set to 1 the data still
    // fits the header and only the depth is at odds. The four-byte write at 28 also covers the
    // lower half of the compression field at 30, which stays 0.
    QTest::newRow("64 bits") << patched(patched(two_pixels, bits_at, 64), width_at, 1) << QImage()
                             << QStringLiteral(
                                        "Unsupported bitmap: 64 bits a pixel, compression 0");
    const QByteArray rgb = fixtures::bitmap(photo, {});
    // Only the compression field changes; the plain pixels behind it stay, so the refusal has to
    // come from the header.
    QTest::newRow("a JPEG inside") << patched(rgb, compression_at, 4) << QImage()
                                   << QStringLiteral("Unsupported bitmap: it holds a JPEG picture");
    QTest::newRow("a PNG inside") << patched(rgb, compression_at, 5) << QImage()
                                  << QStringLiteral("Unsupported bitmap: it holds a PNG picture");
    // The value 3 means bit fields in Windows headers, so the 64-byte OS/2 header is what makes it
    // Huffman coding.
    QTest::newRow("OS/2 Huffman coding")
            << patched(fixtures::bitmap(indexed_in(photo, 2), { .bits = 1, .header_size = 64 }),
                       compression_at, 3)
            << QImage() << QStringLiteral("Unsupported bitmap: Huffman-coded (OS/2)");
    QTest::newRow("a header of no known kind")
            << patched(rgb, header_size_at, 66) << QImage()
            << QStringLiteral("Unsupported bitmap: a header of 66 bytes, which no known kind has");
}

void TestImageFile::bitmaps_of_every_kind()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    QFETCH(QString, error);

    const QString path = fixtures::write_file(QDir(dir.path()), QStringLiteral("kind.bmp"), file);
    try {
        const QImage read = open_image(path).rgb();
        // Reached only if the file opened, which is a failure for a row that names an error.
        QVERIFY2(error.isEmpty(), "opened");
        QCOMPARE(read.size(), expected.size());
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                QCOMPARE(QString::number(read.pixel(x, y), 16),
                         QString::number(expected.pixel(x, y), 16));
    } catch (const ImageError &refusal) {
        // Covers both kinds of row: a wrong refusal fails against the expected text, and a file
        // that should have opened fails against the empty one, showing the message.
        QCOMPARE(QString::fromUtf8(refusal.what()), error);
    }
}

// Extracts the palette from the same JPEG twice, once reduced by the tool and once from Qt's full
// decode. Compression losses are in both, so a difference comes from the reduction. Neighbouring
// stripes differ by about 16 columns of 2400, enough to keep the order of the clusters.
void TestImageFile::reduced_decode_keeps_the_palette()
{
    const QByteArray jpeg = fixtures::encoded(striped_photo(QSize(2400, 1600)), "jpeg");
    const QString path =
            fixtures::write_file(QDir(dir.path()), QStringLiteral("striped.jpg"), jpeg);

    const SourceImage reduced = open_image(path);
    QCOMPARE(reduced.rgb().size(), QSize(600, 400));
    // Built from the image alone, so this side is not reduced; the size check that follows makes
    // sure of it.
    const SourceImage full(QImage::fromData(jpeg, "jpeg"));
    QCOMPARE(full.rgb().size(), QSize(2400, 1600));

    // Only the resampling differs: the same colours, in the same order, within a few units.
    const std::vector<RgbColor> from_reduced = extract_colors(reduced);
    const std::vector<RgbColor> from_full = extract_colors(full);
    // Goes by position, so a swap of two colours fails as much as a changed one. It relies on both
    // palettes having the same length.
    for (std::size_t i = 0; i < from_full.size(); ++i)
        QVERIFY2(largest_difference(from_reduced[i], from_full[i]) <= 3,
                 qPrintable(hex_code(from_reduced[i]) + " vs " + hex_code(from_full[i])));
}

void TestImageFile::refuses_absurd_declared_sizes_before_decoding()
{
    // A few bytes that declare ten gigapixels: refused on the header alone, never allocated.
    const QString path = fixtures::write_file(QDir(dir.path()), QStringLiteral("huge.png"),
                                              fixtures::png_declaring(QSize(100000, 100000)));
    QVERIFY_THROWS_EXCEPTION(ImageError, open_image(path));
    // Opened a second time for the message, as the check above looks only at the type. That check
    // also ensures that this call throws, so the comparison in the handler can't be skipped.
    try {
        open_image(path);
    } catch (const ImageError &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Image too large: 100000 x 100000 pixels, at most 256 megapixels"));
    }
    // A size that a real image may have is no reason to refuse: the missing data is.
    const QString large = fixtures::write_file(QDir(dir.path()), QStringLiteral("wide.png"),
                                               fixtures::png_declaring(QSize(20000, 20)));
    // 20000 x 20 is 400,000 pixels, far below the cap. It must still be refused, but with a
    // message other than the one about size.
    try {
        open_image(large);
        QFAIL("a PNG with one pixel of data opened as 20000 x 20");
    } catch (const ImageError &error) {
        QVERIFY(!QString::fromUtf8(error.what()).startsWith(QStringLiteral("Image too large")));
    }
}

// Provides main(). The moc output is included here because the class is declared in a source file
// and not in a header.
QTEST_MAIN(TestImageFile)
#include "tst_image_file.moc"
