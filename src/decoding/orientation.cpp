/*
 * Finds the orientation entry in Exif data and turns a picture by it. The walk in
 * exif_transformation checks the byte order and magic number, follows the chain of directories,
 * and hands the first orientation entry to orientation_at, which maps it to Qt's flags.
 * upright_size and upright_image must be given the same flags, or the size and the pixels
 * disagree. Offsets count from the byte order mark, and a number that can't be read ends the walk
 * without a turn.
 */
#include "orientation.h"

#include "byte_numbers.h"
#include "picture/image_error.h"

#include <QTransform>

namespace {

constexpr quint16 orientation_tag = 0x0112;
constexpr quint16 short_type = 3;
constexpr quint32 tiff_magic = 42;
constexpr int entry_size = 12;
// Exif has five directories at most; Qt's reader looked through ten, for extensions to come.
constexpr int max_directories = 10;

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

// The turn that the orientation entry at entry asks for: one short, 1 to 8.
std::optional<QImageIOHandler::Transformations> orientation_at(QByteArrayView tiff, qint64 entry,
                                                               bool big_endian)
{
    const std::optional<quint32> type = number_at(tiff, entry + 2, 2, big_endian);
    const std::optional<quint32> count = number_at(tiff, entry + 4, 4, big_endian);
    // A short fills the first two of the field's four bytes in either byte order; reading all four
    // would make a big-endian 6 into 393216.
    const std::optional<quint32> value = number_at(tiff, entry + 8, 2, big_endian);
    // An empty optional differs from every number, so an unreadable type or count is refused here
    // too.
    if (type != short_type || count != 1u || !value || *value < 1 || *value > 8)
        return std::nullopt;
    return transformation_of(*value);
}

} // namespace

std::optional<QImageIOHandler::Transformations> exif_transformation(const QByteArray &exif)
{
    QByteArrayView tiff(exif);
    if (tiff.startsWith(exif_header))
        tiff = tiff.sliced(exif_header.size());
    const bool big_endian = tiff.startsWith("MM");
    if ((!big_endian && !tiff.startsWith("II")) || number_at(tiff, 2, 2, big_endian) != tiff_magic)
        return std::nullopt;
    qint64 read_to = 8; // the byte order, the magic number and the first directory's offset
    std::optional<quint32> directory = number_at(tiff, 4, 4, big_endian);
    for (int i = 0; i < max_directories; ++i) {
        // Each directory must start at or after read_to, so offsets that point backwards can't
        // make a loop.
        if (!directory || *directory < read_to || *directory >= tiff.size())
            return std::nullopt;
        const std::optional<quint32> entries = number_at(tiff, *directory, 2, big_endian);
        if (!entries)
            return std::nullopt;
        const qint64 first = qint64(*directory) + 2;
        for (qint64 entry = first; entry < first + qint64(*entries) * entry_size;
             entry += entry_size) {
            const std::optional<quint32> tag = number_at(tiff, entry, 2, big_endian);
            if (tag == orientation_tag)
                return orientation_at(tiff, entry, big_endian);
            // Checked after the tag, so an orientation entry needs only its first ten bytes, any
            // other all twelve.
            if (!tag || entry + entry_size > tiff.size())
                return std::nullopt;
        }
        // Two entries in a directory at 8 end at 34, where the next offset lies, so read_to
        // becomes 38.
        read_to = first + qint64(*entries) * entry_size + 4;
        directory = number_at(tiff, read_to - 4, 4, big_endian);
        if (directory == 0u) // the last directory
            return std::nullopt;
    }
    return std::nullopt;
}

QSize upright_size(QSize stored, QImageIOHandler::Transformations transformation)
{
    // Rotate270 contains the Rotate90 bit, so 4000 x 3000 becomes 3000 x 4000 for it too.
    return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                            : stored;
}

QImage upright_image(const QImage &stored, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return stored;
    // Mirroring must precede the quarter turn: the other order would swap the results of values 5
    // and 7. Rotate270 sets both mirrors and the turn.
    QImage upright = stored.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                     transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        upright = upright.transformed(QTransform().rotate(90));
    // One check covers both steps, as transforming a null image gives null again.
    if (upright.isNull())
        throw ImageError(QStringLiteral("Not enough memory to turn the image upright"));
    return upright;
}
