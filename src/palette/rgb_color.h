#ifndef RGB_COLOR_H
#define RGB_COLOR_H

// One palette colour, each component from 0 to 255.
struct RgbColor
{
    int red = 0;
    int green = 0;
    int blue = 0;

    friend bool operator==(const RgbColor &, const RgbColor &) = default;
};

#endif // RGB_COLOR_H
