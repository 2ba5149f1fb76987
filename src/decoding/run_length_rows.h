#ifndef RUN_LENGTH_ROWS_H
#define RUN_LENGTH_ROWS_H

#include <QSize>
#include <QtGlobal>

#include <functional>

class QIODevice;

// Decodes the pixels of a run-length encoded bitmap (4 or 8 bits a pixel), which the device
// holds from its current position, one row at a time: take_row(y, indices) is called for every
// row of the picture in the order stored, y counted from the first row stored, with one colour
// index a pixel. Pixels that the encoding skips (a jump, or the end of the bitmap before the last
// row) are index 0. Throws ImageError when the data ends before the last row.
void read_run_length_rows(QIODevice &device, QSize size, int bits,
                          const std::function<void(int y, const uchar *indices)> &take_row);

#endif // RUN_LENGTH_ROWS_H
