#ifndef GIF_READER_H
#define GIF_READER_H

#include <QImage>

class QIODevice;

// Decodes the first frame of the GIF file that the device holds, from its current position, line
// by line into a picture reduced to what the tool needs (see reduction.h). canvas is the size
// that Qt's reader gives the file (its logical screen, unless that is absurdly larger than the
// frame), already checked; the frame is placed on it as Qt's reader places it, and its lines
// below the screen are not decoded. Throws ImageError for a damaged file, or a frame beyond the
// size cap.
QImage read_gif(QIODevice &device, QSize canvas);

// What a walk through the GIF that the device holds, from its position, finds: whether it has
// all its blocks up to the end of its first image, the frame that is shown (giflib decodes a
// frame cut short without complaint), and the size of the canvas that Qt's reader gave the file,
// which the tool's palettes were made from (invalid where no frame descriptor was reached).
struct GifLayout
{
    QSize canvas{ -1, -1 };
    bool complete = false;
};

// Reads on from the position. Throws ImageError for a file that ends before its first frame, or
// an LZW code size above 8, which no decoder of ours takes.
GifLayout gif_layout(QIODevice &device);

#endif // GIF_READER_H
