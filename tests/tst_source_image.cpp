/*
 * Checks that SourceImage brings pictures of different pixel formats and colour spaces to RGB32 or
 * ARGB32 in sRGB, using images built in memory. One test expects the colour and alpha to survive
 * the change of format, the other expects Display P3 numbers to be turned back into sRGB ones. The
 * data functions declare columns that the tests fetch by name and type, so each pair has to change
 * together.
 */
#include "fixtures.h"
#include "picture/source_image.h"

#include <QColorSpace>
#include <QTest>

class TestSourceImage : public QObject
{
    Q_OBJECT

private slots:
    void keeps_alpha_where_there_is_some_data();
    void keeps_alpha_where_there_is_some();
    void converts_to_srgb_data();
    void converts_to_srgb();
};

void TestSourceImage::keeps_alpha_where_there_is_some_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QRgb>("pixel");

    // Alpha 51 is a fifth: these components survive premultiplying and back without rounding.
    const QRgb translucent = qRgba(200, 100, 50, 51);
    const QImage opaque = fixtures::solid_image(QSize(4, 4), 0xff0a141e);
    // The alpha is only in the colour table: fill(0) selects entry 0, not black.
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({ translucent });
    indexed.fill(0);
    // At alpha 51 the components are stored as 40, 20 and 10; multiplying by five gives 200, 100
    // and 50 again.
    QImage premultiplied(4, 4, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(QColor::fromRgba(translucent));

    QTest::newRow("rgb888") << opaque.convertToFormat(QImage::Format_RGB888) << QImage::Format_RGB32
                            << opaque.pixel(0, 0);
    // The expected grey comes from Qt's own 8-bit conversion, so no luminance weights are written
    // down here.
    QTest::newRow("grey 16-bit") << opaque.convertToFormat(QImage::Format_Grayscale16)
                                 << QImage::Format_RGB32
                                 << opaque.convertToFormat(QImage::Format_Grayscale8).pixel(0, 0);
    QTest::newRow("indexed, translucent entry") << indexed << QImage::Format_ARGB32 << translucent;
    QTest::newRow("premultiplied") << premultiplied << QImage::Format_ARGB32 << translucent;
    QTest::newRow("rgba64") << premultiplied.convertToFormat(QImage::Format_RGBA64)
                            << QImage::Format_ARGB32 << translucent;
}

void TestSourceImage::keeps_alpha_where_there_is_some()
{
    QFETCH(QImage, image);
    QFETCH(QImage::Format, format);
    QFETCH(QRgb, pixel);
    const SourceImage source(image);
    QCOMPARE(source.rgb().format(), format);
    QCOMPARE(source.rgb().pixel(3, 3), pixel);
    QCOMPARE(source.size(), image.size());
}

void TestSourceImage::converts_to_srgb_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("alpha");
    QTest::newRow("opaque") << QImage::Format_RGB32 << 255;
    QTest::newRow("with alpha") << QImage::Format_ARGB32 << 200;
}

void TestSourceImage::converts_to_srgb()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, alpha);

    const QRgb red = qRgba(255, 0, 0, alpha);
    QImage p3(4, 4, format);
    p3.fill(QColor::fromRgba(red));
    // Setting the colour space only labels the pixels; the conversion after it rewrites their
    // numbers. Without the label there would be no source space to convert from.
    p3.setColorSpace(QColorSpace::SRgb);
    p3.convertToColorSpace(QColorSpace::DisplayP3);
    QVERIFY(qGreen(p3.pixel(0, 0)) > 40); // P3's own numbers for sRGB's red

    const SourceImage tagged(p3);
    QCOMPARE(tagged.rgb().colorSpace(), QColorSpace(QColorSpace::SRgb));
    const QRgb shown = tagged.rgb().pixel(0, 0);
    // Two conversions through 8-bit components can each round, so one step of error is allowed per
    // colour. Alpha takes no part in them and must match exactly.
    QVERIFY2(qRed(shown) >= 254 && qGreen(shown) <= 1 && qBlue(shown) <= 1,
             qPrintable(QString::number(shown, 16)));
    QCOMPARE(qAlpha(shown), alpha);

    // Without a profile the numbers are sRGB already.
    QImage untagged = p3;
    // Clearing the colour space leaves the P3 numbers in place, so they must come through
    // unchanged.
    untagged.setColorSpace(QColorSpace());
    QCOMPARE(SourceImage(untagged).rgb().pixel(0, 0), p3.pixel(0, 0));
}

QTEST_GUILESS_MAIN(TestSourceImage)
#include "tst_source_image.moc"
