/*
 * Drives the main window as a user would, with drags, drops, pastes, clicks and keys, and checks
 * which palette windows are open, what was printed and which colours are shown. The main window,
 * the event driver and the temporary folder are taken from DropSuite. A test writes or copies a
 * picture, sends it in, and then asks open_palette_windows() and shown_codes() for the outcome;
 * errors are read from standard output through a StdoutCapture. Expected colours come from running
 * extract_colors on the same picture directly, so these tests check the road to the palette and
 * not the clustering.
 */
#include "color_button.h"
#include "decoding/open_image.h"
#include "drop_suite.h"
#include "drop_zone.h"
#include "extract_colors.h"
#include "fixtures.h"
#include "main_window.h"
#include "picture/source_image.h"
#include "preview_window.h"
#include "stdout_capture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QColorSpace>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <optional>

namespace {

constexpr QPoint drop_point(110, 110); // the middle of the drop zone

// What another program copied: data of the type, or for a URL list the files named in content
// (written in dir, png for each name that ends in .png) and web addresses; pixels, if any, too.
QMimeData *copied_data(const QString &type, const QByteArray &content, const QImage &pixels,
                       const QDir &dir, const QByteArray &png)
{
    // Has no owner yet: paste() hands it to the clipboard, which deletes it.
    auto *copied = new QMimeData;
    if (!pixels.isNull())
        copied->setImageData(pixels);
    if (type == "text/uri-list") {
        QList<QUrl> urls;
        // Split at spaces, so a file's name in a test row can't contain one. A web address is
        // passed on as it is and nothing is written for it.
        for (const QByteArray &name : content.split(' ')) {
            if (name.startsWith("https:"))
                urls << QUrl(QString::fromUtf8(name));
            else
                urls << QUrl::fromLocalFile(
                        fixtures::write_file(dir, name, name.endsWith(".png") ? png : "text"));
        }
        copied->setUrls(urls);
    } else if (type != "application/x-qt-image" && !type.isEmpty()) {
        copied->setData(type, content);
    }
    return copied;
}

// The names of all that screen readers find named below an accessible object, depth first.
QStringList names_below(const QAccessibleInterface *node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i) {
        const QAccessibleInterface *child = node->child(i);
        // A nameless child adds nothing itself, but it is still searched below, so a name inside a
        // plain container is found.
        if (const QString name = child->text(QAccessible::Name); !name.isEmpty())
            names << name;
        names << names_below(child);
    }
    return names;
}

// How many colours an image has: one for a bar painted over.
int colour_count(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The inside of the first column's heading, where its title is written.
QImage first_heading(QHeaderView *header)
{
    const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0),
                        header->height());
    // The inset leaves out the section's border, whose lines would count as colours of their own
    // and hide that the title was painted over.
    return header->grab(section.adjusted(4, 3, -4, -3)).toImage();
}

// Whether the combo box shows its whole current text.
bool shows_whole_text(const QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // The style is asked for the part of the box that holds the text: the box itself is wider, by
    // its frame and arrow, and would let a cut-off text pass.
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    return combo->fontMetrics().horizontalAdvance(combo->currentText()) <= field.width();
}

// A key pressed in a window that has the keyboard, as a person's would be.
void press_in(QWidget *window, QKeySequence::StandardKey key)
{
    window->activateWindow();
    // On failure this returns from the helper alone: the test is marked as failed and no key is
    // sent, but the caller's next lines still run.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The standard key stands for the platform's own binding, Ctrl+V for Paste on most desktops.
    QTest::keySequence(window, key);
}

} // namespace

// Drags and drops go to the main window, as a person's would.
class TestDropZone : public DropSuite
{
    Q_OBJECT

private slots:
    void builds_the_main_window();
    void drop_zone_is_a_button_for_screen_readers();
    void drop_zone_takes_the_focus();
    void keys_open_the_chooser_data();
    void keys_open_the_chooser();
    void accepts_drags_of_image_files_data();
    void accepts_drags_of_image_files();
    void move_accepts_whatever_carries_urls();
    void drop_opens_each_format_data();
    void drop_opens_each_format();
    void drop_is_taken_as_a_copy();
    void drop_without_urls_does_nothing_data();
    void drop_without_urls_does_nothing();
    void second_drop_replaces_the_palette_window();
    void first_url_decides_the_drop_data();
    void first_url_decides_the_drop();
    void failure_after_opening_leaves_no_window();
    void drop_works_after_closing_the_palette_window();
    void closing_main_window_closes_palette_window();
    void swatches_share_the_picture();
    void palette_is_named_after_the_picture();
    void file_argument_goes_down_the_road_of_a_drop_data();
    void file_argument_goes_down_the_road_of_a_drop();
    void paste_data();
    void paste();
    void pasted_colours_are_srgb_data();
    void pasted_colours_are_srgb();
    void paste_works_in_either_window_data();
    void paste_works_in_either_window();
    void quit_key_works_in_either_window_data();
    void quit_key_works_in_either_window();
    void chosen_file_goes_down_the_road_of_a_drop_data();
    void chosen_file_goes_down_the_road_of_a_drop();
    void file_chooser_is_a_plain_file_dialog();
    void palette_window_opens_beside_the_drop_window();
    void palette_window_is_placed_by_its_own_frame();
    void palette_window_names_the_dropped_file();
    void drop_opens_a_name_that_isnt_utf8();
    void next_palette_window_opens_where_the_user_moved_the_last_data();
    void next_palette_window_opens_where_the_user_moved_the_last();

private:
    bool drag_enter(const QList<QUrl> &urls) { return driver->drag_enter(urls); }
    std::optional<Qt::DropAction> drop_offering(const QList<QUrl> &urls, Qt::DropActions actions,
                                                Qt::KeyboardModifiers modifiers)
    {
        return driver->drop_offering(urls, actions, modifiers);
    }
    bool drop(const QList<QUrl> &urls) { return driver->drop(urls); }
    bool drop_file(const QString &path) { return driver->drop_file(path); }
    QString image_path();
    QPoint beside_the_main_window() const;
};

