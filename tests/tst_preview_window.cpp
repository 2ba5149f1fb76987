#include "color_button.h"
#include "fixtures.h"
#include "preview_window.h"
#include "source_image.h"

#include <QGridLayout>
#include <QLabel>
#include <QTest>

namespace {

Palette ten_colors()
{
    Palette palette;
    for (int i = 0; i < 10; ++i)
        palette.push_back({ i * 25, 255 - i * 25, i * 10 });
    return palette;
}

QLabel *preview_label(const PreviewWindow &window)
{
    return window.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void is_a_window_above_others();
    void preview_size_data();
    void preview_size();
    void preview_shows_the_image();
    void empty_preview_keeps_swatches();
    void swatches_in_two_columns();
};

void TestPreviewWindow::is_a_window_above_others()
{
    const PreviewWindow window(SourceImage(fixtures::solid_image(QSize(40, 30), 0xff336699)),
                               ten_colors());
    QCOMPARE(window.windowTitle(), QStringLiteral("Color Palette"));
    QVERIFY(window.isWindow());
    QVERIFY(window.parentWidget() == nullptr);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window.isVisible()); // the drop zone shows it
    QCOMPARE(
            window.styleSheet(),
            QStringLiteral("QWidget { background-color: palette(window); color: palette(text); }"));
    // Sized to its content: the picture and five rows of swatches fit.
    QVERIFY(window.width() >= 2 * 120 + 8 + 2 * 16);
    QVERIFY(window.height() >= 30 + 4 + 5 * 36 + 4 * 8 + 2 * 16);
}

void TestPreviewWindow::preview_size_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("landscape") << QSize(600, 400) << QSize(300, 200);
    QTest::newRow("portrait truncates") << QSize(500, 700) << QSize(214, 300);
    QTest::newRow("4:3") << QSize(640, 480) << QSize(300, 225);
    // The box is 300 x 299; fitting 301 x 300 into it with the aspect ratio kept gives 299 x 299.
    QTest::newRow("barely wider") << QSize(301, 300) << QSize(299, 299);
    QTest::newRow("square") << QSize(900, 900) << QSize(300, 300);
    QTest::newRow("small is not enlarged") << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("small portrait") << QSize(30, 90) << QSize(30, 90);
}

void TestPreviewWindow::preview_size()
{
    QFETCH(QSize, image);
    QFETCH(QSize, expected);
    const PreviewWindow window(SourceImage(fixtures::photo_like_image(image)), ten_colors());
    QCOMPARE(preview_label(window)->pixmap().size(), expected);
}

void TestPreviewWindow::preview_shows_the_image()
{
    // Left half red, right half blue: a swap of channels or halves shows at once.
    QImage image = fixtures::solid_image(QSize(600, 200), qRgb(220, 20, 30));
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(10, 40, 230));
    const PreviewWindow window(SourceImage(image), ten_colors());

    const QImage shown = preview_label(window)->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(300, 100));
    QCOMPARE(QColor(shown.pixel(20, 50)), QColor(220, 20, 30));
    QCOMPARE(QColor(shown.pixel(280, 50)), QColor(10, 40, 230));
}

void TestPreviewWindow::empty_preview_keeps_swatches()
{
    const PreviewWindow window(SourceImage(fixtures::photo_like_image(QSize(1, 49))), ten_colors());
    QVERIFY(preview_label(window)->pixmap().isNull());
    QCOMPARE(window.findChildren<ColorButton *>().size(), 10);
}

void TestPreviewWindow::swatches_in_two_columns()
{
    const Palette palette = ten_colors();
    PreviewWindow window(SourceImage(fixtures::solid_image(QSize(50, 50), 0xff000000)), palette);
    window.show(); // lays the swatches out
    const auto *grid = window.findChild<QGridLayout *>();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->spacing(), 8);
    for (int i = 0; i < 10; ++i) {
        const auto *button =
                qobject_cast<ColorButton *>(grid->itemAtPosition(i / 2, i % 2)->widget());
        QVERIFY(button);
        QCOMPARE(button->color, palette[i]);
    }
    // Most common colour at the top left, the second at the top right.
    const auto *first = grid->itemAtPosition(0, 0)->widget();
    const auto *second = grid->itemAtPosition(0, 1)->widget();
    QVERIFY(first->geometry().left() < second->geometry().left());
    QCOMPARE(first->geometry().top(), second->geometry().top());
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_preview_window.moc"
