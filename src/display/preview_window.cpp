#include "preview_window.h"

#include "color_button.h"
#include "source_image.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int max_preview_side = 300;
constexpr int window_margin = 16;
constexpr int layout_spacing = 8;
constexpr int preview_gap = 4;
constexpr int swatch_columns = 2;

// The image fitted within 300 px on its longer side, never enlarged; the shorter side is
// truncated, so 500 x 700 gives 214 x 300.
QSize preview_size(QSize image_size)
{
    const int width = image_size.width();
    const int height = image_size.height();
    const double aspect_ratio = double(width) / height;
    if (width > height) {
        const int new_width = std::min(width, max_preview_side);
        return { new_width, int(new_width / aspect_ratio) };
    }
    const int new_height = std::min(height, max_preview_side);
    return { int(new_height * aspect_ratio), new_height };
}

// Made at the screen's pixel ratio: on a high-density screen the picture shows its own detail
// instead of an enlarged low-resolution pixmap, while its logical size stays the preview size.
// Transparent parts stay transparent and show the window behind them.
QPixmap sharp_pixmap(const QImage &pixels, QSize size, qreal pixel_ratio)
{
    const QSize device_size = (QSizeF(size) * pixel_ratio).toSize();
    QPixmap pixmap = QPixmap::fromImage(
            pixels.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(pixel_ratio);
    return pixmap;
}

} // namespace

PreviewWindow::PreviewWindow(const SourceImage &image, const Palette &palette)
{
    setWindowTitle(QStringLiteral("Color Palette"));
    setStyleSheet(
            QStringLiteral("QWidget { background-color: palette(window); color: palette(text); }"));

    auto *layout = new QVBoxLayout;
    layout->setSpacing(layout_spacing);
    layout->setContentsMargins(window_margin, window_margin, window_margin, window_margin);
    layout->addWidget(make_preview(image));
    layout->addSpacing(preview_gap);
    layout->addLayout(make_swatches(palette));
    setLayout(layout);

    adjustSize();
    setWindowFlags(Qt::WindowStaysOnTopHint);
}

QLabel *PreviewWindow::make_preview(const SourceImage &image)
{
    // The size the whole picture would take, fitted into the preview's size; the pixels, which
    // may have been decoded smaller, are resampled to exactly that, in the screen's pixels.
    const QSize size = image.size().scaled(preview_size(image.size()), Qt::KeepAspectRatio);
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    // A side that truncates to zero leaves the label without a picture.
    if (!size.isEmpty())
        label->setPixmap(sharp_pixmap(image.rgb(), size, devicePixelRatio()));
    return label;
}

QGridLayout *PreviewWindow::make_swatches(const Palette &palette)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(layout_spacing);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int index = static_cast<int>(i);
        grid->addWidget(new ColorButton(palette[i], this), index / swatch_columns,
                        index % swatch_columns);
    }
    return grid;
}
