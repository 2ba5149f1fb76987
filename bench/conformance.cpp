// conformance [--references FOLDER] [--palettes] FOLDER...
// Decodes every BMP, PNG, GIF and WebP file in the folders (and their subfolders) as the tool
// does, and compares each with a rendering that the tool did not make: the suite's own
// rendering where it gives one (a PNG of the same name, or of that name and a dash and a
// variant, in the references folder: the BMP suite's html folder), otherwise the format's
// reference library decoding the whole picture (libpng, libwebp, giflib). The rendering is
// reduced by the same box average as the tool's reduced read, and converted to sRGB from the
// colour space that the file gives, before the comparison. Prints one line per picture, match
// (within 1 per channel, premultiplied), differ (by how much, where) or refused (why), then a
// summary per format. With --palettes, each picture's line also says how far the palette of
// the tool's picture is from that of the rendering (each colour against the nearest of the
// other palette, the largest difference of a channel), and the two clusterings' inertia: what a
// difference of pixels does to the codes. The exit status is 0 whatever the outcome:
// scripts/conformance compares what it prints with the table that the project expects.

#include "decoding/image_formats.h"
#include "decoding/open_image.h"
#include "extract_colors.h"
#include "picture/image_error.h"
#include "picture/source_image.h"
#include "reduction.h"

#include <QColorSpace>
#include <QCommandLineParser>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <gif_lib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// The most that one channel may differ by: the rounding of one average.
constexpr int tolerance = 1;
// Signature bytes enough for every format's.
constexpr qint64 signature_size = 12;

struct Rendering
{
    QImage pixels; // Format_ARGB32, full size, with the colour space the file gives
    QString source; // where it comes from, for the report
};

// A reference library's failure: the rendering is missing, and why.
struct NoRendering : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The colour chunks as QColorSpace takes them, as the tool applies them: an embedded profile,
// the sRGB chunk, or gamma with the chromaticities (sRGB's where the file gives none).
QColorSpace color_space(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    double gamma = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length))
        return QColorSpace::fromIccProfile(
                QByteArray(reinterpret_cast<const char *>(profile), qsizetype(length)));
    if (png_get_valid(png, info, PNG_INFO_sRGB))
        return QColorSpace::SRgb;
    if (!png_get_gAMA(png, info, &gamma) || gamma <= 0)
        return {};
    std::array<double, 8> c{};
    if (png_get_cHRM(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7])) {
        const QColorSpace space({ c[0], c[1] }, { c[2], c[3] }, { c[4], c[5] }, { c[6], c[7] },
                                QColorSpace::TransferFunction::Gamma, float(1 / gamma));
        if (space.isValid())
            return space;
    }
    return QColorSpace(QColorSpace::Primaries::SRgb, float(1 / gamma));
}

// libpng's decode of the whole file, every kind of pixel as 8-bit BGRA, and with its colour
// space unless it is a rendering already.
Rendering png_rendering(const QString &path, bool with_color_space)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        throw NoRendering("can't open");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QImage image;
    QColorSpace space;
    bool failed = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        image = QImage(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)),
                       QImage::Format_ARGB32);
        std::vector<png_bytep> rows;
        for (int y = 0; y < image.height(); ++y)
            rows.push_back(image.scanLine(y));
        png_read_image(png, rows.data());
        png_read_end(png, info);
        if (with_color_space)
            space = color_space(png, info);
    } else {
        failed = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (failed)
        throw NoRendering("libpng refuses it");
    image.setColorSpace(space);
    return { image, u"libpng"_s };
}

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NoRendering("can't open");
    return file.readAll();
}

