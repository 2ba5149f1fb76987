#include "color_profiles.h"

#include <QColorSpace>

#include <lcms2.h>

#include <memory>

namespace {

struct ProfileCloser
{
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter
{
    void operator()(void *transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// A grey picture's level, read from the blue byte of each QRgb (its three colour bytes are equal),
// the other three bytes passed over.
constexpr cmsUInt32Number grey_of_bgra =
        COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);

Profile opened(const QByteArray &icc)
{
    return Profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

// A transform of pixels in the given format, described by the profile, to sRGB's BGRA.
// Relative colorimetric, as Qt converts the profiles it reads: both engines give the same codes
// for the same colours. A profile without colorimetric tables falls back to its perceptual ones.
Transform srgb_transform(const Profile &source, cmsUInt32Number format)
{
    const Profile srgb(cmsCreate_sRGBProfile());
    return Transform(cmsCreateTransform(source.get(), format, srgb.get(), TYPE_BGRA_8,
                                        INTENT_RELATIVE_COLORIMETRIC, 0));
}

// What LittleCMS makes of the profile: a transform of the picture's pixels to sRGB, for an RGB
// or grey profile that it can read; nothing for one it can't (damaged) or of another kind.
Transform srgb_transform(const QByteArray &icc)
{
    const Profile source = opened(icc);
    if (!source)
        return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    if (space != cmsSigRgbData && space != cmsSigGrayData)
        return nullptr;
    return srgb_transform(source, space == cmsSigGrayData ? grey_of_bgra : TYPE_BGRA_8);
}

// The picture's rows through the transform into a picture of the given format, whose bytes the
// transform doesn't write (the alpha) start as those of start.
QImage transformed(const QImage &pixels, const Transform &transform, const QImage &start)
{
    QImage converted = start;
    for (int y = 0; y < pixels.height(); ++y)
        cmsDoTransform(transform.get(), pixels.constScanLine(y), converted.scanLine(y),
                       cmsUInt32Number(pixels.width()));
    converted.setColorSpace(QColorSpace::SRgb);
    return converted;
}

} // namespace

bool apply_icc_profile(QImage &pixels, const QByteArray &icc)
{
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    if (space.isValid()) {
        pixels.setColorSpace(space);
        return true;
    }
    const Transform transform = srgb_transform(icc);
    if (!transform)
        return false;
    // The output starts as a copy, so that the alpha byte, which the transform leaves alone, stays.
    pixels = transformed(pixels, transform, pixels.copy());
    return true;
}

bool is_cmyk_profile(const QByteArray &icc)
{
    const Profile profile = opened(icc);
    return profile && cmsGetColorSpace(profile.get()) == cmsSigCmykData;
}

QImage cmyk_to_srgb(const QImage &inks, bool inverted, const QByteArray &icc)
{
    const Profile source = opened(icc);
    if (!source)
        return {};
    const Transform transform = srgb_transform(source, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
    if (!transform)
        return {};
    QImage opaque(inks.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    return transformed(inks, transform, opaque);
}
