#ifndef OKLAB_H
#define OKLAB_H

// A colour in OKLab (Björn Ottosson, 2020): lightness from 0 to 1, and two opponent axes, green
// to red and blue to yellow. Equal distances there look about equally different.
struct Oklab
{
    double lightness = 0;
    double a = 0;
    double b = 0;
};

// An sRGB colour, each component from 0 to 255, in OKLab.
Oklab oklab_of(int red, int green, int blue);

double squared_distance(const Oklab &first, const Oklab &second);

#endif // OKLAB_H
