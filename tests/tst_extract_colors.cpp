/*
 * Checks how a picture becomes a palette of colours with pixel counts. Plain runs of colour, a
 * photo-like fixture and a painted logo go through SourceImage into extract_colors or
 * extract_palette, and the results are compared with colours, counts or error texts. Images within
 * 150 x 150 pixels are clustered as they are, so their counts can be worked out by hand; larger
 * ones bring the reduction into play. Pixels with an alpha below 128 are expected to drop out
 * before anything is counted, and at least ten must remain. The tests share no state, so each can
 * run alone.
 */
#include "extract_colors.h"
#include "fixtures.h"
#include "picture/image_error.h"
#include "picture/source_image.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <numeric>

using fixtures::image_of_runs;

namespace {

// Drops the alpha: 0xff336699 and 0x7f336699 both give { 51, 102, 153 }.
RgbColor rgb_of(QRgb color)
{
    return { qRed(color), qGreen(color), qBlue(color) };
}

std::vector<RgbColor> palette_of(const std::vector<QRgb> &colors)
{
    std::vector<RgbColor> palette;
    for (const QRgb color : colors)
        palette.push_back(rgb_of(color));
    return palette;
}

// Each swatch's pixels, in the palette's order.
QList<qint64> pixels_of(const Palette &palette)
{
    QList<qint64> pixels;
    for (const Swatch &swatch : palette)
        pixels << swatch.pixels;
    return pixels;
}

// The difference of the worst channel, not a sum: { 240, 192, 64 } against { 238, 193, 64 } gives
// 2. A tolerance therefore holds for each channel separately.
int largest_difference(const RgbColor &a, const RgbColor &b)
{
    return std::max(
            { std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue) });
}

// The two colours of the logo below share their green, as does every mix of the two: a palette
// colour with another green has taken something from the background.
constexpr QRgb logo_orange = 0xfff0c040;
constexpr QRgb logo_blue = 0xff60c0f0;

// A logo on a transparent background whose hidden colour is black, as most programs save it: an
// orange disc with smooth, partly transparent edges over a blue bar.
QImage logo(QSize size)
{
    // This format keeps colour and alpha apart, so an edge pixel can hold the full orange with a
    // low alpha. The fill has to come before painting, because a new QImage has undefined
    // contents.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(0x00000000);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    // The bar starts at 3/4 of the height and the disc ends at 11/16, so they never touch. At 120
    // x 96 the bar covers rows 72 to 83 and the disc ends at 66.
    painter.fillRect(w / 8, h * 3 / 4, w * 3 / 4, h / 8, QColor(logo_blue));
    // The default pen would draw a black outline around the disc, adding a colour whose green is
    // not that of the logo.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(logo_orange));
    painter.drawEllipse(QRectF(w / 4.0, h / 16.0, w / 2.0, h * 5 / 8.0));
    return image;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only fills the table for the
// slot of the same name without that ending, which then runs once for each row, so the two names
// must stay in step.
class TestExtractColors : public QObject
{
    Q_OBJECT

private slots:
    void clustering_size_data();
    void clustering_size();
    void orders_by_count_then_darkness_data();
    void orders_by_count_then_darkness();
    void fewer_colours_than_clusters_come_once_each();
    void needs_ten_pixels_data();
    void needs_ten_pixels();
    void same_image_gives_same_palette();
    void palette_is_pinned();
    void reads_any_pixel_format();
    void logo_gives_its_own_colours_data();
    void logo_gives_its_own_colours();
    void half_opaque_pixels_count_with_their_own_colour();
    void needs_ten_opaque_enough_pixels_data();
    void needs_ten_opaque_enough_pixels();
    void counts_are_each_colours_pixels_data();
    void counts_are_each_colours_pixels();
    void counts_cover_the_reduced_picture();
    void swatch_map_is_the_clusterings_own_data();
    void swatch_map_is_the_clusterings_own();
};

void TestExtractColors::clustering_size_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("fits already") << QSize(120, 90) << QSize(120, 90);
    QTest::newRow("exactly the box") << QSize(150, 150) << QSize(150, 150);
    QTest::newRow("wide") << QSize(600, 300) << QSize(150, 75);
    // The longer side sets the scale: 150 / 1200 is 0.125, and 300 times that is 37.5, rounded up
    // to 38.
    QTest::newRow("tall") << QSize(300, 1200) << QSize(38, 150);
    // 1 x 150 / 20000 would round to 0, an empty image, so the short side is held at 1.
    QTest::newRow("sliver keeps one pixel") << QSize(1, 20000) << QSize(1, 150);
    QTest::newRow("wide sliver keeps one pixel") << QSize(20000, 1) << QSize(150, 1);
}