QString TestDropZone::image_path()
{
    // The count lives on across tests, so each call gives a new file, image1.png, image2.png and
    // so on, and an earlier picture isn't overwritten. The pixels are the same each time.
    static int count = 0;
    return fixtures::write_file(
            QDir(files->path()), QStringLiteral("image%1.png").arg(++count),
            fixtures::encoded(fixtures::photo_like_image(QSize(60, 40)), "png"));
}

// Where a palette window opens when the user hasn't moved one: right of the main window, level
// with its top, 16 px apart.
QPoint TestDropZone::beside_the_main_window() const
{
    const QRect frame = main_window->frameGeometry();
    // QRect's right() is the last column inside, hence the 1: a frame 220 px wide at x = 40 ends
    // in column 259, and the palette window starts at 259 + 1 + 16 = 276.
    return { frame.right() + 1 + 16, frame.top() };
}

void TestDropZone::builds_the_main_window()
{
    QCOMPARE(main_window->windowTitle(), QStringLiteral("Color Palette"));
    QCOMPARE(main_window->size(), QSize(220, 220));
    // Equal limits are what makes the window's size fixed; the same is asked of the drop zone
    // below.
    QCOMPARE(main_window->minimumSize(), main_window->maximumSize());
    auto *zone = main_window->findChild<DropZone *>();
    QVERIFY(zone);
    QCOMPARE(zone->geometry(), QRect(10, 10, 200, 200));
    QCOMPARE(zone->minimumSize(), zone->maximumSize());
    QStringList texts;
    for (const QLabel *label : zone->findChildren<QLabel *>())
        texts << label->text();
    QCOMPARE(texts, QStringList({ "+", "Drop Image" }));
}

void TestDropZone::drop_zone_is_a_button_for_screen_readers()
{
    auto *zone = main_window->findChild<DropZone *>();
    int asked = 0;
    // Stands in for the file dialog, which would wait for a person. The empty path is the answer
    // of someone who cancels, so nothing is opened.
    zone->set_file_chooser([&](QWidget *) {
        ++asked;
        return QString();
    });
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(zone);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Drop an image file"));
    const QString description = accessible->text(QAccessible::Description);
    for (const char *format : { "PNG", "JPEG", "GIF", "BMP", "WebP", "click", "Ctrl+O", "Ctrl+V" })
        QVERIFY2(description.contains(QLatin1String(format)), format);
    QVERIFY(accessible->state().focusable);

    // The "+" and "Drop Image" are the button's picture: nothing of their own in the window.
    QCOMPARE(accessible->childCount(), 0);
    // The whole window is searched, so a label that became visible to screen readers anywhere in
    // it would show up as a second name.
    QCOMPARE(names_below(QAccessible::queryAccessibleInterface(main_window.get())),
             QStringList{ "Drop an image file" });

    // Pressed through the interface, it opens the chooser once the call has returned.
    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Still 0 right after the call: a modal dialog opened within it would keep the screen reader
    // waiting until somebody closed the dialog. The event loop, run by the polling below, brings
    // the request.
    QCOMPARE(asked, 0);
    QTRY_COMPARE(asked, 1);
}

void TestDropZone::drop_zone_takes_the_focus()
{
    auto *zone = main_window->findChild<DropZone *>();
    main_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_window.get()));
    QCOMPARE(QApplication::focusWidget(), zone);
    // Taken while the zone has the focus, to be compared with the picture taken after
    // clearFocus().
    const QImage focused = main_window->grab().toImage();

    // Tab brings the focus back.
    zone->clearFocus();
    const QImage unfocused = main_window->grab().toImage();
    // Sent to the window and not to the zone, so that it is Qt's focus chain that has to lead back
    // to the zone.
    QTest::keyClick(main_window.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), zone);
    QVERIFY(QAccessible::queryAccessibleInterface(zone)->state().focused);

    // A frame along the edge while it has the focus, nothing there without it, and the labels
    // where they were.
    const QPoint edge = zone->geometry().topLeft() + QPoint(0, zone->height() / 2);
    // The point is in the zone's leftmost column at half its height, (10, 110) in the window, far
    // from the labels and the corners.
    QCOMPARE(QColor(focused.pixel(edge)), zone->palette().color(QPalette::Highlight));
    QCOMPARE(QColor(unfocused.pixel(edge)), main_window->palette().color(QPalette::Window));
    // Four pixels in from each side, past the frame. If the frame took room from the layout, the
    // labels would shift and the two cuts would differ.
    const QRect inside = zone->geometry().adjusted(4, 4, -4, -4);
    QCOMPARE(focused.copy(inside), unfocused.copy(inside));
}

void TestDropZone::keys_open_the_chooser_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("asked");
    QTest::newRow("space bar") << Qt::Key_Space << 1;
    QTest::newRow("Return") << Qt::Key_Return << 1;
    QTest::newRow("Enter of the keypad") << Qt::Key_Enter << 1;
    // Shows that the keys above are picked out, and that the chooser doesn't open on just any key.
    QTest::newRow("a letter") << Qt::Key_A << 0;
}

void TestDropZone::keys_open_the_chooser()
{
    QFETCH(Qt::Key, key);
    QFETCH(int, asked);
    auto *zone = main_window->findChild<DropZone *>();
    int chooser_asked = 0;
    zone->set_file_chooser([&](QWidget *) {
        ++chooser_asked;
        return QString();
    });
    main_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_window.get()));
    // Goes to whatever holds the focus, so the test also fails if activating the window gives the
    // focus to something other than the zone.
    QTest::keyClick(QApplication::focusWidget(), key);
    QCOMPARE(chooser_asked, asked);
}

