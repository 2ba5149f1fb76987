#ifndef PALETTE_FORMAT_H
#define PALETTE_FORMAT_H

#include <QString>

#include <optional>

// The forms in which the terminal route prints a palette.
enum class PaletteFormat {
    swatches, // each colour's code and share, beside a block of the colour on a terminal
    hex,
    css,
    gpl,
    json,
    jsonl, // one JSON object a line per file, its name inside
    ase, // the binary files, one picture's palette each
    aco,
    png,
};

// The format that --format names, none for a name it doesn't know.
std::optional<PaletteFormat> palette_format_named(const QString &name);

// Whether the format is a binary file rather than text: one picture's palette, never written to a
// terminal.
bool is_binary(PaletteFormat format);

#endif // PALETTE_FORMAT_H