void TestExtractColors::clustering_size()
{
    QFETCH(QSize, image);
    QFETCH(QSize, expected);
    // The leading colons are needed: inside the class, the plain name finds the test slot and
    // hides the function under test.
    QCOMPARE(::clustering_size(image), expected);
}

void TestExtractColors::orders_by_count_then_darkness_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<std::vector<RgbColor>>("expected");

    // Ten colours, one for each cluster, so no cluster has to mix two. The order is not that of
    // the plain channel sum: the grey adds up to 384 and comes before pure red with 255.
    const std::vector<QRgb> by_darkness{
        0xff000000, 0xff000080, 0xff800000, 0xff008000, 0xff808080,
        0xffff0000, 0xff00ff00, 0xff00ffff, 0xffffff00, 0xffffffff
    };
    std::vector<std::pair<QRgb, int>> equal_counts;
    // Brightest first in the image, so that the order can only come from the sort.
    for (auto color = by_darkness.rbegin(); color != by_darkness.rend(); ++color)
        equal_counts.push_back({ *color, 10 });
    QTest::newRow("equal counts: darker first")
            << image_of_runs(equal_counts, 10) << palette_of(by_darkness);

    std::vector<std::pair<QRgb, int>> unequal;
    // Black gets 1 pixel and white gets 10, so the order by count is the exact reverse of the
    // order by darkness.
    for (std::size_t i = 0; i < by_darkness.size(); ++i)
        unequal.push_back({ by_darkness[i], int(i) + 1 });
    std::vector<QRgb> by_count(by_darkness.rbegin(), by_darkness.rend());
    QTest::newRow("most pixels first") << image_of_runs(unequal, 5) << palette_of(by_count);

    // Black is the darkest but has only 2 pixels, so it comes fifth, after white with 9 and the
    // three colours with 3. Darkness decides only within equal counts: blue, red, green among the
    // threes, then the five single pixels.
    QTest::newRow("count before darkness")
            << image_of_runs({ { 0xff000000, 2 },
                               { 0xffffffff, 9 },
                               { 0xff0000ff, 3 },
                               { 0xff00ff00, 3 },
                               { 0xffff0000, 3 },
                               { 0xff102030, 1 },
                               { 0xff302010, 1 },
                               { 0xff203010, 1 },
                               { 0xff001122, 1 },
                               { 0xff221100, 1 } },
                             5)
            << palette_of({ 0xffffffff, 0xff0000ff, 0xffff0000, 0xff00ff00, 0xff000000, 0xff001122,
                            0xff221100, 0xff102030, 0xff302010, 0xff203010 });
}

void TestExtractColors::orders_by_count_then_darkness()
{
    QFETCH(QImage, image);
    QFETCH(std::vector<RgbColor>, expected);
    // Compared as hex codes so that a failure prints readable colours.
    QCOMPARE(hex_codes(extract_colors(SourceImage(image))), hex_codes(expected));
}

void TestExtractColors::fewer_colours_than_clusters_come_once_each()
{
    // Transparent pixels are set aside before the colours are counted: three colours remain.
    const QImage image = image_of_runs(
            { { 0xff00ff00, 20 }, { 0xffff0000, 50 }, { 0x00ffffff, 10 }, { 0xff0000ff, 30 } }, 10,
            QImage::Format_ARGB32);
    // The counts 50, 30 and 20 give red, blue, green. Comparing the whole list also checks its
    // length: no repeated or made-up colour may fill the seven unused places.
    const std::vector<RgbColor> palette = extract_colors(SourceImage(image));

    QCOMPARE(hex_codes(palette), hex_codes(palette_of({ 0xffff0000, 0xff0000ff, 0xff00ff00 })));
}

