// palette_bench [--repeat N] [--baseline | --baseline-only] IMAGE...
// Prints one JSON object per line and file: its size, the median times over N rounds of opening
// it, of extracting its palette and of building its palette window, the clustering's iterations
// and inertia, and the palette. With --baseline, each round also times a bare read of the file
// by its format's reference library, the yardstick for large pictures, beside the tool's steps;
// baseline_ms is its median, and ratio the median of (open + extract + window) over it. The
// reference read is, for a JPEG, Qt's decode at an eighth of its width and height (libjpeg's DCT
// scaling), for a PNG libpng's full decode, for a WebP libwebp's full decode, for a GIF giflib's
// full decode, for a BMP one read of the file.
// highlight_ms and highlight_worst_ms are the median and the slowest, over the palette's swatches,
// of making the preview that shows where a swatch's colour lies and drawing it in the shown
// window: the pointer's move onto a swatch, without the event loop around it.
// --baseline-only times the reference read alone, so that its peak memory can be measured.
// A file that fails prints its error and the tool goes on; the exit status is then 1.
// The windows are built on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "decoding/open_image.h"
#include "extract_colors.h"
#include "picture/source_image.h"
#include "place_highlighter.h"
#include "preview_window.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTextStream>

#include <gif_lib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// The wall time of running work once, in milliseconds.
double elapsed_ms(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

using JsonFields = std::vector<std::pair<QString, QJsonValue>>;

// One JSON object on one line, its fields in the order given (QJsonObject would sort them).
// The keys are plain words of this file; each value is written by Qt's own JSON writer.
QString json_line(const JsonFields &fields)
{
    QStringList parts;
    for (const auto &[key, value] : fields) {
        const QByteArray array = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
        parts << u'"' + key + u"\": "_s + QString::fromUtf8(array.mid(1).chopped(1));
    }
    return u'{' + parts.join(u", "_s) + u'}';
}

// A plain decode at an eighth of the width and height, with nothing of the tool's own.
void decode_eighth(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    reader.setScaledSize({ std::max(1, size.width() / 8), std::max(1, size.height() / 8) });
    if (reader.read().isNull())
        throw std::runtime_error(reader.errorString().toStdString());
}

// libpng's full decode, row after row into one buffer, in the file's own pixel format.
void decode_png(const QString &path)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        throw std::runtime_error("cannot open the file");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row;
    bool failed = true;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        row.resize(png_get_rowbytes(png, info));
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
                png_read_row(png, row.data(), nullptr);
        png_read_end(png, nullptr);
        failed = false;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (failed)
        throw std::runtime_error("libpng failed");
}

// libwebp's decode of the whole file at full size, into its own buffer.
void decode_webp(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open the file");
    const QByteArray bytes = file.readAll();
    int width = 0;
    int height = 0;
    uint8_t *pixels = WebPDecodeBGRA(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                     std::size_t(bytes.size()), &width, &height);
    if (!pixels)
        throw std::runtime_error("libwebp failed");
    WebPFree(pixels);
}

// giflib's full decode of every frame, into its own buffers.
void decode_gif(const QString &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        throw std::runtime_error(GifErrorString(error));
    const int result = DGifSlurp(gif);
    DGifCloseFile(gif, &error);
    if (result != GIF_OK)
        throw std::runtime_error("giflib failed");
}

// The whole file read once, a megabyte at a time, into one buffer: what an uncompressed format
// costs at the least.
void read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open the file");
    constexpr qint64 chunk = 1 << 20;
    std::vector<char> bytes(std::size_t(file.size()));
    for (qint64 done = 0; done < file.size();) {
        const qint64 got = file.read(bytes.data() + done, std::min(chunk, file.size() - done));
        if (got <= 0)
            throw std::runtime_error("cannot read the file");
        done += got;
    }
}

// The time of making and drawing the place of each swatch's colour in the preview of a shown
// palette window: the median and the slowest.
JsonFields measure_highlights(const SourceImage &image, const PaletteExtraction &extraction)
{
    PreviewWindow window(image, extraction.palette, QString(), extraction.swatch_map);
    window.show();
    auto *highlighter = window.findChild<PlaceHighlighter *>();
    auto *preview = window.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    if (!highlighter || !preview)
        return {};
    std::vector<double> times;
    for (int swatch = 0; swatch < int(extraction.palette.size()); ++swatch) {
        times.push_back(elapsed_ms([&] {
            highlighter->show_place(swatch);
            preview->repaint();
        }));
    }
    return { { "highlight_ms", median(times) },
             { "highlight_worst_ms", *std::max_element(times.begin(), times.end()) } };
}

