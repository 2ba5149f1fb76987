/*
 * Tells a picture's format by its first bytes or its name's extension, two independent checks that
 * share the table image_formats.
 */
#include "decoding/image_formats.h"

#include <QStringList>

#include <algorithm>

namespace {

// Where a RIFF container's form type stands: after "RIFF" and the chunk's size.
constexpr qsizetype riff_form_at = 8;

} // namespace

bool ImageSignature::matches(QByteArrayView header) const
{
    // An unused signature has an empty start, which any header begins with, so it must be ruled
    // out first.
    if (start.isEmpty() || !header.startsWith(start))
        return false;
    // sliced() needs its range inside the header: "WEBP" takes bytes 8 to 11, so 11 bytes don't
    // match.
    return riff_form.isEmpty()
            || (header.size() >= riff_form_at + riff_form.size()
                && header.sliced(riff_form_at, riff_form.size()) == riff_form);
}

const ImageFormat *format_of(QByteArrayView header)
{
    for (const ImageFormat &format : image_formats) {
        for (const ImageSignature &signature : format.signatures) {
            if (signature.matches(header))
                return &format;
        }
    }
    return nullptr;
}

QStringList image_extensions()
{
    QStringList extensions;
    for (const ImageFormat &format : image_formats) {
        for (const QLatin1StringView extension : format.extensions) {
            // An unused slot let through would make has_image_extension accept names with any
            // ending.
            if (!extension.isEmpty())
                extensions << extension;
        }
    }
    return extensions;
}

bool has_image_extension(const QString &file_name)
{
    const QStringList extensions = image_extensions();
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString &extension) {
        return file_name.endsWith(extension, Qt::CaseInsensitive);
    });
}
