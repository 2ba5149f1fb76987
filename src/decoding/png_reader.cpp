#include "png_reader.h"

#include "byte_reader.h"
#include "color_profiles.h"
#include "longjmp_guard.h"
#include "picture/image_error.h"
#include "orientation.h"
#include "reader_failures.h"
#include "reduction.h"
#include "row_reducer.h"

#include <QColorSpace>
#include <QIODevice>
#include <QtEndian>

#include <png.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// libpng's handles, released however the decoding ends, with the message of its last error.
// libpng reports an error by a longjmp out of its own code: the message is kept here, in a fixed
// buffer, because nothing on the way may allocate or own anything.
class PngDecoder
{
public:
    explicit PngDecoder(QIODevice &device)
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning))
    {
        if (!png)
            throw_out_of_memory();
        info = png_create_info_struct(png);
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            throw_out_of_memory();
        }
        png_set_read_fn(png, &device, read_data);
        skip_text_chunks();
    }
    ~PngDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
    PngDecoder(const PngDecoder &) = delete;
    PngDecoder &operator=(const PngDecoder &) = delete;

    // Runs step, which calls libpng: a libpng error leaves as an ImageError.
    template <typename Step>
    void guarded(Step &&step)
    {
        run_guarded(png_jmpbuf(png), message.data(), "PNG", std::forward<Step>(step));
    }

    png_structp png = nullptr;
    png_infop info = nullptr;

private:
    // The tool reads no text: libpng would otherwise inflate and keep every text chunk (up to
    // 8 MB each, a thousand of them), so that a few kilobytes of them took gigabytes. Listed as
    // chunks never to keep, they are skipped unread, however long.
    void skip_text_chunks()
    {
        static constexpr png_byte text_chunks[] = "tEXt\0zTXt\0iTXt";
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, text_chunks, 3);
    }

    [[noreturn]] static void on_error(png_structp png, png_const_charp text)
    {
        auto *decoder = static_cast<PngDecoder *>(png_get_error_ptr(png));
        std::strncpy(decoder->message.data(), text, decoder->message.size() - 1);
        png_longjmp(png, 1);
    }
    // Warnings are libpng's remarks on chunks it skipped; the picture is still whole.
    static void on_warning(png_structp, png_const_charp) { }

    static void read_data(png_structp png, png_bytep data, std::size_t length)
    {
        auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
        if (device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
            png_error(png, "the file ends too soon");
    }

    std::array<char, 256> message{};
};

// Every kind of PNG pixel as 8-bit BGRA, which is QRgb in memory on a little-endian machine:
// palette and grey expanded, transparency chunks made an alpha channel, 16 bits scaled down.
void set_rgb32_output(png_structp png, png_infop info)
{
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
    png_set_add_alpha(png, 0xff,
                      Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    png_read_update_info(png, info);
}

QColorSpace gamma_color_space(png_structp png, png_infop info)
{
    double gamma = 0;
    if (!png_get_gAMA(png, info, &gamma) || gamma <= 0)
        return {};
    double white_x = 0, white_y = 0, red_x = 0, red_y = 0, green_x = 0, green_y = 0;
    double blue_x = 0, blue_y = 0;
    if (png_get_cHRM(png, info, &white_x, &white_y, &red_x, &red_y, &green_x, &green_y, &blue_x,
                     &blue_y)) {
        const QColorSpace chromaticities({ white_x, white_y }, { red_x, red_y },
                                         { green_x, green_y }, { blue_x, blue_y },
                                         QColorSpace::TransferFunction::Gamma, float(1 / gamma));
        if (chromaticities.isValid())
            return chromaticities;
    }
    return QColorSpace(QColorSpace::Primaries::SRgb, float(1 / gamma));
}

// The sRGB chunk, or gamma with the chromaticities.
QColorSpace chunk_color_space(png_structp png, png_infop info)
{
    if (png_get_valid(png, info, PNG_INFO_sRGB))
        return QColorSpace::SRgb;
    return gamma_color_space(png, info);
}

// As Qt's own reader takes them: an embedded profile first (see color_profiles.h), then the
// sRGB chunk, then gamma with the chromaticities (sRGB's where the file gives none).
// The file's numbers are of the stored model, whatever the transformations made them.
void apply_color_space(QImage &pixels, png_structp png, png_infop info, ColorModel stored)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length)
        && apply_icc_profile(pixels,
                             QByteArray(reinterpret_cast<const char *>(profile), qsizetype(length)),
                             stored))
        return;
    pixels.setColorSpace(chunk_color_space(png, info));
}

struct PngHeader
{
    QSize size;
    bool has_alpha = false;
    ColorModel stored = ColorModel::rgb; // grey for a file of grey levels
    int passes = 1;
};

