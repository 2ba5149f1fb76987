#include "crafted_files.h"
#include "picture/image_error.h"
#include "decoding/open_image.h"
#include "fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// How much address space a decode may add to the process: a file under the size cap takes
// less, whatever its header declares.
constexpr int memory_limit_mb = 100;

// How much resident memory a decode of a picture of a few pixels may add: its profile, its text
// and whatever follows it in the file take no more than its pixels, whatever they declare.
constexpr int small_picture_limit_mb = 20;

// The widest row the cap allows: one row of 256 megapixels.
constexpr int widest_row = 256'000'000;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#  else
constexpr bool address_sanitizer = false;
#  endif
#else
constexpr bool address_sanitizer = false;
#endif

// One colour table for the crafted GIFs: red and green, two entries.
QImage two_color_frame(QSize size, const std::vector<uchar> &indices)
{
    QImage frame(size, QImage::Format_Indexed8);
    frame.setColorTable({ 0xffff0000, 0xff00ff00 });
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            frame.scanLine(y)[x] = indices[std::size_t(y * size.width() + x)];
    return frame;
}

QByteArray animated_webp_on_canvas(QSize canvas)
{
    return fixtures::with_canvas(
            fixtures::animated_webp({ fixtures::solid_image(QSize(1, 1), 0xff3366cc) }), canvas);
}

// A 32-bit bitmap with bit fields whose pixel offset (0) points into its headers, and no pixel
// data: 66 bytes.
QByteArray bit_fields_without_pixels()
{
    QByteArray file =
            fixtures::bitmap_file(QSize(5, 3), { .bits = 32, .bit_fields = true }, {}, {});
    constexpr int pixel_offset_at = 10;
    return file.replace(pixel_offset_at, 4, QByteArray(4, '\0'));
}

// A run-length bitmap one row of width pixels wide: a few runs of its two colours, then the end.
QByteArray wide_run_length_bitmap(int width)
{
    QByteArray runs;
    for (int i = 0; i < 500; ++i)
        runs += QByteArray(1, char(255)) + char(i % 2);
    return fixtures::bitmap_file(QSize(width, 1), { .bits = 8, .run_length = true },
                                 { 0xff204080, 0xffc0a060 }, runs + QByteArray("\0\1", 2));
}

// An uncompressed 1-bit bitmap one row of width pixels wide, in stripes of its two colours.
QByteArray wide_one_bit_bitmap(int width)
{
    return fixtures::bitmap_file(QSize(width, 1), { .bits = 1 }, { 0xff204080, 0xffc0a060 },
                                 QByteArray((width + 31) / 32 * 4, char(0xf0)));
}

// Animated WebPs, a file and the start of its outcome a row: Qt's WebP reader allocated the
// canvas to tell its size.
void add_canvas_rows()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("outcome");
    // 144 MB here, more than Qt's default allocation limit lets a reader take: the outcome must
    // not depend on whether something opened before raised that limit.
    QTest::newRow("canvas: animated webp, 6000 x 6000")
            << animated_webp_on_canvas(QSize(6000, 6000))
            << QStringLiteral("picture 6000 x 6000, decoded 600 x 600");
    // And 1.9 GB here, before the size cap could refuse it.
    QTest::newRow("canvas: animated webp, 22000 x 22000")
            << animated_webp_on_canvas(QSize(22000, 22000))
            << QStringLiteral(
                       "refused: Image too large: 22000 x 22000 pixels, at most 256 megapixels");
}

// A lossless WebP whose bitstream is its header and 16 bytes of nothing.
QByteArray lossless_webp_header(QSize size)
{
    const auto little_endian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    // The signature, then 14 bits for each side less one, no alpha, version 0.
    const QByteArray bitstream = '\x2f'
            + little_endian(quint32(size.width() - 1) | quint32(size.height() - 1) << 14)
            + QByteArray(16, '\0');
    const QByteArray body = "WEBPVP8L" + little_endian(quint32(bitstream.size())) + bitstream
            + QByteArray(bitstream.size() % 2, '\0');
    return "RIFF" + little_endian(quint32(body.size())) + body;
}

QString error_of(QByteArray file)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    try {
        decode_image(buffer);
    } catch (const ImageError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QImage picture_of(QByteArray file)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    return decode_image(buffer).rgb();
}

} // namespace

