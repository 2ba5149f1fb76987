#ifndef PALETTE_PRINTER_H
#define PALETTE_PRINTER_H

#include <QString>

#include <optional>

struct PaletteExtraction;

// The forms in which the terminal route prints a palette.
enum class PaletteFormat {
    swatches, // each colour's code and share, beside a block of the colour on a terminal
    hex,
    css,
    gpl,
    json,
    jsonl, // one JSON object a line per file, its name inside
};

// The format that --format names, none for a name it doesn't know.
std::optional<PaletteFormat> palette_format_named(const QString &name);

// What goes to standard output for each file of the terminal route. With several files, every
// line of a file's text starts with the file's name and a tab (but in jsonl, whose lines carry
// the name): grep picks a file's lines, cut -f2- gives back the text alone.
class PalettePrinter
{
public:
    // colored: the swatches' blocks in 24-bit colour escapes, for a terminal.
    PalettePrinter(PaletteFormat format, bool several_files, bool colored);

    QString palette_text(const QString &file, const PaletteExtraction &extraction) const;
    // The record of a file that failed, in jsonl; nothing in the other forms, whose failures
    // go to standard error only.
    QString failure_text(const QString &file, const QString &description) const;

private:
    QString text_of(const QString &file, const PaletteExtraction &extraction) const;
    QString swatches(const PaletteExtraction &extraction) const;
    QString headed(const QString &file, const QString &text) const;

    const PaletteFormat format;
    const bool several_files;
    const bool colored;
};

#endif // PALETTE_PRINTER_H
