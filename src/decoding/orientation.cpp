#include "orientation.h"

#include "decoding/image_error.h"

#include <QTransform>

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
