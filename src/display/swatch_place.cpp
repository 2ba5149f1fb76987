#include "swatch_place.h"

#include <QPainter>

namespace {

// Mid grey at three quarters: the rest of the picture fades toward it whether it is light or
// dark, while the swatch's own pixels keep their colour and contrast.
constexpr QRgb dimming = qRgba(128, 128, 128, 192);

// Clear where the map holds the swatch, the dimming elsewhere.
QImage dimming_mask(const QImage &swatch_map, int swatch)
{
    QImage mask(swatch_map.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < swatch_map.height(); ++y) {
        const uchar *labels = swatch_map.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(mask.scanLine(y));
        for (int x = 0; x < swatch_map.width(); ++x)
            out[x] = labels[x] == swatch ? 0 : qPremultiply(dimming);
    }
    return mask;
}

} // namespace

QImage swatch_place(const QImage &picture, const QImage &swatch_map, int swatch)
{
    QImage place = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&place);
    // Smoothly enlarged, so that the clustered picture's coarser pixels don't show as steps; only
    // over the picture, so that transparent parts stay so.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // In the painter's logical pixels: the picture may be at a high-density screen's ratio.
    painter.drawImage(QRectF(QPointF(0, 0), place.deviceIndependentSize()),
                      dimming_mask(swatch_map, swatch));
    return place;
}
