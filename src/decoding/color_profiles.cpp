#include "color_profiles.h"

#include "profile_context.h"

#include <QColorSpace>
#include <QtEndian>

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

// Where an ICC header names the colour space of the profile's device side.
constexpr qsizetype color_space_at = 16;

Profile opened(const ProfileContext &context, const QByteArray &icc)
{
    if (!context.get())
        return nullptr;
    return Profile(
            cmsOpenProfileFromMemTHR(context.get(), icc.constData(), cmsUInt32Number(icc.size())));
}

// A transform of pixels in the given format, described by the profile, to sRGB's BGRA, made
// entirely in the profile's context. Relative colorimetric, as Qt converts the profiles it reads:
// both engines give the same codes for the same colours. A profile without colorimetric tables
// falls back to its perceptual ones.
Transform srgb_transform(const ProfileContext &context, const QByteArray &icc,
                         cmsUInt32Number format)
{
    const Profile source = opened(context, icc);
    if (!source)
        return nullptr;
    const Profile srgb(cmsCreate_sRGBProfileTHR(context.get()));
    if (!srgb)
        return nullptr;
    return Transform(cmsCreateTransformTHR(context.get(), source.get(), format, srgb.get(),
                                           TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0));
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

ColorModel profile_color_model(const QByteArray &icc)
{
    if (icc.size() < color_space_at + 4)
        return ColorModel::other;
    switch (qFromBigEndian<quint32>(icc.constData() + color_space_at)) {
    case cmsSigRgbData:
        return ColorModel::rgb;
    case cmsSigGrayData:
        return ColorModel::grey;
    case cmsSigCmykData:
        return ColorModel::cmyk;
    default:
        return ColorModel::other;
    }
}

bool apply_icc_profile(QImage &pixels, const QByteArray &icc, ColorModel stored)
{
    const ColorModel model = profile_color_model(icc);
    if (model != stored || (model != ColorModel::rgb && model != ColorModel::grey))
        return false;
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    if (space.isValid()) {
        pixels.setColorSpace(space);
        return true;
    }
    // The whole transform is made before a pixel changes: a profile that fails on the way, for
    // memory or damage, leaves the picture as it was.
    const ProfileContext context(icc.size());
    const Transform transform =
            srgb_transform(context, icc, model == ColorModel::grey ? grey_of_bgra : TYPE_BGRA_8);
    if (!transform)
        return false;
    // The output starts as a copy, so that the alpha byte, which the transform leaves alone, stays.
    pixels = transformed(pixels, transform, pixels.copy());
    return true;
}

QImage cmyk_to_srgb(const QImage &inks, bool inverted, const QByteArray &icc)
{
    if (profile_color_model(icc) != ColorModel::cmyk)
        return {};
    const ProfileContext context(icc.size());
    const Transform transform =
            srgb_transform(context, icc, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
    if (!transform)
        return {};
    QImage opaque(inks.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    return transformed(inks, transform, opaque);
}
