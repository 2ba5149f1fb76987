#include "color_button.h"

#include "accessible_button.h"
#include "swatch_drag.h"
#include "swatch_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {

constexpr int feedback_ms = 800;
// Above this sum of components a colour is light enough for black ink.
constexpr int dark_ink_threshold = 382;
constexpr QChar check_mark(0x2713);
// Twice the hover border, so that the swatch that has the focus shows it under the pointer too.
constexpr int focus_ring_width = 2;

// What a click does, for screen readers and as a hint; the label alone is a bare code and, for a
// moment after a click, a check mark. The colour's name tells those to whom a code says nothing.
QString copy_action(const QString &described_color)
{
    return QStringLiteral("Copy %1").arg(described_color);
}

// A push button named by what it does, or has just done: a name that follows the label, so that
// the label's change is the one change of name that screen readers are told of.
QAccessibleInterface *accessible_swatch(const QString &class_name, QObject *object)
{
    if (class_name != QLatin1String(ColorButton::staticMetaObject.className()))
        return nullptr;
    auto *swatch = static_cast<ColorButton *>(object);
    return new AccessibleButton(
            swatch, [swatch] { swatch->click(); }, [swatch] { return swatch->spoken_name(); });
}

bool is_arrow_key(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

ColorButton::ColorButton(RgbColor color, QWidget *parent)
    : QPushButton(parent),
      color(color),
      hex_color(hex_code(color)),
      original_text(hex_color),
      described_color(QStringLiteral("%1, %2").arg(hex_color, everyday_name(color))),
      feedback_timer(new QTimer(this))
{
    // Installing it again is a no-op; here, so that every swatch has it.
    QAccessible::installFactory(accessible_swatch);
    setText(hex_color);
    setFixedSize(swatch_layout::swatch_size);
    setCursor(Qt::PointingHandCursor);
    setToolTip(copy_action(described_color));
    // Reached with Tab or the arrow keys and pressed with the space bar or Enter, never by Enter
    // as a dialog's default.
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setStyleSheet(_get_style());
    connect(this, &QPushButton::clicked, this, &ColorButton::copy_to_clipboard);

    feedback_timer->setSingleShot(true);
    connect(feedback_timer, &QTimer::timeout, this, &ColorButton::reset_text);
}

void ColorButton::show_share(int percent)
{
    const QString covered = QStringLiteral("%1 % of the picture").arg(percent);
    setToolTip(QStringLiteral("%1 \u00b7 %2").arg(copy_action(described_color), covered));
    setAccessibleDescription(covered);
}

QString ColorButton::spoken_name() const
{
    if (text() == original_text)
        return copy_action(described_color);
    return QStringLiteral("Copied %1").arg(described_color);
}

void ColorButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        click();
    } else if (is_arrow_key(key)) {
        // Left to the window, which moves the focus within the grid; a button alone would take
        // them for Tab and Shift+Tab.
        event->ignore();
    } else {
        QPushButton::keyPressEvent(event);
    }
}

void ColorButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        press_position = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

void ColorButton::mouseMoveEvent(QMouseEvent *event)
{
    const int moved = (event->position().toPoint() - press_position).manhattanLength();
    if (event->buttons() & Qt::LeftButton && isDown() && moved >= QApplication::startDragDistance())
        drag_out();
    else
        QPushButton::mouseMoveEvent(event);
}

void ColorButton::drag_out()
{
    // Up again before the drag, so that the release that drops the colour is no click.
    setDown(false);
    auto *drag = new QDrag(this);
    drag->setMimeData(color_mime_data(color));
    const QPixmap pixmap = color_drag_pixmap(color);
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    // Not deleted here: on X11 the program that takes the drop asks for the colour after exec
    // returns, and Qt deletes the drag once that is done. A child, it goes with the swatch at
    // the latest.
    drag->exec(Qt::CopyAction);
}

void ColorButton::copy_to_clipboard()
{
    QGuiApplication::clipboard()->setText(hex_color);
    setText(QString(check_mark));
    setStyleSheet(_get_style(true));
    feedback_timer->start(feedback_ms); // restarts a running timer: 800 ms after the last click
}

void ColorButton::reset_text()
{
    setText(original_text);
    setStyleSheet(_get_style());
}

QString ColorButton::_get_style(bool is_checkmark) const
{
    const bool light = color.red + color.green + color.blue > dark_ink_threshold;
    const QString ink = light ? QStringLiteral("black") : QStringLiteral("white");
    const QString font_family =
            is_checkmark ? QStringLiteral("system-ui") : QStringLiteral("monospace");
    const int font_size = is_checkmark ? 15 : 13;
    return QStringLiteral("QPushButton {"
                          " background-color: #%1;"
                          " border: none;"
                          " border-radius: 4px;"
                          " color: %2;"
                          " font-family: %3;"
                          " font-size: %4px;"
                          " font-weight: medium;"
                          " padding: 0 10px;"
                          " }"
                          " QPushButton:hover { border: 1px solid %2; }"
                          // A ring in the ink instead of the style's focus frame, which paints a
                          // grey box over the colour; shown whenever the swatch has the focus, so
                          // that the one that Space copies is seen as soon as the window opens.
                          " QPushButton:focus { border: %5px solid %2; outline: none; }")
            .arg(hex_color, ink, font_family)
            .arg(font_size)
            .arg(focus_ring_width);
}
