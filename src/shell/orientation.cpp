/*
 * Swaps width and height for quarter turns.
 */
#include "orientation.h"

QSize upright_size(QSize stored, QImageIOHandler::Transformations transformation)
{
    // The 270-degree turn includes this bit too; mirrors alone don't.
    return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                            : stored;
}
