#ifndef COLOR_BUTTON_H
#define COLOR_BUTTON_H

#include "rgb_color.h"

#include <QPushButton>

class QTimer;

// A swatch of one palette colour, labelled with its code; a click copies the code to the
// clipboard and shows a check mark for a moment.
class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(RgbColor color, QWidget *parent = nullptr);

    // Tells in the tooltip and to screen readers how much of the picture the colour covers, in
    // whole percent.
    void show_share(int percent);
    // What screen readers call the swatch: what a click does ("Copy ff0800"), and while the
    // check mark shows, what it did ("Copied ff0800").
    QString spoken_name() const;

    const RgbColor color;
    const QString hex_color; // six lowercase hex digits, no '#'

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A press and a move beyond the platform's drag distance drag the colour out instead of
    // clicking.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void copy_to_clipboard();
    void reset_text();

private:
    QString _get_style(bool is_checkmark = false) const;
    void drag_out();

    const QString original_text;
    const QString described_color; // the code and the everyday name: "f2cb68, yellow orange"
    QTimer *const feedback_timer;
    QPoint press_position; // of the left button's last press, where a drag starts from
};

#endif // COLOR_BUTTON_H
