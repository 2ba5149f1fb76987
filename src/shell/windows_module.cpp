#include "windows_module.h"

#include "decoding/file_name_bytes.h"
#include "main_window.h"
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

} // namespace

int color_palette_run_windows(int argc, char *argv[])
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
    // Qt has taken its own options out of argv by now; what follows the program's name are files
    // to open, of which a drop too opens the first. Read from the bytes: a name that isn't UTF-8
    // still opens its file.
    if (argc > 1)
        window.open_file_when_shown(text_of_bytes(argv[1]));
    return app.exec();
}
