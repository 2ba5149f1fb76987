/*
 * Checks a colour swatch from outside: its label and style, what it puts on the clipboard, what it
 * tells a screen reader, and when a press becomes a drag. Most tests follow one cycle: a click or
 * key copies the code, the label turns into a check mark, and a timer brings the code back. The
 * clipboard is shared by the whole process, so tests that could be fooled by an earlier copy put
 * another text there first. Waits for the label poll with a limit of 5 seconds, well above the 800
 * ms that the mark lasts.
 */
#include "color_button.h"
#include "screen_reader_bridge.h"
#include "screen_reader_plugin.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

class TestColorButton : public QObject
{
    Q_OBJECT

private slots:
    void shows_code_and_ink_data();
    void shows_code_and_ink();
    void click_copies_and_confirms();
    void check_mark_lasts_800_ms_after_last_click();
    void tells_screen_readers_what_it_does();
    void tells_screen_readers_each_change_once();
    void keys_copy_like_a_click_data();
    void keys_copy_like_a_click();
    void press_and_move_data();
    void press_and_move();
};

void TestColorButton::shows_code_and_ink_data()
{
    QTest::addColumn<RgbColor>("color");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("ink");
    QTest::newRow("black") << RgbColor{ 0, 0, 0 } << "000000"
                           << "white";
    QTest::newRow("white") << RgbColor{ 255, 255, 255 } << "ffffff"
                           << "black";
    // 8 has one hexadecimal digit and must still fill two places, or the code would be ff80.
    QTest::newRow("padded digits") << RgbColor{ 255, 8, 0 } << "ff0800"
                                   << "white";
    // This row and the next pin the turning point of the ink: 127 + 127 + 128 = 382 is still dark
    // enough for white, and one step more in green, 383, takes black.
    QTest::newRow("sum 382") << RgbColor{ 127, 127, 128 } << "7f7f80"
                             << "white";
    QTest::newRow("sum 383") << RgbColor{ 127, 128, 128 } << "7f8080"
                             << "black";
}

void TestColorButton::shows_code_and_ink()
{
    QFETCH(RgbColor, color);
    QFETCH(QString, code);
    QFETCH(QString, ink);

    const ColorButton button(color);
    QCOMPARE(button.text(), code);
    QCOMPARE(button.hex_color, code);
    QCOMPARE(button.size(), QSize(120, 36));
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    // The whole style sheet is compared as text, so a change to the button's style, even of a
    // space, has to be made here too. Both places are filled in one call: %1 by the code, %2 by
    // the ink.
    QCOMPARE(button.styleSheet(),
             QStringLiteral("QPushButton { background-color: #%1; border: none; border-radius: 4px;"
                            " color: %2; font-family: monospace; font-size: 13px;"
                            " font-weight: medium; padding: 0 10px; }"
                            " QPushButton:hover { border: 1px solid %2; }"
                            " QPushButton:focus { border: 2px solid %2; outline: none; }")
                     .arg(code, ink));
}

void TestColorButton::click_copies_and_confirms()
{
    ColorButton button(RgbColor{ 18, 52, 86 });
    // Kept from before the click, to prove below that the confirmation's font leaves no trace once
    // the label is back.
    const QString normal_style = button.styleSheet();
    QTest::mouseClick(&button, Qt::LeftButton);

    // The code is the components in hexadecimal: 18, 52 and 86 are 0x12, 0x34 and 0x56. The
    // clipboard gets it without a leading #.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("123456"));
    QCOMPARE(button.text(), QStringLiteral("\u2713"));
    QVERIFY(button.styleSheet().contains(QLatin1String("font-family: system-ui;")));
    QVERIFY(button.styleSheet().contains(QLatin1String("font-size: 15px;")));
    QVERIFY(button.styleSheet().contains(QLatin1String("background-color: #123456;")));

    QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("123456"), 5000);
    QCOMPARE(button.styleSheet(), normal_style);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("123456"));
}

void TestColorButton::check_mark_lasts_800_ms_after_last_click()
{
    ColorButton button(RgbColor{ 255, 8, 0 });
    // The button's timer is found as its child object, with no access to the button's members
    // needed.
    const auto *timer = button.findChild<QTimer *>();
    QVERIFY(timer);
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 800);

    // The second click starts the 800 ms again: a timer left running from the first would
    // have at most 500 ms to go. (If the machine stalls so long that the first one fires, the
    // second click starts a fresh one, and the check holds all the same.)
    QTest::qWait(300);
    QTest::mouseClick(&button, Qt::LeftButton);
    // 600 lies between the 500 ms that an old timer could have left and the 800 ms of a new one,
    // which leaves 200 ms for a slow machine.
    QVERIFY(timer->remainingTime() > 600);
    QCOMPARE(button.text(), QStringLiteral("\u2713"));

    QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("ff0800"), 5000);
    QVERIFY(!timer->isActive());
}