void TestDropZone::accepts_drags_of_image_files_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    // Nothing is written at these paths: whether a drag is welcome is decided by the URL alone,
    // before a file is opened.
    const auto file = [](const char *name) {
        return QUrl::fromLocalFile(QDir::temp().filePath(name));
    };
    const QUrl remote(QStringLiteral("https://example.com/photo.png"));

    for (const char *name : { "a.png", "a.jpg", "a.jpeg", "a.gif", "a.bmp", "a.webp" })
        QTest::newRow(name) << QList<QUrl>{ file(name) } << true;
    QTest::newRow("upper case") << QList<QUrl>{ file("photo.PNG") } << true;
    QTest::newRow("mixed case") << QList<QUrl>{ file("Image.JpEg") } << true;
    QTest::newRow("tiff") << QList<QUrl>{ file("scan.tiff") } << false;
    QTest::newRow("text") << QList<QUrl>{ file("notes.txt") } << false;
    // The file's whole name is "png": without a dot it has no extension.
    QTest::newRow("no extension") << QList<QUrl>{ file("png") } << false;
    QTest::newRow("extension inside name") << QList<QUrl>{ file("a.png.txt") } << false;
    QTest::newRow("remote image") << QList<QUrl>{ remote } << false;
    QTest::newRow("no urls") << QList<QUrl>{} << false;
    // One image anywhere in the list makes the drag welcome, although the drop itself goes by the
    // first URL, as first_url_decides_the_drop() checks.
    QTest::newRow("text then image") << QList<QUrl>{ file("a.txt"), file("b.png") } << true;
    QTest::newRow("remote then image") << QList<QUrl>{ remote, file("b.gif") } << true;
}

void TestDropZone::accepts_drags_of_image_files()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    QCOMPARE(drag_enter(urls), accepted);
}

void TestDropZone::move_accepts_whatever_carries_urls()
{
    QMimeData image;
    image.setUrls(local_urls({ QDir::temp().filePath("a.png") }));
    QDragEnterEvent enter(drop_point, Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    // Sent to the native window, so that Qt finds the widget under the point as in a real drag.
    // The enter has to be accepted first, or Qt wouldn't pass the move on to the zone.
    QApplication::sendEvent(main_window->windowHandle(), &enter);
    QVERIFY(enter.isAccepted());

    QMimeData text;
    text.setUrls(local_urls({ QDir::temp().filePath("a.txt") }));
    QDragMoveEvent move(drop_point + QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton,
                        Qt::NoModifier);
    // Cleared beforehand, so that an accepted event afterwards proves that the zone accepted it
    // and not that it started out that way.
    move.ignore();
    QApplication::sendEvent(main_window->windowHandle(), &move);
    QVERIFY(move.isAccepted());
}

void TestDropZone::drop_opens_each_format_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Ten for the gradient with its many colours; a picture with fewer colours than that gets one
    // swatch for each.
    QTest::addColumn<int>("swatches");
    const QImage image = fixtures::photo_like_image(QSize(40, 30));
    QTest::newRow("png") << "a.png" << fixtures::encoded(image, "png") << 10;
    QTest::newRow("jpeg") << "a.jpg" << fixtures::encoded(image, "jpeg") << 10;
    QTest::newRow("bmp") << "a.bmp" << fixtures::encoded(image, "bmp") << 10;
    QTest::newRow("webp") << "a.webp" << fixtures::encoded(image, "webp") << 10;
    QTest::newRow("gif") << "a.gif" << fixtures::small_gif() << 3; // its three colours, once each
    // The extension only opens the door: the bytes decide which decoder reads them.
    QTest::newRow("jpeg named png") << "photo.png" << fixtures::encoded(image, "jpeg") << 10;
    // An accented letter, a space, a # and an extension in capitals. In a URL a bare # would start
    // the fragment and cut the name short, so the path has to survive encoding and decoding.
    QTest::newRow("odd characters in the name") << QStringLiteral("r\u00e9sum\u00e9 photo #1.PNG")
                                                << fixtures::encoded(image, "png") << 10;
}

void TestDropZone::drop_opens_each_format()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, swatches);
    const QString path = fixtures::write_file(QDir(files->path()), name, content);

    StdoutCapture output;
    QVERIFY(drop_file(path));
    // Finishing puts the real standard output back before the comparisons, so that the test's own
    // messages aren't swallowed. Empty output means that no error line was printed.
    QCOMPARE(output.finish(), QString());
    QCOMPARE(open_palette_windows().size(), 1);
    QCOMPARE(open_palette_windows().constFirst()->findChildren<QPushButton *>().size(), swatches);
}

void TestDropZone::drop_is_taken_as_a_copy()
{
    // Shift proposes a move: a source that moves would delete the user's file after the drop.
    const auto action = drop_offering(local_urls({ image_path() }), Qt::CopyAction | Qt::MoveAction,
                                      Qt::ShiftModifier);
    // The source offered both actions and the modifier asked for a move, so Copy can only be the
    // zone's own choice. A drop that wasn't taken would leave the optional empty and fail here as
    // well.
    QCOMPARE(action, std::optional(Qt::CopyAction));
    QCOMPARE(open_palette_windows().size(), 1);
}

void TestDropZone::drop_without_urls_does_nothing_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("plain text") << "text/plain" << QByteArray("a.png");
    // An empty URL list is what a drop brings when its source has gone away.
    QTest::newRow("empty url list") << "text/uri-list" << QByteArray();
}