void TestExtractColors::needs_ten_pixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("error"); // empty: gives a palette
    // Exactly ten pixels, the smallest number accepted; 3 x 3 below is one short.
    QTest::newRow("2 x 5") << QSize(2, 5) << QString();
    QTest::newRow("1 x 10") << QSize(1, 10) << QString();
    QTest::newRow("3 x 3") << QSize(3, 3) << "Image too small: 9 pixels, at least 10 needed";
    QTest::newRow("1 x 1") << QSize(1, 1) << "Image too small: 1 pixels, at least 10 needed";
    QTest::newRow("sliver reduced below ten pixels") << QSize(20000, 1) << QString();
}

void TestExtractColors::needs_ten_pixels()
{
    QFETCH(QSize, size);
    QFETCH(QString, error);
    // Built outside the try block, so that only a failure of the extraction itself can match the
    // expected text.
    const SourceImage image(fixtures::photo_like_image(size));
    if (error.isEmpty()) {
        // Ten swatches from ten pixels are possible only if the fixture repeats no colour at 2 x 5
        // and 1 x 10.
        QCOMPARE(extract_colors(image).size(), std::size_t(10));
        return;
    }
    try {
        extract_colors(image);
        // Reached only if nothing was thrown. Without it, a too small image that gave a palette
        // would pass.
        QFAIL("no failure");
    } catch (const ImageError &failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), error);
    }
}

void TestExtractColors::same_image_gives_same_palette()
{
    // Large enough to be reduced to 150 x 75, so the scaling has to be repeatable as well as the
    // clustering. Both calls use one SourceImage, so the first must leave nothing behind that
    // changes the second.
    const SourceImage image(fixtures::photo_like_image(QSize(600, 300)));
    QCOMPARE(hex_codes(extract_colors(image)), hex_codes(extract_colors(image)));
}

void TestExtractColors::palette_is_pinned()
{
    // The same pixels give the same palette with every compiler and standard library: a change
    // here means that users get other colours for their images.
    const std::vector<RgbColor> palette =
            extract_colors(SourceImage(fixtures::photo_like_image(QSize(64, 48))));
    // 64 x 48 fits in the box, so no scaling takes part and these values depend on the clustering
    // and the fixture alone.
    QCOMPARE(hex_codes(palette).join(u' '),
             QStringLiteral(
                     "d18059 7bd052 d1d76c 7d753f 298e36 313a1c 8b2540 da2a59 28dc47 251757"));
}

void TestExtractColors::reads_any_pixel_format()
{
    const QImage rgb = image_of_runs({ { 0xff204060, 60 }, { 0xffc0a080, 40 } }, 10);
    const QStringList expected = hex_codes(extract_colors(SourceImage(rgb))).mid(0, 2);
    for (const QImage::Format format :
         { QImage::Format_RGB888, QImage::Format_ARGB32, QImage::Format_RGBX64,
           QImage::Format_Indexed8, QImage::Format_BGR888 }) {
        // With just two colours, no format has to approximate: even Indexed8 has room for both in
        // its colour table.
        const SourceImage image(rgb.convertToFormat(format));
        QCOMPARE(hex_codes(extract_colors(image)).mid(0, 2), expected);
    }
}

void TestExtractColors::logo_gives_its_own_colours_data()
{
    QTest::addColumn<QSize>("size");
    // Clustered as it is; reduced a little; reduced to less than half, which Qt does otherwise.
    QTest::newRow("within the box") << QSize(120, 96);
    // 200 x 160 becomes 150 x 120, a factor of 0.75; 900 x 720 below becomes the same size by a
    // factor of 1/6.
    QTest::newRow("reduced a little") << QSize(200, 160);
    QTest::newRow("reduced a lot") << QSize(900, 720);
}

