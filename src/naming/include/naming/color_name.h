#ifndef COLOR_NAME_H
#define COLOR_NAME_H

#include <string_view>

// The everyday name of an sRGB colour (each component from 0 to 255): a basic colour term,
// alone ("blue"), with one common modifier ("light blue", "greyish blue") or with a second term
// ("blue green"), whichever people gave to the colour nearest it in OKLab. The same colour
// always gets the same name.
std::string_view color_name(int red, int green, int blue);

#endif // COLOR_NAME_H
