#include "webp_reader.h"

#include "color_profiles.h"
#include "picture/image_error.h"
#include "reader_failures.h"
#include "reduction.h"
#include "row_reducer.h"
#include "row_ring.h"

#include <QColorSpace>
#include <QtEndian>

#include <webp/decode.h>
#include <webp/demux.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
                                     qsizetype(chunk.chunk.size)),
                          ColorModel::rgb);
    WebPDemuxReleaseChunkIterator(&chunk);
}

// Refuses a frame that libwebp would hold whole beyond max_held_by_libwebp: a lossless picture,
// whose every pixel a later one may copy, and a lossy picture's transparency, which libwebp
// decodes into a plane down to the last row asked for.
void check_held_whole(const WebPIterator &frame)
{
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) != VP8_STATUS_OK)
        damaged();
    constexpr int lossless = 2;
    const bool is_lossless = features.format == lossless;
    if (!is_lossless && !features.has_alpha)
        return;
    const qint64 bytes_a_pixel = is_lossless ? 4 : 1;
    const qint64 most = max_held_by_libwebp / bytes_a_pixel;
    if (qint64(frame.width) * frame.height > most)
        throw ImageError(QStringLiteral("%1 too large: %2 x %3 pixels, at most %4 megapixels, "
                                        "which libwebp holds whole")
                                 .arg(is_lossless ? QStringLiteral("Lossless WebP")
                                                  : QStringLiteral("Transparent lossy WebP"))
                                 .arg(frame.width)
                                 .arg(frame.height)
                                 .arg(most / 1'000'000));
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

// How the canvas is decoded: at what size, in strips of how many rows, and by what factor the
// box average reduces it from there.
struct StripPlan
{
    QSize canvas;
    int strip_rows;
    int factor;
};

// A length on the file's canvas (declared long on its axis), measured on the decoded canvas.
int scaled(int length, int decoded, int declared)
{
    return int(std::lround(double(length) * decoded / declared));
}

// A canvas of more than max_webp_strips strips is scaled by libwebp by factor / full_factor, the
// largest such scale that fits within max_webp_strip_pixels, and box-averaged by factor from
// there, so that the blocks fall where the full reduction's do. Each side is rounded, but to one
// that still reduces to the full reduction's.
StripPlan scaled_plan(QSize canvas)
{
    const int full_factor = reduction_factor(canvas);
    const QSize reduced = reduced_size(canvas, full_factor);
    const int factor = std::max(
            1,
            int(std::sqrt(max_webp_strip_pixels / (double(reduced.width()) * reduced.height()))));
    const auto side = [&](int length, int reduced_length) {
        return std::clamp(scaled(length, factor, full_factor), (reduced_length - 1) * factor + 1,
                          reduced_length * factor);
    };
    const QSize size(side(canvas.width(), reduced.width()),
                     side(canvas.height(), reduced.height()));
    return { size, size.height(), factor };
}

// The canvas at full size, so that the reduction sees every pixel as the other formats' readers
// give them; where the ring can't take its rows, in strips of at most max_webp_strip_pixels:
// libwebp decodes a strip (cropped) for the cost of the rows down to its end. Beyond max_webp_strips, scaled (above). libwebp's own scaling of a lossy
// picture is less exact than it looks: it scales the 4:2:0 planes before it converts them to
// RGB, and taken straight to 600 px, it moves a photo's palette by up to 14 levels.
StripPlan strip_plan_of(QSize canvas)
{
    const double pixels = double(canvas.width()) * canvas.height();
    const int strips = int(std::ceil(pixels / max_webp_strip_pixels));
    if (strips > max_webp_strips)
        return scaled_plan(canvas);
    // An even number of rows, so that each strip starts on a row of the 4:2:0 planes.
    const int rows = (canvas.height() + strips - 1) / strips;
    return { canvas, std::max(2, rows + rows % 2), reduction_factor(canvas) };
}

// The rows decoded on each side of a strip and dropped, so that its first and last rows are what
// a whole decode gives: libwebp mirrors the 4:2:0 colour planes at a crop's edges (the filter's
// rows beyond them it decodes itself). Byte for byte the same, on four photos.
constexpr int crop_margin = 2;

