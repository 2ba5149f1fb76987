#include "drop_suite.h"
#include "drop_zone.h"
#include "fixtures.h"
#include "main_window.h"
#include "preview_window.h"
#include "stdout_capture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <optional>

namespace {

constexpr QPoint drop_point(110, 110); // the middle of the drop zone

} // namespace

// Drags and drops go to the main window, as a person's would.
class TestDropZone : public DropSuite
{
    Q_OBJECT

private slots:
    void builds_the_main_window();
    void drop_zone_tells_what_to_drop();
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
    void palette_window_opens_beside_the_drop_window();
    void palette_window_names_the_dropped_file();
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
    return { frame.right() + 1 + 16, frame.top() };
}

void TestDropZone::builds_the_main_window()
{
    QCOMPARE(main_window->windowTitle(), QStringLiteral("Color Palette"));
    QCOMPARE(main_window->size(), QSize(220, 220));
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

void TestDropZone::drop_zone_tells_what_to_drop()
{
    auto *zone = main_window->findChild<DropZone *>();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(zone);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Drop an image file"));
    const QString description = accessible->text(QAccessible::Description);
    for (const char *format : { "PNG", "JPEG", "GIF", "BMP", "WebP" })
        QVERIFY2(description.contains(QLatin1String(format)), format);
}

void TestDropZone::accepts_drags_of_image_files_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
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
    QTest::newRow("no extension") << QList<QUrl>{ file("png") } << false;
    QTest::newRow("extension inside name") << QList<QUrl>{ file("a.png.txt") } << false;
    QTest::newRow("remote image") << QList<QUrl>{ remote } << false;
    QTest::newRow("no urls") << QList<QUrl>{} << false;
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
    QApplication::sendEvent(main_window->windowHandle(), &enter);
    QVERIFY(enter.isAccepted());

    QMimeData text;
    text.setUrls(local_urls({ QDir::temp().filePath("a.txt") }));
    QDragMoveEvent move(drop_point + QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton,
                        Qt::NoModifier);
    move.ignore();
    QApplication::sendEvent(main_window->windowHandle(), &move);
    QVERIFY(move.isAccepted());
}

void TestDropZone::drop_opens_each_format_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    const QImage image = fixtures::photo_like_image(QSize(40, 30));
    QTest::newRow("png") << "a.png" << fixtures::encoded(image, "png");
    QTest::newRow("jpeg") << "a.jpg" << fixtures::encoded(image, "jpeg");
    QTest::newRow("bmp") << "a.bmp" << fixtures::encoded(image, "bmp");
    QTest::newRow("webp") << "a.webp" << fixtures::encoded(image, "webp");
    QTest::newRow("gif") << "a.gif" << fixtures::small_gif();
    QTest::newRow("jpeg named png") << "photo.png" << fixtures::encoded(image, "jpeg");
    QTest::newRow("odd characters in the name")
            << QStringLiteral("r\u00e9sum\u00e9 photo #1.PNG") << fixtures::encoded(image, "png");
}

void TestDropZone::drop_opens_each_format()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = fixtures::write_file(QDir(files->path()), name, content);

    StdoutCapture output;
    QVERIFY(drop_file(path));
    QCOMPARE(output.finish(), QString());
    QCOMPARE(open_palette_windows().size(), 1);
    QCOMPARE(open_palette_windows().constFirst()->findChildren<QPushButton *>().size(), 10);
}

