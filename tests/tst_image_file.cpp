#include "bmp_reader.h"
#include "crafted_files.h"
#include "extract_colors.h"
#include "fixtures.h"
#include "image_error.h"
#include "image_file.h"
#include "reduction.h"

#include <QBuffer>
#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Ten upright stripes of clearly different widths, each a flat colour with a little noise: ten
// clusters whose order by size is beyond doubt.
QImage striped_photo(QSize size)
{
    static constexpr QRgb colors[] = { 0xffd03020, 0xff20a040, 0xff2040c0, 0xffe0c020, 0xff802080,
                                       0xff20c0c0, 0xfff08080, 0xff404040, 0xffa0a0a0, 0xff806020 };
    QImage image(size, QImage::Format_RGB32);
    std::uint32_t noise = 1;
    for (int x = 0, stripe = 0, stripe_end = 0; x < size.width(); ++x) {
        if (x >= stripe_end) {
            stripe = x == 0 ? 0 : stripe + 1;
            stripe_end += size.width() * (19 - stripe) / 145 + 1; // 19 % of the width down to 10 %
        }
        for (int y = 0; y < size.height(); ++y) {
            noise = noise * 1664525u + 1013904223u;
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
            const int alpha = (x / 3 + y / 2) % 3 * 127;
            line[x] = alpha == 0 ? 0x00ffffff : (line[x] & RGB_MASK) | (uint(alpha) << 24);
        }
    }
    return result;
}

QImage with_color_space(QImage image, QColorSpace::NamedColorSpace space)
{
    image.setColorSpace(QColorSpace::SRgb);
    image.convertToColorSpace(space);
    return image;
}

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
    QImage result = fixtures::indexed_in_128_colors(image, false);
    const QList<QRgb> table = result.colorTable().first(colors);
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

// The plain reference: each block of factor x factor pixels (fewer at the edges) averaged,
// premultiplied, one pixel at a time.
QImage box_reduced(const QImage &image, int factor)
{
    if (factor == 1)
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage reduced(reduced_size(image.size(), factor), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < reduced.height(); ++y) {
        for (int x = 0; x < reduced.width(); ++x) {
            const QRect block = QRect(x * factor, y * factor, factor, factor) & source.rect();
            std::array<double, 4> sums{};
            for (int v = block.top(); v <= block.bottom(); ++v)
                for (int u = block.left(); u <= block.right(); ++u) {
                    const QRgb pixel = source.pixel(u, v);
                    sums[0] += qRed(pixel);
                    sums[1] += qGreen(pixel);
                    sums[2] += qBlue(pixel);
                    sums[3] += qAlpha(pixel);
                }
            const auto mean = [&](int i) {
                return int(std::lround(sums[i] / (block.width() * block.height())));
            };
            reduced.setPixel(x, y, qRgba(mean(0), mean(1), mean(2), mean(3)));
        }
    }
    reduced.setColorSpace(image.colorSpace());
    return reduced.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
}

// The largest difference of one channel between two pictures of one size, premultiplied: the
// colour of a pixel counts as much as it shows.
int largest_difference(const QImage &a, const QImage &b, QPoint &where)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = qPremultiply(a.pixel(x, y));
            const QRgb q = qPremultiply(b.pixel(x, y));
            const int difference =
                    std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
            if (difference > largest) {
                largest = difference;
                where = { x, y };
            }
        }
    return largest;
}

} // namespace

class TestImageFile : public QObject
{
    Q_OBJECT

private slots:
    void decodes_large_pictures_at_a_reduced_size_data();
    void decodes_large_pictures_at_a_reduced_size();
    void reduced_read_matches_a_full_decode_data();
    void reduced_read_matches_a_full_decode();
    void refuses_large_files_cut_short_data();
    void refuses_large_files_cut_short();
    void run_length_bitmaps_fill_what_they_skip();
    void reduced_decode_keeps_the_palette();
    void refuses_absurd_declared_sizes_before_decoding();

private:
    QTemporaryDir dir;
};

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

    const QString path = fixtures::write_file(
            QDir(dir.path()), QStringLiteral("large.") + QString::fromLatin1(format),
            fixtures::encoded(fixtures::solid_image(size, 0xff3366cc), format.constData()));
    const SourceImage image = open_image(path);
    // Every size the tool computes comes from the file's own size.
    QCOMPARE(image.size(), size);
    QCOMPARE(image.rgb().size(), decoded);
    QCOMPARE(image.rgb().format(), QImage::Format_RGB32);
    QCOMPARE(clustering_size(image.size()), clustering_size(size));
}

