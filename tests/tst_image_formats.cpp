/*
 * Checks the table of image formats from three sides: the first bytes of a file, the extension of
 * its name, and the MIME types a desktop entry lists. The first two checks run once for each row
 * that their data function adds, and the third reads the launcher file and compares it with the
 * whole table. The checks share no state, so they can run in any order.
 */
#include "decoding/image_formats.h"

#include <QFile>
#include <QSet>
#include <QTest>

// The one table of the formats: what recognises a file, and what names the formats to the desktop.
class TestImageFormats : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its rows by name: the data function must be called exactly as the
    // test, plus _data.
    void recognises_a_file_by_its_first_bytes_data();
    void recognises_a_file_by_its_first_bytes();
    void file_names_are_matched_in_any_letter_case_data();
    void file_names_are_matched_in_any_letter_case();
    void the_launcher_entry_offers_exactly_these_formats();
};

void TestImageFormats::recognises_a_file_by_its_first_bytes_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("format");

    // The length is given because the array would otherwise end at the first zero byte of the
    // literal.
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\r", 12) << "png";
    QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0\x01") << "jpeg";
    QTest::newRow("gif 87a") << QByteArray("GIF87a\x05\0\x02\0\0\0", 12) << "gif";
    QTest::newRow("gif 89a") << QByteArray("GIF89a\x05\0\x02\0\0\0", 12) << "gif";
    QTest::newRow("bmp") << QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0", 12) << "bmp";
    QTest::newRow("webp") << QByteArray("RIFF\x24\0\0\0WEBP", 12) << "webp";
    // Near misses: none of these is a file of the five formats.
    QTest::newRow("wave, a RIFF of another form") << QByteArray("RIFF\x24\0\0\0WAVE", 12) << "";
    // The form's name takes bytes 8 to 11, so ten bytes hold only its first half.
    QTest::newRow("webp cut before its form") << QByteArray("RIFF\x24\0\0\0WE", 10) << "";
    QTest::newRow("gif of no known version") << QByteArray("GIF88a\x05\0\x02\0\0\0", 12) << "";
    QTest::newRow("png without its line ends") << QByteArray("\x89PNG\n\n\x1a\n") << "";
    QTest::newRow("tiff, which Qt could read") << QByteArray("II*\0\x08\0\0\0", 8) << "";
    QTest::newRow("text") << QByteArray("Hello, world") << "";
    QTest::newRow("nothing") << QByteArray() << "";
}

void TestImageFormats::recognises_a_file_by_its_first_bytes()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, format);

    const ImageFormat *recognised = format_of(header);
    // No match is a null pointer, turned into a null string, which compares equal to the empty one
    // in the rows.
    QCOMPARE(recognised ? QString(recognised->name) : QString(), format);
}

void TestImageFormats::file_names_are_matched_in_any_letter_case_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("png") << "a.png" << true;
    QTest::newRow("camera's JPG") << "DSC_0001.JPG" << true;
    QTest::newRow("jpeg mixed case") << "photo.JpEg" << true;
    QTest::newRow("webp") << "/home/me/pictures/x.webp" << true;
    QTest::newRow("gif, bmp") << "a.gif.bmp" << true;
    QTest::newRow("tiff") << "scan.tiff" << false;
    // Only the end of the name counts.
    QTest::newRow("extension in the middle") << "a.png.txt" << false;
    QTest::newRow("no dot") << "png" << false;
}

void TestImageFormats::file_names_are_matched_in_any_letter_case()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);

    QCOMPARE(has_image_extension(name), accepted);
}

void TestImageFormats::the_launcher_entry_offers_exactly_these_formats()
{
    QFile entry(QStringLiteral(LAUNCHER_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> offered;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(u"MimeType=")) {
            // The key and its equals sign take nine characters. Empty parts are skipped because a
            // list closed by a semicolon, as in image/png;image/gif; would otherwise give a third,
            // empty type.
            const QStringList types = line.mid(9).split(u';', Qt::SkipEmptyParts);
            offered = QSet<QString>(types.begin(), types.end());
        }
    }
    QSet<QString> read;
    for (const ImageFormat &format : image_formats)
        read.insert(format.mime_type);
    // As sets, order and repeats don't matter, but a type missing from either side fails.
    QCOMPARE(offered, read);
}

QTEST_GUILESS_MAIN(TestImageFormats)
#include "tst_image_formats.moc"