void TestColorButton::tells_screen_readers_what_it_does()
{
    ColorButton button(RgbColor{ 255, 8, 0 });
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    // Its code, and for those to whom a code says nothing, the colour's everyday name.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Copy ff0800, bright red"));
    QCOMPARE(button.toolTip(), QStringLiteral("Copy ff0800, bright red"));

    // A screen reader presses it as a click does; while the check mark shows, the name says
    // that the code was copied, and it goes back with the label.
    QGuiApplication::clipboard()->setText(QStringLiteral("none"));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Polled, because Qt's push buttons answer this action with an animated click, which is
    // completed a little after the call has returned.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ff0800"));
    QCOMPARE(button.text(), QStringLiteral("\u2713"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Copied ff0800, bright red"));
    QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("ff0800"), 5000);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Copy ff0800, bright red"));
}

void TestColorButton::tells_screen_readers_each_change_once()
{
    ScreenReaderBridge *screen_reader = ScreenReaderPlugin::bridge();
    QVERIFY(screen_reader);
    ColorButton button(RgbColor{ 255, 8, 0 });
    // Drops what was sent while the button was built. Events are matched by address, so one about
    // an earlier object at the same place would be counted as well.
    screen_reader->clear();

    // "Copied ff0800, bright red" once; a second click while it shows changes nothing to tell.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(screen_reader->count(QAccessible::NameChanged, &button), 1);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(screen_reader->count(QAccessible::NameChanged, &button), 1);
    // And "Copy ff0800, bright red" once again.
    QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("ff0800"), 5000);
    // The count runs on from the clear: one change to "Copied" and one back make 2.
    QCOMPARE(screen_reader->count(QAccessible::NameChanged, &button), 2);
}

void TestColorButton::keys_copy_like_a_click_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("space bar") << Qt::Key_Space;
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Enter of the keypad") << Qt::Key_Enter;
}

void TestColorButton::keys_copy_like_a_click()
{
    QFETCH(Qt::Key, key);
    // In a dialog, where a push button is auto-default unless told otherwise, and where Enter
    // would go to the dialog's default button.
    QDialog dialog;
    // The dialog owns the button and deletes it. It is never shown: the key goes straight to the
    // button.
    auto *button = new ColorButton(RgbColor{ 18, 52, 86 }, &dialog);
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    QVERIFY(!button->autoDefault());

    // The row before this one left 123456 on the clipboard, so without another text there a key
    // that copies nothing would pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("none"));
    QTest::keyClick(button, key);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("123456"));
    QCOMPARE(button->text(), QStringLiteral("\u2713"));
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("123456"), 5000);
}

void TestColorButton::press_and_move_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("drags");
    // Asked of Qt, since the distance is a platform's setting. The rows one pixel below it and
    // exactly at it pin the limit as inclusive.
    const int drag_distance = QApplication::startDragDistance();
    QTest::newRow("still") << 0 << false;
    QTest::newRow("within the drag distance") << drag_distance - 1 << false;
    QTest::newRow("the drag distance") << drag_distance << true;
    // The swatch is 120 px wide, so this single move ends outside it.
    QTest::newRow("out of the swatch at once") << 200 << true;
}

// A press and a move that goes far enough drags the colour out and copies nothing; a shorter one
// is still a click.
void TestColorButton::press_and_move()
{
    QFETCH(int, distance);
    QFETCH(bool, drags);
    ColorButton button(RgbColor{ 255, 8, 0 });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    const QPoint start(20, 18);
    const QPoint end = start + QPoint(distance, 0);
    QTest::mousePress(&button, Qt::LeftButton, {}, start);
    // Made by hand so as to report the left button as held while no button changes, which is how a
    // move during a press looks.
    QMouseEvent move(QEvent::MouseMove, end, button.mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
    const QDrag *drag = button.findChild<QDrag *>();
    // The drag's mere existence is the answer: a null pointer means that the move started none.
    QCOMPARE(drag != nullptr, drags);
    if (drag) {
        QCOMPARE(qvariant_cast<QColor>(drag->mimeData()->colorData()), QColor(255, 8, 0));
        QVERIFY(drag->mimeData()->hasFormat(QStringLiteral("application/x-color")));
        QCOMPARE(drag->mimeData()->text(), QStringLiteral("#ff0800"));
        const QImage picture = drag->pixmap().toImage();
        QCOMPARE(picture.pixelColor(picture.rect().center()), QColor(255, 8, 0));
    }
    // After a drag the release comes back to the point of the press, well inside the button, and
    // even so must not count as a click.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, drags ? start : end);

    QCOMPARE(QGuiApplication::clipboard()->text(),
             drags ? QStringLiteral("before") : QStringLiteral("ff0800"));
    QCOMPARE(button.text(), drags ? QStringLiteral("ff0800") : QStringLiteral("\u2713"));
}

QTEST_MAIN(TestColorButton)
#include "tst_color_button.moc"
