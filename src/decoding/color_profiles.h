#ifndef COLOR_PROFILES_H
#define COLOR_PROFILES_H

#include <QByteArray>
#include <QImage>

// Applies a file's embedded ICC profile to its decoded pixels (Format_RGB32 or Format_ARGB32).
// Profiles that Qt's QColorSpace reads (matrix and curves) become the picture's colour space, for
// the one conversion to sRGB; those it can't apply (LUT-based RGB profiles, grey profiles) are
// converted to sRGB here by LittleCMS, the colour engine that desktop imaging programs share.
// False for a profile that neither can use (damaged, or of another kind), which is ignored: the
// picture is then taken as sRGB, or as what the file's other colour information says.
bool apply_icc_profile(QImage &pixels, const QByteArray &icc);

#endif // COLOR_PROFILES_H
