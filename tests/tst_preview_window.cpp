#include "color_button.h"
#include "extract_colors.h"
#include "fixtures.h"
#include "picture/source_image.h"
#include "preview_window.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <memory>

namespace {

// Colours of fewer pixels each, as a palette has them.
Palette palette_in_order(const std::vector<RgbColor> &colors)
{
    std::vector<long long> pixels(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        pixels[i] = static_cast<long long>(colors.size() - i);
    return palette_of(colors, pixels);
}

std::vector<RgbColor> ten_rgb_colors()
{
    std::vector<RgbColor> colors;
    for (int i = 0; i < 10; ++i)
        colors.push_back({ i * 25, 255 - i * 25, i * 10 });
    return colors;
}

Palette ten_colors()
{
    return palette_in_order(ten_rgb_colors());
}

QLabel *preview_label(const PreviewWindow &window)
{
    return window.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

// A light colour with black ink first, a dark one with white ink second, then the ten colours.
Palette light_and_dark()
{
    std::vector<RgbColor> colors = ten_rgb_colors();
    colors.resize(8);
    colors.insert(colors.begin(), { RgbColor{ 0xf5, 0xe7, 0xd9 }, RgbColor{ 0xa2, 0x4f, 0x25 } });
    return palette_in_order(colors);
}

QList<ColorButton *> swatches_of(const PreviewWindow &window)
{
    const auto *grid = window.findChild<QGridLayout *>();
    QList<ColorButton *> swatches;
    for (int i = 0; i < grid->count(); ++i)
        swatches << qobject_cast<ColorButton *>(grid->itemAt(i)->widget());
    return swatches;
}

// A palette window on the screen, active, as the user has it once it has opened.
std::unique_ptr<PreviewWindow> opened_window(const Palette &palette)
{
    auto window = std::make_unique<PreviewWindow>(
            SourceImage(fixtures::solid_image(QSize(50, 50), 0xff000000)), palette);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

// The size a pixmap takes on screen, in logical pixels, whatever its device pixel ratio.
QSize logical_size(const QPixmap &pixmap)
{
    return pixmap.deviceIndependentSize().toSize();
}

// The colour of an image made at a device pixel ratio, at a point in logical pixels.
QColor color_at(const QImage &image, QPoint logical)
{
    return QColor(image.pixel((QPointF(logical) * image.devicePixelRatio()).toPoint()));
}

// The swatches' codes as they show them, in the grid's order: left to right, top to bottom.
QString shown_codes(const PreviewWindow &window)
{
    const auto *grid = window.findChild<QGridLayout *>();
    QString codes;
    for (int i = 0; i < grid->count(); ++i)
        codes += qobject_cast<QPushButton *>(grid->itemAtPosition(i / 2, i % 2)->widget())->text()
                + u'\n';
    return codes;
}

// The copy menu that the window has opened, if any.
QMenu *open_menu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

void show_active(PreviewWindow &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Where the picture shows within the window, in logical pixels.
QRect picture_rect(const QLabel *label)
{
    const QRect inside = QStyle::alignedRect(Qt::LeftToRight, label->alignment(),
                                             logical_size(label->pixmap()), label->contentsRect());
    return inside.translated(label->pos());
}

QRect swatch_block(const PreviewWindow &window)
{
    QRect block;
    for (const ColorButton *swatch : swatches_of(window))
        block |= swatch->geometry();
    return block;
}

// Space left and right of a part within what holds it differ by at most the pixel that an odd
// width leaves over; the same above and below when asked.
void verify_centred(QRect part, QRect outer, bool vertically)
{
    const int left = part.left() - outer.left(), right = outer.right() - part.right();
    QVERIFY2(qAbs(left - right) <= 1,
             qPrintable(QStringLiteral("%1 px left, %2 px right").arg(left).arg(right)));
    const int above = part.top() - outer.top(), below = outer.bottom() - part.bottom();
    if (vertically)
        QVERIFY2(qAbs(above - below) <= 1,
                 qPrintable(QStringLiteral("%1 px above, %2 px below").arg(above).arg(below)));
}

// The swatch drawn as it is on screen: its colour everywhere except for the ring or border
// along its edge and the label in its middle. Reports the first pixel that differs.
void verify_swatch_fill(ColorButton *swatch)
{
    const QImage drawn = swatch->grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    const QColor fill(swatch->color.red, swatch->color.green, swatch->color.blue);
    constexpr int edge = 4; // the ring, 2 px, and the rounded corners
    const QRect inside = swatch->rect().adjusted(edge, edge, -edge, -edge);
    QRect label = swatch->fontMetrics().boundingRect(swatch->text());
    label.moveCenter(swatch->rect().center());
    label.adjust(-2, -2, 2, 2);
    for (int y = int(inside.top() * ratio); y < int((inside.bottom() + 1) * ratio); ++y)
        for (int x = int(inside.left() * ratio); x < int((inside.right() + 1) * ratio); ++x) {
            if (label.contains(QPointF(x / ratio, y / ratio).toPoint()))
                continue;
            const QColor shown = drawn.pixelColor(x, y);
            QVERIFY2(shown.rgb() == fill.rgb(),
                     qPrintable(QStringLiteral("swatch %1 shows %2 at device pixel %3,%4")
                                        .arg(swatch->hex_color, shown.name())
                                        .arg(x)
                                        .arg(y)));
        }
}

// Whether the swatch's edge shows in its ink: the middle of its top edge.
bool edge_in_ink(ColorButton *swatch)
{
    const QImage drawn = swatch->grab().toImage();
    const QColor edge = drawn.pixelColor(drawn.width() / 2, 0);
    const bool light = swatch->color.red + swatch->color.green + swatch->color.blue > 382;
    return edge == (light ? QColor(Qt::black) : QColor(Qt::white));
}

// The pixels out of place: where a swatch's colour lies, its own pixels must be as they were and
// every other pixel changed; in the plain picture, every pixel as it was. The lines where the
// quarters meet, which smooth scaling blends, don't count.
int misplaced_pixels(const QImage &plain, const QImage &shown, QRgb color, bool highlighted)
{
    if (shown.size() != plain.size())
        return -1;
    const int margin = 3;
    int misplaced = 0;
    const QPoint middle = plain.rect().center();
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (std::abs(x - middle.x()) <= margin || std::abs(y - middle.y()) <= margin)
                continue;
            const bool own = (plain.pixel(x, y) & RGB_MASK) == (color & RGB_MASK);
            const bool kept = shown.pixel(x, y) == plain.pixel(x, y);
            misplaced += int(kept != (own || !highlighted));
        }
    }
    return misplaced;
}

// Four flat quarters, each of its own colour: each swatch stands for exactly one quarter.
PreviewWindow *four_quarters_window()
{
    QImage quarters(100, 100, QImage::Format_RGB32);
    const QRgb colors[] = { 0xffd02020, 0xff20a040, 0xff2040d0, 0xfff0e020 };
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            quarters.setPixel(x, y, colors[(y >= 50) * 2 + (x >= 50)]);
    const SourceImage image(quarters);
    const PaletteExtraction extraction = extract_palette(image);
    return new PreviewWindow(image, extraction.palette, PictureName(), extraction.swatch_map);
}

QRgb rgb_of(const ColorButton *swatch)
{
    return qRgb(swatch->color.red, swatch->color.green, swatch->color.blue);
}

// A shown palette window of four flat quarters, and its picture as it was built.
struct QuartersPreview
{
    QuartersPreview()
        : window(four_quarters_window()),
          label(preview_label(*window)),
          plain(label->pixmap().toImage()) // before any event could change it
    {
        show_active(*window);
        swatches = window->findChildren<ColorButton *>();
    }

    // Out of place, with the place of the swatch's colour shown, or with no swatch's.
    int misplaced(const ColorButton *swatch) const
    {
        return misplaced_pixels(plain, label->pixmap().toImage(), swatch ? rgb_of(swatch) : 0,
                                swatch != nullptr);
    }

    const std::unique_ptr<PreviewWindow> window;
    const QLabel *const label;
    const QImage plain;
    QList<ColorButton *> swatches;
};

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
    void preview_is_sharp_at_the_screens_pixel_ratio();
    void transparent_parts_show_the_window();
    void swatches_take_focus_in_palette_order();
    void swatches_tell_their_share_data();
    void swatches_tell_their_share();
    void copy_key_copies_the_codes_as_shown();
    void menu_entries_copy_the_palette_data();
    void menu_entries_copy_the_palette();
    void menu_copies_a_picture_of_the_swatches();
    void hover_shows_where_the_colour_lies();
    void keys_show_where_the_colour_lies();
    void menu_opens_from_the_keyboard_at_the_focus_data();
    void menu_opens_from_the_keyboard_at_the_focus();
    void swatch_keeps_its_colour_data();
    void swatch_keeps_its_colour();
    void arrow_keys_move_within_the_grid_data();
    void arrow_keys_move_within_the_grid();
    void keys_copy_the_focused_colour();
    void keys_close_the_window_data();
    void keys_close_the_window();
    void tells_screen_readers_what_it_shows();
    void names_the_picture_data();
    void names_the_picture();
    void content_stays_together_and_centred_data();
    void content_stays_together_and_centred();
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
    QCOMPARE(logical_size(preview_label(window)->pixmap()), expected);
}

void TestPreviewWindow::preview_shows_the_image()
{
    // Left half red, right half blue: a swap of channels or halves shows at once.
    QImage image = fixtures::solid_image(QSize(600, 200), qRgb(220, 20, 30));
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(10, 40, 230));
    const PreviewWindow window(SourceImage(image), ten_colors());

    const QPixmap pixmap = preview_label(window)->pixmap();
    QCOMPARE(logical_size(pixmap), QSize(300, 100));
    const QImage shown = pixmap.toImage();
    QCOMPARE(color_at(shown, QPoint(20, 50)), QColor(220, 20, 30));
    QCOMPARE(color_at(shown, QPoint(280, 50)), QColor(10, 40, 230));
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
        QCOMPARE(button->color, palette[i].color);
    }
    // Most common colour at the top left, the second at the top right.
    const auto *first = grid->itemAtPosition(0, 0)->widget();
    const auto *second = grid->itemAtPosition(0, 1)->widget();
    QVERIFY(first->geometry().left() < second->geometry().left());
    QCOMPARE(first->geometry().top(), second->geometry().top());
}

