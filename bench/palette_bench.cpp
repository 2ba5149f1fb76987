// palette_bench [--repeat N] [--baseline] IMAGE...
// Prints one JSON object per line and file: its size, the median times over N runs of opening
// it, of extracting its palette and of building its palette window, the clustering's iterations
// and inertia, and the palette. With --baseline, also the median time of a bare decode of the
// file at an eighth of its width and height, the yardstick for large photos.
// A file that fails prints its error and the tool goes on; the exit status is then 1.
// The windows are built on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "extract_colors.h"
#include "image_file.h"
#include "preview_window.h"
#include "source_image.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// The median wall time of running work the given number of times, in milliseconds.
double median_ms(int repeat, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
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

JsonFields measure(const QString &path, int repeat, bool baseline)
{
    const SourceImage image = open_image(path);
    const double open_ms = median_ms(repeat, [&] { open_image(path); });
    PaletteExtraction extraction;
    const double extract_ms = median_ms(repeat, [&] { extraction = extract_palette(image); });
    const double window_ms = median_ms(repeat, [&] {
        PreviewWindow window(image, extraction.palette, QString(), extraction.counts);
    });
    QJsonArray palette;
    for (const RgbColor &color : extraction.palette)
        palette.append(hex_code(color));
    JsonFields fields{ { "file", QFileInfo(path).fileName() }, { "width", image.width() },
                       { "height", image.height() },           { "open_ms", open_ms },
                       { "extract_ms", extract_ms },           { "window_ms", window_ms } };
    if (baseline)
        fields.push_back({ "baseline_ms", median_ms(repeat, [&] { decode_eighth(path); }) });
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
            QStringLiteral("Also time a bare decode at an eighth of the size (baseline_ms)."));
    parser.addOption(baseline_option);
    parser.addPositionalArgument(QStringLiteral("images"), QStringLiteral("Image files."));
    parser.process(app);
    const int repeat = std::max(1, parser.value(repeat_option).toInt());

    QTextStream out(stdout);
    int status = 0;
    for (const QString &path : parser.positionalArguments()) {
        JsonFields line;
        try {
            line = measure(path, repeat, parser.isSet(baseline_option));
        } catch (const std::exception &error) {
            line = { { "file", QFileInfo(path).fileName() },
                     { "error", QString::fromUtf8(error.what()) } };
            status = 1;
        }
        out << json_line(line) << Qt::endl;
    }
    return status;
}