// Files made to hurt: each gives one outcome, the same whatever was opened before and whatever
// memory held before, within a bounded amount of memory. The outcomes come from a child process
// (decode_probe) where the process matters.
class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void outcome_depends_on_the_file_alone_data();
    void outcome_depends_on_the_file_alone();
    void bombs_stay_under_a_memory_limit_data();
    void bombs_stay_under_a_memory_limit();
    void files_take_no_more_than_their_picture_data();
    void files_take_no_more_than_their_picture();
    void refusals_say_what_is_wrong_data();
    void refusals_say_what_is_wrong();
    void gif_indices_beyond_the_table_are_opaque_black_data();
    void gif_indices_beyond_the_table_are_opaque_black();
    void gif_lines_below_the_screen_are_not_decoded();
    void pictures_never_depend_on_memory_contents();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QString probe(const QStringList &arguments, const QProcessEnvironment &environment = {});

    QTemporaryDir dir;
};

QString TestHostileFiles::write(const QString &name, const QByteArray &bytes)
{
    return fixtures::write_file(QDir(dir.path()), name, bytes);
}

QString TestHostileFiles::probe(const QStringList &arguments,
                                const QProcessEnvironment &environment)
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DECODE_PROBE), arguments);
    if (!process.waitForFinished(120'000))
        return QStringLiteral("did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void TestHostileFiles::outcome_depends_on_the_file_alone_data()
{
    add_canvas_rows();
}

void TestHostileFiles::outcome_depends_on_the_file_alone()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, outcome);
    const QString path = write(QStringLiteral("canvas.webp"), file);
    const QString jpeg =
            write(QStringLiteral("photo.jpg"),
                  fixtures::encoded(fixtures::photo_like_image(QSize(64, 48)), "jpeg"));

    const QString alone = probe({ path });
    QVERIFY2(alone.startsWith(outcome), qPrintable(alone));
    QCOMPARE(probe({ QStringLiteral("--before"), jpeg, path }), alone);
}

void TestHostileFiles::bombs_stay_under_a_memory_limit_data()
{
    add_canvas_rows();
    // 4.3 billion pixels on a screen of 5 x 2.
    QTest::newRow("frame: gif, 65535 x 65535 on 5 x 2")
            << fixtures::with_frame_size(
                       fixtures::gif(
                               { two_color_frame(QSize(5, 2), { 0, 1, 0, 1, 0, 1, 0, 1, 0, 1 }) },
                               -1),
                       QSize(65535, 65535))
            << QStringLiteral("refused: GIF frame too large: 65535 x 65535 pixels, at most 256 "
                              "megapixels");
    // A kilobyte that declares one row of the widest size: a gigabyte in 32 bits a pixel.
    QTest::newRow("wide row: run-length bitmap, 1 KB")
            << wide_run_length_bitmap(widest_row) << QStringLiteral("picture 256000000 x 1");
    QTest::newRow("wide row: 1-bit bitmap, 32 MB")
            << wide_one_bit_bitmap(widest_row) << QStringLiteral("picture 256000000 x 1");
}

void TestHostileFiles::bombs_stay_under_a_memory_limit()
{
    if (address_sanitizer)
        QSKIP("AddressSanitizer reserves terabytes of address space for its shadow memory");
    QFETCH(QByteArray, file);
    QFETCH(QString, outcome);
    const QString path = write(QStringLiteral("bomb"), file);

    const QString result =
            probe({ QStringLiteral("--memory-limit-mb"), QString::number(memory_limit_mb), path });
    QVERIFY2(result.startsWith(outcome), qPrintable(result));
}

void TestHostileFiles::files_take_no_more_than_their_picture_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("plain");

    // Every road a profile takes to LittleCMS. LittleCMS allocated and zeroed the table before
    // finding no data for it (505 MB and 5 s for the PNG), then ignored the profile.
    const QImage picture = fixtures::photo_like_image(QSize(16, 12));
    const QByteArray rgb_bomb = fixtures::lut_profile_bomb(fixtures::ProfileBomb::rgb);
    for (const char *format : { "png", "webp", "jpeg" }) {
        const QByteArray plain = fixtures::encoded(picture, format, 100);
        QTest::addRow("profile bomb: %s", format)
                << fixtures::with_icc_profile(plain, rgb_bomb) << plain;
    }
    const QByteArray bitmap = fixtures::bitmap(picture, { .header_size = 124 });
    QTest::newRow("profile bomb: bitmap") << fixtures::with_icc_profile(bitmap, rgb_bomb) << bitmap;
    const QByteArray inks = fixtures::cmyk_jpeg({ { 200, 40, 0, 10 }, { 0, 0, 0, 255 } }, 2);
    QTest::newRow("profile bomb: cmyk jpeg") << fixtures::with_icc_profile(
            inks, fixtures::lut_profile_bomb(fixtures::ProfileBomb::cmyk))
                                             << inks;
    // Twenty zTXt chunks of 8 MB each: Qt's header read kept those before the pixels, libpng
    // those after them.
    const QByteArray png = fixtures::encoded(picture, "png");
    QTest::newRow("compressed text before the pixels")
            << fixtures::with_compressed_text(png, 20, true) << png;
    QTest::newRow("compressed text after the pixels")
            << fixtures::with_compressed_text(png, 20, false) << png;
    // 40 MB after the end that its RIFF header states, which the reader must not take in.
    const QByteArray webp = fixtures::encoded(picture, "webp", 100);
    QTest::newRow("webp, 40 MB after its end") << webp + QByteArray(40 << 20, '\0') << webp;
}

