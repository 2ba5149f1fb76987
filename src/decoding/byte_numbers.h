#ifndef BYTE_NUMBERS_H
#define BYTE_NUMBERS_H

#include <QByteArrayView>

#include <optional>

// An unsigned number of 2 or 4 bytes at offset in bytes, in the given byte order; nothing where
// it would start before them or reach past their end, so that a header cut short reads as such.
std::optional<quint32> number_at(QByteArrayView bytes, qint64 offset, int width,
                                 bool big_endian = false);

#endif // BYTE_NUMBERS_H
