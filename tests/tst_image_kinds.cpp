#include "crafted_files.h"
#include "decoding/open_image.h"
#include "extract_colors.h"
#include "fixtures.h"
#include "libjpeg_files.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <lcms2.h>
#include <webp/decode.h>
#include <webp/encode.h>

using fixtures::encoded;
using fixtures::image_of_runs;

namespace {

constexpr QRgb hidden_white = 0x00ffffff; // transparent, so never to be seen in a palette

int largest_difference(const RgbColor &a, QRgb b)
{
    return std::max({ std::abs(a.red - qRed(b)), std::abs(a.green - qGreen(b)),
                      std::abs(a.blue - qBlue(b)) });
}

// libwebp's decode of the whole picture, at full size, opaque.
QImage libwebp_decode(const QByteArray &file)
{
    int width = 0;
    int height = 0;
    const auto *bytes = reinterpret_cast<const uint8_t *>(file.constData());
    if (!WebPGetInfo(bytes, std::size_t(file.size()), &width, &height))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    const auto decode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? WebPDecodeBGRAInto : WebPDecodeARGBInto;
    if (image.isNull()
        || !decode(bytes, std::size_t(file.size()), image.bits(), std::size_t(image.sizeInBytes()),
                   int(image.bytesPerLine())))
        return {};
    return image;
}

// A lossy WebP of flat cells of cell_side pixels, each of its own colour, encoded by libwebp
// from its YUV planes (at its fastest), which takes a fraction of the time and memory of a
// picture of that size.
QByteArray webp_of_cells(QSize size, int cell_side)
{
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture))
        return {};
    config.method = 0;
    picture.width = size.width();
    picture.height = size.height();
    if (!WebPPictureAlloc(&picture))
        return {};
    const auto level = [cell_side](int x, int y, int channel) {
        const int cell = (y / cell_side) * 97 + (x / cell_side) * 31 + channel * 57;
        return uint8_t(64 + (cell * 37) % 128);
    };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.y[y * picture.y_stride + x] = level(x, y, 0);
    for (int y = 0; y < (size.height() + 1) / 2; ++y)
        for (int x = 0; x < (size.width() + 1) / 2; ++x) {
            picture.u[y * picture.uv_stride + x] = level(2 * x, 2 * y, 1);
            picture.v[y * picture.uv_stride + x] = level(2 * x, 2 * y, 2);
        }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    QByteArray file;
    if (encoded)
        file = QByteArray(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    return file;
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

// The transform of a device's colours (16 bits a channel) to Lab in version 2's encoding, the
// one that version 2 tables hold, with which a table is filled.
cmsHTRANSFORM to_lab_v2(cmsHPROFILE device, cmsUInt32Number format)
{
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM transform =
            cmsCreateTransform(device, format, lab, TYPE_LabV2_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(lab);
    cmsCloseProfile(device);
    return transform;
}

// A version 2 profile whose one table (A2B0, which LittleCMS writes as it is: lut16Type), of
// grid_points a side, takes the device's colours to Lab through sampler and the transform.
QByteArray profile_in_a_table(cmsProfileClassSignature device_class, cmsColorSpaceSignature space,
                              int grid_points, cmsSAMPLER16 sampler, cmsHTRANSFORM to_lab)
{
    const auto channels = cmsUInt32Number(cmsChannelsOf(space));
    cmsStage *table =
            cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid_points), channels, 3, nullptr);
    cmsStageSampleCLut16bit(table, sampler, to_lab, 0);
    cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, channels, 3);
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);

    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, device_class);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(to_lab);
    return saved(profile);
}

// Display P3 as a LUT-based profile, which Qt can't apply: a table of 33 points a side from
// the device's RGB to Lab, where Qt reads only matrices and curves.
QByteArray display_p3_in_tables()
{
    const QByteArray matrix = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    cmsHPROFILE p3 = cmsOpenProfileFromMem(matrix.constData(), cmsUInt32Number(matrix.size()));
    return profile_in_a_table(cmsSigDisplayClass, cmsSigRgbData, 33, sample_through,
                              to_lab_v2(p3, TYPE_RGB_16));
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

// Printing inks that are not pure filters, as real ones aren't: the share of each of red, green
// and blue that a full layer of the ink lets through.
struct Ink
{
    double red, green, blue;
};
constexpr std::array<Ink, 4> printing_inks{
    { { 0.0, 0.62, 0.94 }, { 0.93, 0.0, 0.55 }, { 1.0, 0.95, 0.0 }, { 0.12, 0.12, 0.12 } }
};

// The sRGB colour of paper under the given amounts (0 to 1) of cyan, magenta, yellow and black.
std::array<double, 3> printed(const std::array<double, 4> &amounts)
{
    std::array<double, 3> light{ 1.0, 1.0, 1.0 };
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        light[0] *= 1.0 - amounts[i] * (1.0 - printing_inks[i].red);
        light[1] *= 1.0 - amounts[i] * (1.0 - printing_inks[i].green);
        light[2] *= 1.0 - amounts[i] * (1.0 - printing_inks[i].blue);
    }
    return light;
}

