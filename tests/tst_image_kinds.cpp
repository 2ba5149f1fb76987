#include "crafted_files.h"
#include "decoding/open_image.h"
#include "extract_colors.h"
#include "fixtures.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <lcms2.h>

using fixtures::encoded;
using fixtures::image_of_runs;

namespace {

constexpr QRgb hidden_white = 0x00ffffff; // transparent, so never to be seen in a palette

int largest_difference(const RgbColor &a, QRgb b)
{
    return std::max({ std::abs(a.red - qRed(b)), std::abs(a.green - qGreen(b)),
                      std::abs(a.blue - qBlue(b)) });
}

// Ten by ten: the dominant colour on 60 pixels, another on 40.
QImage two_colors(QRgb dominant, QRgb other)
{
    return image_of_runs({ { dominant, 60 }, { other, 40 } }, 10);
}

// Ten by ten, half of it transparent white: a reader that loses the alpha channel makes white
// the dominant colour.
QImage half_transparent(QRgb dominant, QRgb other)
{
    return image_of_runs({ { hidden_white, 50 }, { dominant, 30 }, { other, 20 } }, 10,
                         QImage::Format_ARGB32);
}

// The image with its colours as a colour table, in the order given.
QImage indexed(const QImage &image, const QList<QRgb> &table)
{
    QImage result(image.size(), QImage::Format_Indexed8);
    result.setColorTable(table);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result.setPixel(x, y, uint(table.indexOf(image.pixel(x, y))));
    return result;
}

// Flat fields of saturated colours, which a wide-gamut profile moves the most.
QImage saturated_fields()
{
    return image_of_runs({ { 0xffff0000, 1600 },
                           { 0xff00c000, 1200 },
                           { 0xff0030ff, 800 },
                           { 0xffffd000, 400 } },
                         40);
}

// Stored quadrants: red, blue on top; green, yellow below.
constexpr QRgb quadrant_colors[] = { 0xffe00000, 0xff0000e0, 0xff00c000, 0xffe0e000 };

QImage quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           quadrant_colors[2 * (2 * y / size.height()) + 2 * x / size.width()]);
    return image;
}

// LittleCMS's 16-bit sampler: each grid point through the transform in cargo.
int sample_through(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), in, out, 1);
    return 1;
}

QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Display P3 as a LUT-based profile, which Qt can't apply: a table of 33 points a side from
// the device's RGB to Lab (A2B0), where Qt reads only matrices and curves.
QByteArray display_p3_in_tables()
{
    const QByteArray matrix = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    cmsHPROFILE p3 = cmsOpenProfileFromMem(matrix.constData(), cmsUInt32Number(matrix.size()));
    // A version 2 profile, whose table (lut16Type) LittleCMS writes as it is, in version 2's
    // encoding of Lab.
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM to_lab = cmsCreateTransform(p3, TYPE_RGB_16, lab, TYPE_LabV2_16,
                                              INTENT_RELATIVE_COLORIMETRIC, 0);
    constexpr int grid_points = 33;
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, grid_points, 3, 3, nullptr);
    cmsStageSampleCLut16bit(table, sample_through, to_lab, 0);
    cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);

    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(to_lab);
    cmsCloseProfile(lab);
    cmsCloseProfile(p3);
    return saved(profile);
}

// A grey profile whose curve, a table of points, is linear: a level of 128 is half the light,
// sRGB's 188.
QByteArray linear_grey()
{
    std::array<cmsUInt16Number, 256> points{};
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = cmsUInt16Number(i * 257);
    cmsToneCurve *linear = cmsBuildTabulatedToneCurve16(nullptr, points.size(), points.data());
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    return saved(profile);
}

} // namespace

// What open_image gives for the kinds of files that people drop: tagged with a colour profile,
// turned by an orientation tag, in every pixel format the readers produce.
class TestImageKinds : public QObject
{
    Q_OBJECT

private slots:
    void profiles_give_srgb_codes_data();
    void profiles_give_srgb_codes();
    void embedded_profiles_data();
    void embedded_profiles();
    void photos_are_upright_data();
    void photos_are_upright();
    void every_kind_of_pixel_data();
    void every_kind_of_pixel();
    void opaque_pixels_fit_alike();

private:
    Palette palette_of_file(const QByteArray &bytes);

    QTemporaryDir dir;
};

Palette TestImageKinds::palette_of_file(const QByteArray &bytes)
{
    return extract_colors(
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("image"), bytes)));
}

void TestImageKinds::profiles_give_srgb_codes_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("png") << QByteArray("png") << 2;
    QTest::newRow("jpeg") << QByteArray("jpeg") << 4;
    QTest::newRow("webp") << QByteArray("webp") << 2;
}