void TestExtractColors::logo_gives_its_own_colours()
{
    QFETCH(QSize, size);
    const std::vector<RgbColor> palette = extract_colors(SourceImage(logo(size)));
    // Orange comes first because the disc covers about 25% of the image and the bar about 9%. The
    // small tolerance leaves room for edge pixels averaged into the cluster.
    QVERIFY2(largest_difference(palette[0], rgb_of(logo_orange)) <= 2,
             qPrintable(hex_code(palette[0])));
    QVERIFY2(largest_difference(palette[1], rgb_of(logo_blue)) <= 2,
             qPrintable(hex_code(palette[1])));
    // No colour darkened by the black behind the edges.
    for (const RgbColor &color : palette)
        QVERIFY2(std::abs(color.green - qGreen(logo_orange)) <= 3, qPrintable(hex_code(color)));
}

void TestExtractColors::half_opaque_pixels_count_with_their_own_colour()
{
    // Alpha 127 is less than half opaque, 128 is not; transparency never darkens a colour.
    const QImage image = image_of_runs({ { qRgba(90, 200, 30, 127), 50 },
                                         { qRgba(201, 99, 47, 128), 30 },
                                         { qRgba(20, 40, 250, 255), 20 } },
                                       10, QImage::Format_ARGB32);
    // The largest run, 50 pixels, is the one left out, so the run of 30 must lead.
    const std::vector<RgbColor> palette = extract_colors(SourceImage(image));
    // Blended onto black at alpha 128, this colour would come out as about { 101, 50, 24 }.
    QCOMPARE(palette[0], (RgbColor{ 201, 99, 47 }));
    QCOMPARE(palette[1], (RgbColor{ 20, 40, 250 }));
    // Searches the whole palette, since a wrongly counted colour could stand at any place.
    QVERIFY(std::find(palette.begin(), palette.end(), RgbColor{ 90, 200, 30 }) == palette.end());
}

void TestExtractColors::needs_ten_opaque_enough_pixels_data()
{
    QTest::addColumn<int>("opaque");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("error");
    // 20 x 20 is clustered unreduced, so the opaque pixels keep their exact number.
    QTest::newRow("ten of 400") << 10 << QSize(20, 20) << QString();
    QTest::newRow("nine of 400") << 9 << QSize(20, 20)
                                 << "Image too small: 9 pixels, at least 10 needed";
    QTest::newRow("none, large") << 0 << QSize(600, 600)
                                 << "Image too small: 0 pixels, at least 10 needed";
}

void TestExtractColors::needs_ten_opaque_enough_pixels()
{
    QFETCH(int, opaque);
    QFETCH(QSize, size);
    QFETCH(QString, error);
    const int transparent = size.width() * size.height() - opaque;
    // Both runs have the same colour and differ only in alpha, 255 against 127, so only the alpha
    // can decide what counts.
    const SourceImage image(image_of_runs({ { 0xff336699, opaque }, { 0x7f336699, transparent } },
                                          size.width(), QImage::Format_ARGB32));
    try {
        QCOMPARE(extract_colors(image)[0], rgb_of(0xff336699));
        // Catches a row that expects an error but got a palette. The opposite case ends in the
        // handler, where the text is compared with an empty string.
        QVERIFY(error.isEmpty());
    } catch (const ImageError &failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), error);
    }
}

void TestExtractColors::counts_are_each_colours_pixels_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QList<qint64>>("expected");
    // Counts that the darkness order would put otherwise: only the counts of the clusters
    // themselves, moved with their colours, give these.
    QTest::newRow("one colour per cluster") << image_of_runs({ { 0xffffffff, 1 },
                                                               { 0xff000000, 10 },
                                                               { 0xff0000ff, 2 },
                                                               { 0xffff0000, 9 },
                                                               { 0xff00ff00, 3 },
                                                               { 0xff808080, 8 },
                                                               { 0xff00ffff, 4 },
                                                               { 0xff800000, 7 },
                                                               { 0xffffff00, 5 },
                                                               { 0xff000080, 6 } },
                                                             5)
                                            << QList<qint64>{ 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 };
    QTest::newRow("fewer colours than clusters")
            << image_of_runs({ { 0xff00ff00, 5 }, { 0xffff0000, 7 }, { 0xff0000ff, 3 } }, 5)
            << QList<qint64>{ 7, 5, 3 };
    // Of 35 pixels, 6 red and 4 blue remain, just the ten that are needed. Alpha 128 counts and
    // alpha 127 does not.
    QTest::newRow("transparent pixels left out") << image_of_runs({ { 0x00ffffff, 20 },
                                                                    { 0xffff0000, 6 },
                                                                    { qRgba(0, 0, 255, 128), 4 },
                                                                    { qRgba(0, 255, 0, 127), 5 } },
                                                                  5, QImage::Format_ARGB32)
                                                 << QList<qint64>{ 6, 4 };
}

