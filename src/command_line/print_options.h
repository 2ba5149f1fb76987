#ifndef PRINT_OPTIONS_H
#define PRINT_OPTIONS_H

#include "palette_format.h"

#include <QCommandLineParser>
#include <QStringList>

// The program's own options, which ask for palettes printed on the terminal instead of the
// windows. Read before there is an application object: without one of them, the arguments are
// Qt's and the windows'.
class PrintOptions
{
public:
    PrintOptions();

    // Reads the arguments, the program's name first. For the terminal route, error_text() then
    // says what makes no sense in them, if anything.
    void parse(const QStringList &arguments);

    // Whether any of the program's own options was given: the terminal route, not the windows.
    bool asks_for_terminal() const;
    bool asks_for_help() const;
    bool asks_for_version() const;
    QString error_text() const { return error; }
    QString help_text() const { return parser.helpText(); }

    PaletteFormat format() const { return chosen_format; }
    QStringList files() const { return parser.positionalArguments(); }
    // How many files are read at once: --jobs, or one a core that the process may run on.
    unsigned jobs() const { return chosen_jobs; }

private:
    void check_print_command();
    void check_jobs();

    QCommandLineParser parser;
    const QCommandLineOption help_option;
    const QCommandLineOption version_option;
    const QCommandLineOption print_option;
    const QCommandLineOption format_option;
    const QCommandLineOption jobs_option;
    PaletteFormat chosen_format = PaletteFormat::swatches;
    unsigned chosen_jobs;
    QString error;
};

#endif // PRINT_OPTIONS_H
