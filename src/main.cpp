#include "argument_bytes.h"
#include "main_window.h"
#include "print_command.h"
#include "print_options.h"
#include "window_route.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

#include <cstdio>

#ifdef Q_OS_UNIX
#  include <cerrno>
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace {

// The icon theme's copy, as installed with the launcher entry; otherwise the one built in.
QIcon application_icon()
{
    QIcon built_in;
    QDirIterator sizes(QStringLiteral(":/icons"), { QStringLiteral("*.png") }, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext())
        built_in.addFile(sizes.next());
    return QIcon::fromTheme(QStringLiteral(COLOR_PALETTE_APP_ID), built_in);
}

int run_windows(int argc, char *argv[])
{
    if (choose_window_route(argc, argv) == WindowRoute::no_display) {
        std::fputs(qPrintable(no_display_message() + u'\n'), stderr);
        return 1;
    }
    qInstallMessageHandler(report_failed_platform_start);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    // Lets the task bar match the windows to the launcher entry, and so to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(COLOR_PALETTE_APP_ID));
    QApplication::setWindowIcon(application_icon());
    MainWindow window;
    window.show();
    // Qt has taken its own options out by now; what follows the program's name are files to open,
    // of which a drop too opens the first.
    const QStringList files = QCoreApplication::arguments().mid(1);
    if (!files.isEmpty())
        window.open_file_when_shown(files.constFirst());
    return app.exec();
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
        arguments << text_of_argument(argv[i]);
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