void TestExtractColors::counts_are_each_colours_pixels()
{
    QFETCH(QImage, image);
    QFETCH(QList<qint64>, expected);
    const PaletteExtraction extraction = extract_palette(SourceImage(image));
    QCOMPARE(pixels_of(extraction.palette), expected);
    // Each count stands in its own colour's swatch.
    for (const Swatch &swatch : extraction.palette) {
        if (swatch.pixels == 0)
            continue;
        const QRgb rgb = qRgb(swatch.color.red, swatch.color.green, swatch.color.blue);
        // Counts again from the source image, independently of the clustering. This works only
        // because the images in the table are small enough not to be reduced.
        qint64 pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += qAlpha(image.pixel(x, y)) >= 128
                        && (image.pixel(x, y) & RGB_MASK) == (rgb & RGB_MASK);
        QCOMPARE(swatch.pixels, pixels);
    }
    // Both entry points must agree on colours and order.
    QCOMPARE(colors_of(extraction.palette), extract_colors(SourceImage(image)));
}

void TestExtractColors::counts_cover_the_reduced_picture()
{
    // 600 x 300 is clustered at 150 x 75: every one of those pixels is in one cluster.
    const PaletteExtraction extraction =
            extract_palette(SourceImage(fixtures::photo_like_image(QSize(600, 300))));
    const QList<qint64> pixels = pixels_of(extraction.palette);
    // 0LL makes the sum 64-bit like the counts; it must reach 11250, so no pixel is lost or
    // counted twice.
    QCOMPARE(std::accumulate(pixels.begin(), pixels.end(), 0LL), 150 * 75);
    // Ascending from the back means descending from the front, with equal neighbours allowed.
    QVERIFY(std::is_sorted(pixels.rbegin(), pixels.rend()));
    // As the counts descend, a last one above zero proves that no swatch is empty.
    QVERIFY(pixels.back() > 0);
}

void TestExtractColors::swatch_map_is_the_clusterings_own_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QSize>("clustered");
    QTest::addColumn<int>("left_out");
    QTest::newRow("photo, reduced")
            << fixtures::photo_like_image(QSize(600, 300)) << QSize(150, 75) << 0;
    // 30 pixels in rows of 5 give 5 x 6; the 20 transparent ones must be marked as having no
    // swatch.
    QTest::newRow("few colours, transparent pixels left out") << image_of_runs(
            { { 0x00ffffff, 20 }, { 0xffff0000, 6 }, { 0xff0000ff, 4 } }, 5, QImage::Format_ARGB32)
                                                              << QSize(5, 6) << 20;
}

// Each clustered pixel holds its swatch: the map counts exactly the pixels of each swatch, the
// counts that ordered the palette, and leaves out what the clustering left out.
void TestExtractColors::swatch_map_is_the_clusterings_own()
{
    QFETCH(QImage, image);
    QFETCH(QSize, clustered);
    QFETCH(int, left_out);
    const PaletteExtraction extraction = extract_palette(SourceImage(image));
    const QImage &map = extraction.swatch_map;
    QCOMPARE(map.size(), clustered);
    QList<qint64> pixels(qsizetype(extraction.palette.size()), 0);
    int none = 0;
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width(); ++x) {
            // Read row by row through constScanLine, because QImage pads its rows to a multiple of
            // four bytes.
            const uchar swatch = map.constScanLine(y)[x];
            // Has to be tested before indexing: the marker is not a position in the palette.
            if (swatch == no_swatch)
                ++none;
            else
                ++pixels[swatch];
        }
    }
    QCOMPARE(pixels, pixels_of(extraction.palette));
    QCOMPARE(none, left_out);
}

// No GUI application is needed, since painting shapes onto a QImage works without one.
QTEST_GUILESS_MAIN(TestExtractColors)
#include "tst_extract_colors.moc"
