#include "decoding/file_name_bytes.h"
#include "print_command.h"
#include "print_options.h"
#include "windows_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

#ifdef Q_OS_UNIX
#  include <cerrno>
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace {

// Where the windows' module is: the same place relative to the program in the build and once
// installed.
QString windows_module_path(const char *program)
{
#ifdef Q_OS_LINUX
    Q_UNUSED(program);
    // The program's own file, whatever the name it was started by.
    const QString program_file = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
#else
    const QString program_file = QString::fromLocal8Bit(program);
#endif
    return QFileInfo(program_file).dir().filePath(QStringLiteral(COLOR_PALETTE_WINDOWS_MODULE));
}

int run_windows(int argc, char *argv[])
{
    QLibrary windows(windows_module_path(argv[0]));
    const auto run = reinterpret_cast<RunWindows>(windows.resolve(run_windows_symbol));
    if (!run) {
        std::fprintf(stderr, "color-palette: no window can open: %s\n",
                     qPrintable(windows.errorString()));
        return 1;
    }
    return run(argc, argv);
}

// No platform and no display: the terminal route works over SSH and in a build pipeline.
int run_terminal(int argc, char *argv[], const PrintOptions &options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(COLOR_PALETTE_VERSION));
    return run_print_command(options);
}

// A standard descriptor that the caller closed (">&-", "<&-") would be taken by the first file
// that Qt opens, which would then receive the palettes or be read as the picture. Each closed
// one is opened on /dev/null, read only: writing to it fails, as writing to a closed descriptor
// does, and reading it gives nothing.
void fill_closed_standard_descriptors()
{
#ifdef Q_OS_UNIX
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        // open() takes the lowest free descriptor, which is this one.
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY);
    }
#endif
}

// Each argument as its bytes allow: a file's name that isn't UTF-8 still opens its file.
QStringList arguments_of(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << text_of_bytes(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    fill_closed_standard_descriptors();
    // Decided before any application object: the windows' would load the platform plugin.
    PrintOptions options;
    options.parse(arguments_of(argc, argv));
    if (options.asks_for_terminal())
        return run_terminal(argc, argv, options);
    return run_windows(argc, argv);
}