void TestDropZone::drop_is_taken_as_a_copy()
{
    // Shift proposes a move: a source that moves would delete the user's file after the drop.
    const auto action = drop_offering(local_urls({ image_path() }), Qt::CopyAction | Qt::MoveAction,
                                      Qt::ShiftModifier);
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
    QVERIFY(!drop.isAccepted());
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::second_drop_replaces_the_palette_window()
{
    QVERIFY(drop_file(image_path()));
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
        const QString path = fixtures::write_file(QDir(files->path()), first.toLocalFile(), "text");
        first = QUrl::fromLocalFile(path);
    }
    // The image second in the list makes the drag acceptable, but the drop opens the first URL.
    StdoutCapture output;
    QVERIFY(!drop({ first, QUrl::fromLocalFile(image_path()) }));
    QCOMPARE(output.finish(), printed);
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::failure_after_opening_leaves_no_window()
{
    QVERIFY(drop_file(image_path()));
    const QString tiny =
            fixtures::write_file(QDir(files->path()), "tiny.png",
                                 fixtures::encoded(fixtures::photo_like_image(QSize(3, 3)), "png"));

    StdoutCapture output;
    QVERIFY(!drop_file(tiny));
    QCOMPARE(
            output.finish(),
            QStringLiteral("Error loading image: Image too small: 9 pixels, at least 10 needed\n"));
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::drop_works_after_closing_the_palette_window()
{
    QVERIFY(drop_file(image_path()));
    open_palette_windows().value(0)->close();
    QVERIFY(open_palette_windows().isEmpty());

    QVERIFY(drop_file(image_path()));
    QCOMPARE(open_palette_windows().size(), 1);
}

void TestDropZone::closing_main_window_closes_palette_window()
{
    QVERIFY(drop_file(image_path()));
    QCOMPARE(open_palette_windows().size(), 1);
    QVERIFY(main_window->close());
    QVERIFY(open_palette_windows().isEmpty());
}

void TestDropZone::palette_window_opens_beside_the_drop_window()
{
    main_window->move(40, 40);
    QVERIFY(drop_file(image_path()));
    PreviewWindow *palette = open_palette_windows().value(0);
    QVERIFY(palette);
    QCOMPARE(palette->pos(), beside_the_main_window());
    QVERIFY(!palette->frameGeometry().intersects(main_window->frameGeometry()));

    // Active, its first swatch focused: the keys work at once, and the ring shows which swatch
    // they copy.
    QVERIFY(QTest::qWaitForWindowActive(palette));
    const auto *first = palette->findChild<QGridLayout *>()->itemAtPosition(0, 0)->widget();
    QCOMPARE(QApplication::focusWidget(), first);
}

void TestDropZone::palette_window_names_the_dropped_file()
{
    const QString path = image_path();
    const QString name = QFileInfo(path).fileName();
    QVERIFY(drop_file(path));
    const PreviewWindow *palette = open_palette_windows().value(0);
    QVERIFY(palette);
    QVERIFY(palette->accessibleDescription().contains(name));
    const auto *picture = palette->findChild<QLabel *>();
    QCOMPARE(picture->accessibleName(), QStringLiteral("Picture: %1").arg(name));
}

void TestDropZone::next_palette_window_opens_where_the_user_moved_the_last_data()
{
    QTest::addColumn<QPoint>("moved_by"); // how far the user moved the first palette window
    QTest::addColumn<bool>("closed_by_hand");
    QTest::addColumn<bool>("opens_where_moved");
    QTest::newRow("moved aside") << QPoint(150, 200) << false << true;
    QTest::newRow("moved aside and closed") << QPoint(150, 200) << true << true;
    QTest::newRow("moved over the drop window") << QPoint(-200, 30) << false << false;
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
    QTRY_COMPARE(first->pos(), moved_to);
    if (closed_by_hand)
        first->close();

    QVERIFY(drop_file(image_path()));
    const PreviewWindow *second = open_palette_windows().value(0);
    QVERIFY(second);
    QCOMPARE(second->pos(), opens_where_moved ? moved_to : beside_the_main_window());

    // The third opens where the second is, moved or not: the place is kept for the run.
    if (opens_where_moved) {
        QVERIFY(drop_file(image_path()));
        QCOMPARE(open_palette_windows().value(0)->pos(), moved_to);
    }
}

QTEST_MAIN(TestDropZone)
#include "tst_drop_zone.moc"
