#ifndef SWATCH_DRAG_H
#define SWATCH_DRAG_H

#include "rgb_color.h"

#include <QPixmap>

class QMimeData;

// What a swatch dragged out carries: the colour itself, which GIMP, Inkscape and Qt programs
// take as application/x-color, and "#rrggbb" as text for text fields and KDE's colour buttons.
// The caller owns it, until a QDrag takes it.
QMimeData *color_mime_data(const RgbColor &color);

// The picture under the pointer during the drag: a square of the colour.
QPixmap color_drag_pixmap(const RgbColor &color);

#endif // SWATCH_DRAG_H
