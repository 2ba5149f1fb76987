#ifndef ORIENTATION_H
#define ORIENTATION_H

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

// The size of the upright picture whose stored pixels, of the stored size, are turned by the
// transformation (a camera's orientation tag): a quarter turn swaps width and height.
QSize upright_size(QSize stored, QImageIOHandler::Transformations transformation);

// The stored pixels turned upright, as Qt's readers turn them.
QImage upright_image(const QImage &stored, QImageIOHandler::Transformations transformation);

#endif // ORIENTATION_H