void TestDropZone::drop_without_urls_does_nothing()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);
    QMimeData image;
    image.setUrls(local_urls({ image_path() }));
    QWindow *window = main_window->windowHandle();
    // The enter carries a real image and the drop below carries other data: two separate objects,
    // since the zone has to judge the drop by what the drop itself brings.
    QDragEnterEvent enter(drop_point, Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());

    // The drag was taken while its data could be read; at the drop it can no longer be.
    QMimeData dropped;
    dropped.setData(format, content);
    QDropEvent drop(drop_point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    StdoutCapture output;
    QApplication::sendEvent(window, &drop);
    QCOMPARE(output.finish(), QString());
    // Left unaccepted, the drop tells its source that nothing was taken; and an empty drop is no
    // error to print.
    QVERIFY(!drop.isAccepted());
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::second_drop_replaces_the_palette_window()
{
    QVERIFY(drop_file(image_path()));
    // QPointer turns null when the window is destroyed. A plain pointer would keep its value and
    // couldn't tell a deleted window from a hidden one.
    QPointer<PreviewWindow> first = open_palette_windows().value(0);
    QVERIFY(first);

    QVERIFY(drop_file(image_path()));
    QVERIFY(!first); // released, not merely hidden
    QCOMPARE(open_palette_windows().size(), 1);
}

void TestDropZone::first_url_decides_the_drop_data()
{
    QTest::addColumn<QUrl>("first");
    QTest::addColumn<QString>("printed");
    QTest::newRow("text file first")
            << QUrl::fromLocalFile("notes.txt")
            << QStringLiteral("Error loading image: Unsupported image format\n");
    QTest::newRow("remote file first") << QUrl(QStringLiteral("https://example.com/photo.png"))
                                       << QStringLiteral("Error loading image: File not found\n");
}

void TestDropZone::first_url_decides_the_drop()
{
    QFETCH(QUrl, first);
    QFETCH(QString, printed);
    if (first.isLocalFile()) {
        // The row holds only a bare name. The file is really written, so that the error is about
        // its format and not about a missing file.
        const QString path = fixtures::write_file(QDir(files->path()), first.toLocalFile(), "text");
        first = QUrl::fromLocalFile(path);
    }
    // The image second in the list makes the drag acceptable, but the drop opens the first URL.
    StdoutCapture output;
    // The picture would open if the drop looked further than the first URL.
    QVERIFY(!drop({ first, QUrl::fromLocalFile(image_path()) }));
    QCOMPARE(output.finish(), printed);
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::failure_after_opening_leaves_no_window()
{
    QVERIFY(drop_file(image_path()));
    // 3 x 3 = 9 pixels, one short of the ten needed. The file itself is valid, so it opens and
    // fails only afterwards.
    const QString tiny =
            fixtures::write_file(QDir(files->path()), "tiny.png",
                                 fixtures::encoded(fixtures::photo_like_image(QSize(3, 3)), "png"));

    StdoutCapture output;
    QVERIFY(!drop_file(tiny));
    QCOMPARE(
            output.finish(),
            QStringLiteral("Error loading image: Image too small: 9 pixels, at least 10 needed\n"));
    // The window of the first drop is gone too: it is closed once the new picture has opened,
    // before its colours are extracted.
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::drop_works_after_closing_the_palette_window()
{
    QVERIFY(drop_file(image_path()));
    // Closed as by its user, behind the main window's back: the next drop must cope with a palette
    // window that is no longer there.
    open_palette_windows().value(0)->close();
    QVERIFY(open_palette_windows().isEmpty());

    QVERIFY(drop_file(image_path()));
    QCOMPARE(open_palette_windows().size(), 1);
}

void TestDropZone::closing_main_window_closes_palette_window()
{
    QVERIFY(drop_file(image_path()));
    QCOMPARE(open_palette_windows().size(), 1);
    // close() returns true only if the window agreed to close.
    QVERIFY(main_window->close());
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::swatches_share_the_picture()
{
    QVERIFY(drop_file(image_path()));
    const auto *grid = open_palette_windows().value(0)->findChild<QGridLayout *>();
    // The two groups capture the code and the share, a whole number of percent; the words between
    // them are the colour's everyday name.
    const QRegularExpression tip(
            QStringLiteral("^Copy ([0-9a-f]{6}), [a-z ]+ \u00b7 (\\d+) % of the picture$"));
    QList<int> shares;
    for (int i = 0; i < 10; ++i) {
        // The swatches fill two columns row by row: the sixth, i = 5, is in row 2, column 1.
        const auto *swatch =
                qobject_cast<ColorButton *>(grid->itemAtPosition(i / 2, i % 2)->widget());
        const QRegularExpressionMatch match = tip.match(swatch->toolTip());
        QVERIFY2(match.hasMatch(), qPrintable(swatch->toolTip()));
        QCOMPARE(match.captured(1), swatch->hex_color);
        shares << match.captured(2).toInt();
    }
    // The counts that order the swatches: most first.
    QVERIFY(std::is_sorted(shares.rbegin(), shares.rend()));
    // Each share is off by half a percent at most.
    const int total = std::accumulate(shares.begin(), shares.end(), 0);
    // Ten shares, each rounded by at most 0.5, can miss 100 by 10 x 0.5 = 5 in sum, so a total
    // from 95 to 105 is right.
    QVERIFY2(std::abs(total - 100) <= 5, qPrintable(QString::number(total)));
}

void TestDropZone::palette_is_named_after_the_picture()
{
    const QString path = fixtures::write_file(
            QDir(files->path()), QStringLiteral("sunset.jpg"),
            fixtures::encoded(fixtures::photo_like_image(QSize(60, 40)), "jpeg"));
    QVERIFY(drop_file(path));
    const QString gimp = copied_by(*open_palette_windows().value(0), "Copy as GIMP Palette");
    // The palette's name is the file's name without its folder but with its extension.
    QVERIFY2(gimp.startsWith(QStringLiteral("GIMP Palette\nName: sunset.jpg\n")), qPrintable(gimp));
}

void TestDropZone::file_argument_goes_down_the_road_of_a_drop_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("printed");
    QTest::newRow("image") << "sunset.png"
                           << fixtures::encoded(fixtures::photo_like_image(QSize(60, 40)), "png")
                           << QString();
    // Open With hands over files by their content's type: the name's extension is no rule here.
    QTest::newRow("image without extension")
            << "sunset" << fixtures::encoded(fixtures::photo_like_image(QSize(60, 40)), "jpeg")
            << QString();
    // The reverse case: an image's extension on a file that holds plain text, refused for its
    // content.
    QTest::newRow("text file") << "notes.png" << QByteArray("text")
                               << "Error loading image: Unsupported image format\n";
    // The empty name tells the test to write no file and to pass a path where there is none.
    QTest::newRow("missing file") << QString() << QByteArray()
                                  << "Error loading image: File not found\n";
}

void TestDropZone::file_argument_goes_down_the_road_of_a_drop()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, printed);
    const QString path = name.isEmpty() ? QDir(files->path()).filePath("missing.png")
                                        : fixtures::write_file(QDir(files->path()), name, content);

    StdoutCapture output;
    main_window->open_file(path);
    QCOMPARE(output.finish(), printed);
    // An empty printed stands for success in these rows: one window then, and none after an error.
    QCOMPARE(open_palette_windows().size(), printed.isEmpty() ? 1 : 0);
    // Read again from the same path, so that the swatches are compared with a palette that passed
    // through no window.
    if (printed.isEmpty())
        QCOMPARE(shown_codes(), hex_codes(extract_colors(open_image(path))));
    // The drop window goes on working.
    QVERIFY(drop_file(image_path()));
    QCOMPARE(open_palette_windows().size(), 1);
}

void TestDropZone::paste_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("content"); // for a URL list, the files' names
    QTest::addColumn<QImage>("pixels");
    QTest::addColumn<QString>("printed");
    // A paste can replace the open palette window, leave it alone, or close it and open none;
    // paste() opens one beforehand so that the three can be told apart.
    QTest::addColumn<QString>("outcome"); // the palette window: "new", "kept" or "none"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said"); // the picture, within a sentence

    const QImage photo = fixtures::photo_like_image(QSize(60, 40));
    const QString no_image = QStringLiteral("Error loading image: The clipboard holds no image\n");
    QTest::newRow("png") << "image/png" << fixtures::encoded(photo, "png") << QImage() << QString()
                         << "new"
                         << "Pasted image"
                         << "the pasted image";
    QTest::newRow("jpeg") << "image/jpeg" << fixtures::encoded(photo, "jpeg") << QImage()
                          << QString() << "new"
                          << "Pasted image"
                          << "the pasted image";
    QTest::newRow("pixels") << "application/x-qt-image" << QByteArray() << photo << QString()
                            << "new"
                            << "Pasted image"
                            << "the pasted image";
    QTest::newRow("copied image file")
            << "text/uri-list" << QByteArray("sunset.png") << QImage() << QString() << "new"
            << "sunset.png"
            << "sunset.png";
    // With an image among the files the list is taken, and then its first URL decides, as in a
    // drop. A list without an image, in the next row, counts as no image at all.
    QTest::newRow("copied files, text file first")
            << "text/uri-list" << QByteArray("notes.txt sunset.png") << QImage()
            << "Error loading image: Unsupported image format\n"
            << "kept" << QString() << QString();
    QTest::newRow("copied text files") << "text/uri-list" << QByteArray("notes.txt") << QImage()
                                       << no_image << "kept" << QString() << QString();
    // A browser's "Copy Image" may add the image's address: no file to open, so the pixels.
    QTest::newRow("image with its web address")
            << "text/uri-list" << QByteArray("https://example.com/photo.png") << photo << QString()
            << "new"
            << "Pasted image"
            << "the pasted image";
    // The text happens to be the name of an image file, and still isn't followed as a path.
    QTest::newRow("text") << "text/plain" << QByteArray("sunset.png") << QImage() << no_image
                          << "kept" << QString() << QString();
    QTest::newRow("nothing") << QString() << QByteArray() << QImage() << no_image << "kept"
                             << QString() << QString();
    // The checks of a file: the size declared before decoding, and on pixels their number.
    QTest::newRow("png beyond the size cap")
            << "image/png" << fixtures::png_declaring(QSize(20000, 20000)) << QImage()
            << "Error loading image: Image too large: 20000 x 20000 pixels, at most 256 "
               "megapixels\n"
            << "kept" << QString() << QString();
    // 16001 x 16001 is 256,032,001 pixels, just over the cap, where a side of 16000 would meet it
    // exactly. At one bit a pixel, a row takes 2004 bytes with its padding.
    QImage huge(16001, 16001, QImage::Format_Mono); // one bit a pixel: 32 MB
    // A new QImage's memory isn't initialized.
    huge.fill(0);
    QTest::newRow("pixels beyond the size cap") << "application/x-qt-image" << QByteArray() << huge
                                                << "Error loading image: Image too large: 16001 x "
                                                   "16001 pixels, at most 256 megapixels\n"
                                                << "kept" << QString() << QString();
    // Opened, and then too small to cluster: the old window is closed already.
    QTest::newRow("nine pixels") << "application/x-qt-image" << QByteArray()
                                 << fixtures::photo_like_image(QSize(3, 3))
                                 << "Error loading image: Image too small: 9 pixels, at least 10 "
                                    "needed\n"
                                 << "none" << QString() << QString();
}

