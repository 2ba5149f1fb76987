/*
 * Decodes a header field once its whole width is known to lie inside the bytes; Qt's endian
 * readers accept an unaligned address.
 */
#include "byte_numbers.h"

#include <QtEndian>

std::optional<quint32> number_at(QByteArrayView bytes, qint64 offset, int width, bool big_endian)
{
    if (offset < 0 || offset + width > bytes.size())
        return std::nullopt;
    const char *at = bytes.data() + offset;
    if (width == 2)
        return big_endian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
    return big_endian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
}