QRgb printed_rgb(const std::array<double, 4> &amounts)
{
    const std::array<double, 3> light = printed(amounts);
    return qRgb(qRound(light[0] * 255), qRound(light[1] * 255), qRound(light[2] * 255));
}

// Each grid point's inks through the printing model, then sRGB to Lab through the transform in
// cargo.
int sample_printing(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const std::array<double, 3> light =
            printed({ in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0 });
    const std::array<cmsUInt16Number, 3> rgb{ cmsUInt16Number(std::lround(light[0] * 65535)),
                                              cmsUInt16Number(std::lround(light[1] * 65535)),
                                              cmsUInt16Number(std::lround(light[2] * 65535)) };
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb.data(), out, 1);
    return 1;
}

// A printer's CMYK profile of those inks: a table of 9 points a side from the inks to Lab.
QByteArray printing_profile()
{
    return profile_in_a_table(cmsSigOutputClass, cmsSigCmykData, 9, sample_printing,
                              to_lab_v2(cmsCreate_sRGBProfile(), TYPE_RGB_16));
}

// A CMYK JPEG of one mix of inks, written by libjpeg: as Adobe's applications write them (each
// ink stored inverted, and the file marked so), or plain.
QByteArray cmyk_jpeg(QSize size, const std::array<double, 4> &amounts, bool adobe)
{
    std::array<uchar, 4> stored{};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const int ink = int(std::lround(amounts[i] * 255));
        stored[i] = uchar(adobe ? 255 - ink : ink);
    }
    QImage inks(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            std::memcpy(inks.scanLine(y) + 4 * x, stored.data(), stored.size());
    return fixtures::libjpeg_file(
            inks,
            { .colors = fixtures::JpegKind::Colors::cmyk, .quality = 100, .adobe_marker = adobe });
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
    void cmyk_jpegs_through_their_profile_data();
    void cmyk_jpegs_through_their_profile();
    void lossy_webp_as_decoded_whole_data();
    void lossy_webp_as_decoded_whole();
    void largest_webp_scaled_in_whole_blocks();
    void photos_are_upright_data();
    void photos_are_upright();
    void every_kind_of_pixel_data();
    void every_kind_of_pixel();
    void opaque_pixels_fit_alike();

private:
    std::vector<RgbColor> palette_of_file(const QByteArray &bytes);

    QTemporaryDir dir;
};

