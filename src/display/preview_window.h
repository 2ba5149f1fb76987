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
    PreviewWindow(const SourceImage &image, const Palette &palette);

private:
    QLabel *make_preview(const SourceImage &image);
    QGridLayout *make_swatches(const Palette &palette);
};

#endif // PREVIEW_WINDOW_H
