#include "picture_input.h"

#include "decoding/file_name_bytes.h"
#include "decoding/open_image.h"
#include "picture/image_error.h"

#include <QBuffer>
#include <QFile>

#include <cstdio>

#ifdef Q_OS_UNIX
#  include <sys/stat.h>
#endif

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr qint64 read_chunk = 1 << 20;

// A stream whole: the decoders look back at the start of a file, which a pipe can't do. It
// stops past the length that a file from a path may have (max_file_bytes), which decode_image
// refuses, with the same words for both.
QByteArray read_stream(QFile &input)
{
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

SourceImage decoded(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode_image(buffer);
}

SourceImage from_standard_input()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ImageError(input.errorString());
    return decoded(read_stream(input));
}

// A pipe given by name: a named pipe, /dev/stdin on a pipe, a shell's process substitution.
// Here it is what the person gave, read as standard input is; the window route keeps refusing
// it, since a pipe that never ends would hold the window up.
bool is_pipe(const QByteArray &path)
{
#ifdef Q_OS_UNIX
    struct stat status = {};
    return stat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode);
#else
    Q_UNUSED(path);
    return false;
#endif
}

SourceImage from_pipe(const QByteArray &path)
{
    QFile input;
    open_file_at(input, path, QIODevice::Unbuffered);
    return decoded(read_stream(input));
}

} // namespace

SourceImage open_picture(const QString &file)
{
    if (file == "-"_L1)
        return from_standard_input();
    // Opened by the bytes of its name, which need not be UTF-8.
    const QByteArray path = bytes_of_text(file);
    if (is_pipe(path))
        return from_pipe(path);
    return open_image_at(path);
}

bool is_stream(const QString &file)
{
    return file == "-"_L1 || is_pipe(bytes_of_text(file));
}
