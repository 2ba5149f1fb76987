#ifndef PREVIEW_WINDOW_H
#define PREVIEW_WINDOW_H

#include "palette.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class SourceImage;

// The result of one drop: the image, scaled down, over one swatch per palette colour in two
// columns, in a window that stays above the others.
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    // Builds the window without showing it; throws ImageError if the image can't be converted.
    // The picture's name, such as its file name, is what screen readers say it shows.
    PreviewWindow(const SourceImage &image, const Palette &palette,
                  const QString &picture_name = QString());

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *make_preview(const SourceImage &image, const QString &picture_name);
    QGridLayout *make_swatches(const Palette &palette);
    bool move_focus_within_grid(int key);

    QGridLayout *swatch_grid = nullptr;
};

#endif // PREVIEW_WINDOW_H
