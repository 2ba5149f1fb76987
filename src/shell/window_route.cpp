/*
 * Settles which Qt platform plugin the windows use, and words the messages for when none can
 * serve. The choice travels through QT_QPA_PLATFORM in the process's own environment, so
 * choose_window_route has to run before the application object is constructed. The message handler
 * reads the same variable later to name the platform that failed.
 */
#include "window_route.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool names_a_platform(int argc, char *argv[])
{
    // A variable set to an empty string counts as unset, here and for the displays below.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    // Qt takes "--platform" as "-platform".
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    return false;
}

void write_line(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stderr);
    std::fflush(stderr);
}

} // namespace

WindowRoute choose_window_route(int argc, char *argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (names_a_platform(argc, argv))
        return WindowRoute::chosen_by_person;
    // DISPLAY wins where both are set: ":0" beside a WAYLAND_DISPLAY of "wayland-0" gives xcb.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
        return WindowRoute::x_server;
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("wayland"));
        return WindowRoute::native_wayland;
    }
    return WindowRoute::no_display;
#else
    // Windows and macOS have one platform, always there.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return WindowRoute::chosen_by_person;
#endif
}

QString no_display_message()
{
    return QStringLiteral("color-palette: no display to open a window on (neither DISPLAY nor"
                          " WAYLAND_DISPLAY is set); color-palette --print FILE prints a"
                          " picture's palette without one");
}

void report_failed_platform_start(QtMsgType type, const QMessageLogContext &context,
                                  const QString &message)
{
    if (type != QtFatalMsg) {
        write_line(qFormatLogMessage(type, context, message));
        return;
    }
    // Qt's warnings before this one have told what went wrong; its own last words would advise
    // reinstalling.
    Q_UNUSED(message);
    // The name is "default" where the variable is unset, as it can be after -platform on the
    // command line.
    write_line(QStringLiteral("color-palette: no window can open: Qt's %1 platform could not"
                              " start; color-palette --print FILE prints a picture's palette"
                              " without a display")
                       .arg(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))));
    // Returning would let Qt abort the process. _Exit runs no exit handlers or static destructors;
    // write_line has already flushed the text.
    std::_Exit(EXIT_FAILURE);
}
