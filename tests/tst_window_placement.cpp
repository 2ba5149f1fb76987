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

// The "+" as it is drawn in the middle of the drop zone: 28 x 45, its top 95 below the top of
// the drop window's frame.
QRect plus_in(const QRect &drop_window)
{
    return QRect(drop_window.center().x() - 13, drop_window.top() + 95, 28, 45);
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void on_the_screen_data();
    void on_the_screen();
};

void TestWindowPlacement::on_the_screen_data()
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

    // No side has room: on the screen, over as little of the drop window as can be.
    QTest::newRow("scale 2, drop window right of the middle: the left edge")
            << QRect(0, 0, 640, 512) << QRect(250, 140, 221, 233) << QSize(333, 575) << not_moved
            << QPoint(0, 0);
    // 1600 x 1000 at a scale factor of 2, the drop window in its middle: the right edge covers
    // 43 px of the drop window's side, the left edge 44.
    QTest::newRow("800 x 500, drop window in the middle: the right edge")
            << QRect(0, 0, 800, 500) << QRect(289, 134, 221, 233) << QSize(333, 477) << not_moved
            << QPoint(467, 23);
    QTest::newRow("800 x 500, a portrait picture's window, taller than the screen")
            << QRect(0, 0, 800, 500) << QRect(289, 134, 221, 233) << QSize(333, 575) << not_moved
            << QPoint(467, 0);
    // Above would cover 99 rows of the drop window and the "+"'s foot; below covers 101 rows.
    QTest::newRow("the least covered would cover the \"+\": below instead")
            << QRect(0, 0, 400, 646) << QRect(89, 201, 222, 246) << QSize(334, 300) << not_moved
            << QPoint(66, 346);
    QTest::newRow("nothing clears the \"+\": over the least of the drop window")
            << QRect(0, 0, 500, 500) << drop_window_at(140, 130) << palette_frame << not_moved
            << QPoint(0, 0);

    QTest::newRow("where the user moved the last one")
            << screen << drop_window_at(40, 40) << palette_frame << std::optional(QPoint(800, 300))
            << QPoint(800, 300);
    QTest::newRow("moved to touch the drop window")
            << screen << drop_window_at(40, 40) << palette_frame << std::optional(QPoint(262, 40))
            << QPoint(262, 40);
    QTest::newRow("moved partly off the screen: brought back onto it")
            << screen << drop_window_at(40, 40) << palette_frame << std::optional(QPoint(1100, 600))
            << QPoint(946, 434);
    QTest::newRow("moved where it would cover the drop window: beside it")
            << screen << drop_window_at(40, 40) << palette_frame << std::optional(QPoint(100, 100))
            << QPoint(278, 40);
    QTest::newRow("moved off the top left corner, where brought back it would cover the drop "
                  "window: beside it")
            << screen << drop_window_at(400, 400) << palette_frame
            << std::optional(QPoint(400 - 333, 400 - 589)) << QPoint(638, 400);
}

void TestWindowPlacement::on_the_screen()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, drop_window);
    QFETCH(QSize, palette_window);
    QFETCH(std::optional<QPoint>, moved_to);
    QFETCH(QPoint, expected);

    const QPoint position = palette_window_position(drop_window, plus_in(drop_window),
                                                    palette_window, screen, moved_to);
    QCOMPARE(position, expected);
    // Wholly on the screen, or where larger than it, as much of it as the screen holds.
    QVERIFY(screen.contains(QRect(position, palette_window.boundedTo(screen.size()))));
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