// The bare read by the format's reference library.
void reference_read(const QString &path)
{
    const QByteArray format = QImageReader::imageFormat(path);
    if (format == "png")
        decode_png(path);
    else if (format == "webp")
        decode_webp(path);
    else if (format == "gif")
        decode_gif(path);
    else if (format == "bmp")
        read_file(path);
    else
        decode_eighth(path);
}

// What is timed: the tool's road from file to palette window, the reference read beside it, or
// the reference read alone (to measure its memory on its own).
enum class Timed { tool, tool_and_reference, reference };

JsonFields measure_reference(const QString &path, int repeat)
{
    std::vector<double> times;
    for (int round = 0; round < repeat; ++round)
        times.push_back(elapsed_ms([&] { reference_read(path); }));
    return { { "file", QFileInfo(path).fileName() }, { "baseline_ms", median(times) } };
}

// Each round times every step once, and the reference read beside them, so that a busy machine
// weighs on both sides alike. Which side goes first alternates from round to round: each leaves
// the heap in a state that speeds up or slows down the next (a 48 MP JPEG's reference read took
// 80 ms right after the palette window was built, and 90 ms right after an open of the same
// file), so the ratio is that of the medians, not the median of the rounds' own ratios.
JsonFields measure(const QString &path, int repeat, Timed timed)
{
    if (timed == Timed::reference)
        return measure_reference(path, repeat);
    const bool with_reference = timed == Timed::tool_and_reference;
    std::vector<double> open, extract, window, total, baseline;
    PaletteExtraction extraction;
    QSize size;
    JsonFields highlights;
    const auto time_reference = [&] {
        baseline.push_back(elapsed_ms([&] { reference_read(path); }));
    };
    for (int round = 0; round < repeat; ++round) {
        const bool reference_first = with_reference && round % 2 == 1;
        if (reference_first)
            time_reference();
        std::optional<SourceImage> image;
        open.push_back(elapsed_ms([&] { image.emplace(open_image(path)); }));
        size = QSize(image->width(), image->height());
        extract.push_back(elapsed_ms([&] { extraction = extract_palette(*image); }));
        window.push_back(
                elapsed_ms([&] { PreviewWindow preview(*image, extraction.palette, QString()); }));
        if (with_reference && !reference_first)
            time_reference();
        total.push_back(open.back() + extract.back() + window.back());
        if (round == 0)
            highlights = measure_highlights(*image, extraction);
    }
    QJsonArray palette;
    for (const Swatch &swatch : extraction.palette)
        palette.append(hex_code(swatch.color));
    JsonFields fields{ { "file", QFileInfo(path).fileName() },
                       { "width", size.width() },
                       { "height", size.height() },
                       { "open_ms", median(open) },
                       { "extract_ms", median(extract) },
                       { "window_ms", median(window) } };
    if (with_reference)
        fields.insert(fields.end(),
                      { { "baseline_ms", median(baseline) },
                        { "ratio", median(total) / median(baseline) } });
    fields.insert(fields.end(), highlights.begin(), highlights.end());
    fields.insert(fields.end(),
                  { { "iterations", extraction.iterations },
                    { "inertia", extraction.inertia },
                    { "palette", palette } });
    return fields;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures palette extraction on images."));
    parser.addHelpOption();
    const QCommandLineOption repeat_option(QStringLiteral("repeat"),
                                           QStringLiteral("Runs per figure (median)."),
                                           QStringLiteral("N"), QStringLiteral("5"));
    parser.addOption(repeat_option);
    const QCommandLineOption baseline_option(
            QStringLiteral("baseline"),
            QStringLiteral("Also time a bare read by the format's own library (baseline_ms)."));
    parser.addOption(baseline_option);
    const QCommandLineOption baseline_only_option(
            QStringLiteral("baseline-only"),
            QStringLiteral("Time the bare read alone, to measure its memory on its own."));
    parser.addOption(baseline_only_option);
    parser.addPositionalArgument(QStringLiteral("images"), QStringLiteral("Image files."));
    parser.process(app);
    const int repeat = std::max(1, parser.value(repeat_option).toInt());
    const Timed timed = parser.isSet(baseline_only_option) ? Timed::reference
            : parser.isSet(baseline_option)                ? Timed::tool_and_reference
                                                           : Timed::tool;

    QTextStream out(stdout);
    int status = 0;
    for (const QString &path : parser.positionalArguments()) {
        JsonFields line;
        try {
            line = measure(path, repeat, timed);
        } catch (const std::exception &error) {
            line = { { "file", QFileInfo(path).fileName() },
                     { "error", QString::fromUtf8(error.what()) } };
            status = 1;
        }
        out << json_line(line) << Qt::endl;
    }
    return status;
}