void TestHostileFiles::files_take_no_more_than_their_picture()
{
    if (address_sanitizer)
        QSKIP("AddressSanitizer's own memory is counted in the resident memory");
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, plain);
    const QStringList limit{ QStringLiteral("--peak-limit-mb"),
                             QString::number(small_picture_limit_mb) };

    const QString expected = probe(limit + QStringList{ write(QStringLiteral("plain"), plain) });
    QVERIFY2(expected.startsWith(QLatin1String("picture")), qPrintable(expected));
    QCOMPARE(probe(limit + QStringList{ write(QStringLiteral("hostile"), file) }), expected);
}

void TestHostileFiles::refusals_say_what_is_wrong_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    // Qt's reader decodes it, leaving the rows as they are in memory.
    QTest::newRow("bit-field bitmap, offset into its headers, no pixels")
            << bit_fields_without_pixels()
            << QStringLiteral("The image data ends too soon: the file is damaged");
    // giflib's "Failed to read from given file".
    QTest::newRow("gif, LZW code size 11") << fixtures::with_code_size(
            fixtures::gif({ two_color_frame(QSize(2, 1), { 0, 1 }) }, -1),
            11) << QStringLiteral("Damaged GIF file: an LZW code size of 11, at most 8");
    // Whole to the walk of its chunks, but its header's checksum is wrong: libpng's own words.
    QByteArray bad_crc = fixtures::encoded(fixtures::solid_image(QSize(1, 1), 0xff336699), "png");
    constexpr int header_crc_at = 29;
    bad_crc[header_crc_at] = char(bad_crc[header_crc_at] ^ 0xff);
    QTest::newRow("png, header checksum wrong")
            << bad_crc << QStringLiteral("Damaged PNG file: IHDR: CRC error");
    // Whole as far as the walk goes, but with no frame header: Qt's reader fails without a word.
    QTest::newRow("jpeg without a frame")
            << QByteArray("\xff\xd8\xff\xd9", 4)
            << QStringLiteral("Damaged JPEG file: its header can't be read");
    // Whole to the walk of its markers, but a frame header of one byte: Qt's "Unknown error".
    QTest::newRow("jpeg, frame header cut short")
            << QByteArray("\xff\xd8\xff\xe0\x00\x04"
                          "ab"
                          "\xff\xc0\x00\x03\x08\xff\xd9",
                          15)
            << QStringLiteral("Damaged JPEG file: its header can't be read");
    // A frame of two components, which libjpeg reads but no picture has: Qt's reader gave
    // "Unable to read image data".
    QTest::newRow("jpeg of two components")
            << QByteArray::fromHex("ffd8 ffc0000e0800080008020111000211 00 ffda000a0201000200003f00"
                                   "00 ffd9")
            << QStringLiteral("Damaged JPEG file: 2 colour components, where a picture has 1, 3 "
                              "or 4");
    // A marker of no known kind after the scan, which libjpeg refuses as it reads on to the end.
    const QByteArray jpeg =
            fixtures::encoded(fixtures::solid_image(QSize(8, 8), 0xff336699), "jpeg");
    QTest::newRow("jpeg, an unknown marker after its scan")
            << jpeg.chopped(2)
                    + QByteArray("\xff\x02\x00\x04"
                                 "ab\xff\xd9",
                                 8)
            << QStringLiteral("Damaged JPEG file: Unsupported marker type 0x02");
    // Run-length encoding at 1 bit a pixel, which no reader here takes: refused by name, never
    // decoded whole.
    QTest::newRow("bitmap of a kind no reader takes, 25 megapixels")
            << fixtures::bitmap_file(QSize(5000, 5000), { .bits = 1, .run_length = true },
                                     { 0xff000000, 0xffffffff }, QByteArray("\0\1", 2))
            << QStringLiteral("Unsupported bitmap: 1 bits a pixel, compression 2");
    // A lossless bitstream's header: libwebp would hold the whole picture, 67 MB.
    QTest::newRow("lossless webp, 4100 x 4100")
            << lossless_webp_header(QSize(4100, 4100))
            << QStringLiteral("Lossless WebP too large: 4100 x 4100 pixels, at most 16 megapixels, "
                              "which libwebp holds whole");
    // A RIFF header that declares 100 MB for a picture of one pixel: believed, it would have the
    // reader hold a file of any length whole.
    QByteArray long_riff =
            fixtures::encoded(fixtures::solid_image(QSize(1, 1), 0xff336699), "webp");
    qToLittleEndian(quint32(100'000'000), long_riff.data() + 4);
    QTest::newRow("webp, a RIFF length of 100 MB for one pixel")
            << long_riff
            << QStringLiteral("WebP file too large for its picture: 100 MB for 1 x 1 pixels, at "
                              "most 16 MB");
    // A progressive frame of 8000 x 6000 (colours at half size) and a scan of nothing: libjpeg
    // holds every coefficient of such a picture at once (144 MB; ImageMagick's progressive
    // JPEG of that size peaked at 164 MB, of which 20 are the program's own).
    QTest::newRow("progressive jpeg, 8000 x 6000")
            << QByteArray::fromHex("ffd8ffc200110817701f4003012200021101031101ffda000c03010002"
                                   "00030000000000ffd9")
            << QStringLiteral("Progressive JPEG too large: libjpeg would hold 144 MB of it at "
                              "once, at most 96 MB");
    // Complete, but refused as cut short.
    QByteArray short_header = fixtures::bitmap(fixtures::solid_image(QSize(4, 4), 0xff336699), {});
    constexpr int header_size_at = 14;
    short_header.replace(header_size_at, 4, QByteArray("\x08\0\0\0", 4));
    QTest::newRow("bitmap, a header size of 8")
            << short_header << QStringLiteral("The bitmap's header is damaged");
    // Complete, but refused as cut short: a screen of 4 x 4 with its colour table of two
    // entries, then the trailer.
    QTest::newRow("gif, the trailer before any image")
            << QByteArray("GIF89a\x04\0\x04\0\x80\0\0\xff\0\0\0\xff\0;", 20)
            << QStringLiteral("Damaged GIF file: the file holds no picture");
    // Refused as out of memory, for the reduced picture of no pixels that the screen made.
    for (const QSize screen : { QSize(4, 0), QSize(185, 0) })
        QTest::addRow("gif, a 0 x 0 frame on a %d x 0 screen", screen.width())
                << fixtures::with_frame_size(
                           fixtures::on_larger_screen(
                                   fixtures::gif({ two_color_frame(QSize(1, 1), { 1 }) }, -1),
                                   screen, QPoint(0, 0)),
                           QSize(0, 0))
                << QStringLiteral("Empty image: %1 x 0 pixels").arg(screen.width());
}