void TestPreviewWindow::preview_is_sharp_at_the_screens_pixel_ratio()
{
    // Columns of one pixel, black and white in turn, 600 of them: a preview 300 logical pixels
    // wide shows every one on a screen of two device pixels to the logical pixel.
    QImage image(600, 200, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            image.setPixel(x, y, x % 2 == 0 ? 0xff000000 : 0xffffffff);
    const PreviewWindow window(SourceImage(image), ten_colors());
    const qreal ratio = window.devicePixelRatio();
    // The ctest entry that sets a scale factor runs these tests on such a screen.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());

    const QLabel *label = preview_label(window);
    const QPixmap pixmap = label->pixmap();
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    QCOMPARE(pixmap.size(), (QSizeF(300, 100) * ratio).toSize());
    QCOMPARE(label->sizeHint(), QSize(300, 100));
    if (ratio == 2.0) {
        const QImage shown = pixmap.toImage();
        for (int x = 0; x < 8; ++x)
            QCOMPARE(qGray(shown.pixel(x, 50)), x % 2 == 0 ? 0 : 255);
    }
}

void TestPreviewWindow::transparent_parts_show_the_window()
{
    // Left half opaque red, right half transparent over a hidden black.
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(0x00000000);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            image.setPixel(x, y, qRgb(220, 20, 30));
    PreviewWindow window(SourceImage(image), ten_colors());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QLabel *label = preview_label(window);
    QVERIFY(label->pixmap().hasAlphaChannel());
    const QImage drawn = label->grab().toImage();
    const QPoint centre = label->rect().center();
    QCOMPARE(color_at(drawn, centre - QPoint(15, 0)), QColor(220, 20, 30));
    QCOMPARE(color_at(drawn, centre + QPoint(15, 0)), window.palette().color(QPalette::Window));
}

void TestPreviewWindow::swatches_take_focus_in_palette_order()
{
    const Palette palette = ten_colors();
    PreviewWindow window(SourceImage(fixtures::solid_image(QSize(50, 50), 0xff000000)), palette);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto *grid = window.findChild<QGridLayout *>();

    // The most common colour has the focus first; Tab goes on in palette order, and the space
    // bar copies the colour that has the focus.
    QCOMPARE(QApplication::focusWidget(), grid->itemAtPosition(0, 0)->widget());
    for (int i = 1; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid->itemAtPosition(i / 2, i % 2)->widget());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(QGuiApplication::clipboard()->text(), hex_code(palette[3].color));
}

void TestPreviewWindow::swatches_tell_their_share_data()
{
    QTest::addColumn<std::vector<long long>>("counts");
    QTest::addColumn<QStringList>("shares");
    QTest::newRow("whole percents")
            << std::vector<long long>{ 27, 70, 3 } << QStringList{ "27", "70", "3" };
    // Halves round away from zero; a cluster without pixels covers nothing.
    QTest::newRow("rounded") << std::vector<long long>{ 195, 5, 0 }
                             << QStringList{ "98", "3", "0" };
    QTest::newRow("under half a percent")
            << std::vector<long long>{ 996, 2, 2 } << QStringList{ "100", "0", "0" };
}

void TestPreviewWindow::swatches_tell_their_share()
{
    QFETCH(std::vector<long long>, counts);
    QFETCH(QStringList, shares);
    const Palette palette =
            palette_of({ { 242, 203, 104 }, { 10, 11, 12 }, { 255, 8, 0 } }, counts);
    const PreviewWindow window(SourceImage(fixtures::solid_image(QSize(40, 30), 0xff336699)),
                               palette);
    // Each with its code and everyday name: "Copy f2cb68, yellow orange · 27 % of the picture".
    const QStringList described{ QStringLiteral("f2cb68, yellow orange"),
                                 QStringLiteral("0a0b0c, black"),
                                 QStringLiteral("ff0800, bright red") };
    const auto *grid = window.findChild<QGridLayout *>();
    for (int i = 0; i < shares.size(); ++i) {
        auto *swatch = qobject_cast<ColorButton *>(grid->itemAtPosition(i / 2, i % 2)->widget());
        const QString covered = shares[i] + QStringLiteral(" % of the picture");
        QCOMPARE(swatch->toolTip(), QStringLiteral("Copy %1 \u00b7 %2").arg(described[i], covered));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(swatch);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Copy ") + described[i]);
        QCOMPARE(accessible->text(QAccessible::Description), covered);
        QCOMPARE(swatch->text(), swatch->hex_color);
    }
}

void TestPreviewWindow::copy_key_copies_the_codes_as_shown()
{
    PreviewWindow window(SourceImage(fixtures::solid_image(QSize(50, 50), 0xff000000)),
                         ten_colors());
    show_active(window);
    QGuiApplication::clipboard()->setText(QStringLiteral("none"));
    // Whichever swatch has the focus, the whole palette.
    QTest::keySequence(&window, QKeySequence::Copy);
    const QString codes = QGuiApplication::clipboard()->text();
    QCOMPARE(codes, shown_codes(window));
    QCOMPARE(codes.count(u'\n'), 10);
    QVERIFY(!codes.contains(u'#'));
}

void TestPreviewWindow::menu_entries_copy_the_palette_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copied");
    QTest::newRow("codes") << "Copy Palette"
                           << "sunset"
                           << "f2cb68\n0a0b0c\nff0800\n";
    QTest::newRow("css") << "Copy as CSS"
                         << "sunset"
                         << ":root {\n  --color-1: #f2cb68;\n  --color-2: #0a0b0c;\n"
                            "  --color-3: #ff0800;\n}\n";
    QTest::newRow("gimp") << "Copy as GIMP Palette"
                          << "sunset"
                          << "GIMP Palette\nName: sunset\nColumns: 2\n#\n"
                             "242 203 104\tf2cb68\n 10  11  12\t0a0b0c\n255   8   0\tff0800\n";
    // A line break in the name would end the header early and break the file.
    QTest::newRow("gimp, name on one line")
            << "Copy as GIMP Palette"
            << "two\nlines"
            << "GIMP Palette\nName: two lines\nColumns: 2\n#\n"
               "242 203 104\tf2cb68\n 10  11  12\t0a0b0c\n255   8   0\tff0800\n";
    QTest::newRow("gimp, no name") << "Copy as GIMP Palette" << QString()
                                   << "GIMP Palette\nName: Color Palette\nColumns: 2\n#\n"
                                      "242 203 104\tf2cb68\n 10  11  12\t0a0b0c\n"
                                      "255   8   0\tff0800\n";
    QTest::newRow("json") << "Copy as JSON"
                          << "sunset"
                          << "[\"f2cb68\",\"0a0b0c\",\"ff0800\"]\n";
}