// The rows first to last (exclusive) of one frame's bitstream decoded by libwebp, in QRgb's byte
// order, at the given size: the frame's own, whose rows are cropped, or another, to which
// libwebp scales it whole.
class FrameRows
{
public:
    FrameRows(const WebPData &bitstream, QSize size, int first, int last, bool has_alpha)
    {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)
            || WebPGetFeatures(bitstream.bytes, bitstream.size, &config.input) != VP8_STATUS_OK)
            damaged();
        int top = 0;
        int bottom = last;
        if (size != QSize(config.input.width, config.input.height)) {
            bottom = size.height(); // scaled whole
            config.options.use_scaling = 1;
            config.options.scaled_width = size.width();
            config.options.scaled_height = size.height();
        } else if (last - first < size.height()) {
            top = std::max(0, first - crop_margin) & ~1;
            bottom = std::min(size.height(), last + crop_margin);
            config.options.use_cropping = 1;
            config.options.crop_top = top;
            config.options.crop_width = size.width();
            config.options.crop_height = bottom - top;
        }
        pixels = allocated_image(QSize(size.width(), bottom - top),
                                 has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        first_row = top;
        config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels.bits();
        config.output.u.RGBA.stride = int(pixels.bytesPerLine());
        config.output.u.RGBA.size = std::size_t(pixels.sizeInBytes());
        const VP8StatusCode status = WebPDecode(bitstream.bytes, bitstream.size, &config);
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK)
            damaged();
    }

    // Row y of the frame (at the size given), between first and last.
    const QRgb *row(int y) const
    {
        return reinterpret_cast<const QRgb *>(pixels.constScanLine(y - first_row));
    }

private:
    QImage pixels;
    int first_row = 0; // the frame's row that the decoded pixels start with
};

// The canvas's rows in order, each the frame's row where the frame shows and the background
// elsewhere, reduced as they come. An animation's first frame may cover only part of the canvas:
// the rest is transparent, or black where the file has no alpha, as Qt's reader leaves it.
class CanvasRows
{
public:
    CanvasRows(const WebPIterator &frame, QSize declared, const StripPlan &plan, bool has_alpha)
        : plan(plan),
          placed(QPoint(scaled(frame.x_offset, plan.canvas.width(), declared.width()),
                        scaled(frame.y_offset, plan.canvas.height(), declared.height())),
                 QSize(std::max(1, scaled(frame.width, plan.canvas.width(), declared.width())),
                       std::max(1, scaled(frame.height, plan.canvas.height(), declared.height())))),
          shown(placed & QRect(QPoint(0, 0), plan.canvas)),
          has_alpha(has_alpha),
          reducer(plan.canvas, plan.factor, has_alpha),
          row(std::size_t(plan.canvas.width()))
    {
    }

    // The frame's size on the decoded canvas, and the canvas row of its first row.
    QSize frame_size() const { return placed.size(); }
    int frame_top() const { return placed.top(); }
    int height() const { return plan.canvas.height(); }

    // The rows from the next one to end (exclusive); frame_row(y) is row y of the frame, asked
    // for the rows where it shows only.
    template <typename FrameRow>
    void add_until(int end, FrameRow frame_row)
    {
        for (; next < end; ++next) {
            std::fill(row.begin(), row.end(), has_alpha ? QRgb(0) : qRgb(0, 0, 0));
            if (next >= shown.top() && next <= shown.bottom())
                std::copy_n(frame_row(next - placed.top()) + (shown.left() - placed.left()),
                            shown.width(), row.begin() + shown.left());
            reducer.add_row(next, row.data());
        }
    }

    // The first and last (exclusive) frame rows that show on the canvas rows top to bottom.
    std::pair<int, int> frame_rows_shown(int top, int bottom) const
    {
        return { std::max(top, shown.top()) - placed.top(),
                 std::min(bottom, shown.bottom() + 1) - placed.top() };
    }

    QImage result() const { return reducer.result(); }

private:
    const StripPlan plan;
    const QRect placed;
    const QRect shown;
    const bool has_alpha;
    RowReducer reducer;
    std::vector<QRgb> row;
    int next = 0;
};

struct IncrementalDecoderDeleter
{
    void operator()(WebPIDecoder *decoder) const { WebPIDelete(decoder); }
};

// How much of the bitstream libwebp is given at a time: parts that give, on average, a
// sixteenth of the rows that the ring holds, since a photo's rows cost far from the same bytes
// (a sky far fewer than a crowd; 64 KB parts gave a smooth 48 MP photo 624 rows at once, 4 KB
// ones 48). Not much smaller: libwebp decodes a lossless picture's rows again from its last
// checkpoint at each part (4 KB parts took a 16 MP one 4.8 times as long).
std::size_t part_bytes(std::size_t bitstream_bytes, int rows, int rows_held)
{
    return std::clamp(bitstream_bytes * std::size_t(rows_held) / (16 * std::size_t(rows)),
                      min_webp_part_bytes, max_webp_part_bytes);
}

