#ifndef IMAGE_ERROR_H
#define IMAGE_ERROR_H

#include <QString>

#include <stdexcept>

// The one error type of the road from a dropped file to its palette window; what() is the
// description that the drop handler reports.
class ImageError : public std::runtime_error
{
public:
    explicit ImageError(const QString &description) : std::runtime_error(description.toStdString())
    {
    }
};

#endif // IMAGE_ERROR_H