void TestDropZone::paste()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, content);
    QFETCH(QImage, pixels);
    QFETCH(QString, printed);
    QFETCH(QString, outcome);
    QFETCH(QString, name);
    QFETCH(QString, said);
    const QDir dir(files->path());
    const QByteArray png = fixtures::encoded(fixtures::photo_like_image(QSize(60, 40)), "png");
    QGuiApplication::clipboard()->setMimeData(copied_data(type, content, pixels, dir, png));
    // The drop comes after the clipboard is filled, so a palette window is open when the paste
    // arrives, and before the capture begins, so its output isn't mixed with the paste's.
    QVERIFY(drop_file(image_path()));
    QPointer<PreviewWindow> before = open_palette_windows().value(0);

    StdoutCapture output;
    press_in(main_window.get(), QKeySequence::Paste);
    QCOMPARE(output.finish(), printed);
    if (outcome == "kept") {
        // The same window object and not merely one window: a paste that is refused at the start
        // must not touch the palette on show.
        QCOMPARE(open_palette_windows(), QList<PreviewWindow *>{ before });
        return;
    }
    if (outcome == "none") {
        QVERIFY(open_palette_windows().isEmpty());
        return;
    }
    QVERIFY(!before);
    QCOMPARE(open_palette_windows().size(), 1);
    // The palette of a drop of the same picture.
    const SourceImage same = !pixels.isNull()
            ? SourceImage(pixels)
            : open_image(
                    fixtures::write_file(dir, "same", type == "text/uri-list" ? png : content));
    // The reference follows the paste's own choice: pixels where there are any, else the picture's
    // bytes, written to a file without an extension since open_image goes by content. For a URL
    // list that is the PNG which copied_data() wrote.
    QCOMPARE(shown_codes(), hex_codes(extract_colors(same)));
    const PreviewWindow *palette = open_palette_windows().value(0);
    const QString gimp = copied_by(*palette, "Copy as GIMP Palette");
    QVERIFY2(gimp.startsWith("GIMP Palette\nName: " + name + "\n"), qPrintable(gimp));
    // The description names the picture within a sentence, so its wording differs from the
    // title-like name in the GIMP palette.
    QVERIFY2(palette->accessibleDescription().startsWith("Dominant colours of " + said + ", "),
             qPrintable(palette->accessibleDescription()));
}

