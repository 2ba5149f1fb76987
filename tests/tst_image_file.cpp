#include "extract_colors.h"
#include "fixtures.h"
#include "image_error.h"
#include "image_file.h"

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

} // namespace

class TestImageFile : public QObject
{
    Q_OBJECT

private slots:
    void decodes_large_jpegs_at_a_reduced_scale_data();
    void decodes_large_jpegs_at_a_reduced_scale();
    void reduced_decode_keeps_the_palette();
    void refuses_absurd_declared_sizes_before_decoding();

private:
    QTemporaryDir dir;
};

void TestImageFile::decodes_large_jpegs_at_a_reduced_scale_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("decoded");

    QTest::newRow("small jpeg, in full")
            << QByteArray("jpeg") << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("1199 wide, a half") << QByteArray("jpeg") << QSize(1199, 800) << QSize(600, 400);
    QTest::newRow("a quarter") << QByteArray("jpeg") << QSize(2400, 1600) << QSize(600, 400);
    QTest::newRow("upright") << QByteArray("jpeg") << QSize(1000, 3000) << QSize(250, 750);
    QTest::newRow("an eighth, rounded up")
            << QByteArray("jpeg") << QSize(4801, 3000) << QSize(601, 375);
    QTest::newRow("png, in full") << QByteArray("png") << QSize(2400, 1600) << QSize(2400, 1600);
}

void TestImageFile::decodes_large_jpegs_at_a_reduced_scale()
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
