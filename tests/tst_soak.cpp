/*
 * Sends one main window a long run of file drops, cycling through good and broken images, and
 * tallies the error lines printed and the palette windows opened. Guarded pointers to those
 * windows turn null on deletion, so the final checks can tell a destroyed window from a hidden
 * one. Each drop is captured, checked and followed by event processing before the next begins, so
 * a wrong result stops the run at that drop.
 */
#include "drop_driver.h"
#include "fixtures.h"
#include "main_window.h"
#include "preview_window.h"
#include "stdout_capture.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int drop_count = 1000;

struct Fixture
{
    QString path;
    bool gives_palette;
};

std::vector<Fixture> mixed_fixtures(const QDir &dir)
{
    const QImage image = fixtures::photo_like_image(QSize(64, 48));
    const QByteArray jpeg = fixtures::encoded(image, "jpeg");
    const auto file = [&](const QString &name, const QByteArray &content) {
        return fixtures::write_file(dir, name, content);
    };
    // The first entry has to give a palette, because the last drop uses it. The 3 x 3 picture is a
    // well-formed PNG, yet is expected to fail like the unreadable ones.
    return {
        { file(u"a.png"_s, fixtures::encoded(image, "png")), true },
        { file(u"b.jpg"_s, jpeg), true },
        { dir.filePath(u"missing.png"_s), false },
        { file(u"c.gif"_s, fixtures::small_gif()), true },
        { file(u"notes.png"_s, "text"), false },
        { file(u"d.bmp"_s, fixtures::encoded(image, "bmp")), true },
        { file(u"cut.jpg"_s, jpeg.left(jpeg.size() / 2)), false },
        { file(u"e.webp"_s, fixtures::encoded(image, "webp")), true },
        { file(u"tiny.png"_s, fixtures::encoded(fixtures::photo_like_image(QSize(3, 3)), "png")),
          false },
    };
}

// On Linux ru_maxrss is in KiB and is a high-water mark, so it doesn't fall when windows are
// freed.
long peak_resident_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// A long session: a thousand drops in a row, good and bad mixed, through the real drop handler.
class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void thousand_drops_leave_one_window_and_release_the_rest();
};

void TestSoak::thousand_drops_leave_one_window_and_release_the_rest()
{
    QTemporaryDir files;
    const std::vector<Fixture> mixed = mixed_fixtures(QDir(files.path()));
    MainWindow main_window;
    const DropDriver driver(main_window);
    main_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main_window));

    QList<QPointer<PreviewWindow>> opened;
    int error_lines = 0;
    int expected_errors = 0;
    // 999 drops make 111 rounds of the nine fixtures, and the last adds one more good one: 556
    // palettes and 444 errors.
    for (int drop = 0; drop < drop_count; ++drop) {
        // The last drop is a good one, so that a palette window is open at the end.
        const Fixture &fixture =
                drop == drop_count - 1 ? mixed.front() : mixed[drop % mixed.size()];
        StdoutCapture output;
        QCOMPARE(driver.drop_file(fixture.path), fixture.gives_palette);
        error_lines += int(output.finish().count(u"Error loading image: "_s));
        expected_errors += int(!fixture.gives_palette);
        // value(0) gives null instead of asserting when no window is open.
        if (fixture.gives_palette)
            opened << open_palette_windows().value(0);
        QApplication::processEvents();
    }

    QCOMPARE(error_lines, expected_errors);
    QCOMPARE(open_palette_windows().size(), 1);
    QCOMPARE(open_palette_windows().constFirst(), opened.constLast().data());
    // Every palette window but the last was released, not merely hidden.
    QCOMPARE(std::count_if(opened.begin(), opened.end(), [](const auto &window) { return window; }),
             1);
    qInfo("%d drops, %lld palette windows opened; peak resident memory %ld MiB", drop_count,
          qlonglong(opened.size()), peak_resident_kib() / 1024);
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
