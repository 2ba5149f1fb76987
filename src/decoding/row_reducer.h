#ifndef ROW_REDUCER_H
#define ROW_REDUCER_H

#include <QImage>

#include <vector>

// A picture reduced by a whole factor as its rows arrive, so that the full-size picture never
// has to be in memory: each reduced pixel is the mean of the factor × factor block of pixels that
// it covers (fewer at the right and bottom edges). Transparent pictures are averaged
// premultiplied, so that the colour hidden behind a transparent pixel never bleeds into its
// neighbours. Rows may come in any order (interlaced files send them in passes).
class RowReducer
{
public:
    RowReducer(QSize source, int factor, bool has_alpha);

    // count pixels of source row y, the first at column first_x and the next every step_x
    // columns; each pixel is given once.
    void add_pixels(int y, const QRgb *pixels, int count, int first_x = 0, int step_x = 1);
    void add_row(int y, const QRgb *pixels) { add_pixels(y, pixels, source.width()); }

    // Format_ARGB32 when the picture has an alpha channel, Format_RGB32 otherwise.
    QImage result() const;

private:
    void add_run(int y, const QRgb *pixels, int count, int first_x);
    void add_spread_pixels(int y, const QRgb *pixels, int count, int first_x, int step_x);
    QImage averaged() const;

    QSize source;
    int factor;
    bool has_alpha;
    QSize reduced;
    // At a factor of 1 the pixels go straight into the picture; otherwise each reduced pixel has
    // four running sums (blue, green, red, alpha, premultiplied).
    QImage direct;
    std::vector<quint32> sums;
};

#endif // ROW_REDUCER_H
