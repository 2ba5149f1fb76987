#include "naming/color_name.h"

#include <QTest>

// The names that people would give, for the colours where a name most easily goes wrong.
class TestColorName : public QObject
{
    Q_OBJECT

private slots:
    void names_as_people_say_them_data();
    void names_as_people_say_them();
};

void TestColorName::names_as_people_say_them_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("pure red") << 0xff0000u << "bright red";
    QTest::newRow("pure green") << 0x00ff00u << "bright green";
    QTest::newRow("pure blue") << 0x0000ffu << "blue";
    QTest::newRow("pure yellow") << 0xffff00u << "yellow";
    QTest::newRow("black") << 0x000000u << "black";
    QTest::newRow("white") << 0xffffffu << "white";
    // Greys have no hue to name, whatever faint tint their sRGB code carries.
    QTest::newRow("middle grey") << 0x808080u << "grey";
    QTest::newRow("grey with a blue bit") << 0x7f7f80u << "grey";
    QTest::newRow("near white") << 0xf8f8f8u << "white";
    QTest::newRow("near black") << 0x101010u << "black";
    QTest::newRow("a dark tint reads as black") << 0x140a05u << "black";
    QTest::newRow("a tinted grey is named by its tint") << 0x8090a0u << "grey blue";
    // Brown is a dark orange: the same hue, told apart by lightness.
    QTest::newRow("brown") << 0x654321u << "brown";
    QTest::newRow("a darker brown") << 0x4b2e10u << "brown";
    QTest::newRow("dark orange") << 0xc65102u << "dark orange";
    QTest::newRow("orange") << 0xff8000u << "orange";
    QTest::newRow("pastel pink") << 0xffd1dcu << "light pink";
    QTest::newRow("pastel blue") << 0xaec6cfu << "light blue";
    QTest::newRow("navy") << 0x000080u << "deep blue";
    QTest::newRow("maroon") << 0x800000u << "dark red";
}

void TestColorName::names_as_people_say_them()
{
    QFETCH(uint, code);
    QFETCH(QString, name);
    const std::string_view given =
            color_name(int(code >> 16), int((code >> 8) & 0xff), int(code & 0xff));
    QCOMPARE(QString::fromUtf8(given.data(), qsizetype(given.size())), name);
}

QTEST_APPLESS_MAIN(TestColorName)
#include "tst_color_name.moc"