// libwebp's decode of the whole first frame on its canvas, with the file's ICC profile.
// (Its alpha only where the file's header declares one.)
Rendering webp_rendering(const QString &path)
{
    const QByteArray bytes = file_bytes(path);
    const WebPData data{ reinterpret_cast<const uint8_t *>(bytes.constData()),
                         std::size_t(bytes.size()) };
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
            WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    WebPAnimInfo info;
    uint8_t *frame = nullptr;
    int timestamp = 0;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)
        || !WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
        throw NoRendering("libwebp refuses it");
    QImage image(int(info.canvas_width), int(info.canvas_height), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), frame + std::size_t(y) * info.canvas_width * 4,
                    std::size_t(info.canvas_width) * 4);
    const WebPDemuxer *demuxer = WebPAnimDecoderGetDemuxer(decoder.get());
    WebPChunkIterator chunk{};
    if (WebPDemuxGetChunk(demuxer, "ICCP", 1, &chunk))
        image.setColorSpace(QColorSpace::fromIccProfile(QByteArray(
                reinterpret_cast<const char *>(chunk.chunk.bytes), qsizetype(chunk.chunk.size))));
    WebPDemuxReleaseChunkIterator(&chunk);
    // A file whose header declares no alpha is opaque, as libwebp's own dwebp writes it (RGB).
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(data.bytes, data.size, &features) == VP8_STATUS_OK && !features.has_alpha)
        image = image.convertToFormat(QImage::Format_RGB32);
    return { image, u"libwebp"_s };
}

// giflib's decode of the first frame on the logical screen: around the frame the transparent
// colour, or else the background colour.
Rendering gif_rendering(const QString &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        throw NoRendering(GifErrorString(error));
    const std::unique_ptr<GifFileType, void (*)(GifFileType *)> closer(
            gif, [](GifFileType *file) { DGifCloseFile(file, nullptr); });
    if (DGifSlurp(gif) == GIF_ERROR || gif->ImageCount < 1)
        throw NoRendering(GifErrorString(gif->Error));
    const SavedImage &frame = gif->SavedImages[0];
    GraphicsControlBlock control{ 0, false, 0, NO_TRANSPARENT_COLOR };
    DGifSavedExtensionToGCB(gif, 0, &control);
    const ColorMapObject *map =
            frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    const auto color = [&](int index) -> QRgb {
        if (index == control.TransparentColor || !map || index >= map->ColorCount)
            return 0;
        return qRgb(map->Colors[index].Red, map->Colors[index].Green, map->Colors[index].Blue);
    };
    QImage image(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
    const bool has_background =
            gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount;
    image.fill(control.TransparentColor != NO_TRANSPARENT_COLOR || !has_background
                       ? QRgb(0)
                       : qRgb(gif->SColorMap->Colors[gif->SBackGroundColor].Red,
                              gif->SColorMap->Colors[gif->SBackGroundColor].Green,
                              gif->SColorMap->Colors[gif->SBackGroundColor].Blue));
    const GifImageDesc &desc = frame.ImageDesc;
    for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x)
            if (image.rect().contains(desc.Left + x, desc.Top + y))
                image.setPixel(desc.Left + x, desc.Top + y,
                               color(frame.RasterBits[std::size_t(y) * desc.Width + x]));
    return { image, u"giflib"_s };
}

// The suite's renderings of the picture, any of which it may match: those that an HTML page of
// the references folder shows beside it (as the BMP suite's page does: its rendering cells
// before the picture's own), or else the PNG of its name, and of its name and a variant.
std::vector<QString> suite_renderings(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QFileInfo picture(path);
    const QString cell = picture.dir().dirName() + u'/' + picture.fileName();
    QStringList names;
    QDirIterator pages(folder, { u"*.html"_s }, QDir::Files);
    while (pages.hasNext() && names.isEmpty()) {
        QFile page(pages.next());
        if (!page.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(page.readAll());
        const qsizetype row = text.indexOf(u">"_s + cell + u"</td>"_s);
        const qsizetype shown = text.indexOf(u"src=\"../"_s + cell, row);
        if (row < 0 || shown < 0)
            continue;
        static const QRegularExpression image(uR"re(<img src="([^"/]+\.png)")re"_s);
        for (const auto &match : image.globalMatch(text.mid(row, shown - row)))
            names.append(match.captured(1));
    }
    if (names.isEmpty())
        names = QDir(folder).entryList({ picture.completeBaseName() + u".png"_s,
                                         picture.completeBaseName() + u"-*.png"_s },
                                       QDir::Files, QDir::Name);
    std::vector<QString> found;
    for (const QString &name : names)
        found.push_back(QDir(folder).filePath(name));
    return found;
}

// The box average of the tool's reduced read: each block of factor × factor pixels (fewer at
// the edges), premultiplied, every pixel added to its block's sums in one pass.
QImage box_reduced(const QImage &image, int factor)
{
    if (factor == 1)
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize size = reduced_size(image.size(), factor);
    std::vector<std::array<qint64, 5>> blocks(std::size_t(size.width()) * size.height());
    for (int y = 0; y < source.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            auto &block = blocks[std::size_t(y / factor) * size.width() + x / factor];
            block[0] += qRed(line[x]);
            block[1] += qGreen(line[x]);
            block[2] += qBlue(line[x]);
            block[3] += qAlpha(line[x]);
            ++block[4];
        }
    }
    QImage reduced(size, QImage::Format_ARGB32_Premultiplied);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto &block = blocks[i];
        const auto mean = [&](int channel) {
            return int((block[std::size_t(channel)] + block[4] / 2) / block[4]);
        };
        reduced.setPixel(int(i) % size.width(), int(i) / size.width(),
                         qRgba(mean(0), mean(1), mean(2), mean(3)));
    }
    reduced.setColorSpace(image.colorSpace());
    return reduced.convertToFormat(QImage::Format_ARGB32);
}

// The rendering as the tool's picture should be: reduced, then converted to sRGB.
QImage as_decoded(const Rendering &rendering, QSize size)
{
    QImage expected = box_reduced(rendering.pixels, reduction_factor(size));
    if (expected.colorSpace().isValid() && expected.colorSpace() != QColorSpace::SRgb)
        expected.convertToColorSpace(QColorSpace::SRgb);
    return expected.convertToFormat(QImage::Format_ARGB32);
}

struct Difference
{
    int largest = 0;
    QPoint where;
};

Difference difference(const QImage &a, const QImage &b)
{
    Difference found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = qPremultiply(a.pixel(x, y));
            const QRgb q = qPremultiply(b.pixel(x, y));
            const int d =
                    std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
            if (d > found.largest)
                found = { d, { x, y } };
        }
    return found;
}