std::vector<RgbColor> TestImageKinds::palette_of_file(const QByteArray &bytes)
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

    const std::vector<RgbColor> expected = palette_of_file(encoded(srgb, format, 100));
    const std::vector<RgbColor> converted = palette_of_file(p3_file);
    for (std::size_t i = 0; i < 4; ++i) {
        const RgbColor &e = expected[i];
        QVERIFY2(largest_difference(converted[i], qRgb(e.red, e.green, e.blue)) <= tolerance,
                 qPrintable(hex_code(converted[i]) + " vs " + hex_code(e)));
    }

    // The P3 numbers taken as sRGB: the red field is visibly off.
    QImage untagged = QImage::fromData(p3_file, format);
    untagged.setColorSpace(QColorSpace());
    const std::vector<RgbColor> unconverted = extract_colors(SourceImage(untagged));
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
    const QByteArray matrix = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QTest::newRow("bitmap") << fixtures::with_icc_profile(
            fixtures::bitmap(p3, { .header_size = 124 }), matrix)
                            << 0xffff0000 << 2;
    // A CMYK profile on a JPEG of RGB: of another kind, ignored.
    QTest::newRow("CMYK profile, RGB jpeg") << fixtures::with_icc_profile(
            encoded(two_colors(0xff336699, 0xff202020), "jpeg", 100), printing_profile())
                                            << 0xff336699 << 3;
    // Qt 6.4 applies this one itself; the codes must hold whichever engine does.
    QTest::newRow("grey, a curve of points")
            << fixtures::with_icc_profile(encoded(grey, "png"), linear_grey()) << 0xffbcbcbc << 2;
    // The same linear grey in a table, which Qt can't apply: LittleCMS converts it.
    const QByteArray linear = linear_grey();
    const QByteArray grey_table = profile_in_a_table(
            cmsSigDisplayClass, cmsSigGrayData, 33, sample_through,
            to_lab_v2(cmsOpenProfileFromMem(linear.constData(), cmsUInt32Number(linear.size())),
                      TYPE_GRAY_16));
    QVERIFY(!QColorSpace::fromIccProfile(grey_table).isValid());
    QTest::newRow("grey, a table")
            << fixtures::with_icc_profile(encoded(grey, "png"), grey_table) << 0xffbcbcbc << 2;
    // A grey profile on colours is of another kind, ignored: applied, it turned the picture grey
    // from its blue channel ((200, 30, 30) became (32, 31, 30)).
    const QImage red = two_colors(0xffc81e1e, 0xff202020);
    QTest::newRow("grey table, RGB jpeg")
            << fixtures::with_icc_profile(encoded(red, "jpeg", 100), grey_table) << 0xffc81e1e << 3;
    QTest::newRow("grey table, RGB webp")
            << fixtures::with_icc_profile(encoded(red, "webp", 100), grey_table) << 0xffc81e1e << 3;
    QTest::newRow("grey table, RGB bitmap")
            << fixtures::with_icc_profile(fixtures::bitmap(red, { .header_size = 124 }), grey_table)
            << 0xffc81e1e << 0;
    // An RGB profile on inks: Qt's reader applied it on top of its own formula for the inks.
    const QByteArray inks = cmyk_jpeg(QSize(16, 16), { 0.9, 0.6, 0.0, 0.1 }, true);
    QTest::newRow("RGB profile, CMYK jpeg")
            << fixtures::with_icc_profile(inks, matrix) << QImage::fromData(inks).pixel(0, 0) << 1;
    // A colour space signature of no known kind, its top bit set, read as bytes: loaded as
    // LittleCMS's enum it was beyond the enum's range, which UBSan stops on.
    QTest::newRow("unknown colour space, webp") << fixtures::with_icc_profile(
            encoded(red, "webp", 100), fixtures::with_color_space(grey_table, 0xf2345678))
                                                << 0xffc81e1e << 3;
}

void TestImageKinds::embedded_profiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QRgb, dominant);
    QFETCH(int, tolerance);

    const std::vector<RgbColor> palette = palette_of_file(file);
    QVERIFY2(largest_difference(palette[0], dominant) <= tolerance,
             qPrintable(hex_code(palette[0]) + " vs " + QString::number(dominant, 16)));
}

void TestImageKinds::cmyk_jpegs_through_their_profile_data()
{
    QTest::addColumn<bool>("adobe");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("decoded");

    QTest::newRow("inks stored inverted, as Adobe's")
            << true << QSize(40, 30) << 1 << QSize(40, 30);
    QTest::newRow("inks stored plain") << false << QSize(40, 30) << 1 << QSize(40, 30);
    // Decoded at a quarter of the stored size, then turned by its orientation tag.
    QTest::newRow("large, reduced decode, turned")
            << true << QSize(2400, 1600) << 6 << QSize(400, 600);
}

void TestImageKinds::cmyk_jpegs_through_their_profile()
{
    QFETCH(bool, adobe);
    QFETCH(QSize, size);
    QFETCH(int, orientation);
    QFETCH(QSize, decoded);

    // A blue in the printer's inks; the profile's table gives it within a few levels.
    const std::array<double, 4> amounts{ 0.9, 0.6, 0.0, 0.1 };
    const QRgb expected = printed_rgb(amounts);
    const QByteArray file = fixtures::with_orientation(
            fixtures::with_icc_profile(cmyk_jpeg(size, amounts, adobe), printing_profile()),
            orientation);

    const SourceImage image =
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("cmyk"), file));
    QCOMPARE(image.rgb().size(), decoded);
    const QRgb center = image.rgb().pixel(decoded.width() / 2, decoded.height() / 2);
    QVERIFY2(largest_difference({ qRed(center), qGreen(center), qBlue(center) }, expected) <= 3,
             qPrintable(QString::number(center, 16) + " vs " + QString::number(expected, 16)));

    // Qt's reader converts the inks by its formula, far from what the printer's profile says.
    if (adobe) {
        const QRgb by_formula = QImage::fromData(file).pixel(0, 0);
        QVERIFY2(largest_difference({ qRed(by_formula), qGreen(by_formula), qBlue(by_formula) },
                                    expected)
                         >= 20,
                 qPrintable(QString::number(by_formula, 16)));
    }
}

