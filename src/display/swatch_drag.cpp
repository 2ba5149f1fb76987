#include "swatch_drag.h"

#include <QColor>
#include <QMimeData>
#include <QPainter>

namespace {

constexpr int drag_pixmap_side = 32;

QColor qt_color(const RgbColor &color)
{
    return QColor(color.red, color.green, color.blue);
}

} // namespace

QMimeData *color_mime_data(const RgbColor &color)
{
    auto *data = new QMimeData;
    // Qt sends it in GIMP's form, four 16-bit components, each 8-bit value times 257.
    data->setColorData(qt_color(color));
    data->setText(u'#' + hex_code(color));
    return data;
}

QPixmap color_drag_pixmap(const RgbColor &color)
{
    QPixmap pixmap(drag_pixmap_side, drag_pixmap_side);
    pixmap.fill(qt_color(color));
    // A thin grey edge keeps a colour like the desktop's own visible over it.
    QPainter painter(&pixmap);
    painter.setPen(QColor(Qt::gray));
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return pixmap;
}