void TestPreviewWindow::menu_entries_copy_the_palette()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(QString, copied);
    const Palette palette = palette_in_order({ { 242, 203, 104 }, { 10, 11, 12 }, { 255, 8, 0 } });
    PreviewWindow window(SourceImage(fixtures::solid_image(QSize(40, 30), 0xff336699)), palette,
                         name);
    show_active(window);
    QGuiApplication::clipboard()->setText(QStringLiteral("none"));

    // A right click over a swatch: the swatch leaves the menu to the window.
    const QWidget *swatch = window.findChild<ColorButton *>();
    const QPoint over_swatch = swatch->mapTo(&window, swatch->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, over_swatch);
    QMenu *menu = open_menu();
    QVERIFY(menu);
    QStringList entries;
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        entries << action->text();
        if (action->text() == entry)
            chosen = action;
    }
    QCOMPARE(entries,
             QStringList({ "Copy Palette", "Copy as CSS", "Copy as GIMP Palette", "Copy as JSON",
                           "Copy as Image" }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QVERIFY(!menu->isVisible());
}

// The swatches in the window's order and colours, three of them in two rows.
void TestPreviewWindow::menu_copies_a_picture_of_the_swatches()
{
    const Palette palette = palette_in_order({ { 242, 203, 104 }, { 10, 11, 12 }, { 255, 8, 0 } });
    PreviewWindow window(SourceImage(fixtures::solid_image(QSize(40, 30), 0xff336699)), palette);
    QGuiApplication::clipboard()->setText(QStringLiteral("none"));
    const QList<QAction *> entries = window.findChild<QMenu *>()->actions();
    entries.constLast()->trigger();

    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(248, 80));
    QCOMPARE(copied.pixelColor(60, 18), QColor(242, 203, 104));
    QCOMPARE(copied.pixelColor(188, 18), QColor(10, 11, 12));
    QCOMPARE(copied.pixelColor(60, 62), QColor(255, 8, 0));
    QCOMPARE(copied.pixelColor(188, 62).alpha(), 0);
}

