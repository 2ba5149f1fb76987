#include "window_placement.h"

#include <QTest>

#include <optional>

namespace {

// The frames as the window manager draws them at a scale factor of 1: the 220 x 220 drop window
// and a palette window of a landscape picture, each with a border of 1 and a title bar of 25.
constexpr QSize drop_frame(222, 246);
constexpr QSize palette_frame(334, 590);

QRect drop_window_at(int x, int y)
{
    return QRect(QPoint(x, y), drop_frame);
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void beside_the_drop_window_data();
    void beside_the_drop_window();
};

void TestWindowPlacement::beside_the_drop_window_data()
{
    QTest::addColumn<QRect>("screen"); // its available area
    QTest::addColumn<QRect>("drop_window");
    QTest::addColumn<QSize>("palette_window");
    QTest::addColumn<std::optional<QPoint>>("moved_to");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 1280, 1024);
    const std::optional<QPoint> not_moved;
    QTest::newRow("right, level with the top")
            << screen << drop_window_at(40, 40) << palette_frame << not_moved << QPoint(278, 40);
    QTest::newRow("right, moved up to stay on the screen")
            << screen << drop_window_at(40, 700) << palette_frame << not_moved << QPoint(278, 434);
    QTest::newRow("left where the right is too narrow")
            << screen << drop_window_at(1000, 40) << palette_frame << not_moved << QPoint(650, 40);
    QTest::newRow("below where neither side fits")
            << QRect(0, 0, 700, 1000) << drop_window_at(200, 40) << palette_frame << not_moved
            << QPoint(200, 302);
    QTest::newRow("below, moved left to stay on the screen")
            << QRect(0, 0, 500, 1000) << drop_window_at(270, 40) << palette_frame << not_moved
            << QPoint(166, 302);
    QTest::newRow("above where nothing else fits")
            << QRect(0, 0, 700, 1000) << drop_window_at(200, 700) << palette_frame << not_moved
            << QPoint(200, 94);
    // A second screen right of the first, under a panel 30 high.
    QTest::newRow("left on a second screen")
            << QRect(1280, 30, 1920, 1050) << drop_window_at(2900, 60) << palette_frame << not_moved
            << QPoint(2550, 60);
    // 1280 x 1024 at a scale factor of 1.5 and 2, in logical pixels, with the frames scaled.
    QTest::newRow("scale 1.5") << QRect(0, 0, 853, 682) << QRect(40, 40, 221, 238)
                               << QSize(333, 580) << not_moved << QPoint(277, 40);
    // Taller than the screen: beside it all the same, from the screen's top.
    QTest::newRow("scale 2, taller than the screen")
            << QRect(0, 0, 640, 512) << QRect(40, 40, 221, 233) << QSize(333, 575) << not_moved
            << QPoint(277, 0);
    // Neither side fits whole; the left shows more of the window than the right would.
    QTest::newRow("scale 2, drop window right of the middle")
            << QRect(0, 0, 640, 512) << QRect(250, 140, 221, 233) << QSize(333, 575) << not_moved
            << QPoint(-99, 0);
    QTest::newRow("no side fits: the one that shows the most")
            << QRect(0, 0, 500, 500) << drop_window_at(140, 130) << palette_frame << not_moved
            << QPoint(-210, 0);

    QTest::newRow("where the user moved the last one")
            << screen << drop_window_at(40, 40) << palette_frame << std::optional(QPoint(800, 300))
            << QPoint(800, 300);
    QTest::newRow("moved to touch the drop window")
            << screen << drop_window_at(40, 40) << palette_frame << std::optional(QPoint(262, 40))
            << QPoint(262, 40);
    QTest::newRow("moved where it would cover the drop window: beside it")
            << screen << drop_window_at(40, 40) << palette_frame << std::optional(QPoint(100, 100))
            << QPoint(278, 40);
    QTest::newRow("moved off the top left corner, a pixel over the drop window: beside it")
            << screen << drop_window_at(400, 400) << palette_frame
            << std::optional(QPoint(400 - 333, 400 - 589)) << QPoint(638, 400);
}

void TestWindowPlacement::beside_the_drop_window()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, drop_window);
    QFETCH(QSize, palette_window);
    QFETCH(std::optional<QPoint>, moved_to);
    QFETCH(QPoint, expected);

    const QPoint position = palette_window_position(drop_window, palette_window, screen, moved_to);
    QCOMPARE(position, expected);
    QVERIFY(!QRect(position, palette_window).intersects(drop_window));
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
