#ifndef COLOR_PROFILES_H
#define COLOR_PROFILES_H

#include <QByteArray>
#include <QImage>

// The colour space of a picture's stored numbers, or of the numbers a profile describes.
enum class ColorModel { rgb, grey, cmyk, other };

// The colour space that the profile's header names, read as bytes: a signature of no known kind
// (or a profile too short to have one) is other.
ColorModel profile_color_model(const QByteArray &icc);

// Applies a file's embedded ICC profile to its decoded pixels (Format_RGB32 or Format_ARGB32),
// whose stored numbers are of the given model (grey ones repeated in the three colour bytes).
// Profiles that Qt's QColorSpace reads (matrix and curves) become the picture's colour space, for
// the one conversion to sRGB; those it can't apply (LUT-based RGB profiles, grey profiles) are
// converted to sRGB here by LittleCMS, the colour engine that desktop imaging programs share,
// within the memory that a profile of its size can need (ProfileContext).
// False for a profile that neither can use (damaged, beyond that memory, or of another model than
// the picture's), which is ignored: the picture is then taken as sRGB, or as what the file's
// other colour information says.
bool apply_icc_profile(QImage &pixels, const QByteArray &icc, ColorModel stored);

// The inks of a CMYK picture (four bytes a pixel, C, M, Y, K in the order of memory; each stored
// as 255 minus the ink where inverted) converted to sRGB through the CMYK profile, as opaque
// Format_RGB32. Null for a profile that LittleCMS can't use.
QImage cmyk_to_srgb(const QImage &inks, bool inverted, const QByteArray &icc);

#endif // COLOR_PROFILES_H