void TestHostileFiles::refusals_say_what_is_wrong()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QCOMPARE(error_of(file), error);
}

void TestHostileFiles::gif_indices_beyond_the_table_are_opaque_black_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QRgb>>("pixels");

    const QRgb red = 0xffff0000;
    const QRgb green = 0xff00ff00;
    const QRgb black = 0xff000000;
    // Index 5 of a table of two.
    QTest::newRow("opaque frame") << fixtures::gif({ two_color_frame(QSize(3, 1), { 0, 5, 1 }) },
                                                   -1)
                                  << QList<QRgb>{ red, black, green };
    QTest::newRow("frame with a transparent index")
            << fixtures::gif({ two_color_frame(QSize(3, 1), { 0, 5, 1 }) }, 1)
            << QList<QRgb>{ red, black, 0x00000000 };
    // Around a frame of one pixel, the background: index 9 of a table of two.
    QByteArray background = fixtures::on_larger_screen(
            fixtures::gif({ two_color_frame(QSize(1, 1), { 1 }) }, -1), QSize(3, 1), QPoint(0, 0));
    constexpr int background_at = 11;
    background[background_at] = 9;
    QTest::newRow("background") << background << QList<QRgb>{ green, black, black };
}

void TestHostileFiles::gif_indices_beyond_the_table_are_opaque_black()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QRgb>, pixels);
    QImage picture;
    QVERIFY_THROWS_NO_EXCEPTION(picture = picture_of(file));
    QCOMPARE(picture.size(), QSize(int(pixels.size()), 1));
    for (int x = 0; x < picture.width(); ++x)
        QCOMPARE(picture.pixel(x, 0) | (picture.hasAlphaChannel() ? 0 : 0xff000000u), pixels[x]);
}

