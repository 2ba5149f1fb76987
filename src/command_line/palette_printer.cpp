#include "palette_printer.h"

#include "extract_colors.h"
#include "palette_text.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <array>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr std::array<std::pair<QLatin1StringView, PaletteFormat>, 5> format_names{ {
        { "hex"_L1, PaletteFormat::hex },
        { "css"_L1, PaletteFormat::css },
        { "gpl"_L1, PaletteFormat::gpl },
        { "json"_L1, PaletteFormat::json },
        { "jsonl"_L1, PaletteFormat::jsonl },
} };
// Wide enough to see the colour at a glance, and the codes after it line up at the next tab.
constexpr auto swatch_block = "      "_L1;
// Shares in jsonl to a hundredth of a percent: finer says nothing about a palette.
constexpr double share_precision = 10'000.0;

// How much of the picture each colour covers: its pixels among those the clustering saw.
std::vector<double> shares(const std::vector<long long> &counts)
{
    const double pixels = double(std::accumulate(counts.begin(), counts.end(), 0LL));
    std::vector<double> result;
    for (const long long count : counts)
        result.push_back(pixels > 0 ? double(count) / pixels : 0.0);
    return result;
}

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

// The object's members after the file's name: Qt orders an object's keys alphabetically, and
// the name first lets a person reading the lines see whose they are.
QString jsonl_record(const QString &file, const QJsonObject &members)
{
    const QString name = json_line(QJsonObject{ { u"file"_s, file } });
    const QString rest = json_line(members);
    return name.chopped(1) + u',' + rest.mid(1) + u'\n';
}

QJsonArray jsonl_colors(const PaletteExtraction &extraction)
{
    const std::vector<double> color_shares = shares(extraction.counts);
    QJsonArray colors;
    for (std::size_t i = 0; i < extraction.palette.size(); ++i) {
        const double share = i < color_shares.size() ? color_shares[i] : 0.0;
        colors.append(QJsonObject{
                { u"hex"_s, hex_code(extraction.palette[i]) },
                { u"share"_s, std::round(share * share_precision) / share_precision },
        });
    }
    return colors;
}

// The picture's name, as the palette window names its GIMP palette; standard input has none.
QString picture_name(const QString &file)
{
    return file == "-"_L1 ? QString() : QFileInfo(file).fileName();
}

} // namespace

std::optional<PaletteFormat> palette_format_named(const QString &name)
{
    for (const auto &[format_name, format] : format_names) {
        if (name == format_name)
            return format;
    }
    return std::nullopt;
}

PalettePrinter::PalettePrinter(PaletteFormat format, bool several_files, bool colored)
    : format(format), several_files(several_files), colored(colored)
{
}

QString PalettePrinter::palette_text(const QString &file, const PaletteExtraction &extraction) const
{
    if (format == PaletteFormat::jsonl)
        return jsonl_record(file, QJsonObject{ { u"colors"_s, jsonl_colors(extraction) } });
    return headed(file, text_of(file, extraction));
}

QString PalettePrinter::failure_text(const QString &file, const QString &description) const
{
    if (format != PaletteFormat::jsonl)
        return QString();
    return jsonl_record(file, QJsonObject{ { u"error"_s, description } });
}

QString PalettePrinter::text_of(const QString &file, const PaletteExtraction &extraction) const
{
    const Palette &palette = extraction.palette;
    switch (format) {
    case PaletteFormat::hex:
        return palette_codes(palette);
    case PaletteFormat::css:
        return css_palette(palette);
    case PaletteFormat::gpl:
        return gimp_palette(palette, picture_name(file));
    case PaletteFormat::json:
        return json_palette(palette);
    case PaletteFormat::swatches:
    case PaletteFormat::jsonl:
        break;
    }
    return swatches(extraction);
}

// Code, tab, whole percent, as the swatches' tooltips round it: "f2cb68\t27%".
QString PalettePrinter::swatches(const PaletteExtraction &extraction) const
{
    const std::vector<double> color_shares = shares(extraction.counts);
    QString text;
    for (std::size_t i = 0; i < extraction.palette.size(); ++i) {
        const RgbColor &color = extraction.palette[i];
        const double share = i < color_shares.size() ? color_shares[i] : 0.0;
        if (colored)
            text += colored_block(color);
        text += u"%1\t%2%\n"_s.arg(hex_code(color)).arg(std::lround(share * 100));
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
