#include "pasted_image.h"

#include "image_error.h"
#include "image_file.h"

#include <QBuffer>
#include <QMimeData>

#include <array>

namespace {

using namespace Qt::Literals::StringLiterals;

// Where a program offers these, the bytes go through the file decoder, with every check of a
// dropped file (the size declared before decoding, a file cut short), and only its readers see
// them; PNG first, lossless, which screenshot tools and browsers offer.
constexpr std::array encoded_types{ "image/png"_L1, "image/jpeg"_L1, "image/gif"_L1, "image/bmp"_L1,
                                    "image/webp"_L1 };

ImageError no_image()
{
    return ImageError(QStringLiteral("The clipboard holds no image"));
}

SourceImage decoded(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode_image(buffer);
}

} // namespace

SourceImage pasted_image(const QMimeData *copied)
{
    if (!copied)
        throw no_image();
    for (const QLatin1StringView type : encoded_types) {
        if (copied->hasFormat(type))
            return decoded(copied->data(type));
    }
    // An image copied within the program, or one that the platform gives as pixels only.
    const auto pixels = qvariant_cast<QImage>(copied->imageData());
    if (pixels.isNull())
        throw no_image();
    return image_from_pixels(pixels);
}
