#ifndef SWATCH_H
#define SWATCH_H

#include "rgb_color.h"

// One colour of a palette and how much of the picture it covers, as the palette window, its
// copy menu and --print all show it.
struct Swatch
{
    RgbColor color;
    long long pixels = 0; // the clustered pixels nearest this colour
    double share = 0.0; // pixels among all the clustered ones, from 0 to 1
    int percent = 0; // the share in whole percent, halves rounded away from zero

    friend bool operator==(const Swatch &, const Swatch &) = default;
};

#endif // SWATCH_H