void TestImageKinds::lossy_webp_as_decoded_whole_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("reduced");
    QTest::addColumn<int>("cell_side"); // 0: a photo
    // Decoded whole rather than scaled by libwebp, which scales the 4:2:0 planes before it
    // converts them: the noise's saturated edges would come out otherwise.
    QTest::newRow("whole") << QSize(2400, 1600) << QSize(600, 400) << 0;
    // More rows than the ring holds (838 of 5000 px), taken a part of the file at a time.
    QTest::newRow("through the ring") << QSize(5000, 3401) << QSize(625, 426) << 0;
    // Flat cells take next to no bytes: the first part of the file gives every row, more than
    // the ring holds, and the picture is decoded again in two strips of 1701 rows, taken as
    // 1702 so that the second starts on a row of the colour planes, each cropped by libwebp with
    // rows to spare at the edge they share. Kept from the ring, the top cells would be the
    // bottom ones.
    QTest::newRow("in two strips") << QSize(5000, 3401) << QSize(625, 426) << 900;
}

void TestImageKinds::lossy_webp_as_decoded_whole()
{
    QFETCH(QSize, size);
    QFETCH(QSize, reduced);
    QFETCH(int, cell_side);

    const QByteArray file = cell_side > 0 ? webp_of_cells(size, cell_side)
                                          : encoded(fixtures::photo_like_image(size), "webp", 80);
    const QImage whole = libwebp_decode(file);
    QCOMPARE(whole.size(), size);
    const QImage image =
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("lossy"), file)).rgb();
    QCOMPARE(image.size(), reduced);

    // Each reduced pixel is its block's mean, exactly.
    const QImage expected = fixtures::box_reduced(whole, size.width() / 600);
    QPoint where;
    const int difference = fixtures::largest_difference(image, expected, where);
    QVERIFY2(difference == 0,
             qPrintable(
                     QStringLiteral("%1 at %2, %3").arg(difference).arg(where.x()).arg(where.y())));
}

// Above eight strips' worth (128 MP), libwebp scales the picture first, here to seven times its
// reduced size, which is box-averaged from there. Cells of 400 px, whole blocks of the full
// reduction (20 px) and of libwebp's (16 px), fall on whole blocks of the scaled picture too
// (140 px): a block taken from the wrong place, or scaled otherwise, mixes two cells' colours.
void TestImageKinds::largest_webp_scaled_in_whole_blocks()
{
    const QSize size(12000, 10700);
    const QByteArray file = webp_of_cells(size, 400);
    QVERIFY(!file.isEmpty());
    const QImage image =
            open_image(fixtures::write_file(QDir(dir.path()), QStringLiteral("large"), file)).rgb();
    QCOMPARE(image.size(), QSize(600, 535));

    // The whole decode blends the colour planes across a cell's edge (its fancy upsampling), the
    // scaled one doesn't: one row or column of a block's twenty, 10 levels at most here.
    const QImage expected = fixtures::box_reduced(libwebp_decode(file), 20);
    QPoint where;
    const int difference = fixtures::largest_difference(image, expected, where);
    QVERIFY2(difference <= 10,
             qPrintable(
                     QStringLiteral("%1 at %2, %3").arg(difference).arg(where.x()).arg(where.y())));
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
    const std::vector<RgbColor> expected = palette_of_file(encoded(photo, "png"));
    const std::vector<RgbColor> fitted = extract_colors(opaque_rgba);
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
    const std::vector<RgbColor> palette = palette_of_file(file);
    QVERIFY2(largest_difference(palette[0], dominant) <= 1, qPrintable(hex_code(palette[0])));
}

QTEST_GUILESS_MAIN(TestImageKinds)
#include "tst_image_kinds.moc"
