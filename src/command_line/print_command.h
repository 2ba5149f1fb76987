#ifndef PRINT_COMMAND_H
#define PRINT_COMMAND_H

class PrintOptions;

// The terminal route, once the application object exists: the help, the version, or the palette
// of each file on standard output and its failures on standard error. Returns the exit status:
// 0, 1 when a file failed, 2 for a command line that makes no sense.
int run_print_command(const PrintOptions &options);

#endif // PRINT_COMMAND_H
