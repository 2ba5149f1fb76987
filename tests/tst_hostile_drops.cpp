#include "drop_suite.h"
#include "fixtures.h"
#include "main_window.h"
#include "preview_window.h"
#include "stdout_capture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString cut_short = u"The image data ends too soon: the file is damaged"_s;

QByteArray corrupted(QByteArray bytes, qsizetype offset, QByteArrayView garbage)
{
    bytes.replace(offset, garbage.size(), garbage.toByteArray());
    return bytes;
}

QByteArray progressive_jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        qFatal("cannot write a progressive JPEG");
    return bytes;
}

// A real progressive JPEG whose frame header (SOF2) claims another size: libjpeg would take
// gigabytes for its coefficients before finding out that the data is missing.
QByteArray jpeg_declaring(QSize size)
{
    QByteArray jpeg = progressive_jpeg(fixtures::photo_like_image(QSize(16, 16)));
    const qsizetype frame = jpeg.indexOf(QByteArrayView("\xff\xc2", 2));
    if (frame < 0)
        qFatal("no progressive frame header in the fixture");
    const auto big_endian = [](int value) {
        const char bytes[] = { char(value >> 8), char(value & 0xff) };
        return QByteArray(bytes, 2);
    };
    return corrupted(corrupted(jpeg, frame + 5, big_endian(size.height())), frame + 7,
                     big_endian(size.width()));
}

// Rows for one format: cut at several points, the last just before the bytes that close the
// file (trailer_size of them, which a reader may never look at), and with its header damaged
// just after the signature. JPEG, GIF and BMP readers fill a missing end with grey without
// complaint: for them the description is the tool's own.
void add_damaged_rows(const char *format, const QByteArray &bytes, qsizetype trailer_size,
                      qsizetype header_offset, bool completes_silently)
{
    const QString description = completes_silently ? cut_short : QString();
    const QString name = u"damaged."_s + QString::fromLatin1(format);
    for (const int percent : { 25, 50, 75 })
        QTest::addRow("%s cut at %d%%", format, percent)
                << u"file"_s << name << bytes.left(bytes.size() * percent / 100) << description;
    QTest::addRow("%s cut just before its end", format)
            << u"file"_s << name << bytes.chopped(trailer_size + 1) << description;
    QTest::addRow("%s with a damaged header", format)
            << u"file"_s << name << corrupted(bytes, header_offset, "\x7f\x7f\x7f\x7f\x7f\x7f")
            << QString();
}

} // namespace

// Whatever sits in a user's folder: each bad drop prints one line and leaves the palette window
// that was open before.
class TestHostileDrops : public DropSuite
{
    Q_OBJECT

private slots:
    void bad_drop_reports_once_and_keeps_window_data();
    void bad_drop_reports_once_and_keeps_window();
    void file_vanishing_before_the_drop();
    void file_without_read_permission();
    void odd_sizes_data();
    void odd_sizes();

private:
    void make_fixture(const QString &kind, const QString &path, const QByteArray &content);
    void open_a_palette();
    // Drops the file and checks that it printed exactly one error line, with description if
    // given, and left the palette window that was open.
    void expect_rejected(const QString &path, const QString &description,
                         const std::function<void()> &meanwhile = {});
};

