#ifndef SOURCE_IMAGE_H
#define SOURCE_IMAGE_H

#include <QImage>

// A decoded image file: its pixels converted once to 32-bit sRGB, shared by everything that reads
// them, and the size of the upright picture the file holds. A large photo may be decoded at a
// reduced scale, so the pixels can be smaller than size(); every size the tool computes comes
// from size().
class SourceImage
{
public:
    // Throws ImageError when the conversion to RGB fails (it allocates a full copy).
    explicit SourceImage(const QImage &decoded);
    SourceImage(const QImage &decoded, QSize file_size);

    int width() const { return file_size.width(); }
    int height() const { return file_size.height(); }
    QSize size() const { return file_size; }

    // The pixels in sRGB: Format_ARGB32 (not premultiplied) when the image has an alpha channel,
    // Format_RGB32 otherwise.
    const QImage &rgb() const { return rgb_pixels; }

private:
    QImage rgb_pixels;
    QSize file_size;
};

#endif // SOURCE_IMAGE_H
