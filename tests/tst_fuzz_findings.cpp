#include "extract_colors.h"
#include "image_file.h"
#include "preview_window.h"
#include "source_image.h"

#include <QBuffer>
#include <QDir>
#include <QTest>

#include <exception>

// The inputs with which the fuzzer once broke something, each taken down the road of a drop
// again: in the sanitizer build, anything undefined fails here.
class TestFuzzFindings : public QObject
{
    Q_OBJECT

private slots:
    void each_finding_fails_cleanly_or_gives_a_palette_data();
    void each_finding_fails_cleanly_or_gives_a_palette();
};

void TestFuzzFindings::each_finding_fails_cleanly_or_gives_a_palette_data()
{
    QTest::addColumn<QString>("path");
    const QDir findings(QStringLiteral(QT_TESTCASE_SOURCEDIR "/fuzz/findings"));
    const QStringList names = findings.entryList(QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << findings.filePath(name);
}

void TestFuzzFindings::each_finding_fails_cleanly_or_gives_a_palette()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    try {
        const SourceImage image = decode_image(file);
        const Palette palette = extract_colors(image);
        const PreviewWindow window(image, palette);
        QCOMPARE(palette.size(), std::size_t(10));
    } catch (const std::exception &error) {
        QVERIFY(*error.what() != '\0'); // a failure with a description, as the drop prints it
    }
}

QTEST_MAIN(TestFuzzFindings)
#include "tst_fuzz_findings.moc"