void TestImageFile::reduced_read_matches_a_full_decode_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("box"); // reduced by whole blocks; otherwise scaled by the decoder
    QTest::addColumn<int>("tolerance");

    const QImage photo = fixtures::photo_like_image(QSize(1850, 240));
    const QImage odd_photo = fixtures::photo_like_image(QSize(1283, 210));
    QTest::newRow("png, photo") << fixtures::encoded(photo, "png") << true << 0;
    QTest::newRow("png with alpha")
            << fixtures::encoded(with_alpha_stripes(photo), "png") << true << 0;
    QTest::newRow("interlaced png with alpha")
            << fixtures::interlaced_png(with_alpha_stripes(odd_photo)) << true << 0;
    QTest::newRow("small interlaced png") << fixtures::interlaced_png(
            with_alpha_stripes(fixtures::photo_like_image(QSize(37, 23))))
                                          << true << 0;
    QTest::newRow("16-bit png with a profile")
            << fixtures::encoded(with_color_space(odd_photo, QColorSpace::DisplayP3)
                                         .convertToFormat(QImage::Format_RGBA64),
                                 "png")
            << true << 1;
    QTest::newRow("indexed png with transparency")
            << fixtures::encoded(indexed_with_transparency(odd_photo), "png") << true << 0;
    QTest::newRow("grey png") << fixtures::encoded(
            odd_photo.convertToFormat(QImage::Format_Grayscale8), "png")
                              << true << 0;
    QTest::newRow("16-bit grey png")
            << fixtures::encoded(odd_photo.convertToFormat(QImage::Format_Grayscale16), "png")
            << true << 1;
    QTest::newRow("gif") << fixtures::gif({ fixtures::indexed_in_128_colors(odd_photo, false) }, -1)
                         << true << 0;
    const QImage frame =
            fixtures::indexed_in_128_colors(fixtures::photo_like_image(QSize(1000, 120)), true);
    QTest::newRow("gif frame on a larger screen, background") << fixtures::on_larger_screen(
            fixtures::gif({ frame }, -1), QSize(1283, 210), QPoint(101, 43))
                                                              << true << 0;
    QTest::newRow("gif frame on a larger screen, transparent") << fixtures::on_larger_screen(
            fixtures::gif({ frame }, 0), QSize(1283, 210), QPoint(101, 43))
                                                               << true << 0;
    QTest::newRow("bmp") << fixtures::encoded(odd_photo, "bmp") << true << 0;
    QTest::newRow("8-bit bmp") << fixtures::encoded(
            fixtures::indexed_in_128_colors(odd_photo, false), "bmp")
                               << true << 0;
    const auto bitmap_row = [](const char *name, const QImage &image, fixtures::BitmapKind kind) {
        QTest::newRow(name) << fixtures::bitmap(image, kind) << true << 0;
    };
    bitmap_row("top-down bmp", odd_photo, { .top_down = true });
    bitmap_row("16-bit bmp", odd_photo, { .bits = 16 });
    bitmap_row("16-bit bmp, 5-6-5 bit fields", odd_photo, { .bits = 16, .bit_fields = true });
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
            << fixtures::gif({ fixtures::indexed_in_128_colors(odd_photo, true) }, 0) << true << 0;
    QTest::newRow("interlaced gif")
            << fixtures::gif({ fixtures::indexed_in_128_colors(odd_photo, true) }, 0, true) << true
            << 0;
    QTest::newRow("small interlaced gif") << fixtures::gif(
            { fixtures::indexed_in_128_colors(fixtures::photo_like_image(QSize(37, 23)), true) }, 0,
            true) << true << 0;
    // libwebp's scaling has its own filter: compared with Qt's smooth scaling, on a smooth
    // picture.
    const QImage smooth =
            fixtures::photo_like_image(QSize(19, 13))
                    .scaled(1250, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QTest::newRow("webp, lossless") << fixtures::encoded(smooth, "webp", 100) << false << 4;
    QTest::newRow("webp with alpha")
            << fixtures::encoded(with_alpha_stripes(smooth), "webp", 100) << false << 4;
}

