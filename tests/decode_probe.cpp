// A child process for the tests of hostile files: decodes one file through decode_image, the way
// a drop does, and prints one line, its outcome: "picture W x H, decoded w x h, HASH" (a hash of
// the decoded pixels) or "refused: DESCRIPTION".
//
//   decode_probe [--before FILE] [--memory-limit-mb N] [--peak-limit-mb N] FILE
//
// --before decodes another file first, in the same process; --memory-limit-mb caps the address
// space that the decode may add (setrlimit), here alone; --peak-limit-mb prints "over the memory
// limit" in place of the outcome where the decode's peak of resident memory went beyond it. The
// cap finds a decode that fails on what it can't allocate; the peak finds what a library
// allocates, fills and lets go of without a word, as LittleCMS does for a profile it can't read.

#include "decoding/open_image.h"
#include "picture/image_error.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <malloc.h>
#include <sys/resource.h>

#include <optional>

namespace {

// A size in the kernel's own count of the process's memory (/proc/self/status), such as VmSize,
// the address space it holds now, or VmHWM, the most resident memory it has held (for this
// program alone: getrusage's figure starts at that of the process that started it).
std::optional<rlim_t> status_bytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return rlim_t(line.mid(field.size() + 1).trimmed().split(' ').first().toULongLong())
                    * 1024;
    return std::nullopt;
}

// Starts Qt's conversion threads (a large conversion runs on them), so that their stacks are
// counted before the limit, not against it.
void start_conversion_threads()
{
    QImage warm_up(2000, 2000, QImage::Format_ARGB32);
    warm_up.fill(Qt::red);
    (void)warm_up.convertToFormat(QImage::Format_RGB32);
}

bool limit_address_space(qint64 megabytes)
{
    start_conversion_threads();
    const std::optional<rlim_t> used = status_bytes("VmSize");
    if (!used)
        return false;
    const rlimit limit{ *used + rlim_t(megabytes) * 1024 * 1024,
                        *used + rlim_t(megabytes) * 1024 * 1024 };
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

QString outcome(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open %1").arg(path);
    try {
        const SourceImage image = decode_image(file);
        const QImage &pixels = image.rgb();
        // A hash of its own: Qt's hashes are seeded afresh in each process.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(QByteArray::number(int(pixels.format())));
        for (int y = 0; y < pixels.height(); ++y)
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(pixels.constScanLine(y)),
                                        qsizetype(pixels.width()) * 4));
        return QStringLiteral("picture %1 x %2, decoded %3 x %4, %5")
                .arg(image.width())
                .arg(image.height())
                .arg(pixels.width())
                .arg(pixels.height())
                .arg(QString::fromLatin1(hash.result().toHex()));
    } catch (const ImageError &error) {
        return QStringLiteral("refused: ") + QString::fromUtf8(error.what());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // One heap for every thread: the limit counts what the decode allocates, not the address
    // space that glibc reserves for each thread's own heap.
    mallopt(M_ARENA_MAX, 1);
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption before(QStringLiteral("before"), QStringLiteral("decoded first"),
                                    QStringLiteral("file"));
    const QCommandLineOption memory_limit(QStringLiteral("memory-limit-mb"),
                                          QStringLiteral("address space the decode may add"),
                                          QStringLiteral("megabytes"));
    const QCommandLineOption peak_limit(QStringLiteral("peak-limit-mb"),
                                        QStringLiteral("resident memory the decode may add"),
                                        QStringLiteral("megabytes"));
    parser.addOptions({ before, memory_limit, peak_limit });
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the file to decode"));
    parser.process(application);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    QTextStream out(stdout);
    if (parser.isSet(before))
        (void)outcome(parser.value(before));
    if (parser.isSet(memory_limit)
        && !limit_address_space(parser.value(memory_limit).toLongLong())) {
        out << "cannot limit the address space\n";
        return 2;
    }
    const rlim_t peak_before = status_bytes("VmHWM").value_or(0);
    const QString result = outcome(parser.positionalArguments().constFirst());
    const qint64 added_mb = qint64(status_bytes("VmHWM").value_or(0) - peak_before) >> 20;
    if (parser.isSet(peak_limit) && added_mb > parser.value(peak_limit).toLongLong())
        out << "over the memory limit: " << added_mb << " MB more\n";
    else
        out << result << '\n';
    return 0;
}
