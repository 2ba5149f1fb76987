#include "picture_input.h"

#include "decoding/open_image.h"
#include "picture/image_error.h"

#include <QBuffer>
#include <QFile>

#include <cstdio>

namespace {

using namespace Qt::Literals::StringLiterals;

// A picture of the largest size that a file may declare (256 megapixels), stored uncompressed at
// four bytes a pixel: no file of an accepted picture is longer, and an endless stream stops here.
constexpr qint64 max_input_bytes = 256'000'000LL * 4;
constexpr qint64 read_chunk = 1 << 20;

// Standard input whole: the decoders look back at the start of a file, which a pipe can't do.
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
        if (bytes.size() > max_input_bytes)
            throw ImageError(
                    u"Input too large: more than %1 MB"_s.arg(max_input_bytes / 1'000'000));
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