void TestImageFile::reduced_read_matches_a_full_decode()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, box);
    QFETCH(int, tolerance);

    const SourceImage reduced =
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("picture"), file));
    // Taken to RGB first as the tool took Qt's decode: an index past a colour table is black.
    QImage full = QImage::fromData(file);
    QVERIFY(!full.isNull());
    full = full.convertToFormat(full.hasAlphaChannel() ? QImage::Format_ARGB32
                                                       : QImage::Format_RGB32);
    const QImage reference = box
            ? box_reduced(full, reduction_factor(full.size()))
            : full.scaled(reduced.rgb().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const SourceImage expected(reference, full.size());
    if (file.startsWith("BM")) {
        // Every bitmap here is of a kind read row by row, not left to Qt's reader.
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(read_bmp(buffer, full.size()).has_value());
    }
    QCOMPARE(reduced.size(), full.size());
    QCOMPARE(reduced.rgb().size(), expected.rgb().size());
    QCOMPARE(reduced.rgb().format(), expected.rgb().format());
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

void TestImageFile::refuses_large_files_cut_short_data()
{
    QTest::addColumn<QByteArray>("file");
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
    const QList<QList<QRgb>> expected{ { colors[0], colors[0], colors[0], colors[0] },
                                       { colors[0], colors[0], colors[0], colors[2] },
                                       { colors[1], colors[1], colors[0], colors[0] } };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(picture.pixel(x, y), expected[y][x]);

    // The data ends in the middle row, before the bitmap's end.
    QVERIFY_THROWS_EXCEPTION(ImageError, open_rows(rows.left(8)));

    // A few bytes may declare a large picture: read here too, not handed whole to Qt's reader.
    QByteArray tiny =
            fixtures::bitmap_file(QSize(4000, 3000), kind, { colors[1] }, QByteArray("\0\1", 2));
    QBuffer buffer(&tiny);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const std::optional<QImage> blank = read_bmp(buffer, QSize(4000, 3000));
    QVERIFY(blank.has_value());
    QCOMPARE(blank->pixel(0, 0), colors[1]);
}

void TestImageFile::reduced_decode_keeps_the_palette()
{
    const QByteArray jpeg = fixtures::encoded(striped_photo(QSize(2400, 1600)), "jpeg");
    const QString path =
            fixtures::write_file(QDir(dir.path()), QStringLiteral("striped.jpg"), jpeg);

    const SourceImage reduced = open_image(path);
    QCOMPARE(reduced.rgb().size(), QSize(600, 400));
    const SourceImage full(QImage::fromData(jpeg, "jpeg"));
    QCOMPARE(full.rgb().size(), QSize(2400, 1600));

    // Only the resampling differs: the same colours, in the same order, within a few units.
    const Palette from_reduced = extract_colors(reduced);
    const Palette from_full = extract_colors(full);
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
    try {
        open_image(path);
    } catch (const ImageError &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Image too large: 100000 x 100000 pixels, at most 256 megapixels"));
    }
    // A size that a real image may have is no reason to refuse: the missing data is.
    const QString large = fixtures::write_file(QDir(dir.path()), QStringLiteral("wide.png"),
                                               fixtures::png_declaring(QSize(20000, 20)));
    try {
        open_image(large);
        QFAIL("a PNG with one pixel of data opened as 20000 x 20");
    } catch (const ImageError &error) {
        QVERIFY(!QString::fromUtf8(error.what()).startsWith(QStringLiteral("Image too large")));
    }
}

QTEST_MAIN(TestImageFile)
#include "tst_image_file.moc"