void TestPreviewWindow::hover_shows_where_the_colour_lies()
{
    const QuartersPreview preview;
    QCOMPARE(preview.swatches.size(), 4);
    for (const ColorButton *swatch : preview.swatches) {
        QTest::mouseMove(preview.window->windowHandle(),
                         swatch->mapTo(preview.window.get(), QPoint(10, 10)));
        QCOMPARE(preview.misplaced(swatch), 0);
    }
    // Off the swatches, the picture is plain again.
    QTest::mouseMove(preview.window->windowHandle(), preview.label->geometry().center());
    QCOMPARE(preview.misplaced(nullptr), 0);
}

void TestPreviewWindow::keys_show_where_the_colour_lies()
{
    const QuartersPreview preview;
    // The first swatch has the focus as the window opens: the picture opens plain.
    QCOMPARE(preview.misplaced(nullptr), 0);
    const std::pair<Qt::Key, int> moves[] = {
        { Qt::Key_Right, 1 }, { Qt::Key_Down, 3 }, { Qt::Key_Left, 2 }, { Qt::Key_Up, 0 }
    };
    for (const auto &[key, index] : moves) {
        QTest::keyClick(preview.window.get(), key);
        QCOMPARE(preview.window->focusWidget(), preview.swatches[index]);
        QCOMPARE(preview.misplaced(preview.swatches[index]), 0);
    }
    // The focus leaves the swatches: the picture is plain again.
    preview.swatches[0]->clearFocus();
    QCOMPARE(preview.misplaced(nullptr), 0);
}

