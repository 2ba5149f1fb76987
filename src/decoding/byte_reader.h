#ifndef BYTE_READER_H
#define BYTE_READER_H

#include <QByteArray>

class QIODevice;

// Enough bytes are read at once to keep the number of reads small, and no more.
constexpr qint64 read_size = 1 << 20;

// Reads a file byte by byte through a buffer, and skips forward without reading: the walks that
// check a file's structure and the run-length decoder read through it.
class ByteReader
{
public:
    explicit ByteReader(QIODevice &device) : device(device) { }

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (at_end())
            return -1;
        return quint8(buffer[position++]);
    }

    // The next byte; throws ImageError, as a file cut short, at the end of the file.
    uchar required_byte();

    bool at_end() { return position == buffer.size() && !refill(); }

    // Skips to the next occurrence of byte, which is then the next to read; false at the end.
    bool find(char byte);

    // Skips count bytes; false when the file ends before.
    bool skip(qint64 count);

    // A big-endian or little-endian number of the given width; -1 at the end of the file.
    qint64 number(int bytes, bool big_endian);

private:
    bool refill();

    QIODevice &device;
    QByteArray buffer;
    qsizetype position = 0;
};

#endif // BYTE_READER_H
