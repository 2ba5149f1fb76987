#ifndef ORIENTATION_H
#define ORIENTATION_H

#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <optional>

// A picture as a reader gives it, stored as the file stores it, and the turn that the file's own
// Exif orientation asks for, where the file has one.
struct StoredPicture
{
    QImage pixels;
    std::optional<QImageIOHandler::Transformations> transformation;
};

// What Exif data begins with in a JPEG's APP1 segment, before its TIFF data.
constexpr QByteArrayView exif_header("Exif\0\0", 6);

// The turn that the orientation tag of Exif data asks for: TIFF data from its byte order mark
// on, or after exif_header as in a JPEG. Read as Qt's JPEG reader read it: the first
// orientation entry of the directories (the picture's, then the thumbnail's), which only go
// forward in the data; nothing where the data breaks off or is malformed before that entry, or
// where the entry is not one short of 1 to 8.
std::optional<QImageIOHandler::Transformations> exif_transformation(const QByteArray &exif);

// The size of the upright picture whose stored pixels, of the stored size, are turned by the
// transformation (a camera's orientation tag): a quarter turn swaps width and height.
QSize upright_size(QSize stored, QImageIOHandler::Transformations transformation);

// The stored pixels turned upright, as Qt's readers turn them.
QImage upright_image(const QImage &stored, QImageIOHandler::Transformations transformation);

#endif // ORIENTATION_H
