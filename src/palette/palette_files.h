#ifndef PALETTE_FILES_H
#define PALETTE_FILES_H

#include "palette.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The palette as the files that design programs import, in palette order.

// Adobe Swatch Exchange (.ase): one group named name, each colour an RGB entry named by its code.
QByteArray ase_palette(const Palette &palette, const QString &name);
// Photoshop's colour swatches (.aco): version 1 for older readers, then version 2 with each
// colour named by its code. The format has no name for the palette itself.
QByteArray aco_palette(const Palette &palette);
// A picture of the swatches as the palette window lays them out: two columns, the first colour
// at the top left, transparent between them.
QImage palette_image(const Palette &palette);
// That picture as a PNG file, titled name.
QByteArray png_palette(const Palette &palette, const QString &name);

#endif // PALETTE_FILES_H
