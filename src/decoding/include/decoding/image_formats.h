#ifndef IMAGE_FORMATS_H
#define IMAGE_FORMATS_H

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringList>

#include <array>

// How a file of a format begins: its first bytes and, for a RIFF container, the form type that
// follows the chunk size.
struct ImageSignature
{
    QByteArrayView start;
    QByteArrayView riff_form = {};

    bool matches(QByteArrayView header) const;
};

// A format that the tool reads: what recognises its files by their content, and what names them
// to the desktop (the file chooser, the drag rules, the clipboard, the launcher entry).
struct ImageFormat
{
    QLatin1StringView name; // as Qt's image readers name it
    QLatin1StringView title; // as people name it
    QLatin1StringView mime_type;
    std::array<QLatin1StringView, 2> extensions; // with the dot; an unused one is empty
    std::array<ImageSignature, 2> signatures; // an unused one is empty
};

// The formats that the tool reads, in the order they are offered: only their readers ever see a
// file's bytes, even where Qt could read others.
inline constexpr std::array<ImageFormat, 5> image_formats{ {
        { QLatin1StringView("png"),
          QLatin1StringView("PNG"),
          QLatin1StringView("image/png"),
          { QLatin1StringView(".png") },
          { { { QByteArrayView("\x89PNG\r\n\x1a\n") } } } },
        { QLatin1StringView("jpeg"),
          QLatin1StringView("JPEG"),
          QLatin1StringView("image/jpeg"),
          { QLatin1StringView(".jpg"), QLatin1StringView(".jpeg") },
          { { { QByteArrayView("\xff\xd8\xff") } } } },
        { QLatin1StringView("gif"),
          QLatin1StringView("GIF"),
          QLatin1StringView("image/gif"),
          { QLatin1StringView(".gif") },
          { { { QByteArrayView("GIF87a") }, { QByteArrayView("GIF89a") } } } },
        { QLatin1StringView("bmp"),
          QLatin1StringView("BMP"),
          QLatin1StringView("image/bmp"),
          { QLatin1StringView(".bmp") },
          { { { QByteArrayView("BM") } } } },
        { QLatin1StringView("webp"),
          QLatin1StringView("WebP"),
          QLatin1StringView("image/webp"),
          { QLatin1StringView(".webp") },
          { { { QByteArrayView("RIFF"), QByteArrayView("WEBP") } } } },
} };

// The format whose signature the header (a file's first 12 bytes or more) begins with; nullptr
// for any other.
const ImageFormat *format_of(QByteArrayView header);

// Every format's extensions, with the dot, in the order the formats are offered.
QStringList image_extensions();

// Whether the file name ends in the extension of one of the formats, in any letter case.
bool has_image_extension(const QString &file_name);

#endif // IMAGE_FORMATS_H