void TestDropZone::pasted_colours_are_srgb_data()
{
    QTest::addColumn<bool>("as_png");
    QTest::newRow("pixels") << false;
    QTest::newRow("png bytes") << true;
}

void TestDropZone::pasted_colours_are_srgb()
{
    QFETCH(bool, as_png);
    // sRGB's pure red in Display P3's numbers, tagged as such: as a phone's screenshot might be.
    QImage p3 = fixtures::solid_image(QSize(40, 30), qRgb(255, 0, 0));
    p3.setColorSpace(QColorSpace::SRgb);
    p3.convertToColorSpace(QColorSpace::DisplayP3);
    // Makes sure that the conversion changed the numbers. Pure sRGB red is about 234, 51, 35 in
    // Display P3; had the tag alone changed, green would still be 0 and the test would prove
    // nothing.
    QVERIFY(qGreen(p3.pixel(0, 0)) > 40);
    if (as_png) {
        auto *copied = new QMimeData;
        // In this row the colour space travels as the PNG's embedded profile, in the other one
        // with the QImage itself.
        copied->setData("image/png", fixtures::encoded(p3, "png"));
        QGuiApplication::clipboard()->setMimeData(copied);
    } else {
        QGuiApplication::clipboard()->setImage(p3);
    }

    press_in(main_window.get(), QKeySequence::Paste);
    QCOMPARE(open_palette_windows().size(), 1);
    const QString first = shown_codes().constFirst();
    // Reads two hexadecimal digits for component i: in ff0000, i = 1 takes the characters at 2 and
    // 3.
    const auto component = [&](int i) { return first.mid(2 * i, 2).toInt(nullptr, 16); };
    // One step of leeway for rounding, as the colour went to 8-bit Display P3 and back. Numbers
    // shown without conversion would give about ea3323, far outside it.
    QVERIFY2(component(0) >= 254 && component(1) <= 1 && component(2) <= 1, qPrintable(first));
}

void TestDropZone::paste_works_in_either_window_data()
{
    QTest::addColumn<bool>("in_palette_window");
    QTest::newRow("drop window") << false;
    QTest::newRow("palette window") << true;
}

void TestDropZone::paste_works_in_either_window()
{
    QFETCH(bool, in_palette_window);
    QVERIFY(drop_file(image_path()));
    QPointer<PreviewWindow> before = open_palette_windows().value(0);
    // Of another shape than the dropped picture, so its gradient runs differently and the codes
    // below can be traced to the paste.
    const QImage pasted = fixtures::photo_like_image(QSize(30, 50));
    QGuiApplication::clipboard()->setImage(pasted);

    // The palette window that takes the key is the one that the paste replaces.
    press_in(in_palette_window ? static_cast<QWidget *>(before) : main_window.get(),
             QKeySequence::Paste);
    // The window is destroyed although it may be the one that received the key, so the paste must
    // not go on using it after the replacement.
    QVERIFY(!before);
    QCOMPARE(open_palette_windows().size(), 1);
    QCOMPARE(shown_codes(), hex_codes(extract_colors(SourceImage(pasted))));
    // And the new palette window takes the next paste.
    before = open_palette_windows().value(0);
    // Sent to the replacement, which shows that the shortcut is set up for each new palette window
    // and not just for the first.
    press_in(before, QKeySequence::Paste);
    QVERIFY(!before);
    QCOMPARE(open_palette_windows().size(), 1);
}

void TestDropZone::quit_key_works_in_either_window_data()
{
    QTest::addColumn<bool>("in_palette_window");
    QTest::newRow("drop window") << false;
    QTest::newRow("palette window") << true;
}

