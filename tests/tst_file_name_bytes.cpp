/*
 * Checks that file names convert from bytes to text and back without loss. Each row gives the
 * bytes and the exact text expected, and the one test runs both directions.
 */
#include "decoding/file_name_bytes.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Arguments as bytes: valid UTF-8 reads as Qt reads it, anything else as escaped bytes, and
// every argument comes back byte for byte.
class TestFileNameBytes : public QObject
{
    Q_OBJECT

private slots:
    void round_trip_data();
    void round_trip();
};

void TestFileNameBytes::round_trip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("photo.jpg") << u"photo.jpg"_s;
    QTest::newRow("UTF-8") << QByteArray("\xc3\xbcn\xc3\xaf \xe2\x82\xac.png") << u"ünï €.png"_s;
    QTest::newRow("beyond the BMP") << QByteArray("\xf0\x9f\x8e\xa8.png") << u"🎨.png"_s;
    // A byte that is not valid UTF-8 becomes U+DC00 plus its value: 0xE9 gives U+DCE9.
    QTest::newRow("Latin-1") << QByteArray("latin1-\xe9.jpg") << u"latin1-\xdce9.jpg"_s;
    QTest::newRow("sequence cut short") << QByteArray("a\xe2\x82") << u"a\xdce2\xdc82"_s;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << u"\xdcc0\xdcaf"_s;
    // Read loosely, these bytes would give U+D800; instead each is escaped by itself.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << u"\xdced\xdca0\xdc80"_s;
    QTest::newRow("beyond U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << u"\xdcf4\xdc90\xdc80\xdc80"_s;
    QTest::newRow("valid after invalid") << QByteArray("\xff\xc3\xa9") << u"\xdcff\u00e9"_s;
}

void TestFileNameBytes::round_trip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(text_of_bytes(bytes), text);
    // Starts from the expected text, so this direction is checked independently of the first.
    QCOMPARE(bytes_of_text(text), bytes);
}

QTEST_APPLESS_MAIN(TestFileNameBytes)
#include "tst_file_name_bytes.moc"