void TestPreviewWindow::menu_opens_from_the_keyboard_at_the_focus_data()
{
    QTest::addColumn<bool>("menu_key");
    // The Menu key reaches the window as a context menu event from the keyboard.
    QTest::newRow("Menu key") << true;
    QTest::newRow("Shift+F10") << false;
}

void TestPreviewWindow::menu_opens_from_the_keyboard_at_the_focus()
{
    QFETCH(bool, menu_key);
    PreviewWindow window(SourceImage(fixtures::solid_image(QSize(50, 50), 0xff000000)),
                         ten_colors());
    show_active(window);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(qobject_cast<ColorButton *>(focused));
    if (menu_key) {
        // Where the pointer rests, far from the window.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(-500, -500),
                                QPoint(-500, -500));
        QApplication::sendEvent(focused, &event);
    } else {
        QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier);
    }
    QMenu *menu = open_menu();
    QVERIFY(menu);
    QCOMPARE(menu->pos(), focused->mapToGlobal(focused->rect().center()));
    QCOMPARE(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name),
             QStringLiteral("Copy palette as"));

    // The first entry is chosen as the menu opens: Enter copies the codes.
    QGuiApplication::clipboard()->setText(QStringLiteral("none"));
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(!menu->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->text(), shown_codes(window));
}

