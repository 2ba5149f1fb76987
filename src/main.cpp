#include "main_window.h"
#include "print_command.h"
#include "print_options.h"
#include "window_route.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

#include <cstdio>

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

QStringList arguments_of(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    // Decided before any application object: the windows' would load the platform plugin.
    PrintOptions options;
    options.parse(arguments_of(argc, argv));
    if (options.asks_for_terminal())
        return run_terminal(argc, argv, options);
    return run_windows(argc, argv);
}
