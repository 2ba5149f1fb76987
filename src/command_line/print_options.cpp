#include "print_options.h"

using namespace Qt::Literals::StringLiterals;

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
                    u"format"_s)
{
    parser.setApplicationDescription(
            u"Finds the ten dominant colours of a picture. Without --print, opens its window,"
            " on FILE if one is given."_s);
    // Qt's own options (-platform, -reverse) are single-dash words that the windows take: read
    // as bundles of letters, they would hold -h or -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({ help_option, version_option, print_option, format_option });
    parser.addPositionalArgument(u"FILE"_s,
                                 u"A PNG, JPEG, GIF, BMP or WebP picture; - reads one from"
                                 " standard input."_s,
                                 u"[FILE…]"_s);
}

void PrintOptions::parse(const QStringList &arguments)
{
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (asks_for_terminal() && !asks_for_help() && !asks_for_version())
        check_print_command();
}

bool PrintOptions::asks_for_terminal() const
{
    return parser.isSet(help_option) || parser.isSet(version_option) || parser.isSet(print_option)
            || parser.isSet(format_option);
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
        error = u"--format goes with --print."_s;
        return;
    }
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
    if (files().isEmpty())
        error = u"No file given."_s;
    else if (is_binary(chosen_format) && files().size() > 1)
        error = u"--format %1 writes the palette of one file."_s.arg(parser.value(format_option));
}