PngHeader read_header(PngDecoder &decoder)
{
    PngHeader header;
    decoder.guarded([&] {
        png_read_info(decoder.png, decoder.info);
        header.size = QSize(int(png_get_image_width(decoder.png, decoder.info)),
                            int(png_get_image_height(decoder.png, decoder.info)));
        header.has_alpha = (png_get_color_type(decoder.png, decoder.info) & PNG_COLOR_MASK_ALPHA)
                || png_get_valid(decoder.png, decoder.info, PNG_INFO_tRNS);
        if (!(png_get_color_type(decoder.png, decoder.info) & PNG_COLOR_MASK_COLOR))
            header.stored = ColorModel::grey;
        header.passes = png_get_interlace_type(decoder.png, decoder.info) == PNG_INTERLACE_ADAM7
                ? PNG_INTERLACE_ADAM7_PASSES
                : 1;
        set_rgb32_output(decoder.png, decoder.info);
    });
    return header;
}

// The rows in the order the file holds them. An interlaced file holds seven passes, each a
// small picture of every so many pixels; each pixel goes straight to its place in the reduced
// picture, so that no pass needs to be kept.
void read_rows(PngDecoder &decoder, const PngHeader &header, RowReducer &reducer)
{
    std::vector<QRgb> row(std::size_t(header.size.width()));
    const int width = header.size.width();
    const int height = header.size.height();
    decoder.guarded([&] {
        for (int pass = 0; pass < header.passes; ++pass) {
            const bool interlaced = header.passes > 1;
            const int columns = interlaced ? int(PNG_PASS_COLS(width, pass)) : width;
            const int rows = interlaced ? int(PNG_PASS_ROWS(height, pass)) : height;
            if (columns == 0)
                continue; // libpng skips an empty pass
            for (int y = 0; y < rows; ++y) {
                png_read_row(decoder.png, reinterpret_cast<png_bytep>(row.data()), nullptr);
                if (!interlaced)
                    reducer.add_row(y, row.data());
                else
                    reducer.add_pixels(int(PNG_ROW_FROM_PASS_ROW(y, pass)), row.data(), columns,
                                       int(PNG_PASS_START_COL(pass)),
                                       1 << PNG_PASS_COL_SHIFT(pass));
            }
        }
        // The rest of the file: the last data chunk's checksum, any chunks after the data (an
        // eXIf chunk may come there), and the end chunk.
        png_read_end(decoder.png, decoder.info);
    });
}

// The turn that an eXIf chunk asks for, as browsers take it.
std::optional<QImageIOHandler::Transformations> transformation(png_structp png, png_infop info)
{
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (!png_get_eXIf_1(png, info, &length, &exif) || !exif)
        return std::nullopt;
    return exif_transformation(QByteArray(reinterpret_cast<const char *>(exif), qsizetype(length)));
}

} // namespace

StoredPicture read_png(QIODevice &device, QSize declared)
{
    PngDecoder decoder(device);
    const PngHeader header = read_header(decoder);
    if (header.size != declared)
        throw ImageError(QStringLiteral("Damaged PNG file: the header changed while reading"));
    RowReducer reducer(header.size, reduction_factor(header.size), header.has_alpha);
    read_rows(decoder, header, reducer);
    QImage reduced = reducer.result();
    apply_color_space(reduced, decoder.png, decoder.info, header.stored);
    return { reduced, transformation(decoder.png, decoder.info) };
}

QSize png_declared_size(QIODevice &device)
{
    // The signature, the chunk's length and type, then the width and height.
    constexpr int ihdr_at = 8;
    constexpr int width_at = 16;
    const QByteArray start = device.peek(width_at + 8);
    if (start.size() < width_at + 8 || qFromBigEndian<quint32>(start.constData() + ihdr_at) != 13
        || start.mid(ihdr_at + 4, 4) != "IHDR")
        return {};
    const quint32 width = qFromBigEndian<quint32>(start.constData() + width_at);
    const quint32 height = qFromBigEndian<quint32>(start.constData() + width_at + 4);
    // libpng refuses a side beyond 31 bits, as PNG's own rules do.
    if (width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
        return {};
    return { int(width), int(height) };
}

bool png_chunks_fit(QIODevice &device)
{
    constexpr int signature_size = 8;
    constexpr qint64 crc_size = 4;
    ByteReader stream(device);
    if (!stream.skip(signature_size))
        return false;
    for (;;) {
        const qint64 length = stream.number(4, true);
        const qint64 type = stream.number(4, true);
        if (length < 0 || type < 0)
            return false;
        if (!stream.skip(length + crc_size))
            return false;
        if (type == 0x49454e44) // IEND
            return true;
    }
}
