/*
 * Serves bytes from a buffer that refill() replaces with the device's next block. The device thus
 * stands ahead of the reader by the buffer's unread part, so nothing else may move it between
 * calls.
 */
#include "byte_reader.h"

#include "reader_failures.h"

#include <QIODevice>

#include <cstring>

uchar ByteReader::required_byte()
{
    const int byte = next();
    if (byte < 0)
        throw_data_ends_too_soon();
    return uchar(byte);
}

bool ByteReader::find(char byte)
{
    for (;;) {
        const char *begin = buffer.constData() + position;
        const void *found = std::memchr(begin, byte, std::size_t(buffer.size() - position));
        if (found) {
            position = static_cast<const char *>(found) - buffer.constData();
            return true;
        }
        if (!refill())
            return false;
    }
}

bool ByteReader::skip(qint64 count)
{
    const qint64 buffered = buffer.size() - position;
    if (count <= buffered) {
        position += count;
        return true;
    }
    // The device is already past the buffered bytes: with it at 1000, 100 of them unread and 250
    // to skip, the target is 1150.
    const qint64 target = device.pos() + count - buffered;
    buffer.clear();
    position = 0;
    return target <= device.size() && device.seek(target);
}

qint64 ByteReader::number(int bytes, bool big_endian)
{
    qint64 value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int byte = next();
        if (byte < 0)
            return -1;
        // Bytes 0x12, 0x34 give 0x1234 big-endian and 0x3412 little-endian.
        value = big_endian ? (value << 8) | byte : value | (qint64(byte) << (8 * i));
    }
    return value;
}

bool ByteReader::refill()
{
    buffer = device.read(read_size);
    position = 0;
    return !buffer.isEmpty();
}