struct Outcome
{
    QString kind; // match, differ, refused, no rendering
    QString detail;
    QString refusal = {}; // the tool's description, for a refused picture
};

// The tool's picture against one rendering.
Outcome compared(const SourceImage &decoded, const Rendering &rendering)
{
    if (decoded.size() != rendering.pixels.size())
        return { u"differ"_s,
                 u"size %1 x %2, %3 gives %4 x %5"_s.arg(decoded.width())
                         .arg(decoded.height())
                         .arg(rendering.source)
                         .arg(rendering.pixels.width())
                         .arg(rendering.pixels.height()) };
    const QImage expected = as_decoded(rendering, decoded.size());
    const QImage actual = decoded.rgb().convertToFormat(QImage::Format_ARGB32);
    if (actual.size() != expected.size())
        return { u"differ"_s,
                 u"reduced to %1 x %2, the box average to %3 x %4"_s.arg(actual.width())
                         .arg(actual.height())
                         .arg(expected.width())
                         .arg(expected.height()) };
    const Difference found = difference(actual, expected);
    if (found.largest <= tolerance)
        return { u"match"_s, rendering.source };
    return { u"differ"_s,
             u"by %1 at %2, %3 from %4"_s.arg(found.largest)
                     .arg(found.where.x())
                     .arg(found.where.y())
                     .arg(rendering.source) };
}

// The largest distance of a colour of one palette to the nearest of the other, per channel.
int palette_distance(const std::vector<RgbColor> &a, const std::vector<RgbColor> &b)
{
    const auto nearest = [](const RgbColor &color, const std::vector<RgbColor> &other) {
        int best = 255;
        for (const RgbColor &candidate : other)
            best = std::min(best,
                            std::max({ std::abs(color.red - candidate.red),
                                       std::abs(color.green - candidate.green),
                                       std::abs(color.blue - candidate.blue) }));
        return best;
    };
    int largest = 0;
    for (const RgbColor &color : a)
        largest = std::max(largest, nearest(color, b));
    for (const RgbColor &color : b)
        largest = std::max(largest, nearest(color, a));
    return largest;
}

// The palettes of the tool's picture and of the rendering reduced by the box average, clustered
// at the same size (that of the file's picture).
QString palettes_compared(const SourceImage &decoded, const Rendering &rendering)
{
    const PaletteExtraction tool = extract_palette(decoded);
    const PaletteExtraction reference =
            extract_palette(SourceImage(as_decoded(rendering, decoded.size()), decoded.size()));
    return u"codes move by up to %1, inertia %2 against %3 (%4 %)"_s
            .arg(palette_distance(colors_of(tool.palette), colors_of(reference.palette)))
            .arg(tool.inertia, 0, 'f', 0)
            .arg(reference.inertia, 0, 'f', 0)
            .arg(100 * (tool.inertia - reference.inertia) / reference.inertia, 0, 'f', 2);
}