void TestImageKinds::profiles_give_srgb_codes()
{
    QFETCH(QByteArray, format);
    QFETCH(int, tolerance);

    // The same picture, once untagged (taken as sRGB) and once in Display P3's numbers.
    const QImage srgb = saturated_fields();
    QImage p3 = srgb;
    p3.setColorSpace(QColorSpace::SRgb);
    p3.convertToColorSpace(QColorSpace::DisplayP3);
    const QByteArray p3_file = encoded(p3, format, 100);

    const Palette expected = palette_of_file(encoded(srgb, format, 100));
    const Palette converted = palette_of_file(p3_file);
    for (std::size_t i = 0; i < 4; ++i) {
        const RgbColor &e = expected[i];
        QVERIFY2(largest_difference(converted[i], qRgb(e.red, e.green, e.blue)) <= tolerance,
                 qPrintable(hex_code(converted[i]) + " vs " + hex_code(e)));
    }

    // The P3 numbers taken as sRGB: the red field is visibly off.
    QImage untagged = QImage::fromData(p3_file, format);
    untagged.setColorSpace(QColorSpace());
    const Palette unconverted = extract_colors(SourceImage(untagged));
    QVERIFY(largest_difference(unconverted[0], 0xffff0000) >= 20);
    QVERIFY(largest_difference(expected[0], 0xffff0000) <= tolerance);
}

void TestImageKinds::embedded_profiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRgb>("dominant");
    QTest::addColumn<int>("tolerance");

    // Saturated fields in Display P3's numbers, tagged with P3 in tables: the codes of the sRGB
    // fields, within what the table gives at the gamut's edge (6 levels at the red corner; the
    // same P3 as a matrix gives ff0000). Taken as sRGB, the red field is 20 or more off.
    QImage p3 = saturated_fields();
    p3.setColorSpace(QColorSpace::SRgb);
    p3.convertToColorSpace(QColorSpace::DisplayP3);
    p3.setColorSpace(QColorSpace());
    const QByteArray p3_png = encoded(p3, "png");
    const QByteArray lut = display_p3_in_tables();
    QVERIFY(lut.size() > 33 * 33 * 33 * 6);
    QVERIFY(!QColorSpace::fromIccProfile(lut).isValid());
    QTest::newRow("LUT-based RGB") << fixtures::with_icc_profile(p3_png, lut) << 0xffff0000 << 8;
    // Qt's JPEG reader drops it, bytes and all: read from the file's segments. JPEG's own loss
    // adds a few levels.
    QTest::newRow("LUT-based RGB, jpeg")
            << fixtures::with_icc_profile(encoded(p3, "jpeg", 100), lut) << 0xffff0000 << 10;
    // Damaged (its tags lost): ignored, the numbers taken as sRGB.
    QByteArray damaged = lut;
    constexpr int tag_count_at = 128;
    std::fill_n(damaged.begin() + tag_count_at, 4, '\0');
    QTest::newRow("damaged") << fixtures::with_icc_profile(p3_png, damaged)
                             << qRgb(qRed(p3.pixel(0, 0)), qGreen(p3.pixel(0, 0)),
                                     qBlue(p3.pixel(0, 0)))
                             << 1;
    const QImage grey =
            two_colors(0xff808080, 0xff202020).convertToFormat(QImage::Format_Grayscale8);
    // A version 5 bitmap's profile, after its rows.
    QByteArray bitmap = fixtures::bitmap(p3, { .header_size = 124 });
    const QByteArray matrix = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const auto put = [&](int offset, quint32 value) {
        qToLittleEndian(value, bitmap.data() + offset);
    };
    constexpr int info_header = 14;
    put(info_header + 56, 0x4d424544); // 'MBED': embedded
    put(info_header + 112, quint32(bitmap.size() - info_header));
    put(info_header + 116, quint32(matrix.size()));
    bitmap += matrix;
    QTest::newRow("bitmap") << bitmap << 0xffff0000 << 2;
    // Qt 6.4 applies this one itself; the codes must hold whichever engine does.
    QTest::newRow("grey, a curve of points")
            << fixtures::with_icc_profile(encoded(grey, "png"), linear_grey()) << 0xffbcbcbc << 2;
}

void TestImageKinds::embedded_profiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QRgb, dominant);
    QFETCH(int, tolerance);

    const Palette palette = palette_of_file(file);
    QVERIFY2(largest_difference(palette[0], dominant) <= tolerance,
             qPrintable(hex_code(palette[0]) + " vs " + QString::number(dominant, 16)));
}

void TestImageKinds::photos_are_upright_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<QRgb>("top_left");

    const QSize wide(48, 32);
    const QSize tall(32, 48);
    // A PNG's eXIf chunk and a WebP's EXIF chunk turn the picture as a JPEG's tag does.
    for (const char *format : { "jpeg", "png", "webp" }) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(format, name)))
                    << QByteArray(format);
        };
        row("as stored") << 1 << wide << wide << wide << quadrant_colors[0];
        row("upside down") << 3 << wide << wide << wide << quadrant_colors[3];
        row("quarter turn clockwise") << 6 << wide << tall << tall << quadrant_colors[2];
        row("quarter turn anticlockwise") << 8 << wide << tall << tall << quadrant_colors[1];
    }
    // Decoded at a quarter of the stored size, then turned.
    QTest::newRow("jpeg, large, reduced decode")
            << QByteArray("jpeg") << 6 << QSize(2400, 1600) << QSize(1600, 2400) << QSize(400, 600)
            << quadrant_colors[2];
    QTest::newRow("png, large, reduced decode")
            << QByteArray("png") << 6 << QSize(2400, 1600) << QSize(1600, 2400) << QSize(400, 600)
            << quadrant_colors[2];
    QTest::newRow("webp, large, reduced decode")
            << QByteArray("webp") << 8 << QSize(2400, 1600) << QSize(1600, 2400) << QSize(400, 600)
            << quadrant_colors[1];
}

