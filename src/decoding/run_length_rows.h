#ifndef RUN_LENGTH_ROWS_H
#define RUN_LENGTH_ROWS_H

#include <QSize>
#include <QtGlobal>

#include <functional>

class QIODevice;

// Decodes the pixels of a run-length encoded bitmap (4 or 8 bits a pixel), which the device
// holds from its current position, up to slice pixels at a time, so that a wide row is never
// whole: take_pixels(y, first_x, indices, count) is called for every pixel of the picture once,
// row by row in the order stored and left to right, y counted from the first row stored, with
// one colour index a pixel. Pixels that the encoding skips (a jump, or the end of the bitmap
// before the last row) are index 0. Throws ImageError when the data ends before the last row.
void read_run_length_rows(QIODevice &device, QSize size, int bits, int slice,
                          const std::function<void(int y, int first_x, const uchar *indices,
                                                   int count)> &take_pixels);

#endif // RUN_LENGTH_ROWS_H
