#ifndef WINDOWS_MODULE_H
#define WINDOWS_MODULE_H

#include <QtGlobal>

// The windows are a module of their own, which the program loads only when it opens them: the
// terminal route then loads no widgets.

// Opens the drop window (and a palette window for a file among the arguments) and runs until it
// closes; the program's exit status.
extern "C" Q_DECL_EXPORT int color_palette_run_windows(int argc, char *argv[]);

using RunWindows = int (*)(int argc, char *argv[]);
inline constexpr char run_windows_symbol[] = "color_palette_run_windows";

#endif // WINDOWS_MODULE_H
