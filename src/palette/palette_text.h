#ifndef PALETTE_TEXT_H
#define PALETTE_TEXT_H

#include "palette.h"

#include <QString>

// The whole palette as text, in the forms that other programs read; every code is written as
// the swatches show it. Each line ends with a line break.

// One code a line, in palette order.
QString palette_codes(const Palette &palette);
// CSS custom properties, --color-1 for the first colour, in a :root rule.
QString css_palette(const Palette &palette);
// A GIMP palette file (.gpl), which GIMP, Inkscape, Krita and Aseprite read, named name.
QString gimp_palette(const Palette &palette, const QString &name);
// A JSON array of the codes, as strings.
QString json_palette(const Palette &palette);
// The name that a palette file gives the palette of a picture named name: on one line, and
// "Color Palette" for a picture without a name.
QString palette_title(const QString &name);

#endif // PALETTE_TEXT_H
