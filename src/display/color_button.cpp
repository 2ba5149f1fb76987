#include "color_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>

namespace {

constexpr QSize swatch_size(120, 36);
constexpr int feedback_ms = 800;
// Above this sum of components a colour is light enough for black ink.
constexpr int dark_ink_threshold = 382;
constexpr QChar check_mark(0x2713);

} // namespace

ColorButton::ColorButton(RgbColor color, QWidget *parent)
    : QPushButton(parent),
      color(color),
      hex_color(hex_code(color)),
      original_text(hex_color),
      feedback_timer(new QTimer(this))
{
    setText(hex_color);
    setFixedSize(swatch_size);
    setCursor(Qt::PointingHandCursor);
    // What a click does, for screen readers and as a hint; the label alone is a bare code and,
    // for a moment after a click, a check mark.
    const QString action = QStringLiteral("Copy %1").arg(hex_color);
    setAccessibleName(action);
    setToolTip(action);
    // Reached with Tab and pressed with the space bar, never by Enter as a dialog's default.
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setStyleSheet(_get_style());
    connect(this, &QPushButton::clicked, this, &ColorButton::copy_to_clipboard);

    feedback_timer->setSingleShot(true);
    connect(feedback_timer, &QTimer::timeout, this, &ColorButton::reset_text);
}

void ColorButton::show_share(double share)
{
    const QString covered = QStringLiteral("%1 % of the picture").arg(std::lround(share * 100));
    setToolTip(QStringLiteral("Copy %1 \u00b7 %2").arg(hex_color, covered));
    setAccessibleDescription(covered);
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
                          " QPushButton:hover { border: 1px solid %2; }")
            .arg(hex_color, ink, font_family)
            .arg(font_size);
}
