#ifndef SOURCE_IMAGE_H
#define SOURCE_IMAGE_H

#include <QImage>

// A decoded image file, kept in whatever pixel format the file had. Readers never change it;
// they take converted copies.
class SourceImage
{
public:
    explicit SourceImage(QImage decoded);

    int width() const { return pixels.width(); }
    int height() const { return pixels.height(); }
    QSize size() const { return pixels.size(); }

    // A copy with 8-bit red, green and blue components; throws ImageError if the conversion
    // fails (it allocates a full-size copy).
    QImage to_rgb(QImage::Format format = QImage::Format_RGB888) const;

private:
    QImage pixels;
};

#endif // SOURCE_IMAGE_H