void TestPreviewWindow::swatch_keeps_its_colour_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("swatch");
    QTest::addColumn<QList<int>>("edged"); // the swatches whose edge shows in their ink
    QTest::newRow("focused as the window opens") << "none" << 0 << QList<int>{ 0 };
    // Tab is the keyboard's change of focus, for which the style would paint its focus frame.
    QTest::newRow("focused with Tab") << "tab" << 1 << QList<int>{ 1 };
    QTest::newRow("hovered") << "hover" << 3 << QList<int>{ 0, 3 };
    QTest::newRow("focused and hovered") << "hover" << 0 << QList<int>{ 0 };
    QTest::newRow("pressed") << "press" << 2 << QList<int>{ 2 };
}

void TestPreviewWindow::swatch_keeps_its_colour()
{
    QFETCH(QString, action);
    QFETCH(int, swatch);
    QFETCH(QList<int>, edged);
    const auto window = opened_window(light_and_dark());
    QVERIFY(window);
    const QList<ColorButton *> swatches = swatches_of(*window);
    ColorButton *target = swatches[swatch];

    if (action == QLatin1String("tab"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    else if (action == QLatin1String("hover"))
        QTest::mouseMove(target, target->rect().center());
    else if (action == QLatin1String("press"))
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    QCOMPARE(target->underMouse(), action == QLatin1String("hover"));
    QCOMPARE(target->isDown(), action == QLatin1String("press"));

    for (int i = 0; i < swatches.size(); ++i) {
        verify_swatch_fill(swatches[i]);
        QCOMPARE(edge_in_ink(swatches[i]), edged.contains(i));
    }
    if (action == QLatin1String("press"))
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
}

void TestPreviewWindow::arrow_keys_move_within_the_grid_data()
{
    // Swatch i is in row i / 2 and column i % 2.
    QTest::addColumn<int>("from");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("right within a row") << 0 << Qt::Key_Right << 1;
    QTest::newRow("left within a row") << 5 << Qt::Key_Left << 4;
    QTest::newRow("down the first column") << 0 << Qt::Key_Down << 2;
    QTest::newRow("down the second column") << 3 << Qt::Key_Down << 5;
    QTest::newRow("up the second column") << 5 << Qt::Key_Up << 3;
    QTest::newRow("left edge") << 4 << Qt::Key_Left << 4;
    QTest::newRow("right edge") << 1 << Qt::Key_Right << 1;
    QTest::newRow("top edge") << 1 << Qt::Key_Up << 1;
    QTest::newRow("bottom edge") << 8 << Qt::Key_Down << 8;
    QTest::newRow("bottom right corner") << 9 << Qt::Key_Right << 9;
}

void TestPreviewWindow::arrow_keys_move_within_the_grid()
{
    QFETCH(int, from);
    QFETCH(Qt::Key, key);
    QFETCH(int, to);
    const auto window = opened_window(ten_colors());
    QVERIFY(window);
    const QList<ColorButton *> swatches = swatches_of(*window);
    swatches[from]->setFocus(Qt::TabFocusReason);

    QTest::keyClick(QApplication::focusWidget(), key);
    QCOMPARE(QApplication::focusWidget(), swatches[to]);
    QVERIFY(window->isVisible());
}

void TestPreviewWindow::keys_copy_the_focused_colour()
{
    const Palette palette = ten_colors();
    const auto window = opened_window(palette);
    QVERIFY(window);
    QGuiApplication::clipboard()->setText(QStringLiteral("none"));

    // Reached as a keyboard user would: one step right, one down, then Return.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QGuiApplication::clipboard()->text(), hex_code(palette[3].color));
    QCOMPARE(swatches_of(*window)[3]->text(), QStringLiteral("\u2713"));
}

void TestPreviewWindow::keys_close_the_window_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
    QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
}

void TestPreviewWindow::keys_close_the_window()
{
    QFETCH(QKeyCombination, keys);
    const auto window = opened_window(ten_colors());
    QVERIFY(window);
    // From a swatch that isn't the first, as after a few arrow keys.
    swatches_of(*window)[5]->setFocus(Qt::TabFocusReason);

    QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    QVERIFY(!window->isVisible());
}

void TestPreviewWindow::tells_screen_readers_what_it_shows()
{
    const Palette palette = ten_colors();
    PreviewWindow window(SourceImage(fixtures::photo_like_image(QSize(60, 40))), palette,
                         QStringLiteral("coffee.png"));
    window.show();

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Color Palette"));
    QVERIFY(accessible->text(QAccessible::Description).contains(QLatin1String("coffee.png")));

    QStringList swatch_names;
    QString picture_name;
    for (int i = 0; i < accessible->childCount(); ++i) {
        const QAccessibleInterface *child = accessible->child(i);
        if (child->role() == QAccessible::Button)
            swatch_names << child->text(QAccessible::Name);
        else if (child->role() == QAccessible::Graphic)
            picture_name = child->text(QAccessible::Name);
    }
    QCOMPARE(picture_name, QStringLiteral("Picture: coffee.png"));
    QStringList expected;
    for (const RgbColor &color : colors_of(palette))
        expected << QStringLiteral("Copy %1, %2").arg(hex_code(color), everyday_name(color));
    QCOMPARE(swatch_names, expected);

    // While the check mark shows, the swatch's name says what happened; then it goes back.
    ColorButton *copied = swatches_of(window)[2];
    const QString described =
            copied->hex_color + QStringLiteral(", ") + everyday_name(copied->color);
    QAccessibleInterface *swatch = QAccessible::queryAccessibleInterface(copied);
    QTest::mouseClick(copied, Qt::LeftButton);
    QCOMPARE(swatch->text(QAccessible::Name), QStringLiteral("Copied ") + described);
    QTRY_COMPARE_WITH_TIMEOUT(copied->text(), copied->hex_color, 5000);
    QCOMPARE(swatch->text(QAccessible::Name), QStringLiteral("Copy ") + described);
}

void TestPreviewWindow::names_the_picture_data()
{
    QTest::addColumn<PictureName>("picture");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("picture_label");
    QTest::newRow("a file") << PictureName(QStringLiteral("coffee.png"))
                            << "Dominant colours of coffee.png, the most common first"
                            << "Picture: coffee.png";
    QTest::newRow("a paste") << PictureName::pasted_image()
                             << "Dominant colours of the pasted image, the most common first"
                             << "Picture: Pasted image";
    QTest::newRow("none") << PictureName()
                          << "Dominant colours of the picture, the most common first"
                          << "Picture";
}

void TestPreviewWindow::names_the_picture()
{
    QFETCH(PictureName, picture);
    QFETCH(QString, description);
    QFETCH(QString, picture_label);
    const PreviewWindow window(SourceImage(fixtures::photo_like_image(QSize(60, 40))), ten_colors(),
                               picture);
    // Then the colours by name, in the swatches' order.
    QStringList names;
    for (const RgbColor &color : ten_rgb_colors())
        names << everyday_name(color);
    QCOMPARE(window.accessibleDescription(), description + QStringLiteral(": ") + names.join(", "));
    QCOMPARE(preview_label(window)->accessibleName(), picture_label);
}

void TestPreviewWindow::content_stays_together_and_centred_data()
{
    QTest::addColumn<QSize>("image");
    QTest::newRow("picture wider than the swatches") << QSize(600, 400);
    QTest::newRow("odd width left over") << QSize(301, 300);
    QTest::newRow("portrait") << QSize(500, 700);
    QTest::newRow("picture narrower than the swatches") << QSize(100, 50);
}

void TestPreviewWindow::content_stays_together_and_centred()
{
    QFETCH(QSize, image);
    PreviewWindow window(SourceImage(fixtures::photo_like_image(image)), ten_colors());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QLabel *label = preview_label(window);
    const QList<ColorButton *> swatches = swatches_of(window);

    const QRect picture = picture_rect(label);
    const QRect block = swatch_block(window);
    verify_centred(picture, window.rect(), false);
    verify_centred(block, window.rect(), false);
    // The columns 8 px apart, the grid 4 + 8 px under the picture, the margins 16 px wide.
    QCOMPARE(swatches[1]->geometry().left() - swatches[0]->geometry().right() - 1, 8);
    QCOMPARE(block.top() - picture.bottom() - 1, 12);
    QCOMPARE(picture.top(), 16);
    QCOMPARE(window.height() - 1 - block.bottom(), 16);
    QCOMPARE(std::min(picture.left(), block.left()), 16);

    // Larger, the window keeps the same content together in its middle.
    window.resize(600, 700);
    QTRY_COMPARE(window.size(), QSize(600, 700));
    QTRY_COMPARE(swatch_block(window).size(), block.size());
    const QRect moved_picture = picture_rect(label);
    const QRect moved_block = swatch_block(window);
    QCOMPARE(moved_picture.size(), picture.size());
    QCOMPARE(moved_block.top() - moved_picture.bottom() - 1, 12);
    const QRect content = moved_picture | moved_block;
    verify_centred(content, window.rect(), true);
    verify_centred(moved_block, content, false);
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_preview_window.moc"
