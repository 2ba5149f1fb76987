#include "decoding/open_image.h"
#include "drop_zone.h"
#include "stdout_capture.h"

#include <QBuffer>
#include <QDir>
#include <QTest>

// The inputs with which the fuzzer once broke something, each taken down the road of a drop
// again, with the outcome its fix gives: reverting a fix changes the outcome and fails here, and
// in the sanitizer build anything undefined fails too.
class TestFuzzFindings : public QObject
{
    Q_OBJECT

private slots:
    void each_finding_gives_its_outcome_data();
    void each_finding_gives_its_outcome();
};

void TestFuzzFindings::each_finding_gives_its_outcome_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("printed");

    // A forged width and bit depth: no bitmap at all.
    QTest::newRow("bmp-forged-width-and-depth.bmp")
            << "bmp-forged-width-and-depth.bmp"
            << "Error loading image: The bitmap's header is damaged\n";
    // A row size times a height beyond 64 bits once overflowed in the check for a cut-short file;
    // its depth, which no bitmap has, is now refused before that check.
    QTest::newRow("bmp-row-times-height-overflow.bmp")
            << "bmp-row-times-height-overflow.bmp"
            << "Error loading image: Unsupported bitmap: 51 bits a pixel, compression 0\n";
    // An iCCP chunk that declares 788 MB in a file of 406 bytes: libpng allocated it, inside
    // Qt's reader, to read the header.
    QTest::newRow("png-chunk-longer-than-file.png")
            << "png-chunk-longer-than-file.png"
            << "Error loading image: The image data ends too soon: the file is damaged\n";
    // A text chunk after the image data that declares 1.36 GB: libpng allocated it at the end
    // of the picture, past the walk that then stopped at the first image data.
    QTest::newRow("png-text-after-data-of-1-gb.png")
            << "png-text-after-data-of-1-gb.png"
            << "Error loading image: The image data ends too soon: the file is damaged\n";

    // Every finding in the folder has its row.
    const QDir findings(QStringLiteral(QT_TESTCASE_SOURCEDIR "/fuzz/findings"));
    QCOMPARE(findings.entryList(QDir::Files).size(), 4);
}

void TestFuzzFindings::each_finding_gives_its_outcome()
{
    QFETCH(QString, name);
    QFETCH(QString, printed);
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/fuzz/findings/") + name);
    QVERIFY(file.open(QIODevice::ReadOnly));

    DropZone zone;
    StdoutCapture output;
    const bool shown = zone.show_palette([&] { return decode_image(file); });
    QCOMPARE(output.finish(), printed);
    QCOMPARE(shown, printed.isEmpty());
}

QTEST_MAIN(TestFuzzFindings)
#include "tst_fuzz_findings.moc"
