#ifndef RGB_COLOR_H
#define RGB_COLOR_H

#include <QString>
#include <QStringList>

#include <vector>

// One palette colour, each component from 0 to 255.
struct RgbColor
{
    int red = 0;
    int green = 0;
    int blue = 0;

    friend bool operator==(const RgbColor &, const RgbColor &) = default;
};

// The colour's code: six lowercase hex digits, red, green and blue, without '#' ("ff0800").
QString hex_code(const RgbColor &color);
// The codes of the colours, in their order.
QStringList hex_codes(const std::vector<RgbColor> &colors);
// The colour's everyday name ("light orange"), for people to whom a code says nothing.
QString everyday_name(const RgbColor &color);

#endif // RGB_COLOR_H
