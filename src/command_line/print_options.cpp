/*
 * Sets up a QCommandLineParser with the terminal options, reads the arguments with it and checks
 * that they make sense together. Nothing throws or exits here: the first problem found is left as
 * text in error, which a caller looks at before it uses the format, files or jobs. The queries and
 * the checks read what parse left in the parser, so they mean something only after it has run.
 */
#include "print_options.h"

#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The value names "format" and "N" make those two options take a value, so the parser itself fails
// on a bare --jobs at the end. The core count is raised to 1 before the cast, since a negative one
// would turn into a huge unsigned number.
PrintOptions::PrintOptions()
    : help_option(QStringList{ u"h"_s, u"help"_s }, u"Show this help and exit."_s),
      version_option(QStringList{ u"v"_s, u"version"_s }, u"Show the version and exit."_s),
      print_option(u"print"_s,
                   u"Print the palette of each FILE, the most common colour first, and open no"
                   " window."_s),
      format_option(u"format"_s,
                    u"How to print each palette: hex (one code a line), css, gpl or json (the"
                    " texts of the palette window's copy menu), jsonl (one JSON object a line"
                    " per file), or the file of one picture's palette: ase (Adobe Swatch"
                    " Exchange), aco (Photoshop swatches) or png (a picture of the swatches),"
                    " never to a terminal. Without it: each colour's code and share of the"
                    " picture, beside a block of the colour on a terminal."_s,
                    u"format"_s),
      jobs_option(u"jobs"_s,
                  u"How many files to read at once; by default as many as there are processor"
                  " cores. Palettes are printed in the order of the files either way."_s,
                  u"N"_s),
      chosen_jobs(unsigned(std::max(1, QThread::idealThreadCount())))
{
    parser.setApplicationDescription(
            u"Finds the ten dominant colours of a picture. Without --print, opens its window,"
            " on FILE if one is given."_s);
    // Qt's own options (-platform, -reverse) are single-dash words that the windows take: read
    // as bundles of letters, they would hold -h or -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({ help_option, version_option, print_option, format_option, jobs_option });
    parser.addPositionalArgument(u"FILE"_s,
                                 u"A PNG, JPEG, GIF, BMP or WebP picture; - reads one from"
                                 " standard input."_s,
                                 u"[FILE…]"_s);
}

// An option that the parser doesn't know, such as Qt's -platform, sets the error too, so an error
// alone doesn't mean the terminal route: asks_for_terminal() tells. Help and version skip the
// checks, so --help --jobs 0 still shows the help.
void PrintOptions::parse(const QStringList &arguments)
{
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (asks_for_terminal() && !asks_for_help() && !asks_for_version())
        check_print_command();
}

bool PrintOptions::asks_for_terminal() const
{
    // --format and --jobs count even without --print, so that check_print_command can report them.
    return parser.isSet(help_option) || parser.isSet(version_option) || parser.isSet(print_option)
            || parser.isSet(format_option) || parser.isSet(jobs_option);
}

bool PrintOptions::asks_for_help() const
{
    return parser.isSet(help_option);
}

bool PrintOptions::asks_for_version() const
{
    return parser.isSet(version_option);
}

void PrintOptions::check_print_command()
{
    if (!parser.isSet(print_option)) {
        // One of the two is set whenever this is reached; with both, --format is named.
        error = u"--%1 goes with --print."_s.arg(parser.isSet(format_option) ? u"format"_s
                                                                             : u"jobs"_s);
        return;
    }
    check_jobs();
    // A later check would overwrite the message about --jobs.
    if (!error.isEmpty())
        return;
    if (parser.isSet(format_option)) {
        const QString name = parser.value(format_option);
        const std::optional<PaletteFormat> format = palette_format_named(name);
        if (!format) {
            error = u"Unknown format '%1': hex, css, gpl, json, jsonl, ase, aco or png."_s.arg(
                    name);
            return;
        }
        chosen_format = *format;
    }
    // A lone - counts as a file. The default format is text, so a binary one was named by --format
    // and its value can be quoted.
    if (files().isEmpty())
        error = u"No file given."_s;
    else if (is_binary(chosen_format) && files().size() > 1)
        error = u"--format %1 writes the palette of one file."_s.arg(parser.value(format_option));
}

// More threads than files or cores buy nothing; a thousand is far beyond any machine's use.
void PrintOptions::check_jobs()
{
    if (!parser.isSet(jobs_option))
        return;
    constexpr unsigned most_jobs = 1000;
    bool whole = false;
    // Fails for "", "abc", "-1" and "2.5"; 0 converts, so it is refused separately.
    const unsigned jobs = parser.value(jobs_option).toUInt(&whole);
    if (!whole || jobs == 0 || jobs > most_jobs)
        error = u"--jobs takes a whole number from 1 to %1, not '%2'."_s.arg(most_jobs).arg(
                parser.value(jobs_option));
    else
        chosen_jobs = jobs;
}
