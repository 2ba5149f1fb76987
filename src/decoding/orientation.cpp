#include "orientation.h"

#include "byte_numbers.h"
#include "picture/image_error.h"

#include <QTransform>

namespace {

constexpr quint16 orientation_tag = 0x0112;
constexpr quint16 short_type = 3;
constexpr int entry_size = 12;

// As Qt's JPEG reader maps the tag's eight values.
QImageIOHandler::Transformations transformation_of(quint32 orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

} // namespace

std::optional<QImageIOHandler::Transformations> exif_transformation(const QByteArray &exif)
{
    QByteArrayView tiff(exif);
    if (tiff.startsWith(QByteArrayView("Exif\0\0", 6)))
        tiff = tiff.sliced(6);
    const bool big_endian = tiff.startsWith("MM");
    if (!big_endian && !tiff.startsWith("II"))
        return std::nullopt;
    const std::optional<quint32> directory = number_at(tiff, 4, 4, big_endian);
    const std::optional<quint32> entries =
            directory ? number_at(tiff, *directory, 2, big_endian) : std::nullopt;
    if (!entries)
        return std::nullopt;
    for (quint32 i = 0; i < *entries; ++i) {
        const qint64 entry = qint64(*directory) + 2 + qint64(i) * entry_size;
        const std::optional<quint32> tag = number_at(tiff, entry, 2, big_endian);
        const std::optional<quint32> type = number_at(tiff, entry + 2, 2, big_endian);
        if (!tag || !type)
            return std::nullopt;
        if (*tag != orientation_tag || *type != short_type)
            continue;
        const std::optional<quint32> value = number_at(tiff, entry + 8, 2, big_endian);
        if (!value || *value < 1 || *value > 8)
            return std::nullopt;
        return transformation_of(*value);
    }
    return std::nullopt;
}

QSize upright_size(QSize stored, QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                            : stored;
}

QImage upright_image(const QImage &stored, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return stored;
    QImage upright = stored.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                     transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        upright = upright.transformed(QTransform().rotate(90));
    if (upright.isNull())
        throw ImageError(QStringLiteral("Not enough memory to turn the image upright"));
    return upright;
}
