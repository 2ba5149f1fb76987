#include "print_command.h"

#include "decoding/file_name_bytes.h"
#include "extract_colors.h"
#include "ordered_work.h"
#include "palette_printer.h"
#include "picture_input.h"
#include "print_options.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#ifdef Q_OS_UNIX
#  include <unistd.h>
#endif

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int exit_file_failed = 1;
constexpr int exit_usage = 2;

bool output_is_terminal()
{
#ifdef Q_OS_UNIX
    return isatty(STDOUT_FILENO);
#else
    return false;
#endif
}

// Colour escapes only for a person at a terminal that shows them (a "dumb" one shows none) who
// hasn't asked for none (no-color.org).
bool colors_wanted()
{
#ifdef Q_OS_UNIX
    return output_is_terminal() && qEnvironmentVariable("NO_COLOR").isEmpty()
            && qEnvironmentVariable("TERM") != "dumb"_L1;
#else
    return false; // a Windows console shows escapes only when told to
#endif
}

// Whether everything printed reached standard output: a full disk loses palettes as surely as
// a file that can't be read.
bool output_written()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The locale that governs characters, as the C library resolves it; where it isn't UTF-8 (the C
// locale of a minimal system or a cron job), text keeps to ASCII.
bool locale_is_utf8()
{
    for (const char *name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value.contains("UTF-8"_L1, Qt::CaseInsensitive)
                    || value.contains("utf8"_L1, Qt::CaseInsensitive);
    }
    return false;
}

QString for_the_locale(QString text)
{
    if (!locale_is_utf8())
        text.replace(QChar(0x2026), "..."_L1);
    return text;
}

// What --help and --version print; a failed write is a failure, as for the palettes.
int print_text(const QString &text)
{
    QTextStream(stdout) << for_the_locale(text);
    if (output_written())
        return EXIT_SUCCESS;
    QTextStream(stderr) << QCoreApplication::applicationName()
                        << ": Error writing standard output\n";
    return exit_file_failed;
}

int usage_error(const QString &error)
{
    const QString program = QCoreApplication::applicationName();
    QTextStream(stderr) << program << ": " << error << "\nTry '" << program << " --help'.\n";
    return exit_usage;
}

// What one file gives: its palette's bytes for standard output (or jsonl's record of its
// failure), and for a file that failed the line for standard error.
struct PrintedFile
{
    QByteArray out;
    QByteArray error_line;
};

PrintedFile printed_file(const PalettePrinter &printer, const QString &file,
                         unsigned clustering_threads)
{
    try {
        const Palette palette =
                extract_palette(open_picture(file), default_color_count, clustering_threads)
                        .palette;
        const QByteArray bytes = printer.palette_file(file, palette);
        if (!bytes.isEmpty())
            return { bytes, {} };
        return { bytes_of_text(printer.palette_text(file, palette)), {} };
    } catch (const std::exception &error) {
        const QString description = QString::fromUtf8(error.what());
        return { bytes_of_text(printer.failure_text(file, description)),
                 bytes_of_text(file + u": Error loading image: "_s + description + u'\n') };
    }
}

// Whether it got there is asked of the stream afterwards (output_written).
void write_bytes(const QByteArray &bytes, std::FILE *stream)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// The files are read and clustered on a thread a core (or as many as --jobs says), their
// palettes printed in the order of the arguments, each as soon as it and those before it are
// done: memory stays that of a picture a thread however many files there are. Returns whether
// every file gave a palette.
bool print_palettes(const PrintOptions &options)
{
    const QStringList files = options.files();
    const PalettePrinter printer(options.format(), files.size() > 1, colors_wanted());
    // Two streams may be one (-, /dev/stdin), which files read at once would share out between
    // them: the first must have it all, as when they are read in turn.
    const unsigned jobs =
            std::count_if(files.begin(), files.end(), is_stream) > 1 ? 1 : options.jobs();
    // Files at once fill the cores already: each file's clustering then keeps to its thread.
    const bool files_at_once = jobs > 1 && files.size() > 1;
    const unsigned clustering_threads = files_at_once ? 1 : 0;
    OrderedWork<PrintedFile> printing(
            [&](std::size_t i) {
                return printed_file(printer, files.at(qsizetype(i)), clustering_threads);
            },
            std::size_t(files.size()), jobs);
    bool all_printed = true;
    while (const std::optional<PrintedFile> printed = printing.next()) {
        write_bytes(printed->out, stdout);
        if (!printed->error_line.isEmpty()) {
            all_printed = false;
            // After the palettes before it, where both go to one terminal.
            std::fflush(stdout);
            write_bytes(printed->error_line, stderr);
        }
        // A pipeline sees each file's palette as soon as it is done. Output that can't be written
        // (a reader that went away, whatever SIGPIPE's disposition; a full disk) ends the run:
        // the files being read finish, and no other starts.
        if (!output_written())
            return false;
    }
    return all_printed;
}

} // namespace

int run_print_command(const PrintOptions &options)
{
    if (!options.error_text().isEmpty())
        return usage_error(options.error_text());
    if (options.asks_for_help())
        return print_text(options.help_text());
    if (options.asks_for_version())
        return print_text(QCoreApplication::applicationName() + u' '
                          + QCoreApplication::applicationVersion() + u'\n');
    // Binary bytes on a terminal show as garbage and can upset it.
    if (is_binary(options.format()) && output_is_terminal())
        return usage_error(QStringLiteral("Won't write a binary file to a terminal: redirect"
                                          " standard output to a file or a pipe."));
    const bool all_printed = print_palettes(options);
    if (!output_written()) {
        QTextStream(stderr) << QCoreApplication::applicationName()
                            << ": Error writing standard output\n";
        return exit_file_failed;
    }
    return all_printed ? EXIT_SUCCESS : exit_file_failed;
}