void TestImageKinds::photos_are_upright()
{
    QFETCH(QByteArray, format);
    QFETCH(int, orientation);
    QFETCH(QSize, stored);
    QFETCH(QSize, upright);
    QFETCH(QSize, decoded);
    QFETCH(QRgb, top_left);

    const QByteArray file =
            fixtures::with_orientation(encoded(quadrants(stored), format), orientation);
    const SourceImage image =
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("photo"), file));
    QCOMPARE(image.size(), upright);
    QCOMPARE(image.rgb().size(), decoded);
    const QRgb corner = image.rgb().pixel(decoded.width() / 8, decoded.height() / 8);
    QVERIFY2(largest_difference({ qRed(corner), qGreen(corner), qBlue(corner) }, top_left) <= 16,
             qPrintable(QString::number(corner, 16)));
}

void TestImageKinds::opaque_pixels_fit_alike()
{
    // Large enough to be resampled for the clustering: the picture goes the way of an opaque
    // one from there on, whatever its file held.
    const QImage photo = fixtures::photo_like_image(QSize(640, 480));
    const QImage with_alpha = photo.convertToFormat(QImage::Format_ARGB32);
    const QByteArray rgba_png = encoded(with_alpha, "png");
    QCOMPARE(QImage::fromData(rgba_png).hasAlphaChannel(), true);

    const SourceImage opaque_rgba = open_image(
            fixtures::write_file(QDir(dir.path()), QStringLiteral("rgba.png"), rgba_png));
    QCOMPARE(opaque_rgba.rgb().format(), QImage::Format_RGB32);
    const Palette expected = palette_of_file(encoded(photo, "png"));
    const Palette fitted = extract_colors(opaque_rgba);
    QCOMPARE(fitted.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(hex_code(fitted[i]), hex_code(expected[i]));
}

void TestImageKinds::every_kind_of_pixel_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRgb>("dominant");

    const QRgb dark = 0xff204060;
    const QRgb light = 0xffc0a080;
    const QRgb dark_grey = 0xff404040;
    const QRgb light_grey = 0xffc0c0c0;

    QTest::newRow("16-bit png") << encoded(
            two_colors(dark, light).convertToFormat(QImage::Format_RGBX64), "png")
                                << dark;
    QTest::newRow("16-bit png with alpha")
            << encoded(half_transparent(dark, light).convertToFormat(QImage::Format_RGBA64), "png")
            << dark;
    QTest::newRow("png with alpha") << encoded(half_transparent(dark, light), "png") << dark;
    QTest::newRow("grey png") << encoded(
            two_colors(dark_grey, light_grey).convertToFormat(QImage::Format_Grayscale8), "png")
                              << dark_grey;
    QTest::newRow("16-bit grey png") << encoded(
            two_colors(dark_grey, light_grey).convertToFormat(QImage::Format_Grayscale16), "png")
                                     << dark_grey;
    QTest::newRow("grey and alpha png")
            << fixtures::grey_alpha_png(half_transparent(dark_grey, light_grey)) << dark_grey;

    const QList<QRgb> table{ hidden_white, dark, light };
    const QImage indexed_picture = indexed(half_transparent(dark, light), table);
    QTest::newRow("indexed png, transparent entry") << encoded(indexed_picture, "png") << dark;
    QTest::newRow("gif, transparent index") << fixtures::gif({ indexed_picture }, 0) << dark;

    // Stored inverted: 255 is no ink. Cyan 0, magenta 127, yellow 204 under 55 of black give
    // 200 * (255, 128, 51) / 255.
    const std::array<quint8, 4> orange{ 255, 128, 51, 200 };
    const std::array<quint8, 4> cyan{ 0, 255, 255, 255 };
    QTest::newRow("cmyk jpeg") << fixtures::cmyk_jpeg({ orange, cyan, orange }, 3)
                               << qRgb(200, 100, 40);

    // The first frame counts; the second has the other colour on most of its pixels.
    const QImage first = two_colors(dark, light);
    const QImage second = two_colors(light, dark);
    QTest::newRow("animated gif, first frame")
            << fixtures::gif({ indexed(first, table), indexed(second, table) }, -1) << dark;
    QTest::newRow("animated webp, first frame")
            << fixtures::animated_webp({ first, second }) << dark;
    QTest::newRow("webp with alpha") << encoded(half_transparent(dark, light), "webp", 100) << dark;
}

void TestImageKinds::every_kind_of_pixel()
{
    QFETCH(QByteArray, file);
    QFETCH(QRgb, dominant);
    const Palette palette = palette_of_file(file);
    QVERIFY2(largest_difference(palette[0], dominant) <= 1, qPrintable(hex_code(palette[0])));
}

QTEST_GUILESS_MAIN(TestImageKinds)
#include "tst_image_kinds.moc"
