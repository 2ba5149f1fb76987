#include "palette_printer.h"

#include "decoding/file_name_bytes.h"
#include "palette_files.h"
#include "palette_text.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace {

using namespace Qt::Literals::StringLiterals;

// Wide enough to see the colour at a glance, and the codes after it line up at the next tab.
constexpr auto swatch_block = "      "_L1;
// Shares in jsonl to a hundredth of a percent: finer says nothing about a palette.
constexpr double share_precision = 10'000.0;

QString colored_block(const RgbColor &color)
{
    // Background in 24-bit colour, then back to the terminal's own.
    return u"\x1b[48;2;%1;%2;%3m%4\x1b[0m "_s.arg(color.red)
            .arg(color.green)
            .arg(color.blue)
            .arg(swatch_block);
}

QString json_line(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The file's name as a JSON string. Where QJsonDocument would write U+FFFD for a byte of a
// name that isn't UTF-8 (held as a lone surrogate, see decoding/file_name_bytes.h), this escapes it as
// "\udce9", which JSON allows: Python's json reads it back as the same lone surrogate, and
// os.fsencode turns that into the byte, so the name opens its file again.
QString json_string(const QString &text)
{
    QString quoted = u"\""_s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text[i];
        const bool paired =
                character.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (paired) {
            quoted += text.sliced(i++, 2);
            continue;
        }
        if (character == u'"' || character == u'\\')
            quoted += u'\\';
        if (character.unicode() < 0x20 || character.isSurrogate())
            quoted += u"\\u%1"_s.arg(uint(character.unicode()), 4, 16, QChar(u'0'));
        else
            quoted += character;
    }
    return quoted + u'"';
}

// The object's members after the file's name: Qt orders an object's keys alphabetically, and
// the name first lets a person reading the lines see whose they are.
QString jsonl_record(const QString &file, const QJsonObject &members)
{
    return u"{\"file\":"_s + json_string(file) + u',' + json_line(members).mid(1) + u'\n';
}

QJsonArray jsonl_colors(const Palette &palette)
{
    QJsonArray colors;
    for (const Swatch &swatch : palette)
        colors.append(QJsonObject{
                { u"hex"_s, hex_code(swatch.color) },
                { u"name"_s, everyday_name(swatch.color) },
                { u"share"_s, std::round(swatch.share * share_precision) / share_precision },
        });
    return colors;
}

// The picture's name, as the palette window names its GIMP palette; standard input has none.
QString picture_name(const QString &file)
{
    return file == "-"_L1 ? QString() : readable_text(QFileInfo(file).fileName());
}

} // namespace

PalettePrinter::PalettePrinter(PaletteFormat format, bool several_files, bool colored)
    : format(format), several_files(several_files), colored(colored)
{
}

QString PalettePrinter::palette_text(const QString &file, const Palette &palette) const
{
    if (format == PaletteFormat::jsonl)
        return jsonl_record(file, QJsonObject{ { u"colors"_s, jsonl_colors(palette) } });
    return headed(file, text_of(file, palette));
}

QByteArray PalettePrinter::palette_file(const QString &file, const Palette &palette) const
{
    switch (format) {
    case PaletteFormat::ase:
        return ase_palette(palette, picture_name(file));
    case PaletteFormat::aco:
        return aco_palette(palette);
    case PaletteFormat::png:
        return png_palette(palette, picture_name(file));
    default:
        return {};
    }
}

QString PalettePrinter::failure_text(const QString &file, const QString &description) const
{
    if (format != PaletteFormat::jsonl)
        return QString();
    return jsonl_record(file, QJsonObject{ { u"error"_s, description } });
}

QString PalettePrinter::text_of(const QString &file, const Palette &palette) const
{
    switch (format) {
    case PaletteFormat::hex:
        return palette_codes(palette);
    case PaletteFormat::css:
        return css_palette(palette);
    case PaletteFormat::gpl:
        return gimp_palette(palette, picture_name(file));
    case PaletteFormat::json:
        return json_palette(palette);
    default:
        break;
    }
    return swatches(palette);
}

// Code, tab, whole percent, tab, everyday name, as the swatch's tooltip shows them:
// "f2cb68\t27%\tyellow orange".
QString PalettePrinter::swatches(const Palette &palette) const
{
    QString text;
    for (const Swatch &swatch : palette) {
        if (colored)
            text += colored_block(swatch.color);
        text += u"%1\t%2%\t%3\n"_s.arg(hex_code(swatch.color))
                        .arg(swatch.percent)
                        .arg(everyday_name(swatch.color));
    }
    return text;
}

QString PalettePrinter::headed(const QString &file, const QString &text) const
{
    if (!several_files)
        return text;
    QStringList lines = text.split(u'\n');
    lines.removeLast(); // after the last line break
    QString result;
    for (const QString &line : lines)
        result += file + u'\t' + line + u'\n';
    return result;
}
