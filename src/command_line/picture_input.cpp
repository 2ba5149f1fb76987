#include "picture_input.h"

#include "decoding/open_image.h"
#include "picture/image_error.h"

#include <QBuffer>
#include <QFile>

#include <cstdio>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr qint64 read_chunk = 1 << 20;

// Standard input whole: the decoders look back at the start of a file, which a pipe can't do. It
// stops past the length that a file from a path may have (max_file_bytes), which decode_image
// refuses, with the same words for both.
QByteArray read_standard_input()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ImageError(input.errorString());
    QByteArray bytes;
    for (;;) {
        const qsizetype size = bytes.size();
        bytes.resize(size + read_chunk);
        const qint64 read = input.read(bytes.data() + size, read_chunk);
        if (read < 0)
            throw ImageError(input.errorString());
        bytes.resize(size + read);
        if (read == 0)
            return bytes;
        if (bytes.size() > max_file_bytes)
            return bytes;
    }
}

} // namespace

SourceImage open_picture(const QString &file)
{
    if (file != "-"_L1)
        return open_image(file);
    QByteArray bytes = read_standard_input();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode_image(buffer);
}
