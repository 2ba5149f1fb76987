// palette_bench [--repeat N] IMAGE...
// Prints one JSON object per line and file: its size, the median times of opening it and of
// extracting its palette over N runs, the clustering's iterations and inertia, and the palette.
// A file that fails prints its error and the tool goes on; the exit status is then 1.

#include "extract_colors.h"
#include "image_file.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <exception>
#include <functional>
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

JsonFields measure(const QString &path, int repeat)
{
    const SourceImage image = open_image(path);
    const double open_ms = median_ms(repeat, [&] { open_image(path); });
    PaletteExtraction extraction;
    const double extract_ms = median_ms(repeat, [&] { extraction = extract_palette(image); });
    QJsonArray palette;
    for (const RgbColor &color : extraction.palette)
        palette.append(hex_code(color));
    return { { "file", QFileInfo(path).fileName() }, { "width", image.width() },
             { "height", image.height() },           { "open_ms", open_ms },
             { "extract_ms", extract_ms },           { "iterations", extraction.iterations },
             { "inertia", extraction.inertia },      { "palette", palette } };
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures palette extraction on images."));
    parser.addHelpOption();
    const QCommandLineOption repeat_option(QStringLiteral("repeat"),
                                           QStringLiteral("Runs per figure (median)."),
                                           QStringLiteral("N"), QStringLiteral("5"));
    parser.addOption(repeat_option);
    parser.addPositionalArgument(QStringLiteral("images"), QStringLiteral("Image files."));
    parser.process(app);
    const int repeat = std::max(1, parser.value(repeat_option).toInt());

    QTextStream out(stdout);
    int status = 0;
    for (const QString &path : parser.positionalArguments()) {
        JsonFields line;
        try {
            line = measure(path, repeat);
        } catch (const std::exception &error) {
            line = { { "file", QFileInfo(path).fileName() },
                     { "error", QString::fromUtf8(error.what()) } };
            status = 1;
        }
        out << json_line(line) << Qt::endl;
    }
    return status;
}