void TestDropZone::quit_key_works_in_either_window()
{
    QFETCH(bool, in_palette_window);
    QVERIFY(drop_file(image_path()));
    // The cast gives the two branches a common type, as neither window's class derives from the
    // other.
    QWidget *window = in_palette_window ? static_cast<QWidget *>(open_palette_windows().value(0))
                                        : main_window.get();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Spelled out as keys, because Qt's standard Quit key has no binding on some platforms.
    QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quitting shows as closed windows here: the test's own process has to go on.
    QVERIFY(!main_window->isVisible());
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::chosen_file_goes_down_the_road_of_a_drop_data()
{
    QTest::addColumn<bool>("by_click");
    QTest::addColumn<QString>("chosen"); // a file's name, or none
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("printed");
    const QByteArray png = fixtures::encoded(fixtures::photo_like_image(QSize(60, 40)), "png");
    QTest::newRow("Ctrl+O, an image") << false << "sunset.PNG" << png << QString();
    QTest::newRow("click, an image") << true << "sunset.png" << png << QString();
    // An empty path is what a cancelled dialog gives: no error is printed and the palette on show
    // stays.
    QTest::newRow("Ctrl+O, none chosen") << false << QString() << QByteArray() << QString();
    QTest::newRow("click, a text file") << true << "notes.png" << QByteArray("text")
                                        << "Error loading image: Unsupported image format\n";
}

void TestDropZone::chosen_file_goes_down_the_road_of_a_drop()
{
    QFETCH(bool, by_click);
    QFETCH(QString, chosen);
    QFETCH(QByteArray, content);
    QFETCH(QString, printed);
    const QString path = chosen.isEmpty()
            ? QString()
            : fixtures::write_file(QDir(files->path()), chosen, content);
    auto *zone = main_window->findChild<DropZone *>();
    int asked = 0;
    zone->set_file_chooser([&](QWidget *parent) {
        ++asked;
        // Hands over the path only if the dialog would belong to the drop zone. With another
        // parent the answer looks like a cancelled dialog, and the rows that expect an image or an
        // error fail.
        return parent == zone ? path : QString();
    });
    QVERIFY(drop_file(image_path()));
    QPointer<PreviewWindow> before = open_palette_windows().value(0);

    StdoutCapture output;
    if (by_click) {
        // A right click, and a click on the window's margin, choose nothing.
        QTest::mouseClick(main_window->windowHandle(), Qt::RightButton, {}, drop_point);
        // The zone begins at (10, 10), so (4, 4) is in the margin around it.
        QTest::mouseClick(main_window->windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
        // Checked before the real click: a total of 1 at the end couldn't tell which of the three
        // clicks had opened the chooser.
        QCOMPARE(asked, 0);
        QTest::mouseClick(main_window->windowHandle(), Qt::LeftButton, {}, drop_point);
    } else {
        press_in(main_window.get(), QKeySequence::Open);
    }
    QCOMPARE(asked, 1);
    QCOMPARE(output.finish(), printed);
    // A cancelled choice and a file that can't be read both leave the earlier palette open,
    // because nothing new was opened to replace it.
    if (chosen.isEmpty() || !printed.isEmpty()) {
        QCOMPARE(open_palette_windows(), QList<PreviewWindow *>{ before });
        return;
    }
    QVERIFY(!before);
    QCOMPARE(shown_codes(), hex_codes(extract_colors(open_image(path))));
}

// What a person sees of the dialog that a click opens, taken while it is open.
void TestDropZone::file_chooser_is_a_plain_file_dialog()
{
    const QDir dir(files->path());
    // The dialog lists by name, so the content needn't be a picture. Capitals and mixed case check
    // that the filter ignores case, and the text file that it hides the rest.
    for (const char *name : { "sunset.png", "BEACH.JPG", "Logo.WebP", "notes.txt" })
        fixtures::write_file(dir, name, "content");
    QImage heading;
    QString filter_line;
    bool filter_shows_whole = false;
    QStringList listed;
    // choose_file() below doesn't return while its dialog is open, so the look at the dialog is
    // queued first and runs inside the dialog's own event loop. It only takes notes: a failing
    // check in here would return early and leave the dialog open for good.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Without a dialog of Qt's own, the notes stay empty and the check of the heading below
        // fails.
        if (!dialog)
            return;
        heading = first_heading(dialog->findChild<QHeaderView *>());
        // The name that Qt's own file dialog gives to its list of file types.
        const auto *filter = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        filter_line = filter->currentText();
        filter_shows_whole = shows_whole_text(filter);
        dialog->setDirectory(dir);
        const auto *model = dialog->findChild<QFileSystemModel *>();
        const QModelIndex folder = model->index(dir.path());
        // The folder is read in the background; what it gives by then is compared below.
        static_cast<void>(QTest::qWaitFor([&] { return model->rowCount(folder) >= 3; }));
        for (int row = 0; row < model->rowCount(folder); ++row)
            listed << model->index(row, 0, folder).data().toString();
        // Closes the dialog as a cancel would, which lets choose_file() return with nothing
        // chosen.
        dialog->reject();
    });
    main_window->findChild<DropZone *>()->choose_file();

    // The drop zone's transparent, borderless look painted the headings into a black bar.
    QVERIFY(!heading.isNull());
    QVERIFY(colour_count(heading) > 1);
    QCOMPARE(filter_line, QStringLiteral("PNG, JPEG, GIF, BMP or WebP images"));
    QVERIFY(filter_shows_whole);
    // Sorted here so that the dialog's own order doesn't matter. QString compares by code, so
    // capitals come before small letters.
    listed.sort();
    QCOMPARE(listed, QStringList({ "BEACH.JPG", "Logo.WebP", "sunset.png" }));
}

void TestDropZone::palette_window_opens_beside_the_drop_window()
{
    // Near the top left corner, which leaves room on the right, where the palette window is to
    // open.
    main_window->move(40, 40);
    QVERIFY(drop_file(image_path()));
    PreviewWindow *palette = open_palette_windows().value(0);
    QVERIFY(palette);
    // pos() is the corner of the frame and not of the content, so it can be compared with a place
    // worked out from the main window's frame.
    QCOMPARE(palette->pos(), beside_the_main_window());
    QVERIFY(!palette->frameGeometry().intersects(main_window->frameGeometry()));

    // Active, its first swatch focused: the keys work at once, and the ring shows which swatch
    // they copy.
    QVERIFY(QTest::qWaitForWindowActive(palette));
    const auto *first = palette->findChild<QGridLayout *>()->itemAtPosition(0, 0)->widget();
    QCOMPARE(QApplication::focusWidget(), first);
}

