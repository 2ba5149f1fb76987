#ifndef COLOR_VOCABULARY_H
#define COLOR_VOCABULARY_H

#include "oklab.h"

#include <span>

struct NamedColor
{
    const char *name;
    Oklab color;
};

// The everyday names and the colours that people gave them, in the order of the names.
std::span<const NamedColor> color_vocabulary();

#endif // COLOR_VOCABULARY_H