// The frame decoded once, at its own size, into a RowRing: libwebp writes only into a whole
// picture, but its incremental decoder, given the file a part at a time, tells after each part
// how many rows are finished, and those are reduced before the ring comes round to them. The
// cost is one decode (strips cost the decoding down to each strip's end). False where no ring
// could be made or one part gave more rows than the ring holds, less a macroblock's rows that
// libwebp may be working on beyond them (a flat picture's rows take next to no bytes): the
// caller then decodes it in strips, on a canvas of its own.
bool add_decoded_incrementally(const WebPData &bitstream, CanvasRows &canvas)
{
    constexpr int macroblock_rows = 16;
    const QSize size = canvas.frame_size();
    RowRing ring(qsizetype(size.width()) * 4, size.height(), webp_ring_bytes);
    if (!ring.data())
        return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        damaged();
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = ring.data();
    config.output.u.RGBA.stride = int(ring.bytes_per_row());
    config.output.u.RGBA.size = std::size_t(ring.size());
    const std::unique_ptr<WebPIDecoder, IncrementalDecoderDeleter> decoder(
            WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        damaged();
    const auto ring_row = [&](int y) { return reinterpret_cast<const QRgb *>(ring.row(y)); };
    const std::size_t part = part_bytes(bitstream.size, size.height(), ring.rows_held());
    int finished = 0;
    for (std::size_t given = 0;;) {
        given = std::min(bitstream.size, given + part);
        const VP8StatusCode status = WebPIUpdate(decoder.get(), bitstream.bytes, given);
        if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
            damaged();
        int rows = 0;
        if (!WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr))
            rows = 0;
        if (rows - finished > ring.rows_held() - macroblock_rows)
            return false;
        canvas.add_until(canvas.frame_top() + rows, ring_row);
        finished = rows;
        ring.release_rows_before(finished);
        if (status == VP8_STATUS_OK)
            break;
        if (given == bitstream.size)
            damaged(); // the bitstream ends before its picture
    }
    canvas.add_until(canvas.height(), ring_row);
    return true;
}

// The frame in strips of plan.strip_rows, each decoded by libwebp down to its end.
void add_decoded_in_strips(const WebPIterator &frame, const StripPlan &plan, bool has_alpha,
                           CanvasRows &canvas)
{
    for (int top = 0; top < canvas.height(); top += plan.strip_rows) {
        const int bottom = std::min(canvas.height(), top + plan.strip_rows);
        const auto [first, last] = canvas.frame_rows_shown(top, bottom);
        std::optional<FrameRows> strip;
        if (first < last)
            strip.emplace(frame.fragment, canvas.frame_size(), first, last, has_alpha);
        canvas.add_until(bottom, [&](int y) { return strip->row(y); });
    }
}

// The first frame placed on the decoded canvas and reduced: in one incremental decode where the
// canvas is the frame's own size, else (or where that can't be) in strips.
QImage reduced_canvas(const WebPIterator &frame, QSize declared, const StripPlan &plan,
                      bool has_alpha)
{
    if (plan.canvas == declared) {
        CanvasRows canvas(frame, declared, plan, has_alpha);
        if (add_decoded_incrementally(frame.fragment, canvas))
            return canvas.result();
    }
    CanvasRows canvas(frame, declared, plan, has_alpha);
    add_decoded_in_strips(frame, plan, has_alpha, canvas);
    return canvas.result();
}

} // namespace

WebpHeader read_webp_header(const QByteArray &start)
{
    WebPBitstreamFeatures features{};
    const VP8StatusCode status =
            WebPGetFeatures(reinterpret_cast<const uint8_t *>(start.constData()),
                            std::size_t(start.size()), &features);
    // An extended file's canvas is known from its VP8X chunk before the bitstream is reached.
    if ((status != VP8_STATUS_OK && status != VP8_STATUS_NOT_ENOUGH_DATA) || features.width <= 0)
        damaged();
    constexpr int riff_header_size = 8;
    return { { features.width, features.height },
             qFromLittleEndian<quint32>(start.constData() + 4) + qint64(riff_header_size),
             features.has_animation != 0 };
}

StoredPicture read_webp(const QByteArray &file, QSize declared, bool partial)
{
    const WebPData data{ reinterpret_cast<const uint8_t *>(file.constData()),
                         std::size_t(file.size()) };
    const std::unique_ptr<WebPDemuxer, DemuxerDeleter> demuxer(
            partial ? WebPDemuxPartial(&data, nullptr) : WebPDemux(&data));
    if (!demuxer)
        damaged();
    const QSize canvas(int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)),
                       int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)));
    if (canvas != declared)
        damaged();
    const FirstFrame first(demuxer.get());
    // A frame cut short: libwebp's incremental decoder would finish it without its last bytes.
    if (!first.found || !first.frame.complete)
        damaged();

    const WebPIterator &frame = first.frame;
    check_held_whole(frame);
    const bool has_alpha =
            WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ALPHA_FLAG || frame.has_alpha;
    QImage image = reduced_canvas(frame, canvas, strip_plan_of(canvas), has_alpha);
    apply_color_space(image, demuxer.get());
    return { image, transformation(demuxer.get()) };
}
