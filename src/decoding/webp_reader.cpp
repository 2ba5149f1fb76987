#include "webp_reader.h"

#include "color_profiles.h"
#include "decoding/image_error.h"
#include "reader_failures.h"
#include "reduction.h"

#include <QColorSpace>
#include <QPainter>

#include <webp/decode.h>
#include <webp/demux.h>

#include <cmath>
#include <memory>

namespace {

struct DemuxerDeleter
{
    void operator()(WebPDemuxer *demuxer) const { WebPDemuxDelete(demuxer); }
};

// The first frame of the file and what the demuxer knows of it, released when it goes.
class FirstFrame
{
public:
    explicit FirstFrame(const WebPDemuxer *demuxer) : found(WebPDemuxGetFrame(demuxer, 1, &frame))
    {
    }
    ~FirstFrame() { WebPDemuxReleaseIterator(&frame); }
    FirstFrame(const FirstFrame &) = delete;
    FirstFrame &operator=(const FirstFrame &) = delete;

    WebPIterator frame{}; // before found, which fills it
    bool found;
};

[[noreturn]] void damaged()
{
    throw ImageError(QStringLiteral("Damaged WebP file"));
}

// The file's ICC profile, if any (see color_profiles.h).
void apply_color_space(QImage &pixels, const WebPDemuxer *demuxer)
{
    if (!(WebPDemuxGetI(demuxer, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG))
        return;
    WebPChunkIterator chunk{};
    if (WebPDemuxGetChunk(demuxer, "ICCP", 1, &chunk))
        apply_icc_profile(pixels,
                          QByteArray(reinterpret_cast<const char *>(chunk.chunk.bytes),
                                     qsizetype(chunk.chunk.size)));
    WebPDemuxReleaseChunkIterator(&chunk);
}

// The turn that an EXIF chunk's orientation asks for.
std::optional<QImageIOHandler::Transformations> transformation(const WebPDemuxer *demuxer)
{
    WebPChunkIterator chunk{};
    std::optional<QImageIOHandler::Transformations> turn;
    if (WebPDemuxGetChunk(demuxer, "EXIF", 1, &chunk))
        turn = exif_transformation(QByteArray(reinterpret_cast<const char *>(chunk.chunk.bytes),
                                              qsizetype(chunk.chunk.size)));
    WebPDemuxReleaseChunkIterator(&chunk);
    return turn;
}

// The scale that brings the canvas's longer side to min_decoded_side; 1 for a smaller canvas.
double scale_of(QSize canvas)
{
    const int longer = std::max(canvas.width(), canvas.height());
    return longer > min_decoded_side ? double(min_decoded_side) / longer : 1.0;
}

int scaled(int length, double scale)
{
    return std::max(1, int(std::lround(length * scale)));
}

// One frame's bitstream decoded by libwebp at the given size, in QRgb's byte order.
QImage decode_frame(const WebPData &bitstream, QSize size, bool has_alpha)
{
    QImage image = allocated_image(size, has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        damaged();
    if (WebPGetFeatures(bitstream.bytes, bitstream.size, &config.input) != VP8_STATUS_OK)
        damaged();
    if (size != QSize(config.input.width, config.input.height)) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.width();
        config.options.scaled_height = size.height();
    }
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = std::size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bitstream.bytes, bitstream.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        damaged();
    return image;
}

// An animation's first frame may cover only part of the canvas: the rest is transparent, or
// black where the file has no alpha, as Qt's reader leaves it.
QImage on_canvas(const QImage &frame, QPoint offset, QSize canvas, bool has_alpha)
{
    if (frame.size() == canvas && offset.isNull())
        return frame;
    QImage image = allocated_image(canvas, frame.format());
    image.fill(has_alpha ? Qt::transparent : Qt::black);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(offset, frame);
    return image;
}

} // namespace

QSize webp_canvas_size(const QByteArray &file)
{
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(reinterpret_cast<const uint8_t *>(file.constData()),
                        std::size_t(file.size()), &features)
        != VP8_STATUS_OK)
        damaged();
    return { features.width, features.height };
}

StoredPicture read_webp(const QByteArray &file, QSize declared)
{
    const WebPData data{ reinterpret_cast<const uint8_t *>(file.constData()),
                         std::size_t(file.size()) };
    const std::unique_ptr<WebPDemuxer, DemuxerDeleter> demuxer(WebPDemux(&data));
    if (!demuxer)
        damaged();
    const QSize canvas(int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)),
                       int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)));
    if (canvas != declared)
        damaged();
    const FirstFrame first(demuxer.get());
    if (!first.found)
        damaged();

    const WebPIterator &frame = first.frame;
    const bool has_alpha =
            WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ALPHA_FLAG || frame.has_alpha;
    const double scale = scale_of(canvas);
    const QImage decoded =
            decode_frame(frame.fragment,
                         QSize(scaled(frame.width, scale), scaled(frame.height, scale)), has_alpha);
    QImage image = on_canvas(decoded,
                             QPoint(int(std::lround(frame.x_offset * scale)),
                                    int(std::lround(frame.y_offset * scale))),
                             QSize(scaled(canvas.width(), scale), scaled(canvas.height(), scale)),
                             has_alpha);
    apply_color_space(image, demuxer.get());
    return { image, transformation(demuxer.get()) };
}