// The frame that a palette window gets once it is shown may not be the one that it was placed
// by. Here, the drop window is not on the screen yet and has no frame: the palette window is
// placed as if it had none, pushed against the screen's foot, and then gets one.
void TestDropZone::palette_window_is_placed_by_its_own_frame()
{
    MainWindow not_shown;
    const QRect screen = not_shown.screen()->availableGeometry();
    // Near the screen's lower right corner: beside a window 220 px wide only some 80 px are left,
    // and about 240 px below its top, so the palette window has to be pushed back to fit.
    not_shown.move(screen.bottomRight() - QPoint(300, 240));
    not_shown.open_file(image_path());
    PreviewWindow *palette = open_palette_windows().value(0);
    QVERIFY(palette);
    QVERIFY(QTest::qWaitForWindowExposed(palette));

    // Without a frame around the content, the check below would pass whatever the placement did
    // about frames.
    QVERIFY(palette->frameGeometry() != palette->geometry());
    // Polled, because the window may be moved only after its frame is known. The message gives the
    // frame's place and size.
    QTRY_VERIFY2(screen.contains(palette->frameGeometry()),
                 qPrintable(QStringLiteral("%1 %2 %3 x %4")
                                    .arg(palette->frameGeometry().x())
                                    .arg(palette->frameGeometry().y())
                                    .arg(palette->frameGeometry().width())
                                    .arg(palette->frameGeometry().height())));
}

void TestDropZone::palette_window_names_the_dropped_file()
{
    const QString path = image_path();
    const QString name = QFileInfo(path).fileName();
    QVERIFY(drop_file(path));
    const PreviewWindow *palette = open_palette_windows().value(0);
    QVERIFY(palette);
    QVERIFY(palette->accessibleDescription().contains(name));
    // The picture's label is the first one found in the palette window; its accessible name stands
    // in for the image.
    const auto *picture = palette->findChild<QLabel *>();
    QCOMPARE(picture->accessibleName(), QStringLiteral("Picture: %1").arg(name));
}

// A file manager puts a name's bytes in the URL as they are (%E9 for a Latin-1 "é"): the drop
// opens that file, and the window shows the byte as U+FFFD.
void TestDropZone::drop_opens_a_name_that_isnt_utf8()
{
    // The folder's name as the bytes that the file system sees, so that the file's own raw byte
    // can be appended to it.
    const QByteArray folder = QFile::encodeName(files->path());
    const QByteArray native_path = folder + "/latin1-\xe9.png";
    {
        // Written through the standard library, which takes the path's bytes as they are. The
        // stream is closed at the end of the block, so the whole picture is on disk before the
        // drop reads it.
        std::ofstream out(native_path.toStdString(), std::ios::binary);
        const QByteArray png = fixtures::encoded(fixtures::photo_like_image(QSize(60, 40)), "png");
        out.write(png.constData(), png.size());
    }
    // The folder is percent-encoded with its slashes left alone, and %E9 is added already encoded:
    // going through a QString would lose the byte.
    const QUrl url =
            QUrl::fromEncoded("file://" + folder.toPercentEncoding("/") + "/latin1-%E9.png");
    QVERIFY(url.isLocalFile());

    StdoutCapture output;
    QVERIFY(drop_offering({ url }, Qt::CopyAction, Qt::NoModifier).has_value());
    QCOMPARE(output.finish(), QString());
    const PreviewWindow *palette = open_palette_windows().value(0);
    QVERIFY(palette);
    // A lone 0xe9 isn't valid UTF-8, so the name is shown with the replacement character, while
    // the file was opened by its real bytes.
    QCOMPARE(palette->findChild<QLabel *>()->accessibleName(),
             QStringLiteral("Picture: latin1-\ufffd.png"));
    // Qt's temporary folder can't remove a name that it can't spell.
    std::remove(native_path.constData());
}

void TestDropZone::next_palette_window_opens_where_the_user_moved_the_last_data()
{
    QTest::addColumn<QPoint>("moved_by"); // how far the user moved the first palette window
    QTest::addColumn<bool>("closed_by_hand");
    QTest::addColumn<bool>("opens_where_moved");
    QTest::newRow("moved aside") << QPoint(150, 200) << false << true;
    QTest::newRow("moved aside and closed") << QPoint(150, 200) << true << true;
    // 200 px to the left puts it over the main window, which is 220 px wide and ends 16 px from
    // where the palette window opened. That place isn't reused, as it would cover the drop zone.
    QTest::newRow("moved over the drop window") << QPoint(-200, 30) << false << false;
    // A shift this small isn't taken for a user's move, so the next window opens in the usual
    // place.
    QTest::newRow("a pixel each way, as a frame rounds") << QPoint(1, 1) << false << false;
}

void TestDropZone::next_palette_window_opens_where_the_user_moved_the_last()
{
    QFETCH(QPoint, moved_by);
    QFETCH(bool, closed_by_hand);
    QFETCH(bool, opens_where_moved);
    main_window->move(40, 40);
    QVERIFY(drop_file(image_path()));
    PreviewWindow *first = open_palette_windows().value(0);
    const QPoint moved_to = first->pos() + moved_by;
    first->move(moved_to);
    // Polled, since a window system may carry out a move after move() has returned.
    QTRY_COMPARE(first->pos(), moved_to);
    if (closed_by_hand)
        first->close();

    // The first window is gone after this at the latest, so from here on only the saved moved_to
    // is used.
    QVERIFY(drop_file(image_path()));
    const PreviewWindow *second = open_palette_windows().value(0);
    QVERIFY(second);
    // When the move doesn't count, the place is worked out afresh from where the main window is
    // now.
    QCOMPARE(second->pos(), opens_where_moved ? moved_to : beside_the_main_window());

    // The third opens where the second is, moved or not: the place is kept for the run.
    if (opens_where_moved) {
        QVERIFY(drop_file(image_path()));
        QCOMPARE(open_palette_windows().value(0)->pos(), moved_to);
    }
}

QTEST_MAIN(TestDropZone)
#include "tst_drop_zone.moc"