void TestHostileDrops::make_fixture(const QString &kind, const QString &path,
                                    const QByteArray &content)
{
    if (kind == u"file")
        fixtures::write_file(QDir(files->path()), QFileInfo(path).fileName(), content);
    else if (kind == u"directory")
        QVERIFY(QDir().mkdir(path));
    else if (kind == u"fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"link")
        QVERIFY(QFile::link(QString::fromLatin1(content), path));
    else
        QCOMPARE(kind, u"missing"_s);
}

void TestHostileDrops::open_a_palette()
{
    const QString path = fixtures::write_file(
            QDir(files->path()), u"good.png"_s,
            fixtures::encoded(fixtures::photo_like_image(QSize(60, 40)), "png"));
    QVERIFY(driver->drop_file(path));
    QCOMPARE(open_palette_windows().size(), 1);
}

void TestHostileDrops::expect_rejected(const QString &path, const QString &description,
                                       const std::function<void()> &meanwhile)
{
    const QList<PreviewWindow *> before = open_palette_windows();
    StdoutCapture output;
    QVERIFY(!driver->drop_offering(local_urls({ path }), Qt::CopyAction, Qt::NoModifier,
                                   meanwhile));
    const QString printed = output.finish();
    QVERIFY2(printed.startsWith(u"Error loading image: "_s), qPrintable(printed));
    QCOMPARE(printed.count(u'\n'), 1);
    QVERIFY(printed.endsWith(u'\n'));
    QVERIFY(printed.size() > u"Error loading image: \n"_s.size());
    if (!description.isEmpty())
        QCOMPARE(printed, u"Error loading image: %1\n"_s.arg(description));
    QCOMPARE(open_palette_windows(), before);
}

void TestHostileDrops::bad_drop_reports_once_and_keeps_window_data()
{
    QTest::addColumn<QString>("kind"); // file, missing, directory, fifo or link (to content)
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("description"); // empty: any description

    QTest::newRow("missing file") << u"missing"_s << u"x.png"_s << QByteArray()
                                  << u"File not found"_s;
    QTest::newRow("directory") << u"directory"_s << u"x.png"_s << QByteArray()
                               << u"Not a regular file"_s;
    // Reading either would block the window or never end.
    QTest::newRow("named pipe") << u"fifo"_s << u"x.png"_s << QByteArray()
                                << u"Not a regular file"_s;
    QTest::newRow("link to /dev/zero")
            << u"link"_s << u"x.png"_s << QByteArray("/dev/zero") << u"Not a regular file"_s;
    QTest::newRow("link to /dev/urandom")
            << u"link"_s << u"y.png"_s << QByteArray("/dev/urandom") << u"Not a regular file"_s;
    QTest::newRow("empty file") << u"file"_s << u"empty.png"_s << QByteArray()
                                << u"Unsupported image format"_s;
    QTest::newRow("text named png") << u"file"_s << u"notes.png"_s << QByteArray("just some text\n")
                                    << u"Unsupported image format"_s;
    QTest::newRow("tiff named png")
            << u"file"_s << u"scan.png"_s
            << fixtures::encoded(fixtures::photo_like_image(QSize(20, 20)), "tiff")
            << u"Unsupported image format"_s;
    QTest::newRow("newline in the name") << u"file"_s << u"two\nlines.png"_s << QByteArray("text")
                                         << u"Unsupported image format"_s;
    QTest::newRow("spaces and letters beyond ASCII")
            << u"file"_s << u"\u00e9t\u00e9 \u65e5\u672c.jpg"_s << QByteArray("\xff\xd8\xff\xe0")
            << cut_short;

    const QImage image = fixtures::photo_like_image(QSize(48, 32));
    // The trailers: PNG's IEND chunk, JPEG's end marker, GIF's trailer byte.
    add_damaged_rows("png", fixtures::encoded(image, "png"), 12, 16, false);
    add_damaged_rows("jpeg", fixtures::encoded(image, "jpeg"), 2, 2, true);
    add_damaged_rows("bmp", fixtures::encoded(image, "bmp"), 0, 10, true);
    add_damaged_rows("webp", fixtures::encoded(image, "webp"), 0, 12, false);
    add_damaged_rows("gif", fixtures::small_gif(), 1, 10, true);

    // Refused on the declared size alone, before a byte of picture is decoded.
    QTest::newRow("progressive jpeg of 750 megapixels")
            << u"file"_s << u"huge.jpg"_s << jpeg_declaring(QSize(30000, 25000))
            << u"Image too large: 30000 x 25000 pixels, at most 256 megapixels"_s;
    QTest::newRow("png of 100000 x 100000")
            << u"file"_s << u"huge.png"_s << fixtures::png_declaring(QSize(100000, 100000))
            << u"Image too large: 100000 x 100000 pixels, at most 256 megapixels"_s;
}

void TestHostileDrops::bad_drop_reports_once_and_keeps_window()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, description);
    const QString path = QDir(files->path()).filePath(name);
    make_fixture(kind, path, content);

    open_a_palette();
    expect_rejected(path, description);
}

void TestHostileDrops::file_vanishing_before_the_drop()
{
    open_a_palette();
    const QString path = fixtures::write_file(
            QDir(files->path()), u"short-lived.png"_s,
            fixtures::encoded(fixtures::photo_like_image(QSize(30, 20)), "png"));
    expect_rejected(path, u"File not found"_s, [&] { QVERIFY(QFile::remove(path)); });
}

void TestHostileDrops::file_without_read_permission()
{
    if (geteuid() == 0)
        QSKIP("root reads every file, whatever its permissions");
    const QString path = fixtures::write_file(
            QDir(files->path()), u"private.png"_s,
            fixtures::encoded(fixtures::photo_like_image(QSize(30, 20)), "png"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    open_a_palette();
    expect_rejected(path, QString());
}

// Slivers whose preview rounds to nothing on one side still give a palette window.
void TestHostileDrops::odd_sizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1 x 20000") << QSize(1, 20000);
    QTest::newRow("20000 x 1") << QSize(20000, 1);
}

void TestHostileDrops::odd_sizes()
{
    QFETCH(QSize, size);
    const QString path =
            fixtures::write_file(QDir(files->path()), u"odd.png"_s,
                                 fixtures::encoded(fixtures::photo_like_image(size), "png"));

    StdoutCapture output;
    QVERIFY(driver->drop_file(path));
    QCOMPARE(output.finish(), QString());
    QCOMPARE(open_palette_windows().size(), 1);
    QCOMPARE(open_palette_windows().constFirst()->findChildren<QPushButton *>().size(), 10);
}

QTEST_MAIN(TestHostileDrops)
#include "tst_hostile_drops.moc"
