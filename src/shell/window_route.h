#ifndef WINDOW_ROUTE_H
#define WINDOW_ROUTE_H

#include <QtGlobal>

class QMessageLogContext;
class QString;

// How the windows reach the screen, chosen before the application object loads a platform
// plugin.
enum class WindowRoute {
    // The person named a platform (QT_QPA_PLATFORM, -platform): theirs.
    chosen_by_person,
    // An X server, a Wayland session's XWayland included: there the palette window can be put
    // beside the drop window and kept above other windows, which Wayland's own protocol lets
    // no client do.
    x_server,
    // Wayland with no X server: the compositor places the windows.
    native_wayland,
    // Neither (a session over SSH, a build pipeline): no window can open.
    no_display,
};

// Picks the route from the arguments and the environment, and has Qt's choice of platform
// follow it.
WindowRoute choose_window_route(int argc, char *argv[]);

// What the program says, on standard error, where no window can open.
QString no_display_message();

// A message handler for the application object's construction: Qt aborts the process when no
// platform plugin starts (a display that went away, a missing plugin), where this says so in
// one line and exits with status 1. Other messages go out as Qt's own handler writes them.
void report_failed_platform_start(QtMsgType type, const QMessageLogContext &context,
                                  const QString &message);

#endif // WINDOW_ROUTE_H
