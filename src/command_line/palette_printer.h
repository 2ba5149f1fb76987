#ifndef PALETTE_PRINTER_H
#define PALETTE_PRINTER_H

#include "palette.h"
#include "palette_format.h"

#include <QString>

// What goes to standard output for each file of the terminal route. With several files, every
// line of a file's text starts with the file's name and a tab (but in jsonl, whose lines carry
// the name): grep picks a file's lines, cut -f2- gives back the text alone.
class PalettePrinter
{
public:
    // colored: the swatches' blocks in 24-bit colour escapes, for a terminal.
    PalettePrinter(PaletteFormat format, bool several_files, bool colored);

    QString palette_text(const QString &file, const Palette &palette) const;
    // The binary file of a binary format, named after the picture; empty for the text forms.
    QByteArray palette_file(const QString &file, const Palette &palette) const;
    // The record of a file that failed, in jsonl; nothing in the other forms, whose failures
    // go to standard error only.
    QString failure_text(const QString &file, const QString &description) const;

private:
    QString text_of(const QString &file, const Palette &palette) const;
    QString swatches(const Palette &palette) const;
    QString headed(const QString &file, const QString &text) const;

    const PaletteFormat format;
    const bool several_files;
    const bool colored;
};

#endif // PALETTE_PRINTER_H
