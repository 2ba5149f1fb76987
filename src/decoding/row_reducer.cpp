/*
 * Collects source rows either straight into a picture, at a factor of 1, or into four sums for
 * each reduced pixel, which result() divides by the number of source pixels in the block. The sums
 * are 32-bit, enough for blocks of up to about 16.8 million pixels.
 */
#include "row_reducer.h"

#include "reader_failures.h"
#include "reduction.h"

#include <algorithm>

namespace {

// Sums are kept in this order, which is QRgb's from its lowest byte up.
constexpr int channels = 4;

QImage::Format format_for(bool has_alpha)
{
    return has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

void add_to(quint32 *sum, QRgb pixel)
{
    sum[0] += qBlue(pixel);
    sum[1] += qGreen(pixel);
    sum[2] += qRed(pixel);
    sum[3] += quint32(qAlpha(pixel));
}

} // namespace

RowReducer::RowReducer(QSize source, int factor, bool has_alpha)
    : source(source), factor(factor), has_alpha(has_alpha), reduced(reduced_size(source, factor))
{
    // One of the two stores is filled and the other stays empty; add_pixels and result choose by
    // the same test of factor. The sums must start at 0, since pixels are added to them.
    if (factor == 1)
        direct = allocated_image(source, format_for(has_alpha));
    else
        sums.assign(std::size_t(reduced.width()) * std::size_t(reduced.height()) * channels, 0);
}

void RowReducer::add_pixels(int y, const QRgb *pixels, int count, int first_x, int step_x)
{
    if (factor == 1) {
        auto *row = reinterpret_cast<QRgb *>(direct.scanLine(y));
        for (int i = 0; i < count; ++i)
            row[first_x + i * step_x] = pixels[i];
    } else if (step_x == 1) {
        add_run(y, pixels, count, first_x);
    } else {
        add_spread_pixels(y, pixels, count, first_x, step_x);
    }
}

// Neighbouring pixels (a row, or a slice of one): the pixels of each block summed, then added to
// its reduced pixel.
void RowReducer::add_run(int y, const QRgb *pixels, int count, int first_x)
{
    quint32 *row = sums.data() + std::size_t(y / factor) * std::size_t(reduced.width()) * channels;
    const int end_x = first_x + count;
    for (int x = first_x; x < end_x;) {
        // A run may start or end inside a block. With a factor of 4, columns 6 to 10 split into 6
        // to 7 for reduced pixel 1 and 8 to 10 for reduced pixel 2.
        const int end = std::min((x / factor + 1) * factor, end_x);
        quint32 blue = 0, green = 0, red = 0, alpha = 0;
        for (int i = x; i < end; ++i) {
            const QRgb pixel = has_alpha ? qPremultiply(pixels[i - first_x]) : pixels[i - first_x];
            blue += qBlue(pixel);
            green += qGreen(pixel);
            red += qRed(pixel);
            alpha += quint32(qAlpha(pixel));
        }
        quint32 *sum = row + std::size_t(x / factor) * channels;
        sum[0] += blue;
        sum[1] += green;
        sum[2] += red;
        sum[3] += alpha;
        x = end;
    }
}

void RowReducer::add_spread_pixels(int y, const QRgb *pixels, int count, int first_x, int step_x)
{
    quint32 *row = sums.data() + std::size_t(y / factor) * std::size_t(reduced.width()) * channels;
    // Pixels may skip whole blocks, so the block is found anew for each: with a factor of 4, a
    // first column of 4 and a step of 8, columns 4, 12 and 20 go to reduced pixels 1, 3 and 5.
    for (int i = 0, x = first_x; i < count; ++i, x += step_x)
        add_to(row + std::size_t(x / factor) * channels,
               has_alpha ? qPremultiply(pixels[i]) : pixels[i]);
}

QImage RowReducer::result() const
{
    return factor == 1 ? direct : averaged();
}

QImage RowReducer::averaged() const
{
    QImage image = allocated_image(
            reduced, has_alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const quint32 *sum = sums.data();
    for (int y = 0; y < reduced.height(); ++y) {
        // The last block may be short: 10 source rows at a factor of 4 give blocks of 4, 4 and 2
        // rows.
        const quint32 rows = quint32(std::min(factor, source.height() - y * factor));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < reduced.width(); ++x, sum += channels) {
            const quint32 count = rows * quint32(std::min(factor, source.width() - x * factor));
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
            const auto mean = [&](int channel) { return int((sum[channel] + count / 2) / count); };
            // qRgba takes red first while the sums start with blue, hence the order 2, 1, 0.
            line[x] = qRgba(mean(2), mean(1), mean(0), mean(3));
        }
    }
    return has_alpha ? image.convertToFormat(QImage::Format_ARGB32) : image;
}