std::vector<Rendering> renderings_of(const QString &path, const QString &format,
                                     const QString &references)
{
    std::vector<Rendering> renderings;
    for (const QString &suite : suite_renderings(path, references)) {
        Rendering rendering = png_rendering(suite, false);
        rendering.source = QFileInfo(suite).fileName();
        renderings.push_back(rendering);
    }
    if (!renderings.empty() || format == u"bmp"_s)
        return renderings;
    if (format == u"png"_s)
        renderings.push_back(png_rendering(path, true));
    else if (format == u"webp"_s)
        renderings.push_back(webp_rendering(path));
    else if (format == u"gif"_s)
        renderings.push_back(gif_rendering(path));
    return renderings;
}

Outcome outcome_of(const QString &path, const QString &format, const QString &references,
                   bool with_palettes)
{
    std::optional<SourceImage> decoded;
    QString refusal;
    try {
        decoded = open_image(path);
    } catch (const ImageError &error) {
        refusal = QString::fromUtf8(error.what());
    }
    std::vector<Rendering> renderings;
    QString missing;
    try {
        renderings = renderings_of(path, format, references);
    } catch (const NoRendering &error) {
        missing = QString::fromUtf8(error.what());
    }
    if (!decoded) {
        const QString rendering = renderings.empty()
                ? u"no rendering: %1"_s.arg(missing.isEmpty() ? u"none given"_s : missing)
                : u"but %1 renders it"_s.arg(renderings.front().source);
        return { u"refused"_s, u"%1 (%2)"_s.arg(refusal, rendering), refusal };
    }
    if (renderings.empty())
        return { u"no rendering"_s, missing.isEmpty() ? u"none given"_s : missing };
    Outcome best;
    for (const Rendering &rendering : renderings) {
        best = compared(*decoded, rendering);
        if (with_palettes)
            best.detail += u"; "_s + palettes_compared(*decoded, rendering);
        if (best.kind == u"match"_s)
            break;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Compares the tool's decoding with the formats' own"_s);
    parser.addHelpOption();
    const QCommandLineOption references(
            u"references"_s, u"The folder of the suite's renderings (PNG)."_s, u"folder"_s);
    parser.addOption(references);
    const QCommandLineOption palettes(
            u"palettes"_s, u"Compares the palettes of the tool's picture and the rendering."_s);
    parser.addOption(palettes);
    parser.addPositionalArgument(u"folders"_s, u"Folders of pictures."_s);
    parser.process(application);

    QTextStream out(stdout);
    // Per format, per outcome, the count.
    std::map<QString, std::map<QString, int>> summary;
    std::map<QString, std::map<QString, int>> refusals;
    for (const QString &folder : parser.positionalArguments()) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        std::vector<QString> paths;
        while (it.hasNext())
            paths.push_back(it.next());
        std::sort(paths.begin(), paths.end());
        for (const QString &path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const ImageFormat *format = format_of(file.peek(signature_size));
            if (!format || format->name == QLatin1StringView("jpeg"))
                continue;
            const QString name = QString(format->name);
            const Outcome outcome =
                    outcome_of(path, name, parser.value(references), parser.isSet(palettes));
            out << path << ": " << outcome.kind << ": " << outcome.detail << '\n';
            out.flush();
            ++summary[name][outcome.kind];
            if (outcome.kind == u"refused"_s)
                ++refusals[name][outcome.refusal];
        }
    }
    out << "\n| Format | Pictures | Match | Differ | Refused | No rendering |\n"
        << "|---|---|---|---|---|---|\n";
    for (auto &[format, counts] : summary) {
        int total = 0;
        for (const auto &[kind, count] : counts)
            total += count;
        out << "| " << format << " | " << total << " | " << counts[u"match"_s] << " | "
            << counts[u"differ"_s] << " | " << counts[u"refused"_s] << " | "
            << counts[u"no rendering"_s] << " |\n";
    }
    out << "\nRefused, and why:\n";
    for (const auto &[format, reasons] : refusals)
        for (const auto &[reason, count] : reasons)
            out << "  " << format << ": " << count << " x " << reason << '\n';
    return 0;
}