void TestHostileFiles::gif_lines_below_the_screen_are_not_decoded()
{
    // A frame that declares 4000 lines on a screen of 2, its data holding the 2 that show: the
    // lines below the screen are never decoded, so the data missing for them goes unnoticed.
    const QByteArray file = fixtures::with_frame_size(
            fixtures::gif({ two_color_frame(QSize(2, 2), { 0, 1, 1, 0 }) }, -1), QSize(2, 4000));
    QImage picture;
    QVERIFY_THROWS_NO_EXCEPTION(picture = picture_of(file));
    QCOMPARE(picture.size(), QSize(2, 2));
    QCOMPARE(picture.pixel(1, 0), 0xff00ff00);
    QCOMPARE(picture.pixel(1, 1), 0xffff0000);
}

void TestHostileFiles::pictures_never_depend_on_memory_contents()
{
    QStringList paths;
    for (const char *folder : { "/fuzz/corpus", "/fuzz/findings" }) {
        const QDir files(QStringLiteral(QT_TESTCASE_SOURCEDIR) + QLatin1String(folder));
        for (const QString &name : files.entryList(QDir::Files))
            paths += files.filePath(name);
    }
    paths += write(QStringLiteral("bit-fields.bmp"), bit_fields_without_pixels());
    paths += write(QStringLiteral("beyond.gif"),
                   fixtures::gif({ two_color_frame(QSize(3, 1), { 0, 5, 1 }) }, 1));
    paths += write(QStringLiteral("wide.bmp"), wide_run_length_bitmap(100'000));

    for (const QString &path : paths) {
        QStringList outcomes;
        // glibc fills what malloc gives (and frees) with the byte, AddressSanitizer with its own.
        for (const char *fill : { "85", "170" }) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MALLOC_PERTURB_"), QLatin1String(fill));
            QStringList asan_options = environment.value(QStringLiteral("ASAN_OPTIONS"))
                                               .split(QLatin1Char(':'), Qt::SkipEmptyParts);
            asan_options << QStringLiteral("malloc_fill_byte=") + QLatin1String(fill)
                         << QStringLiteral("max_malloc_fill_size=2147483647");
            environment.insert(QStringLiteral("ASAN_OPTIONS"), asan_options.join(QLatin1Char(':')));
            // Under the memory limit too, where the sanitizers' own memory isn't counted: a
            // profile bomb among the seeds takes 475 MB when LittleCMS's allocations are unbounded.
            const QStringList limit{ QStringLiteral("--peak-limit-mb"),
                                     QString::number(memory_limit_mb) };
            outcomes += probe((address_sanitizer ? QStringList() : limit) + QStringList{ path },
                              environment);
        }
        QVERIFY2(outcomes[0] == outcomes[1],
                 qPrintable(path + QStringLiteral(": ") + outcomes.join(QStringLiteral(" / "))));
        // A refusal says what is wrong, never a library's word for "something failed"; and no
        // decode passes the memory limit.
        for (const char *vague :
             { "Unknown error", "Failed to read from given file", "over the memory limit" })
            QVERIFY2(!outcomes[0].contains(QLatin1String(vague)),
                     qPrintable(path + QStringLiteral(": ") + outcomes[0]));
    }
}

QTEST_MAIN(TestHostileFiles)
#include "tst_hostile_files.moc"
