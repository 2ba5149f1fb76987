#include "image_file.h"

#include "image_error.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <array>

namespace {

struct Signature
{
    const char *format;
    QByteArrayView magic;
};

// Only the readers of the formats that the tool accepts ever see a file's bytes: the other
// formats that Qt's plugins read would only widen what a crafted file can reach.
constexpr std::array<Signature, 5> signatures{ {
        { "png", "\x89PNG\r\n\x1a\n" },
        { "jpeg", "\xff\xd8\xff" },
        { "gif", "GIF87a" },
        { "gif", "GIF89a" },
        { "bmp", "BM" },
} };

QByteArray format_of(QIODevice &file)
{
    const QByteArray header = file.peek(12);
    for (const Signature &signature : signatures) {
        if (header.startsWith(signature.magic))
            return signature.format;
    }
    // A WebP file is a RIFF container whose form type, after the chunk size, is WEBP.
    if (header.startsWith("RIFF") && header.mid(8) == "WEBP")
        return "webp";
    return {};
}

} // namespace

SourceImage open_image(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ImageError(QStringLiteral("File not found"));
    // A directory, pipe or device is no image, and reading one could block or never end.
    if (!info.isFile())
        throw ImageError(QStringLiteral("Not a regular file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImageError(file.errorString());
    const QByteArray format = format_of(file);
    if (format.isEmpty())
        throw ImageError(QStringLiteral("Unsupported image format"));

    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        throw ImageError(reader.errorString());
    return SourceImage(std::move(image));
}
